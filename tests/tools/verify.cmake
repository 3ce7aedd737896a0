# Level verification: every shipped level is replayed through the game headless (its stated
# list, and the solver's shortest win where the level graph expresses it); the committed
# procedural templates are checked against the sources and their stored entries replayed.
file(GLOB _verify_srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/verify/*.cpp)
if(_verify_srcs)
  add_executable(verify_levels ${_verify_srcs})
  target_link_libraries(verify_levels PRIVATE tarn_app GTest::gtest GTest::gtest_main tarn_warnings)
  target_include_directories(verify_levels PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests/verify)
  target_compile_definitions(verify_levels PRIVATE TARN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TARN_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # The replays read the converted levels and configuration of the build tree.
  add_dependencies(verify_levels tarn_levels)
  # Each commit checks a seeded sample of move lists on every level; the whole set is "long".
  gtest_discover_tests(verify_levels TEST_PREFIX "verify." TEST_FILTER "-Exhaustive/*"
    DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 LABELS verify)
  gtest_discover_tests(verify_levels TEST_PREFIX "long.verify." TEST_FILTER "Exhaustive/*"
    DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS long)
endif()
