# The layers' order, as the compiler holds the engine to it (engine/CMakeLists.txt):
#   cmake -DSOURCE_DIR=TOP -DWORK_DIR=DIR -DCXX_COMPILER=CXX -DFIREBIRD_INCLUDE_DIR=INC -P layer_includes.cmake
# On a copy of engine/ in WORK_DIR, each row of the table places a file of one include
# line in a layer's folder, as a header (compiled on its own, as one of the layer's
# header set, though no source includes it) or as one of its library's sources, and
# compiles that file alone. An include against the layers' order must fail, for want
# of the header or on the stand-in of a Firebird header; each such file is also placed
# where its include is allowed, where it must build. Also refuses an include in the
# program's sources that names a folder, which could climb past the include paths.

# folder, header or source, the include, and whether it fails or builds there.
set(cases
  [=[values header "db_connection.h" fails]=]
  [=[values source "db_connection.h" fails]=]
  [=[values header "UModulo.h" fails]=]
  [=[database header "db_connection.h" builds]=]
  [=[database source "db_connection.h" builds]=]
  [=[client/public header "UModulo.h" fails]=]
  [=[client header "UModulo.h" fails]=]
  [=[client source "UModulo.h" fails]=]
  [=[database header "UModulo.h" fails]=]
  [=[database source "UModulo.h" fails]=]
  [=[copy header "UModulo.h" builds]=]
  [=[copy source "UModulo.h" builds]=]
  [=[copy header "fb_client.h" fails]=]
  [=[copy source "fb_client.h" fails]=]
  [=[database header "fb_client.h" fails]=]
  [=[client/public header "fb_client.h" fails]=]
  [=[client header "fb_client.h" builds]=]
  [=[database source "fb_client.h" builds]=]
  [=[values header <ibase.h> fails]=]
  [=[copy header <ibase.h> fails]=]
  [=[copy source <ibase.h> fails]=]
  [=[database header <firebird/Interface.h> fails]=]
  [=[client header <ibase.h> builds]=]
  [=[client source <ibase.h> builds]=]
  [=[database source <firebird/Interface.h> builds]=]
)

# The library whose header set holds a folder's headers, and the one its sources are of.
set(header_library_values pasaje_values)
set(header_library_client/public pasaje_client)
set(header_library_client pasaje_client_wrappers)
set(header_library_database pasaje_database)
set(header_library_copy pasaje_copy)
set(source_library_values pasaje_values)
set(source_library_client pasaje_client)
set(source_library_database pasaje_database)
set(source_library_copy pasaje_copy)

set(failures "")

file(GLOB_RECURSE program_sources ${SOURCE_DIR}/engine/*.h ${SOURCE_DIR}/engine/*.cpp
     ${SOURCE_DIR}/terminal/*.h ${SOURCE_DIR}/terminal/*.cpp ${SOURCE_DIR}/language/*.h ${SOURCE_DIR}/language/*.cpp
     ${SOURCE_DIR}/window/*.h ${SOURCE_DIR}/window/*.cpp ${SOURCE_DIR}/app/*.h ${SOURCE_DIR}/app/*.cpp)
foreach(file IN LISTS program_sources)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*/")
  foreach(line IN LISTS lines)
    file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
    string(APPEND failures "${name}: an include that names a folder: ${line}\n")
  endforeach()
endforeach()

set(project ${WORK_DIR}/project)
set(build ${WORK_DIR}/build)
file(REMOVE_RECURSE ${WORK_DIR})
file(COPY ${SOURCE_DIR}/engine DESTINATION ${project})
file(WRITE ${project}/CMakeLists.txt
  "cmake_minimum_required(VERSION 3.25)\n"
  "project(pasaje_layers LANGUAGES CXX)\n"
  "set(CMAKE_CXX_STANDARD 20)\n"
  "set(CMAKE_CXX_STANDARD_REQUIRED ON)\n"
  "add_subdirectory(engine)\n")
set(index 0)
set(objects)
foreach(case IN LISTS cases)
  string(REPLACE " " ";" fields "${case}")
  list(GET fields 0 folder)
  list(GET fields 1 kind)
  list(GET fields 2 include)
  math(EXPR index "${index} + 1")
  set(probe layer_probe_${index})
  if(kind STREQUAL "header")
    set(library ${header_library_${folder}})
    file(WRITE ${project}/engine/${folder}/${probe}.h "#pragma once\n#include ${include}\n")
    list(APPEND objects ${library}_verify_interface_header_sets/${probe}.h.cxx.o)
  else()
    set(library ${source_library_${folder}})
    file(WRITE ${project}/engine/${folder}/${probe}.cpp "#include ${include}\n")
    file(APPEND ${project}/CMakeLists.txt "target_sources(${library} PRIVATE engine/${folder}/${probe}.cpp)\n")
    list(APPEND objects ${folder}/${probe}.cpp.o)
  endif()
endforeach()

find_program(MAKE_PROGRAM NAMES make gmake REQUIRED)
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${project} -B ${build} -G "Unix Makefiles" -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}
          -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DFIREBIRD_INCLUDE_DIR=${FIREBIRD_INCLUDE_DIR}
  RESULT_VARIABLE configured OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "The copy of engine/ does not configure:\n${output}")
endif()

foreach(case object IN ZIP_LISTS cases objects)
  string(REPLACE " " ";" fields "${case}")
  list(GET fields 2 include)
  list(GET fields 3 expected)
  string(REGEX REPLACE "^[\"<](.*)[\">]$" "\\1" header "${include}")
  execute_process(COMMAND ${MAKE_PROGRAM} -C ${build}/engine ${object}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(result EQUAL 0)
    set(outcome builds)
  else()
    set(outcome fails)
  endif()
  if(NOT outcome STREQUAL expected)
    string(APPEND failures "${case}, but it ${outcome}:\n${output}\n")
  elseif(outcome STREQUAL "fails" AND NOT output MATCHES "${header}: No such file|${header} is Firebird's")
    string(APPEND failures "${case}, but for another reason:\n${output}\n")
  else()
    message(STATUS "${case}")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
