# A saved record damaged between two runs (one changed character of its stored text): the next
# start warns, begins with a new record and keeps the damaged entry, as stored, in the data folder.
#   -DTARN=... -DPYTHON=... -DSCRIPT=a script that saves a level -DDIR=work folder
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
set(args --headless --editor --accept-consent --data-dir ${DIR}/data)
execute_process(COMMAND ${TARN} ${args} --script ${SCRIPT}
  RESULT_VARIABLE rc OUTPUT_VARIABLE first ERROR_VARIABLE first TIMEOUT 120)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "first run exited with ${rc}\n${first}")
endif()
# Every long text entry gets one character changed in its middle; the damaged texts are printed.
execute_process(COMMAND ${PYTHON} -c [=[
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
rows = db.execute("SELECT key, value FROM prefs WHERE kind = 2 AND length(value) > 60").fetchall()
for key, value in rows:
    i = len(value) // 2
    value = value[:i] + ("B" if value[i] == "A" else "A") + value[i + 1:]
    db.execute("UPDATE prefs SET value = ? WHERE key = ?", (value, key))
    print(value)
db.commit()
]=] ${DIR}/data/prefs.sqlite RESULT_VARIABLE rc OUTPUT_VARIABLE damaged ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR damaged STREQUAL "")
  message(FATAL_ERROR "could not damage the stored record (${rc}): ${err}")
endif()
execute_process(COMMAND ${TARN} ${args} --seconds 1
  RESULT_VARIABLE rc OUTPUT_VARIABLE second ERROR_VARIABLE second TIMEOUT 120)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "second run exited with ${rc}\n${second}")
endif()
string(REGEX MATCH "play_level: {\"level\":([0-9]+)" found "${second}")
if(NOT found OR NOT CMAKE_MATCH_1 EQUAL 1)
  message(FATAL_ERROR "the damaged record should start a new player at level 1\n${second}")
endif()
if(NOT second MATCHES "could not be read[^\n]*the stored entry is kept in ([^\n]*PlayerData\\.corrupt-[0-9-]+)")
  message(FATAL_ERROR "no warning naming the kept copy\n${second}")
endif()
set(copy ${CMAKE_MATCH_1})
if(NOT EXISTS ${copy})
  message(FATAL_ERROR "the warning names ${copy}, which does not exist")
endif()
file(READ ${copy} kept)
string(FIND "${damaged}" "${kept}\n" at)
if(kept STREQUAL "" OR at LESS 0)
  message(FATAL_ERROR "${copy} does not hold the damaged entry\n--- kept\n${kept}\n--- damaged\n${damaged}")
endif()
message("the damaged record is kept in ${copy}")
