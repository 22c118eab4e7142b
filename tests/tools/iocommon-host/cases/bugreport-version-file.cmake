# What came of the version file, so that a package version "    0.0" explains itself.
native_path("${SCRATCH}/program/ProductVersion.xml" _version_file)
native_path("${SCRATCH}/data/Brannoc/BugReporting-" _folder)
drive(bugreport)
expect_rc(0)
expect_out("package version:     0.0\nreport location: \nreport file location: ${_folder}\n")
expect_err("iocommon-host: version file: ${_version_file} (not found)\n")
drive(--json bugreport)
bugreport_json(_expected "    0.0" "" "${_folder}" "${_version_file}" false false)
expect_json("${_expected}")
# Found, but not read, and why: each file is a case of its own.
set(_document "<?xml version=\"1.0\"?>\n<ProductVersion><CodeName>x</CodeName></ProductVersion>\n")
string(ASCII 252 _latin1_u)
set(_cases other latin1 empty large)
set(other_text "<?xml version=\"1.0\"?>\n<OtherDocument><CodeName>x</CodeName></OtherDocument>\n")
set(other_reason "not a well-formed ProductVersion document")
set(latin1_text "<ProductVersion><CodeName>J${_latin1_u}rgen</CodeName></ProductVersion>\n")
set(latin1_reason "not UTF-8 text")
set(empty_text "<ProductVersion/>\n")
set(empty_reason "no version values in it")
string(REPEAT "\n" 1048576 _lines)
set(large_text "${_document}${_lines}")
set(large_reason "larger than 1048576 bytes")
foreach(_case IN LISTS _cases)
  file(WRITE "${SCRATCH}/program/ProductVersion.xml" "${${_case}_text}")
  drive(bugreport)
  expect_rc(0)
  expect_out("package version:     0.0\nreport location: \nreport file location: ${_folder}\n")
  expect_err("iocommon-host: version file: ${_version_file} (found, but not read: "
             "${${_case}_reason})\n")
  drive(bugreport --json)
  bugreport_json(_expected "    0.0" "" "${_folder}" "${_version_file}" true false
                 "${${_case}_reason}")
  expect_json("${_expected}")
endforeach()
# Saved as UTF-16, with its byte order mark.
execute_process(COMMAND "${PYTHON}" -c
  "import sys; open(sys.argv[1], 'w', encoding='utf-16').write(sys.argv[2])"
  "${SCRATCH}/program/ProductVersion.xml" "${_document}")
drive(bugreport)
expect_rc(0)
expect_err("iocommon-host: version file: ${_version_file} (found, but not read: "
           "UTF-16 text, not UTF-8)\n")
# A folder in its place opens on Linux (on Windows it is not opened: not found).
if(NOT WINDOWS)
  file(REMOVE "${SCRATCH}/program/ProductVersion.xml")
  file(MAKE_DIRECTORY "${SCRATCH}/program/ProductVersion.xml")
  drive(bugreport)
  expect_rc(0)
  expect_err("iocommon-host: version file: ${_version_file} (found, but not read: "
             "not a regular file)\n")
  file(REMOVE_RECURSE "${SCRATCH}/program/ProductVersion.xml")
endif()
# Held open by another program without sharing (Windows): after a short wait the set-up
# goes on as for a file that cannot be read.
if(WINDOWS)
  file(WRITE "${SCRATCH}/program/ProductVersion.xml" "${_document}")
  drive(HOLDING "${SCRATCH}/program/ProductVersion.xml" bugreport --json)
  expect_rc(0)
  bugreport_json(_expected "    0.0" "" "${_folder}" "${_version_file}" true false
                 "another program holds it open without sharing it")
  expect_json("${_expected}")
  expect_err("iocommon-host: version file: ${_version_file} (found, but not read: "
             "another program holds it open without sharing it)\n")
  file(REMOVE "${SCRATCH}/program/ProductVersion.xml")
endif()
# No file to name: special location 3 from a relative path is unusable.
set(ENV{IO_SPECIAL_LOCATION_3} "program/iocommon-host")
drive(bugreport)
expect_rc(0)
expect_out("package version:     0.0\nreport location: \nreport file location: ${_folder}\n")
expect_err("iocommon-host: version file: unknown (special location 3 is unusable)\n")
drive(bugreport --json)
bugreport_json(_expected "    0.0" "" "${_folder}" NULL false false)
expect_json("${_expected}")
