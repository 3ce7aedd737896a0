# Plays a script through the game headless and checks what it did (stdout and stderr merged in the
# order they were written).
#   -DTARN=... -DCHECK=png_check -DSCRIPT=file -DDIR=work folder -DSIZE=WxH -DRC=expected exit code
#   -DARGS="--set;NAME=VALUE;..." -DEXPECT="regex;regex;..." (found in this order in the output)
#   -DPICTURES="a.png;b.png" (written in DIR by the script, each checked as a picture)
#   -DDEVICE=ON: run as on a device (ads shown, the consent screen on a fresh data folder); by
#   default the editor build with the player's consent stored beforehand
#   -DSCRIPT2=file -DEXPECT2="regex;...": then a second run on the same data folder (the player
#   coming back), checked the same way
#   -DASSETS=dir -DSERVICES_CONFIG=file: the game's assets copied into DIR with this services
#   configuration in place of the shipped one, found by the game through TARN_ASSETS_DIR
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
set(env)
if(SERVICES_CONFIG)
  file(COPY ${ASSETS}/ DESTINATION ${DIR}/assets)
  file(COPY_FILE ${SERVICES_CONFIG} ${DIR}/assets/config/ServicesConfig.json)
  set(env ${CMAKE_COMMAND} -E env TARN_ASSETS_DIR=${DIR}/assets)
endif()
if(DEVICE)
  set(mode)
else()
  set(mode --editor --accept-consent)
endif()
execute_process(COMMAND ${env} ${TARN} --headless ${mode} --data-dir ${DIR}/data --size ${SIZE} --script ${SCRIPT} ${ARGS}
  WORKING_DIRECTORY ${DIR} RESULT_VARIABLE rc OUTPUT_VARIABLE all ERROR_VARIABLE all TIMEOUT 240)
if(NOT rc EQUAL RC)
  message(FATAL_ERROR "tarn exited with ${rc}, expected ${RC}\n${all}")
endif()
set(rest "${all}")
foreach(re ${EXPECT})
  string(REGEX MATCH "${re}.*" found "${rest}")
  if(NOT found)
    message(FATAL_ERROR "not found (in order): ${re}\n${all}")
  endif()
  set(rest "${found}")
endforeach()
foreach(p ${PICTURES})
  execute_process(COMMAND ${CHECK} ${DIR}/${p} ${SIZE} RESULT_VARIABLE prc OUTPUT_VARIABLE pout ERROR_VARIABLE perr)
  if(NOT prc EQUAL 0)
    message(FATAL_ERROR "picture ${p}: ${pout}${perr}")
  endif()
endforeach()

if(SCRIPT2)
  execute_process(COMMAND ${env} ${TARN} --headless ${mode} --data-dir ${DIR}/data --size ${SIZE} --script ${SCRIPT2} ${ARGS}
    WORKING_DIRECTORY ${DIR} RESULT_VARIABLE rc OUTPUT_VARIABLE all ERROR_VARIABLE all TIMEOUT 240)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "second run: tarn exited with ${rc}\n${all}")
  endif()
  set(rest "${all}")
  foreach(re ${EXPECT2})
    string(REGEX MATCH "${re}.*" found "${rest}")
    if(NOT found)
      message(FATAL_ERROR "second run, not found (in order): ${re}\n${all}")
    endif()
    set(rest "${found}")
  endforeach()
endif()
