# What the test scripts that run programs of the build share: paths spelled as those
# programs see them, and the host libraries' folders pointed into a scratch folder.
#   Needs WINDOWS (ON for a program that runs under Wine).
include_guard()

# The spelling of an absolute path as a program of the build sees it: under Wine, drive Z:
# is the root of the Unix file system.
function(native_path path out)
  if(WINDOWS AND path MATCHES "^/")
    string(REPLACE "/" "\\" path "Z:${path}")
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# use_host_folders(DATA CONFIG [PROGRAM]): special location 17 and the XDG data folder at
# DATA, the XDG configuration folder at CONFIG and, when given, special location 3 (the
# running program's file) at PROGRAM, so that a program run from the script reads and
# creates nothing outside them. The variables stay set for the rest of the script.
function(use_host_folders data config)
  native_path("${data}" _native_data)
  set(ENV{IO_SPECIAL_LOCATION_17} "${_native_data}")
  set(ENV{XDG_DATA_HOME} "${data}")
  set(ENV{XDG_CONFIG_HOME} "${config}")
  if(ARGC GREATER 2)
    native_path("${ARGV2}" _native_program)
    set(ENV{IO_SPECIAL_LOCATION_3} "${_native_program}")
  endif()
endfunction()
