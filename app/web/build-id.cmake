# Writes build-id.js into the page folder: a hash of the page's files, which names the offline
# worker's cache, so a new build replaces the old cache, and the list of those files, which the
# worker keeps.
#   cmake -DPAGE=<build/web> -P app/web/build-id.cmake
file(GLOB files LIST_DIRECTORIES false ${PAGE}/*)
list(SORT files)
set(all "")
set(names "")
foreach(f ${files})
  get_filename_component(name ${f} NAME)
  if(NOT name STREQUAL "build-id.js" AND NOT name STREQUAL "sw.js")
    file(SHA256 ${f} h)
    string(APPEND all "${name}:${h}\n")
    string(APPEND names "'${name}', ")
  endif()
endforeach()
string(SHA256 id "${all}")
string(SUBSTRING ${id} 0 16 id)
set(text "self.TARN_BUILD = '${id}';\nself.TARN_FILES = [${names}];\n")
# Written only when it changes, so a build that changes nothing leaves the cache as it is.
set(old "")
if(EXISTS ${PAGE}/build-id.js)
  file(READ ${PAGE}/build-id.js old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${PAGE}/build-id.js "${text}")
endif()
