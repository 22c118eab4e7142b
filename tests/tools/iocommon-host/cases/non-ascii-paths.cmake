# Folders named beyond ASCII, and beyond any ANSI code page, in the environment and on
# the command line (UTF-16 on Windows, so nothing is lost), for the data folder, the
# version file, the stamps' module file and --module. Paths come out as UTF-8 on both
# platforms.
set(_name "Données 日本")
set(_base "${SCRATCH}/${_name}")
file(MAKE_DIRECTORY "${_base}/program")
write_version_file("${_base}/program" "31.4" "false")
native_path("${_base}/program/iocommon-host" _program_file)
native_path("${_base}/data" _data_folder)
set(ENV{IO_SPECIAL_LOCATION_3} "${_program_file}")
set(ENV{IO_SPECIAL_LOCATION_17} "${_data_folder}")
native_path("${_base}/data/Brannoc/BugReporting-31.4" _folder)
set(_report "package version: Test Code Trial GER 31.4 77.5\n"
            "report location: plain\n"
            "report file location: ${_folder}\n")
drive(bugreport plain)
expect_rc(0)
expect_out(${_report})
if(NOT IS_DIRECTORY "${_base}/data/Brannoc/BugReporting-31.4")
  fail("${_base}/data/Brannoc/BugReporting-31.4 was not created")
endif()

# A copy of the module in such a folder: on Linux with the libraries it needs beside it
# (its run path), on Windows alone (the driver's folder is searched first).
get_filename_component(_module_folder "${MODULE}" DIRECTORY)
get_filename_component(_module_name "${MODULE}" NAME)
if(WINDOWS)
  file(COPY "${MODULE}" DESTINATION "${_base}/modules")
else()
  file(GLOB _libraries "${_module_folder}/*.so*")
  file(COPY ${_libraries} DESTINATION "${_base}/modules")
endif()
native_path("${_base}/modules/${_module_name}" _copy)
drive(stamps "${_copy}")
expect_rc(0)
expect_out("build number: ${BUILD_NUMBER}\n"
           "strings: ${STAMP_EDITION} | ${STAMP_VERSION} | ${STAMP_RELEASE} | ${STAMP_VERSION}\n")
drive(stamps --json "${_copy}")
expect_rc(0)
stamps_json(_expected "${_copy}")
expect_json("${_expected}")
file(REMOVE_RECURSE "${_base}/data")
drive(--module "${_copy}" bugreport plain)
expect_rc(0)
expect_out(${_report})
native_path("${_base}/program/ProductVersion.xml" _version_file)
drive(--module "${_copy}" bugreport --json "${_name}")
expect_rc(0)
# The report location reaches the reporter in the system's narrow encoding (on Windows the
# ANSI code page, where é is one byte that is not UTF-8 and 日本 has no characters); it is
# shown as given, with U+FFFD for each character the code page could not hold.
set(_location "${_name}")
if(WINDOWS)
  string(ASCII 239 191 189 _lost)
  set(_location "Données ${_lost}${_lost}")
endif()
bugreport_json(_expected "Test Code Trial GER 31.4 77.5" "${_location}" "${_folder}"
               "${_version_file}" true true)
expect_json("${_expected}")
drive(--module "${_copy}" bugreport "${_name}")
expect_rc(0)
expect_out("package version: Test Code Trial GER 31.4 77.5\n"
           "report location: ${_location}\n"
           "report file location: ${_folder}\n")
