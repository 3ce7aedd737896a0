# The game as a browser page: tarn.js, tarn.wasm and tarn.data (the level data, the configuration
# and the fonts, packed at the paths the game reads them from), plus the page's own files from
# app/web/page/, all in build/web/.
set(TARN_WEB_OUT ${PROJECT_SOURCE_DIR}/build/web CACHE PATH "Where the page goes")
set(TARN_WEB_FONTS "" CACHE PATH "Folder of the fonts to pack, by their system path (scripts/web cuts them to the glyphs used)")
set_target_properties(tarn PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TARN_WEB_OUT} SUFFIX ".js")
set(assets_out ${CMAKE_BINARY_DIR}/assets)
# The level data in two packages: the first levels of every list in tarn.data, the rest in
# tarn-levels.data, which the page fetches once the first level is drawn (a returning player's
# start waits for it), so the download before the first draw stays small.
set(split ${CMAKE_BINARY_DIR}/web-levels)
add_custom_target(tarn_web_levels
  COMMAND python3 ${PROJECT_SOURCE_DIR}/app/web/split-levels ${assets_out} ${split}
  COMMAND python3 ${EMSCRIPTEN_ROOT_PATH}/tools/file_packager.py ${TARN_WEB_OUT}/tarn-levels.data
    --preload ${split}/rest/levels@/assets/levels --js-output=${TARN_WEB_OUT}/tarn-levels.js --no-node
  COMMENT "Packing the level data the page fetches later"
  VERBATIM)
add_dependencies(tarn_web_levels tarn_levels)
add_dependencies(tarn tarn_web_levels)
# SHELL: keeps the repeated option (CMake folds repeated link options into one).
set(pack "SHELL:--preload-file ${split}/first/levels@/assets/levels" "SHELL:--preload-file ${assets_out}/config@/assets/config")
if(TARN_WEB_FONTS)
  list(APPEND pack "SHELL:--preload-file ${TARN_WEB_FONTS}@/usr/share/fonts")
endif()
target_link_options(tarn PRIVATE ${pack}
  # The frame loop comes from the browser: main returns into it, the runtime stays.
  -sEXIT_RUNTIME=0 -sENVIRONMENT=web -sINITIAL_MEMORY=64MB -Oz
  -lidbfs.js -sFORCE_FILESYSTEM=1
  "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','ENV','addRunDependency','removeRunDependency','UTF8ToString']"
  # SDL's audio and event code call these from the page.
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=['$stringToNewUTF8','$UTF8ToString','$autoResumeAudioContext','$dynCall']")
file(GLOB page_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/app/web/page/*)
# A target of its own, run on every build: a change to the page's files alone (no relink of
# the game) still reaches build/web/.
add_custom_target(tarn_web_page ALL
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${page_files} ${TARN_WEB_OUT}/
  # The offline worker's cache is named after the built files (a new build replaces it).
  COMMAND ${CMAKE_COMMAND} -DPAGE=${TARN_WEB_OUT} -P ${PROJECT_SOURCE_DIR}/app/web/build-id.cmake
  COMMENT "Copying the page's files")
add_dependencies(tarn_web_page tarn)
