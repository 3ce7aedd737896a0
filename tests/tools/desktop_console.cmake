# The developer console over the game, headless, as a picture; and the sheet import refusing to
# run outside editor mode.
if(TARGET tarn AND TARGET desktop_png_check)
  set(console_shots ${CMAKE_CURRENT_BINARY_DIR}/console_shots)
  file(MAKE_DIRECTORY ${console_shots})
  add_test(NAME tarn.console.screenshot
    COMMAND ${CMAKE_COMMAND} -DTARN=$<TARGET_FILE:tarn> -DCHECK=$<TARGET_FILE:desktop_png_check>
      -DOUT=${console_shots}/console-open.png -DSIZE=540x960 -DXVFB=OFF
      "-DARGS=--headless;--console-open;--data-dir;${console_shots}/data"
      -P ${CMAKE_CURRENT_SOURCE_DIR}/desktop/run_screenshot.cmake)
  set_tests_properties(tarn.console.screenshot PROPERTIES TIMEOUT 180)
  add_test(NAME tarn.importSheet.needsEditor
    COMMAND tarn --import-sheet ${PROJECT_SOURCE_DIR}/assets/config/GameConfig.json
      --sheet-url https://sheets.invalid/spreadsheets/d/DOC/edit)
  set_tests_properties(tarn.importSheet.needsEditor PROPERTIES TIMEOUT 60 WILL_FAIL OFF
    PASS_REGULAR_EXPRESSION "Must use in Engine Editor")
endif()

# The console's set-level and reset entries through the real binary: a set level survives the
# quit; after the reset, the quit writes nothing and the next start is a new player's.
if(TARGET tarn)
  foreach(case "set_level;7" "reset;1")
    list(GET case 0 name)
    list(GET case 1 level)
    add_test(NAME tarn.console.${name}
      COMMAND ${CMAKE_COMMAND} -DTARN=$<TARGET_FILE:tarn>
        -DSCRIPT=${CMAKE_CURRENT_SOURCE_DIR}/desktop/scripts/console_${name}.txt
        -DDIR=${CMAKE_CURRENT_BINARY_DIR}/console_${name} -DLEVEL=${level}
        -P ${CMAKE_CURRENT_SOURCE_DIR}/desktop/run_reset.cmake)
    set_tests_properties(tarn.console.${name} PROPERTIES TIMEOUT 240)
  endforeach()
endif()

# A saved record damaged between two runs: the next start is a new player's, and the damaged
# entry is kept, as stored, in the data folder before the quit writes over it.
find_program(TARN_PYTHON3 python3)
if(TARGET tarn AND TARN_PYTHON3)
  add_test(NAME tarn.damagedRecordKeptAside
    COMMAND ${CMAKE_COMMAND} -DTARN=$<TARGET_FILE:tarn> -DPYTHON=${TARN_PYTHON3}
      -DSCRIPT=${CMAKE_CURRENT_SOURCE_DIR}/desktop/scripts/console_set_level.txt
      -DDIR=${CMAKE_CURRENT_BINARY_DIR}/damaged_record -P ${CMAKE_CURRENT_SOURCE_DIR}/desktop/run_damaged_record.cmake)
  set_tests_properties(tarn.damagedRecordKeptAside PROPERTIES TIMEOUT 240)
endif()
