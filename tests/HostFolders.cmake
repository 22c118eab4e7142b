# What every test that runs programs of the build shares, in cmake/IOCommonTesting.cmake
# (the ctest entries of the test programs) and in the test scripts (run with -P): paths
# spelled as those programs see them, and the host libraries' folders pointed into a
# scratch folder.
#   Needs WINDOWS (ON for a program that runs under Wine or on Windows).
include_guard(GLOBAL)

# The spelling of an absolute path as a program of the build sees it: under Wine, drive Z:
# is the root of the Unix file system; on Windows itself the separators are turned.
function(native_path path out)
  if(WINDOWS AND NOT CMAKE_HOST_WIN32 AND path MATCHES "^/")
    string(REPLACE "/" "\\" path "Z:${path}")
  elseif(WINDOWS)
    file(TO_NATIVE_PATH "${path}" path)
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# host_folder_variables(OUT DATA CONFIG [PROGRAM]): the environment, as VAR=VALUE entries,
# that gives the host libraries special location 17 and the XDG data folder at DATA, the
# XDG configuration folder (the preference file's) at CONFIG and, when given, special
# location 3 (the running program's file) at PROGRAM. The special locations are read as
# the program's own paths; the XDG folders only by POSIX programs.
function(host_folder_variables out data config)
  native_path("${data}" _native_data)
  set(_variables "IO_SPECIAL_LOCATION_17=${_native_data}" "XDG_DATA_HOME=${data}"
                 "XDG_CONFIG_HOME=${config}")
  if(ARGC GREATER 3)
    native_path("${ARGV3}" _native_program)
    list(APPEND _variables "IO_SPECIAL_LOCATION_3=${_native_program}")
  endif()
  set(${out} "${_variables}" PARENT_SCOPE)
endfunction()

# use_host_folders(DATA CONFIG [PROGRAM]): the variables above set in the script's own
# environment, so that a program run from the script reads and creates nothing outside
# those folders. They stay set for the rest of the script.
function(use_host_folders data config)
  host_folder_variables(_variables "${data}" "${config}" ${ARGN})
  foreach(_variable IN LISTS _variables)
    string(REGEX MATCH "^[^=]+" _name "${_variable}")
    string(LENGTH "${_name}=" _start)
    string(SUBSTRING "${_variable}" ${_start} -1 _value)
    set(ENV{${_name}} "${_value}")
  endforeach()
endfunction()
