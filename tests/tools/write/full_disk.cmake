# Runs tarn-level build on a full disk (a file size cap of 0 bytes) into a fresh folder holding an
# older OUT.json: it must fail with 1, keep the old file and leave nothing else in the folder.
#   -DTOOL= -DSRC= -DDIR=
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
file(WRITE ${DIR}/OUT.json "older level data")
execute_process(COMMAND sh -c "ulimit -f 0; trap '' XFSZ; exec \"$0\" build \"$1\" -o \"$2\"" ${TOOL} ${SRC} ${DIR}/OUT.json
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "exit status ${rc}, expected 1\nstderr: ${err}")
endif()
if(NOT err MATCHES "Could not write .*OUT.json")
  message(FATAL_ERROR "stderr does not say why: ${err}")
endif()
file(READ ${DIR}/OUT.json kept)
if(NOT kept STREQUAL "older level data")
  message(FATAL_ERROR "the older file was changed: ${kept}")
endif()
file(GLOB left RELATIVE ${DIR} ${DIR}/* ${DIR}/.*)
if(NOT left STREQUAL "OUT.json")
  message(FATAL_ERROR "left behind: ${left}")
endif()
