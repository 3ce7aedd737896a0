# Desktop front end: unit tests of the rasteriser, the SDL input and the ImGui glue, and runs of
# the built game to a screenshot, headless and (under Xvfb) in a real GL window.
set(desktop_dir ${CMAKE_CURRENT_SOURCE_DIR}/desktop)
file(GLOB desktop_test_srcs CONFIGURE_DEPENDS ${desktop_dir}/*.cpp)
if(TARGET tarn_desktop AND desktop_test_srcs)
  add_executable(desktop_tests ${desktop_test_srcs})
  target_link_libraries(desktop_tests PRIVATE tarn_desktop tarn_app GTest::gtest GTest::gtest_main tarn_warnings)
  gtest_discover_tests(desktop_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)

  add_executable(desktop_png_check ${desktop_dir}/png_check/main.cpp)
  target_link_libraries(desktop_png_check PRIVATE tarn_engine_platform tarn_warnings)

  set(shots ${CMAKE_CURRENT_BINARY_DIR}/desktop_shots)
  file(MAKE_DIRECTORY ${shots})
  add_test(NAME tarn.screenshot.headless
    COMMAND ${CMAKE_COMMAND} -DTARN=$<TARGET_FILE:tarn> -DCHECK=$<TARGET_FILE:desktop_png_check>
      -DOUT=${shots}/headless.png -DSIZE=540x960 -DXVFB=OFF -DARGS=--headless -P ${desktop_dir}/run_screenshot.cmake)
  # Skipped (77) when xvfb-run is not installed.
  add_test(NAME tarn.screenshot.window
    COMMAND sh -c "command -v xvfb-run >/dev/null 2>&1 || { echo 'xvfb-run is not installed: skipping'; exit 77; }; exec \"$0\" \"$@\""
      ${CMAKE_COMMAND} -DTARN=$<TARGET_FILE:tarn> -DCHECK=$<TARGET_FILE:desktop_png_check>
      -DOUT=${shots}/window.png -DSIZE=360x640 -DXVFB=ON -P ${desktop_dir}/run_screenshot.cmake)
  set_tests_properties(tarn.screenshot.headless tarn.screenshot.window PROPERTIES TIMEOUT 180 SKIP_RETURN_CODE 77)
  if(TARN_SANITIZE)
    # Mesa's GL driver is loaded and unloaded at run time and leaks a little on exit; its frames
    # have no module left for a suppression, so leak checks are off for the window run only.
    set_tests_properties(tarn.screenshot.window PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  endif()

  # Scripted taps go through the real pointer path: one tap wins the first level. A fresh data
  # folder each run, since a win saves the next level.
  add_test(NAME tarn.taps.winFirstLevel
    COMMAND sh -c "rm -rf \"$1\" && exec \"$0\" --headless --seconds 4 --taps 1 --editor --data-dir \"$1\""
      $<TARGET_FILE:tarn> ${shots}/taps-data)
  set_tests_properties(tarn.taps.winFirstLevel PROPERTIES TIMEOUT 60
    PASS_REGULAR_EXPRESSION "game_over: [^\n]*\"isWin\":true")
  add_test(NAME tarn.taps.badList COMMAND tarn --headless --seconds 0 --taps 1,x)
  set_tests_properties(tarn.taps.badList PROPERTIES TIMEOUT 60 PASS_REGULAR_EXPRESSION "--taps: expects bar numbers")
endif()
