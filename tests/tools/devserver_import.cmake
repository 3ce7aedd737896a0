# The editor's sheet import against the development server: the configuration file is rewritten
# from the served rows and the change count printed; the server's log never shows the token.
if(TARGET tarn AND TARGET tarn-devserver)
  add_test(NAME tarn.importSheet.devserver
    COMMAND sh -c "set -e; dir=\"$2\"; rm -rf \"$dir\"; mkdir -p \"$dir\"; cp \"$3\" \"$dir/GameConfig.json\"
      \"$1\" --port 0 --seconds 30 > \"$dir/server.log\" 2>&1 & server=$!
      for i in $(seq 100); do grep -q listening \"$dir/server.log\" && break; sleep 0.05; done
      port=$(sed -n 's/.*127.0.0.1:\\([0-9]*\\).*/\\1/p' \"$dir/server.log\" | head -1)
      url=https://sheets.invalid/spreadsheets/d/DOC/edit
      \"$0\" --editor --data-dir \"$dir/data\" --import-sheet \"$dir/GameConfig.json\" --sheet-url $url --sheet-endpoint http://127.0.0.1:$port/sheet > \"$dir/import.log\" 2>&1
      grep -q 'GameConfig Change Count: 3' \"$dir/import.log\"
      kill $server; wait $server 2>/dev/null || true
      grep -q '\"levelCurent\": 2' \"$dir/GameConfig.json\"
      if grep -q CopperLynx \"$dir/server.log\"; then echo 'the token is in the log'; exit 1; fi
      grep -q 'sheet POST /sheet' \"$dir/server.log\""
      $<TARGET_FILE:tarn> $<TARGET_FILE:tarn-devserver> ${CMAKE_CURRENT_BINARY_DIR}/devserver_import
      ${PROJECT_SOURCE_DIR}/assets/config/GameConfig.json)
  set_tests_properties(tarn.importSheet.devserver PROPERTIES TIMEOUT 60)
endif()
