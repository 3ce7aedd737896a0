# The game as a browser page: tarn.js, tarn.wasm and tarn.data (the level data, the configuration
# and the fonts, packed at the paths the game reads them from), plus the page's own files from
# app/web/page/, all in build/web/.
set(TARN_WEB_OUT ${PROJECT_SOURCE_DIR}/build/web CACHE PATH "Where the page goes")
set(TARN_WEB_FONTS "" CACHE PATH "Folder of the fonts to pack, by their system path (scripts/web cuts them to the glyphs used)")
set_target_properties(tarn PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TARN_WEB_OUT} SUFFIX ".js")
add_dependencies(tarn tarn_levels)
set(assets_out ${CMAKE_BINARY_DIR}/assets)
# SHELL: keeps the repeated option (CMake folds repeated link options into one).
set(pack "SHELL:--preload-file ${assets_out}/levels@/assets/levels" "SHELL:--preload-file ${assets_out}/config@/assets/config")
if(TARN_WEB_FONTS)
  list(APPEND pack "SHELL:--preload-file ${TARN_WEB_FONTS}@/usr/share/fonts")
endif()
target_link_options(tarn PRIVATE ${pack}
  # The frame loop comes from the browser: main returns into it, the runtime stays.
  -sEXIT_RUNTIME=0 -sENVIRONMENT=web -sINITIAL_MEMORY=64MB
  -lidbfs.js -sFORCE_FILESYSTEM=1
  "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','ENV','addRunDependency','removeRunDependency','UTF8ToString']"
  # SDL's audio and event code call these from the page.
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=['$stringToNewUTF8','$UTF8ToString','$autoResumeAudioContext','$dynCall']")
file(GLOB page_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/app/web/page/*)
add_custom_command(TARGET tarn POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${page_files} ${TARN_WEB_OUT}/
  COMMENT "Copying the page's files")
