# The development server serving the browser build's page: types, gzip, paths kept inside.
if(TARGET tarn-devserver)
  add_test(NAME tarn-devserver.static
    COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/tools/devserver_static.py $<TARGET_FILE:tarn-devserver>
      ${CMAKE_CURRENT_BINARY_DIR}/devserver_static)
  set_tests_properties(tarn-devserver.static PROPERTIES TIMEOUT 60)
endif()
