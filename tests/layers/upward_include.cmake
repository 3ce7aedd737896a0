# The layer check on a small project: low <- mid (links low privately) <- high <- top, and a test
# binary each of low and mid with their own include folder. Four files break the rules, the rest
# must pass.
# Run as: cmake -DSOURCE=<tarn source> -DDIR=<scratch dir> -DGENERATOR=<generator> -P upward_include.cmake
file(REMOVE_RECURSE ${DIR})
function(put path)
  list(JOIN ARGN "\n" text)
  file(WRITE ${DIR}/${path} "${text}\n")
endfunction()

put(CMakeLists.txt
  "cmake_minimum_required(VERSION 3.20)"
  "project(layers_fixture CXX)"
  "include(${SOURCE}/cmake/Layers.cmake)"
  "include_directories(\${PROJECT_SOURCE_DIR})"
  "add_library(low STATIC low/Low.cpp low/Low.h low/Bad.h)"
  "add_library(mid STATIC mid/Mid.cpp mid/Mid.h)"
  "target_link_libraries(mid PRIVATE low)"
  "add_library(high INTERFACE high/High.h)"
  "target_include_directories(high INTERFACE \${PROJECT_SOURCE_DIR})"
  "target_link_libraries(high INTERFACE mid)"
  "add_executable(top top/main.cpp)"
  "target_link_libraries(top PRIVATE high)"
  "add_executable(low_tests t/low/low_test.cpp)"
  "target_include_directories(low_tests PRIVATE \${PROJECT_SOURCE_DIR}/t)"
  "target_link_libraries(low_tests PRIVATE low)"
  "add_executable(mid_tests t/mid/mid_test.cpp)"
  "target_include_directories(mid_tests PRIVATE \${PROJECT_SOURCE_DIR}/t)"
  "target_link_libraries(mid_tests PRIVATE mid)"
  "tarn_layer_table(\${PROJECT_BINARY_DIR}/layers.cmake)")
put(low/Low.h "#pragma once" "#include <vector>")
put(low/Low.cpp "#include \"low/Low.h\"")
put(low/Bad.h "#pragma once" "#include \"high/High.h\"")                      # up a layer
put(mid/Mid.h "#pragma once")
put(mid/Mid.cpp "#include \"Mid.h\"" "#include \"low/Low.h\"")
put(high/High.h "#pragma once" "#include \"mid/Mid.h\"")
put(top/main.cpp "#include \"high/High.h\"" "#include \"mid/Mid.h\""         # mid comes with high
  "  #  include \"low/Low.h\"" "int main() {}")                               # low is private to mid
put(t/low/Helper.h "#pragma once")
put(t/low/low_test.cpp "#include \"low/Helper.h\"" "#include \"low/Low.h\"") # t/low/Helper.h, then low/
put(t/mid/mid_test.cpp "#include \"low/Helper.h\"")                        # low's test helper, unlinked
put(stray/Orphan.h "#pragma once")                                           # no target builds it

execute_process(COMMAND ${CMAKE_COMMAND} -S ${DIR} -B ${DIR}/build -G ${GENERATOR}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the fixture project does not configure:\n${out}${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${DIR} -DTABLE=${DIR}/build/layers.cmake
  -P ${SOURCE}/cmake/CheckLayers.cmake RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passed a tree whose includes point up")
endif()
string(REGEX MATCHALL "[^ \n][^\n]*(includes \"|no target builds)[^\n]*" complaints "${err}")
set(expected
  "low/Bad.h includes \"high/High.h\" of high (low may include only its own folder)"
  "stray/Orphan.h: no target builds this folder"
  "t/mid/mid_test.cpp includes \"low/Helper.h\" of t/low (t/mid may include only: mid)"
  "top/main.cpp includes \"low/Low.h\" of low (top may include only: high, mid)")
list(SORT complaints)
if(NOT complaints STREQUAL expected)
  list(JOIN complaints "\n  " got)
  list(JOIN expected "\n  " want)
  message(FATAL_ERROR "complaints:\n  ${got}\nexpected:\n  ${want}")
endif()
