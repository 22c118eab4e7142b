# cmake -DMODULE=<file> -DLIBRARIES=<file>|<file>... [-DREADELF=<readelf>] -P LinkHostLibraries.cmake
#
# Runs after the module is linked against host libraries from outside this build (Linux).
# The module's run path is $ORIGIN alone, in the build tree as installed, so that no
# folder of the build machine is in the file whoever installs it; the module of the build
# tree finds the host libraries all the same through the symbolic links this puts beside
# it, one per library, named as the loader looks for it (the library's SONAME, else its
# file name).
string(REPLACE "|" ";" LIBRARIES "${LIBRARIES}")
get_filename_component(_folder "${MODULE}" DIRECTORY)
foreach(_library IN LISTS LIBRARIES)
  get_filename_component(_name "${_library}" NAME)
  get_filename_component(_library_folder "${_library}" DIRECTORY)
  if(_library_folder STREQUAL _folder)
    continue()
  endif()
  if(READELF)
    execute_process(COMMAND "${READELF}" -d "${_library}" OUTPUT_VARIABLE _dynamic
                    RESULT_VARIABLE _rc ERROR_QUIET)
    if(_rc EQUAL 0 AND _dynamic MATCHES "Library soname: \\[([^]\n]+)\\]")
      set(_name "${CMAKE_MATCH_1}")
    endif()
  endif()
  file(CREATE_LINK "${_library}" "${_folder}/${_name}" SYMBOLIC)
endforeach()
