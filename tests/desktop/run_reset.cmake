# Two runs of the game on one data folder: the first plays SCRIPT, the second starts again and
# shows which level the saved data begins at.
#   -DTARN=... -DSCRIPT=file -DDIR=work folder -DLEVEL=expected level of the second run
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
execute_process(COMMAND ${TARN} --headless --editor --accept-consent --data-dir ${DIR}/data --script ${SCRIPT}
  WORKING_DIRECTORY ${DIR} RESULT_VARIABLE rc OUTPUT_VARIABLE first ERROR_VARIABLE first TIMEOUT 120)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "first run exited with ${rc}\n${first}")
endif()
execute_process(COMMAND ${TARN} --headless --editor --accept-consent --data-dir ${DIR}/data --seconds 1
  WORKING_DIRECTORY ${DIR} RESULT_VARIABLE rc OUTPUT_VARIABLE second ERROR_VARIABLE second TIMEOUT 120)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "second run exited with ${rc}\n${second}")
endif()
string(REGEX MATCH "play_level: {\"level\":([0-9]+)" found "${second}")
if(NOT found OR NOT CMAKE_MATCH_1 EQUAL LEVEL)
  message(FATAL_ERROR "the second run should start at level ${LEVEL}\n--- first run\n${first}\n--- second run\n${second}")
endif()
message("second run starts at level ${CMAKE_MATCH_1}")
