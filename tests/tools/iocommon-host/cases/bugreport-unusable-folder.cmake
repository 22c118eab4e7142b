# A regular file where the data folder should be: the third setting is not made.
write_version_file("${SCRATCH}/program" "31.4" "false")
native_path("${SCRATCH}/program/ProductVersion.xml" _version_file)
file(WRITE "${SCRATCH}/data" "not a folder\n")
drive(bugreport)
expect_rc(0)
expect_out("package version: Test Code Trial GER 31.4 77.5\n"
           "report location: \n"
           "report file location: (not set)\n")
drive(bugreport --json)
expect_rc(0)
bugreport_json(_expected "Test Code Trial GER 31.4 77.5" "" NULL "${_version_file}" true true)
expect_json("${_expected}")
if(NOT WINDOWS)
  # A data folder, but a Brannoc in it that anybody may write: not ours, and nothing is
  # made inside.
  file(REMOVE "${SCRATCH}/data")
  file(MAKE_DIRECTORY "${SCRATCH}/data/Brannoc")
  file(CHMOD "${SCRATCH}/data/Brannoc" DIRECTORY_PERMISSIONS
       OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_WRITE GROUP_EXECUTE
       WORLD_READ WORLD_WRITE WORLD_EXECUTE)
  drive(bugreport)
  expect_rc(0)
  expect_out("package version: Test Code Trial GER 31.4 77.5\n"
             "report location: \n"
             "report file location: (not set)\n")
  if(EXISTS "${SCRATCH}/data/Brannoc/BugReporting-31.4")
    fail("a report folder was made inside a Brannoc that anybody may write")
  endif()
endif()
