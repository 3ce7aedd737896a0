# The same frame from the window (under Xvfb) and from a headless run: the two pictures must match.
# Ads are off and consent given (editor mode): ad loads and the consent gate run on different
# clocks in the two runs.
#   -DTARN=... -DCHECK=... -DDIR=folder -DSIZE=WxH
find_program(XVFB_RUN xvfb-run REQUIRED)
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
execute_process(COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" ${TARN} --size ${SIZE} --seconds 1
    --screenshot ${DIR}/window.png --data-dir ${DIR}/window-data --no-ads --editor --accept-consent
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "window run exited with ${rc}\n${out}\n${err}")
endif()
execute_process(COMMAND ${TARN} --headless --size ${SIZE} --seconds 1 --screenshot ${DIR}/headless.png --no-ads --editor --accept-consent
    --data-dir ${DIR}/headless-data
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "headless run exited with ${rc}\n${out}\n${err}")
endif()
execute_process(COMMAND ${CHECK} ${DIR}/window.png ${SIZE} ${DIR}/headless.png
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the window and headless pictures differ")
endif()

# With ads on, both size the banner strip by one rule: the same scaled banner height in the log.
set(heights "")
foreach(mode window headless)
  if(mode STREQUAL "window")
    set(cmd ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" ${TARN})
  else()
    set(cmd ${TARN} --headless)
  endif()
  execute_process(COMMAND ${cmd} --size ${SIZE} --seconds 3 --accept-consent --data-dir ${DIR}/${mode}-ads-data
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
  string(REGEX MATCH "scaleBannerHeight: [0-9.]+" line "${out}${err}")
  if(NOT rc EQUAL 0 OR NOT line)
    message(FATAL_ERROR "${mode} run with ads exited with ${rc} or sized no banner strip\n${out}\n${err}")
  endif()
  list(APPEND heights "${line}")
endforeach()
list(GET heights 0 window)
list(GET heights 1 headless)
message("window ${window}, headless ${headless}")
if(NOT window STREQUAL headless)
  message(FATAL_ERROR "the window and the headless run size the banner strip differently")
endif()
