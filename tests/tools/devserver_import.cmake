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

# Answers that are not a usable sheet (an error object with status 200, a header without rows,
# another sheet's header) are refused: exit 2, the configuration file byte for byte as it was.
if(TARGET tarn AND TARGET tarn-devserver)
  add_test(NAME tarn.importSheet.refusedAnswers
    COMMAND sh -c "set -e; dir=\"$2\"; rm -rf \"$dir\"; mkdir -p \"$dir\"; cp \"$3\" \"$dir/GameConfig.json\"
      for answer in '{\"error\":\"token expired\"}' '\"rows\"' '[[\"Level Curent\",\"Level Change\"]]' '[[\"Name\",\"Score\"],[\"a\",\"1\"]]'; do
        # The server's child truncates its log only once it runs: the last server's line must not
        # be read as this one's.
        rm -f \"$dir/server.log\"
        \"$1\" --port 0 --seconds 30 --sheet \"value:$answer\" > \"$dir/server.log\" 2>&1 & server=$!
        for i in $(seq 100); do grep -q listening \"$dir/server.log\" && break; sleep 0.05; done
        port=$(sed -n 's/.*127.0.0.1:\\([0-9]*\\).*/\\1/p' \"$dir/server.log\" | head -1)
        rc=0
        \"$0\" --editor --data-dir \"$dir/data\" --import-sheet \"$dir/GameConfig.json\" --sheet-url https://sheets.invalid/spreadsheets/d/DOC/edit --sheet-endpoint http://127.0.0.1:$port/sheet > \"$dir/import.log\" 2>&1 || rc=$?
        kill $server; wait $server 2>/dev/null || true
        if [ $rc -ne 2 ]; then echo \"answer $answer: exit $rc\"; cat \"$dir/import.log\"; exit 1; fi
        grep -q 'is unchanged' \"$dir/import.log\"
        if grep -q 'Change Count' \"$dir/import.log\"; then echo \"answer $answer: reported a change\"; exit 1; fi
        cmp \"$3\" \"$dir/GameConfig.json\"
      done
      printf '[1,2]' > \"$dir/Bad.json\"
      rc=0; \"$0\" --editor --data-dir \"$dir/data\" --import-sheet \"$dir/Bad.json\" --sheet-url https://sheets.invalid/spreadsheets/d/DOC/edit > \"$dir/bad.log\" 2>&1 || rc=$?
      [ $rc -eq 2 ] || { echo \"a top-level array: exit $rc\"; cat \"$dir/bad.log\"; exit 1; }
      printf '{\"listTemplateLevels\":{\"listParams\":\"x\"}}' > \"$dir/Bad.json\"
      rc=0; \"$0\" --editor --data-dir \"$dir/data\" --import-sheet \"$dir/Bad.json\" --sheet-url https://sheets.invalid/spreadsheets/d/DOC/edit > \"$dir/bad.log\" 2>&1 || rc=$?
      [ $rc -eq 2 ] || { echo \"listParams a text: exit $rc\"; cat \"$dir/bad.log\"; exit 1; }"
      $<TARGET_FILE:tarn> $<TARGET_FILE:tarn-devserver> ${CMAKE_CURRENT_BINARY_DIR}/devserver_import_refused
      ${PROJECT_SOURCE_DIR}/assets/config/GameConfig.json)
  set_tests_properties(tarn.importSheet.refusedAnswers PROPERTIES TIMEOUT 90)
endif()
