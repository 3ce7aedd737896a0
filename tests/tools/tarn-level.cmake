# The tarn-level tool on good and bad level sources: exit status, "file:line:col: message" errors,
# and no output file when the input is bad.
set(_tl_fix ${PROJECT_SOURCE_DIR}/tests/level/fixtures)
set(_tl_out ${CMAKE_CURRENT_BINARY_DIR}/tarn-level-out)
file(MAKE_DIRECTORY ${_tl_out})

function(tarn_level_test name rc)
  cmake_parse_arguments(T "" "ERR;OUT;OUTPUT;OUTPUT_EXISTS" "ARGS" ${ARGN})
  string(REPLACE ";" "|" args "${T_ARGS}")  # a list would be split into separate arguments
  set(defs -DTOOL=$<TARGET_FILE:tarn-level> "-DARGS=${args}" -DEXPECT_RC=${rc})
  if(T_ERR)
    list(APPEND defs "-DEXPECT_ERR=${T_ERR}")
  endif()
  if(T_OUT)
    list(APPEND defs "-DEXPECT_OUT=${T_OUT}")
  endif()
  if(T_OUTPUT)
    list(APPEND defs -DOUTPUT=${T_OUTPUT} -DOUTPUT_EXISTS=${T_OUTPUT_EXISTS})
  endif()
  add_test(NAME tarn_level.${name} COMMAND ${CMAKE_COMMAND} ${defs} -P ${_tl_fix}/run_tool.cmake)
endfunction()

tarn_level_test(help 0 ARGS --help OUT "tarn-level build SRC -o OUT.json")
tarn_level_test(no_args 2 ERR "no command given")
tarn_level_test(validate_good 0 ARGS validate ${_tl_fix}/good_key.tarn OUT "good_key.tarn: ok")
tarn_level_test(build_good 0 ARGS build ${_tl_fix}/good_key.tarn -o ${_tl_out}/good_key.json
  OUTPUT ${_tl_out}/good_key.json OUTPUT_EXISTS ON)
tarn_level_test(validate_unknown_glyph 2 ARGS validate ${_tl_fix}/bad_glyph.tarn
  ERR "bad_glyph.tarn:10:5: unknown glyph '\\?'")
tarn_level_test(build_unknown_glyph 2 ARGS build ${_tl_fix}/bad_glyph.tarn -o ${_tl_out}/bad_glyph.json
  ERR "bad_glyph.tarn:10:5:" OUTPUT ${_tl_out}/bad_glyph.json OUTPUT_EXISTS OFF)
tarn_level_test(build_no_travel_room 2 ARGS build ${_tl_fix}/bad_travel.tarn -o ${_tl_out}/bad_travel.json
  ERR "bad_travel.tarn:9:5: bar 1 has no room to slide east 1" OUTPUT ${_tl_out}/bad_travel.json OUTPUT_EXISTS OFF)
tarn_level_test(build_losing_solution 2 ARGS build ${_tl_fix}/bad_solution.tarn -o ${_tl_out}/bad_solution.json
  ERR "bad_solution.tarn:2:1: the solution does not win" OUTPUT ${_tl_out}/bad_solution.json OUTPUT_EXISTS OFF)
tarn_level_test(validate_missing_file 2 ARGS validate ${_tl_fix}/no_such_level.tarn ERR "no_such_level.tarn:1:1: cannot read")
tarn_level_test(validate_many 2 ARGS validate ${_tl_fix}/good_key.tarn ${_tl_fix}/bad_glyph.tarn
  OUT "good_key.tarn: ok" ERR "bad_glyph.tarn:10:5:")
# The graph export: a generator template with the graph in its compact form; levels the graph
# cannot express exit with 3 and say why.
tarn_level_test(graph 0 ARGS graph ${_tl_fix}/graph_shared.tarn
  OUT "\"dataGraph\": \\{\"listNode\":\\[[0-9]+,[0-9]+,[0-9]+,[0-9]+\\],\"listEdge\":\\[\\{\"x\":1,\"y\":2\\}.*\"levelNumberInRoom\": \\[-2,-3,0,6\\]")
