# cmake -DNM=<nm> -DOBJECTS=<object|object|...> -P check-hooks-apart.cmake
#
# OBJECTS: the object files of our host libraries. A library's normal path consults its
# control surface through its hooks (<Library>Hooks.cpp) only; its <Library>Testing.cpp
# holds what tests call. Fails when any other object of a library refers to a function or
# variable that the library's Testing object defines.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" objects "${OBJECTS}")

# The lines nm prints for OBJECTS (each line naming its file) with OPTION.
function(nm_lines option out)
  execute_process(COMMAND ${NM} -A ${option} ${ARGN} OUTPUT_VARIABLE listing
    COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "[^\n]+" lines "${listing}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

set(surfaces 0)
set(failures "")
foreach(testing IN LISTS objects)
  if(NOT testing MATCHES "/([A-Za-z_]+)Testing\\.cpp\\.o(bj)?$")
    continue()
  endif()
  set(library ${CMAKE_MATCH_1})
  math(EXPR surfaces "${surfaces} + 1")
  # Strong definitions only: an inline function or template that the library's own
  # files emit as well is theirs too.
  nm_lines(--defined-only lines ${testing})
  set(surface "")
  foreach(line IN LISTS lines)
    if(line MATCHES " [TDBR] ([^ ]+)$")
      list(APPEND surface ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(NOT surface)
    list(APPEND failures "${library}: ${testing} defines nothing (not the object expected?)")
  endif()
  get_filename_component(folder ${testing} DIRECTORY)
  set(others "")
  foreach(object IN LISTS objects)
    get_filename_component(object_folder ${object} DIRECTORY)
    if(NOT object STREQUAL testing AND object_folder STREQUAL folder)
      list(APPEND others ${object})
    endif()
  endforeach()
  nm_lines(--undefined-only lines ${others})
  foreach(line IN LISTS lines)
    if(line MATCHES "([^/]+):.* U ([^ ]+)$" AND CMAKE_MATCH_2 IN_LIST surface)
      list(APPEND failures "${library}: ${CMAKE_MATCH_1} calls ${CMAKE_MATCH_2}")
    endif()
  endforeach()
endforeach()

if(surfaces EQUAL 0)
  message(FATAL_ERROR "no <Library>Testing.cpp object among OBJECTS")
endif()
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "a normal path reaches into <Library>Testing.cpp:\n${text}")
endif()
message(STATUS "${surfaces} libraries: nothing of their normal path in <Library>Testing.cpp")
