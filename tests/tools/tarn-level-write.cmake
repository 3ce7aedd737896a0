# tarn-level's writes on a full disk and onto a device: exit 1 with the reason, nothing half written.
add_test(NAME tarn_level.write_full_disk COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:tarn-level>
  -DSRC=${PROJECT_SOURCE_DIR}/tests/level/fixtures/good_key.tarn -DDIR=${CMAKE_CURRENT_BINARY_DIR}/tarn-level-full
  -P ${PROJECT_SOURCE_DIR}/tests/tools/write/full_disk.cmake)
add_test(NAME tarn_level.write_dev_full COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:tarn-level>
  "-DARGS=build|${PROJECT_SOURCE_DIR}/tests/level/fixtures/good_key.tarn|-o|/dev/full" -DEXPECT_RC=1
  "-DEXPECT_ERR=Could not write /dev/full" -P ${PROJECT_SOURCE_DIR}/tests/level/fixtures/run_tool.cmake)
add_test(NAME tarn_level.write_render_dev_full COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:tarn-level>
  "-DARGS=render|${PROJECT_SOURCE_DIR}/tests/level/fixtures/good_key.tarn|-o|/dev/full" -DEXPECT_RC=1
  "-DEXPECT_ERR=Could not write /dev/full" -P ${PROJECT_SOURCE_DIR}/tests/level/fixtures/run_tool.cmake)
# The game's screenshot onto a full disk: a failed run, never exit 0 with an empty picture.
if(TARGET tarn AND TARGET tarn_desktop)
  add_test(NAME tarn.screenshot.full_disk
    COMMAND sh -c "out=$(\"$0\" --headless --size 90x160 --seconds 0.1 --screenshot /dev/full 2>&1); rc=$?; echo \"$out\"; [ $rc -ne 0 ] && echo \"$out\" | grep -q 'cannot write screenshot /dev/full'"
      $<TARGET_FILE:tarn>)
  set_tests_properties(tarn.screenshot.full_disk PROPERTIES TIMEOUT 60)
endif()
