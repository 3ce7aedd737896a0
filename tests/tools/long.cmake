# Longer runs under the label "long" (ctest -L long; the full run includes them): a saving process
# killed at random moments a few hundred times.
add_executable(long_tests ${CMAKE_CURRENT_SOURCE_DIR}/long/prefs_kill_test.cpp)
target_link_libraries(long_tests PRIVATE tarn_engine_platform GTest::gtest GTest::gtest_main tarn_warnings)
add_test(NAME long.prefs_kill_nine COMMAND long_tests)
set_tests_properties(long.prefs_kill_nine PROPERTIES LABELS long TIMEOUT 120)
