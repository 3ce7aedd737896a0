# The command lines of the game and the tools: every program answers --help and --version, each
# command its own --help, and every kind of mistake is one line on stderr naming it, exit 2.
set(_cli_run ${CMAKE_CURRENT_SOURCE_DIR}/tools/cli/run_cli.cmake)
string(REPLACE "." "\\." _cli_version "${PROJECT_VERSION}")

function(tarn_cli_test name program rc)
  cmake_parse_arguments(T "" "ERR;OUT" "ARGS" ${ARGN})
  string(REPLACE ";" "|" args "${T_ARGS}")
  set(defs -DTOOL=$<TARGET_FILE:${program}> "-DARGS=${args}" -DEXPECT_RC=${rc})
  if(T_ERR)
    list(APPEND defs "-DEXPECT_ERR=${T_ERR}")
  endif()
  if(T_OUT)
    list(APPEND defs "-DEXPECT_OUT=${T_OUT}")
  endif()
  add_test(NAME cli.${name} COMMAND ${CMAKE_COMMAND} ${defs} -P ${_cli_run})
endfunction()

# Each program with its commands.
set(_cli_programs "tarn" "tarn-level|build|validate|graph|render|solve|analyze|curve" "tarn-procedural|solve|list" "tarn-sim")
foreach(entry ${_cli_programs})
  string(REPLACE "|" ";" commands "${entry}")
  list(POP_FRONT commands program)
  tarn_cli_test(${program}.help ${program} 0 ARGS --help OUT "^[^\n]+\n\nUsage: ${program} ")
  tarn_cli_test(${program}.version ${program} 0 ARGS --version OUT "^${program} ${_cli_version}\n$")
  tarn_cli_test(${program}.bad_option ${program} 2 ARGS --no-such-option
    ERR "^${program}: unknown option --no-such-option\n$")
  foreach(command ${commands})
    tarn_cli_test(${program}.${command}.help ${program} 0 ARGS ${command} --help OUT "Usage: ${program} ${command} ")
  endforeach()
endforeach()

# One of each other kind of mistake.
tarn_cli_test(missing_value tarn 2 ARGS --headless --seconds ERR "^tarn: --seconds needs a value\n$")
tarn_cli_test(bad_ads_script tarn 2 ARGS --headless --seconds 0 --ads-script no-such-ads.json
  ERR "^tarn: --ads-script: no-such-ads.json: cannot read\n$")
tarn_cli_test(bad_number tarn-level 2 ARGS render x.tarn -o x.png --size big
  ERR "^tarn-level: render: --size: expects a pixel count from 32 to 8192, got 'big'\n$")
tarn_cli_test(unknown_command tarn-procedural 2 ARGS frob x.json ERR "^tarn-procedural: unknown command 'frob' ")
tarn_cli_test(missing_argument tarn-sim 2 ARGS x.json ERR "^tarn-sim: --moves is required\n$")
tarn_cli_test(no_command tarn-level 2 ERR "^tarn-level: no command given ")
tarn_cli_test(bad_option_in_command tarn-procedural 2 ARGS solve x.json --solve
  ERR "^tarn-procedural: solve: unknown option --solve\n$")
tarn_cli_test(extra_argument tarn-level 2 ARGS build a.tarn b.tarn -o c.json
  ERR "^tarn-level: build: unexpected argument 'b.tarn'\n$")
