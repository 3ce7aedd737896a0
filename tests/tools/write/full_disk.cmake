# Writes onto a full disk.
# With -DTOOL= -DSRC= -DDIR=: runs tarn-level build on a full disk (a file size cap of 0 bytes) into
# a fresh folder holding an older OUT.json: it must fail with 1, keep the old file and leave
# nothing else in the folder.
# With -DGAME= -DHELPER= -DDIR= [-DSERVER= -DCONFIG=]: the game on a small full tmpfs (HELPER,
# full_disk_game.sh), in a mount namespace of its own; prints "skipped: ..." when the machine
# refuses one.
if(DEFINED GAME)
  file(REMOVE_RECURSE ${DIR})
  file(MAKE_DIRECTORY ${DIR}/mnt)
  set(ns "")
  foreach(try "-m" "-rm")
    execute_process(COMMAND unshare ${try} true RESULT_VARIABLE urc OUTPUT_QUIET ERROR_QUIET)
    if(urc EQUAL 0)
      set(ns ${try})
      break()
    endif()
  endforeach()
  if(ns STREQUAL "")
    message("skipped: the machine refuses a mount namespace for the tmpfs")
    return()
  endif()
  execute_process(COMMAND unshare ${ns} sh ${HELPER} ${GAME} ${DIR} ${SERVER} ${CONFIG} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out
    TIMEOUT 240)
  message("${out}")
  if(NOT rc EQUAL 0 AND NOT rc EQUAL 77)
    message(FATAL_ERROR "exit status ${rc}")
  endif()
  return()
endif()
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