tarn_level_test(graph_from_level_data 3 ARGS graph ${_tl_out}/good_key.json ERR "good_key.json: bar 2 is locked")
set_tests_properties(tarn_level.build_good PROPERTIES FIXTURES_SETUP tarn_level_good_key_json)
set_tests_properties(tarn_level.graph_from_level_data PROPERTIES FIXTURES_REQUIRED tarn_level_good_key_json)
tarn_level_test(graph_inexpressible 3 ARGS graph ${_tl_fix}/good_key.tarn ERR "crowd A carries a key.*bar 2 is locked")
tarn_level_test(graph_bad_source 2 ARGS graph ${_tl_fix}/bad_glyph.tarn ERR "bad_glyph.tarn:10:5:")
# The picture: written only for good input.
tarn_level_test(render 0 ARGS render ${_tl_fix}/good_key.tarn -o ${_tl_out}/good_key.png --size 300
  OUTPUT ${_tl_out}/good_key.png OUTPUT_EXISTS ON)
tarn_level_test(render_bad 2 ARGS render ${_tl_fix}/bad_glyph.tarn -o ${_tl_out}/bad_glyph.png
  ERR "bad_glyph.tarn:10:5:" OUTPUT ${_tl_out}/bad_glyph.png OUTPUT_EXISTS OFF)
tarn_level_test(render_not_level_data 2 ARGS render ${PROJECT_SOURCE_DIR}/assets/config/GameConfig.json -o ${_tl_out}/config.png
  ERR "not level data" OUTPUT ${_tl_out}/config.png OUTPUT_EXISTS OFF)
tarn_level_test(render_no_output 2 ARGS render ${_tl_fix}/good_key.tarn ERR "render: -o is required")
# The checker's shortest wins, for designers tuning a level.
tarn_level_test(solve 0 ARGS solve ${_tl_fix}/good_key.tarn OUT "shortest win 1 2 \\(2 moves; 1 winning and [0-9]+ losing")
# The analyzer: one JSON object a line, or a table; a bad level is reported and the others still run.
tarn_level_test(analyze_json 0 ARGS analyze --json --wins ${_tl_fix}/good_key.tarn
  OUT "^\\{\"level\":\"[^\"]*good_key.tarn\",\"name\":\"good_key\",\"complete\":true,\"states\":5,\"moves\":7,\"shortest\":2,\"shortestWins\":1,\"winsByLength\":\\[1,0,2\\],\"wins\":\\[\\[1,2\\]\\],.*\"pRandom20\":0.9990234375,")
tarn_level_test(analyze_table 2 ARGS analyze ${_tl_fix}/bad_glyph.tarn ${_tl_fix}/good_key.tarn
  OUT "good_key.tarn \\(good_key\\): 5 positions, 7 taps.*shortest win +2 moves, 1 winning lists.*greedy player +wins: 1 2"
  ERR "bad_glyph.tarn:10:5:")
