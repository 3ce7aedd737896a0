# tarn-sim end to end: every shipped level, converted by the build, is won by the solution its
# source states; bad input exits 2 naming the problem.
set(_ts_run ${PROJECT_SOURCE_DIR}/tests/level/fixtures/run_tool.cmake)

function(tarn_sim_test name rc)
  cmake_parse_arguments(T "" "ERR;OUT" "ARGS" ${ARGN})
  string(REPLACE ";" "|" args "${T_ARGS}")
  set(defs -DTOOL=$<TARGET_FILE:tarn-sim> "-DARGS=${args}" -DEXPECT_RC=${rc})
  if(T_ERR)
    list(APPEND defs "-DEXPECT_ERR=${T_ERR}")
  endif()
  if(T_OUT)
    list(APPEND defs "-DEXPECT_OUT=${T_OUT}")
  endif()
  add_test(NAME tarn_sim.${name} COMMAND ${CMAKE_COMMAND} ${defs} -P ${_ts_run})
endfunction()

file(GLOB _ts_levels ${PROJECT_SOURCE_DIR}/assets/levels/*.tarn)
foreach(src ${_ts_levels})
  get_filename_component(stem ${src} NAME_WE)
  file(STRINGS ${src} _ts_solution REGEX "^solution:")
  string(REGEX REPLACE "^solution:[ \t]*" "" _ts_solution "${_ts_solution}")
  string(STRIP "${_ts_solution}" _ts_solution)
  string(REGEX REPLACE "[ \t,]+" "," _ts_moves "${_ts_solution}")
  tarn_sim_test(win_${stem} 0 ARGS ${CMAKE_BINARY_DIR}/assets/levels/${stem}.json --moves ${_ts_moves}
    OUT "\"outcome\":\"win\"")
endforeach()

set(_ts_l01 ${CMAKE_BINARY_DIR}/assets/levels/L01_FirstBar.json)
set(_ts_l05 ${CMAKE_BINARY_DIR}/assets/levels/L05_Corridor.json)
tarn_sim_test(source_level 0 ARGS ${PROJECT_SOURCE_DIR}/assets/levels/L09_FirstKey.tarn --moves 1,2
  OUT "\"outcome\":\"win\".*\"crowds\":.*\"count\":11\}\]")
tarn_sim_test(unfinished 0 ARGS ${_ts_l05} --moves 1
  OUT "\"outcome\":\"playing\",\"moves\":\\[\\{\"token\":\"1\",\"connected\":false")
tarn_sim_test(switch_hidden_numbers 0 ARGS ${_ts_l01} --moves 1 --set isHidenNumberHuman=true
  OUT "\"outcome\":\"win\".*\"beginCount\":5,\"endCount\":3")
tarn_sim_test(bad_token 2 ARGS ${_ts_l01} --moves 1,x ERR "bad move 'x' at position 2")
tarn_sim_test(door_out_of_range 2 ARGS ${_ts_l01} --moves 2 ERR "bad move '2' at position 1: the level has 1 plug doors")
tarn_sim_test(unreadable_level 2 ARGS ${CMAKE_BINARY_DIR}/no_such_level.json --moves 1 ERR "cannot read level")
tarn_sim_test(bad_switch 2 ARGS ${_ts_l01} --moves 1 --set isNoSuchSwitch=true ERR "unknown switch 'isNoSuchSwitch'")
tarn_sim_test(bad_switch_value 2 ARGS ${_ts_l01} --moves 1 --set levelVer=x ERR "takes a int value")
tarn_sim_test(undo_then_replay 0 ARGS ${PROJECT_SOURCE_DIR}/assets/levels/L03_JoinForces.tarn --moves 1,u,1,2
  --set isHaveUndo=true
  OUT "\"outcome\":\"win\".*\\{\"token\":\"u\",\"connected\":false.*\\{\"token\":\"1\",\"connected\":true")
# A mirrored pass keeps the level's own bar numbers.
tarn_sim_test(mirrored 0 ARGS ${CMAKE_BINARY_DIR}/assets/levels/L04_GreyLast.json --moves 2,1 --mirrored
  OUT "\"outcome\":\"win\".*\"mirrored\":true")

# Without a level file the game picks the level for --player-level from the list the game starts
# with (levelVer 5, set by the A/B start: the fifth element of listLevelVer): a level inside the
# list, then the 17th again, mirrored on the first pass past the end and unmirrored on the next.
# Each row: player level, 0-based list index, mirrored, whether the level's own solution must win.
file(READ ${PROJECT_SOURCE_DIR}/assets/config/GameConfig.json _ts_config)
string(JSON _ts_count LENGTH "${_ts_config}" listLevelVer 4 listData dataLevels)
math(EXPR _ts_mirrored "${_ts_count} + 1")
math(EXPR _ts_unmirrored "${_ts_count} + (${_ts_count} - 16) + 1")
foreach(row "in_list|3|2|false|win" "first_mirrored_pass|${_ts_mirrored}|16|true|win"
            "first_unmirrored_pass|${_ts_unmirrored}|16|false|win")
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 name)
  list(GET row 1 player_level)
  list(GET row 2 index)
  list(GET row 3 mirrored)
  list(GET row 4 outcome)
  string(JSON level GET "${_ts_config}" listLevelVer 4 listData dataLevels ${index})
  file(STRINGS ${PROJECT_SOURCE_DIR}/assets/levels/${level}.tarn _ts_solution REGEX "^solution:")
  string(REGEX REPLACE "^solution:[ \t]*" "" _ts_solution "${_ts_solution}")
  string(STRIP "${_ts_solution}" _ts_solution)
  string(REGEX REPLACE "[ \t,]+" "," _ts_moves "${_ts_solution}")
  if(outcome STREQUAL "win")
    set(outcome_re "\"outcome\":\"win\"")
  else()
    set(outcome_re "\"outcome\":\"(win|lose|playing)\"")
  endif()
  set(level_re "\"listIndex\":${index},\"name\":\"${level}\",\"file\":\"[^\"]*/${level}\\.json\",\"mirrored\":${mirrored}")
  tarn_sim_test(player_level_${name} 0 ARGS --player-level ${player_level} --moves ${_ts_moves}
    OUT "^\\{${outcome_re},.*\"level\":\\{${level_re}\\}\\}")
