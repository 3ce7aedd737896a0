# End-to-end runs of tarn-procedural on small templates.
# (Regexes avoid square brackets: they would change how CMake splits the argument list.)
set(proc_data ${CMAKE_CURRENT_SOURCE_DIR}/procedural/data)
function(tarn_procedural_test name)
  cmake_parse_arguments(T "" "ARGS;RC;STDOUT_FILE;STDOUT_REGEX;STDERR_REGEX;SAME_AS_ARGS" "" ${ARGN})
  add_test(NAME tarn-procedural.${name}
    COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:tarn-procedural> "-DARGS=${T_ARGS}" -DEXPECT_RC=${T_RC}
      "-DSTDOUT_FILE=${T_STDOUT_FILE}" "-DSTDOUT_REGEX=${T_STDOUT_REGEX}" "-DSTDERR_REGEX=${T_STDERR_REGEX}"
      "-DSAME_AS_ARGS=${T_SAME_AS_ARGS}" -P ${proc_data}/run_tool.cmake)
endfunction()

tarn_procedural_test(help ARGS "--help" RC 0 STDOUT_REGEX "Usage:.*tarn-procedural solve")
tarn_procedural_test(solve_example ARGS "solve|${proc_data}/three_rooms.json" RC 0
  STDOUT_FILE ${proc_data}/three_rooms.solve.out STDERR_REGEX "Level: .3,-2,-4. -- MinSolution: .1,2. -- Steps: 2")
tarn_procedural_test(solve_budget ARGS "solve|${proc_data}/three_rooms.json|--max-try|1" RC 0
  STDOUT_REGEX "\"countTry\": 1,.*\"minSolution\": \"NO SOLUTION\"")
tarn_procedural_test(solve_depth ARGS "solve|${proc_data}/three_rooms.json|--max-step|2" RC 0
  STDOUT_REGEX "\"countTry\": 2,.*\"minSolution\": \".1,2.\"")
tarn_procedural_test(invalid_template ARGS "solve|${proc_data}/bad_pin.json" RC 2
  STDERR_REGEX "bad_pin.json: invalid template: dataGraph.listPinA.1..y: 7")
tarn_procedural_test(list_needs_slots ARGS "list|${proc_data}/three_rooms.json" RC 2 STDERR_REGEX "listRoom: is empty")
tarn_procedural_test(bad_json ARGS "solve|${proc_data}/broken.json" RC 1 STDERR_REGEX "broken.json is not valid JSON")
tarn_procedural_test(missing_file ARGS "solve|${proc_data}/no_such_template.json" RC 1
  STDERR_REGEX "cannot read .*no_such_template.json")
tarn_procedural_test(bad_option ARGS "solve|${proc_data}/three_rooms.json|--max-try|lots" RC 2 STDERR_REGEX "--max-try: expects an integer")
tarn_procedural_test(list ARGS "list|${proc_data}/five_rooms.json" RC 0
  STDOUT_REGEX "\"countTry2\": 916,\n  \"countListNumber\": 192,\n  \"accepted\": ..-5,-3,-1,3.,"
  STDERR_REGEX "Start FindListNumber\nTry : .-5,-3,-1,3.\n.*End FindListNumber. Time\\(s\\): ")
tarn_procedural_test(list_solve_threads ARGS "list|${proc_data}/five_rooms.json|--solve|--threads|1" RC 0
  STDOUT_REGEX "\"listProceduralTemp\": .\"." SAME_AS_ARGS "list|${proc_data}/five_rooms.json|--solve|--threads|4")