# Every shipped level analyzes completely (a level past the position limit exits 2): all of them
# in the long suite, an even spread of at most 40 in the quick one, however many levels ship.
file(GLOB _tl_shipped CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/levels/*.tarn)
list(LENGTH _tl_shipped _tl_count)
math(EXPR _tl_step "(${_tl_count} + 39) / 40")
if(_tl_step EQUAL 0)
  set(_tl_step 1)
endif()
set(_tl_spread)
set(_tl_i 0)
foreach(f ${_tl_shipped})
  math(EXPR _tl_keep "${_tl_i} % ${_tl_step}")
  if(_tl_keep EQUAL 0)
    list(APPEND _tl_spread ${f})
  endif()
  math(EXPR _tl_i "${_tl_i} + 1")
endforeach()
set(_tl_complete "^(\\{\"level\":[^\n]*\"complete\":true,[^\n]*\n)+$")
tarn_level_test(analyze_shipped 0 ARGS analyze --json ${_tl_spread} OUT "${_tl_complete}")
tarn_level_test(analyze_shipped_all 0 ARGS analyze --json ${_tl_shipped} OUT "${_tl_complete}")
set_tests_properties(tarn_level.analyze_shipped_all PROPERTIES LABELS long TIMEOUT 600)
# The difficulty curve of each list the game can select: fixture levels whose pSafe20 rank
# 1.0, 0.99998, 0.999998, 0.999 and 0 (hardest); the first two listLevelVer elements are never read
# (their level does not exist), ties share their mean rank, a missing list is named.
tarn_level_test(curve_lists 0 ARGS curve --config ${_tl_fix}/curve_config.json --levels ${_tl_fix}
  OUT "^default: 5 levels, Spearman 1.000\nlevelVer 3: 5 levels, Spearman -1.000\nlevelVer 4: 3 levels, Spearman -0.500\nlevelVer 5: 3 levels, Spearman -0.866\nlevelVer 6: no list\n$")
tarn_level_test(curve_json_below_min 4 ARGS curve --config ${_tl_fix}/curve_config.json --levels ${_tl_fix} --json --min 0.9
  OUT "^\\{\"list\":\"default\",\"levelVer\":\\[1,2\\],\"levels\":5,\"spearman\":1.0,\"entries\":\\[\\{\"name\":\"wide_40x20\",\"pSafe20\":1.0\\},.*\"list\":\"levelVer 6\",\"levelVer\":\\[6\\],\"levels\":0,\"spearman\":null,\"absent\":true")
tarn_level_test(curve_missing_level 2 ARGS curve --config ${_tl_fix}/curve_config.json --levels ${_tl_fix}/no_such_folder
  ERR "no level good_key \\(.tarn or .json\\)" OUT "default: 5 levels, Spearman - \\(entries missing\\)")
# The game's own configuration and levels, as the game finds them.
tarn_level_test(curve_shipped 0 ARGS curve OUT "^default: [0-9]+ levels, Spearman -?[01].[0-9][0-9][0-9]\nlevelVer 3: ")
# "minimal: yes" is checked over every position within one move fewer than the solution.
tarn_level_test(validate_not_minimal 2 ARGS validate ${_tl_fix}/not_minimal.tarn
  ERR "not_minimal.tarn:2:1: marked minimal, but 2 moves win already")
# Listed B, A, G, the game joins B and A first where the solver would join G and A.
tarn_level_test(graph_order_clash 3 ARGS graph ${_tl_fix}/graph_order.tarn
  ERR "not the node order, and after the moves 1 the game joins crowds B and A while the solver joins G and A")
# Level data the game cannot play: refused naming the field, before any cell is drawn.
tarn_level_test(render_refuses_bad_data 2 ARGS render ${_tl_fix}/bad_count.json -o ${_tl_out}/bad_count.png
  ERR "bad_count.json: rootLevelObj.childs\\[1\\].childs\\[0\\].crowdData.numberHuman: expects a whole number")
# Whole new levels: the same for a seed at any thread count, each valid and won in the game.
foreach(band easy expert)
  add_test(NAME tarn_level.generate_${band} COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:tarn-level>
    -DSIM=$<TARGET_FILE:tarn-sim> -DOUT=${_tl_out}/generate_${band} -DBAND=${band} -DCOUNT=3 -DSEED=42
    -DASSETS=${CMAKE_BINARY_DIR}/assets -P ${_tl_fix}/run_generate.cmake)
endforeach()
tarn_level_test(generate_unknown_band 2 ARGS generate --difficulty insane --count 1 -o ${_tl_out}/gen_bad
  ERR "--difficulty: insane not in \\{easy,medium,hard,expert\\}")
tarn_level_test(generate_unknown_mechanic 2 ARGS generate --difficulty easy --mechanics grey,lava -o ${_tl_out}/gen_bad
  ERR "unknown mechanic in 'grey,lava'")
