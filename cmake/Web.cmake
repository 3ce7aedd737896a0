# The browser build (emscripten): the libraries the desktop finds on the system come from
# TARN_WEB_PREFIX, where scripts/web installs their wasm builds and the header-only ones.
set(TARN_WEB_PREFIX "" CACHE PATH "Folder with the wasm builds of the libraries (scripts/web fills it)")
set(TARN_WEB_IMGUI "" CACHE PATH "Dear ImGui source folder")
if(NOT TARN_WEB_PREFIX)
  message(FATAL_ERROR "the web build takes TARN_WEB_PREFIX; build it with scripts/web")
endif()
set(_inc ${TARN_WEB_PREFIX}/include)
set(_lib ${TARN_WEB_PREFIX}/lib)

# No threads in the page: every threaded path has a form that runs on the main loop instead.
add_library(Threads::Threads INTERFACE IMPORTED)

add_library(SQLite::SQLite3 STATIC IMPORTED)
set_target_properties(SQLite::SQLite3 PROPERTIES IMPORTED_LOCATION ${_lib}/libsqlite3.a
  INTERFACE_INCLUDE_DIRECTORIES ${_inc})

add_library(MbedTLS::mbedcrypto STATIC IMPORTED)
set_target_properties(MbedTLS::mbedcrypto PROPERTIES IMPORTED_LOCATION ${_lib}/libmbedcrypto.a
  INTERFACE_INCLUDE_DIRECTORIES ${_inc})

# HTTP goes through the browser's fetch (HttpWeb.cpp).
add_library(CURL::libcurl INTERFACE IMPORTED)
set_target_properties(CURL::libcurl PROPERTIES INTERFACE_LINK_OPTIONS "-sFETCH=1")

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_inc})
add_library(CLI11::CLI11 INTERFACE IMPORTED)
set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_inc})

set(TARN_RECAST_INCLUDE ${_inc}/recastnavigation)
set(TARN_RECAST_LIBS ${_lib}/libDetourTileCache.a ${_lib}/libDetourCrowd.a ${_lib}/libDetour.a ${_lib}/libRecast.a)
set(TARN_STB_INCLUDE ${_inc}/stb)

# Built for size: the page downloads all of it before the first level is drawn.
set(CMAKE_C_FLAGS_RELEASE "-Os -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG")

# C++ exceptions are caught in the game (bad files, bad values); node runs the tools with the
# host's files straight through. WebAssembly's own exceptions: the JS form wraps every call that
# may throw in a JS function, which made the page's download a fifth larger.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions -sALLOW_MEMORY_GROWTH=1 -sSTACK_SIZE=4MB)
add_compile_options("SHELL:-include ${PROJECT_SOURCE_DIR}/engine/core/FloatCharsWeb.h")
