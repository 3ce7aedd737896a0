# tarn_module(NAME DIR DEPS...): a library from every .cpp below DIR (relative to the calling
# folder; "." for the folder itself). Headers are included by path, e.g. "engine/core/Log.h"; they
# are listed as sources too, so a header-only module still owns its folder in the layer table.
#
# Platform files: X.cpp has a browser form XWeb.cpp beside it when the two differ. The browser
# build takes XWeb.cpp in place of X.cpp; every other build leaves the *Web.cpp files out.
function(tarn_platform_sources out)
  set(kept)
  foreach(f ${ARGN})
    if(f MATCHES "Web\\.cpp$")
      if(EMSCRIPTEN)
        list(APPEND kept ${f})
      endif()
    else()
      string(REGEX REPLACE "\\.cpp$" "Web.cpp" web ${f})
      if(NOT EMSCRIPTEN OR NOT EXISTS ${web})
        list(APPEND kept ${f})
      endif()
    endif()
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

function(tarn_module name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  tarn_platform_sources(srcs ${srcs})
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h)
  if(srcs)
    add_library(${name} STATIC ${srcs} ${headers})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN} PRIVATE tarn_warnings)
  else()
    add_library(${name} INTERFACE ${headers})
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()