endforeach()
tarn_sim_test(level_file_named 0 ARGS ${_ts_l01} --moves 1
  OUT "\"level\":\\{\"listIndex\":null,\"name\":\"L01_FirstBar\",\"file\":\"[^\"]*L01_FirstBar\\.json\",\"mirrored\":false\\}")
tarn_sim_test(no_level 2 ARGS --moves 1 ERR "no level given: a level file or --player-level N")
tarn_sim_test(level_ver_not_configured 2 ARGS --player-level 1 --level-ver 999 --moves 1
  ERR "level list version 999 is not in the configuration")
tarn_sim_test(level_ver_with_file 2 ARGS ${_ts_l01} --level-ver 3 --moves 1
  ERR "--level-ver picks from the level list")

# Level data the game cannot play is refused before anything runs (a crowd of a million once ran
# for minutes); the guard time is far above the few milliseconds a refusal takes.
tarn_sim_test(refuses_huge_crowds 2 ARGS ${PROJECT_SOURCE_DIR}/tests/level/fixtures/bad_count.json --moves 1
  ERR "bad_count.json: rootLevelObj.childs\\[1\\].childs\\[0\\].crowdData.numberHuman: expects a whole number from 0 to 60")
tarn_sim_test(refuses_unknown_colour 2 ARGS ${PROJECT_SOURCE_DIR}/tests/level/fixtures/bad_colour.json --moves 1
  ERR "colorHumanGroup: expects a whole number from 0 to 2")
set_tests_properties(tarn_sim.refuses_huge_crowds tarn_sim.refuses_unknown_colour PROPERTIES TIMEOUT 10)
# A level wider than the scene's default walkable area: its bar still joins the rooms.
tarn_sim_test(wide_level_plays 0 ARGS ${PROJECT_SOURCE_DIR}/tests/level/fixtures/wide_40x20.tarn --moves 1
  OUT "\"outcome\":\"win\",\"moves\":\\[\\{\"token\":\"1\",\"connected\":true")
