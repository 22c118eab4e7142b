# bugreport with a version file beside the program: the three settings, the folder made.
write_version_file("${SCRATCH}/program" "31.4" "true")
native_path("${SCRATCH}/program/ProductVersion.xml" _version_file)
native_path("${SCRATCH}/data/Brannoc/BugReporting-31.4" _folder)
set(_location "https://bugs.example.invalid/revit io")
drive(bugreport "${_location}")
expect_rc(0)
expect_out("package version: Test Code Trial GER 31.4 77.5 Kestrel PRIVATEBUILD\n"
           "report location: ${_location}\n"
           "report file location: ${_folder}\n")
expect_err("iocommon-host: version file: ${_version_file} (found and read)\n")
if(NOT IS_DIRECTORY "${SCRATCH}/data/Brannoc/BugReporting-31.4")
  fail("${SCRATCH}/data/Brannoc/BugReporting-31.4 was not created")
endif()
drive(bugreport --json "${_location}")
expect_rc(0)
bugreport_json(_expected "Test Code Trial GER 31.4 77.5 Kestrel PRIVATEBUILD" "${_location}"
               "${_folder}" "${_version_file}" true true)
expect_json("${_expected}")
expect_err("iocommon-host: version file: ${_version_file} (found and read)\n")
