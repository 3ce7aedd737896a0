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
    COMMAND sh -c "rm -rf \"$1\"; out=$(\"$0\" --headless --size 90x160 --seconds 0.1 --data-dir \"$1\" --screenshot /dev/full 2>&1); rc=$?; echo \"$out\"; [ $rc -ne 0 ] && echo \"$out\" | grep -q 'cannot write screenshot /dev/full'"
      $<TARGET_FILE:tarn> ${CMAKE_CURRENT_BINARY_DIR}/screenshot-dev-full)
  set_tests_properties(tarn.screenshot.full_disk PROPERTIES TIMEOUT 60)
endif()
# The game on a full disk (a small tmpfs): the player is told progress cannot be saved, it is saved
# once there is room, the analytics queues never hold the game up, a screenshot fails, the sheet
# import fails and leaves the configuration as it was.
if(TARGET tarn AND TARGET tarn_desktop AND TARGET tarn-devserver)
  add_test(NAME tarn.full_disk.game COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:tarn>
    -DHELPER=${PROJECT_SOURCE_DIR}/tests/tools/write/full_disk_game.sh -DDIR=${CMAKE_CURRENT_BINARY_DIR}/game-full-disk
    -DSERVER=$<TARGET_FILE:tarn-devserver> -DCONFIG=${PROJECT_SOURCE_DIR}/assets/config/GameConfig.json
    -P ${PROJECT_SOURCE_DIR}/tests/tools/write/full_disk.cmake)
  set_tests_properties(tarn.full_disk.game PROPERTIES TIMEOUT 300 SKIP_REGULAR_EXPRESSION "skipped: ")
endif()
# Runs of the game on the default data folder take turns: a second game there is refused. A game
# whose data folder is locked (by another game, here by flock) says so, exits 1 and writes nothing
# there (not even the consent of --accept-consent); once the lock is gone it runs.
if(TARGET tarn AND TARGET tarn_desktop)
  foreach(t tarn.screenshot.headless tarn.screenshot.window)
    if(TEST ${t})
      set_tests_properties(${t} PROPERTIES RESOURCE_LOCK tarn_default_data_folder)
    endif()
  endforeach()
  set(_second ${CMAKE_CURRENT_BINARY_DIR}/second-instance)
  # A holder keeps the lock until told to let go; the game starts only once it holds it.
  add_test(NAME tarn.second_instance_refused
    COMMAND sh -c "d=\"$1\"; rm -rf \"$d\"; mkdir -p \"$d\"; flock \"$d/tarn.lock\" sh -c 'touch \"$0/held\"; while [ ! -e \"$0/done\" ]; do sleep 0.05; done' \"$d\" & i=0; while [ ! -e \"$d/held\" ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done; out=$(\"$0\" --headless --seconds 0.1 --accept-consent --data-dir \"$d\" 2>&1); rc=$?; echo \"$out\"; touch \"$d/done\"; wait; [ $rc -eq 1 ] && echo \"$out\" | grep -q 'another game is already running on the data folder' && { [ ! -e \"$d/prefs.sqlite\" ] || { echo 'the refused game wrote its preference store'; false; }; } && \"$0\" --headless --seconds 0.1 --data-dir \"$d\""
      $<TARGET_FILE:tarn> ${_second})
  set_tests_properties(tarn.second_instance_refused PROPERTIES TIMEOUT 60)
endif()
