# Runs one case of the driver's command-line contract and checks its exit status, its
# standard output and its standard error:
#   cmake -DDRIVER=... -DMODULE=... -DCASE=... -DSCRATCH=... [-DEMULATOR=a|b] [-DWINDOWS=ON]
#         -DHOST_VERSION=... -DBUILD_NUMBER=... -DSTAMP_EDITION=... -DSTAMP_VERSION=...
#         -DSTAMP_RELEASE=... -P RunDriver.cmake
# EMULATOR and SCRATCH as in DriverCase.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/DriverCase.cmake)

function(expect_rc expected)
  if(NOT "${RC}" STREQUAL "${expected}")
    fail("[${LAST_ARGS}] exit status ${RC}, expected ${expected}\nstdout: ${OUT}\nstderr: ${ERR}")
  endif()
endfunction()

# The expected output, given in pieces that are joined.
function(expect_out)
  string(CONCAT expected ${ARGV})
  if(NOT "${OUT}" STREQUAL "${expected}")
    fail("[${LAST_ARGS}] standard output differs\nexpected:\n${expected}\nfound:\n${OUT}\nstderr: ${ERR}")
  endif()
endfunction()

# Matches a text given literally (no regular expression), anywhere in the stream.
function(expect_contains stream text)
  string(FIND "${${stream}}" "${text}" at)
  if(at EQUAL -1)
    fail("[${LAST_ARGS}] ${stream} does not contain '${text}'\n${stream}: ${${stream}}")
  endif()
endfunction()

function(write_version_file folder short_version private_build)
  file(WRITE "${folder}/ProductVersion.xml"
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<ProductVersion>\n"
    "  <CodeName>Test Code</CodeName>\n"
    "  <ProductType>Trial</ProductType>\n"
    "  <LanguageCode>GER</LanguageCode>\n"
    "  <ShortVersionString>${short_version}</ShortVersionString>\n"
    "  <BuildNum>77</BuildNum>\n"
    "  <ProjectBuildNum>5</ProjectBuildNum>\n"
    "  <PrivateBuild>${private_build}</PrivateBuild>\n"
    "  <InternalProjectName>Kestrel</InternalProjectName>\n"
    "</ProductVersion>\n")
endfunction()

if(CASE STREQUAL "help")
  drive(--help)
  expect_rc(0)
  expect_contains(OUT "usage: iocommon-host [--module PATH] COMMAND [ARGS]")
  foreach(_command assert replay bugreport stamps)
    expect_contains(OUT "  ${_command} ")
  endforeach()

elseif(CASE STREQUAL "version")
  drive(--version)
  expect_rc(0)
  expect_out("iocommon-host ${HOST_VERSION}\n")

elseif(CASE STREQUAL "usage-errors")
  # Each line: the arguments, '|'-separated.
  set(_usage_errors
    ""
    "frobnicate"
    "--frobnicate|bugreport"
    "--module"
    "bugreport|one|two"
    "stamps|one|two"
    "assert|expression-only"
    "assert|e|path|not-a-line"
    "replay|one|two")
  foreach(_line IN LISTS _usage_errors)
    string(REPLACE "|" ";" _args "${_line}")
    drive(${_args})
    expect_rc(2)
    expect_out("")
    expect_contains(ERR "iocommon-host: ")
    expect_contains(ERR "usage: iocommon-host")
  endforeach()

elseif(CASE STREQUAL "missing-module")
  drive(--module /nonexistent bugreport)
  expect_rc(1)
  expect_out("")
  expect_contains(ERR "/nonexistent")
  if(EXISTS "${SCRATCH}/data")
    fail("a module that did not load still created ${SCRATCH}/data")
  endif()

elseif(CASE STREQUAL "bugreport")
  write_version_file("${SCRATCH}/program" "31.4" "true")
  drive(bugreport "https://bugs.example.invalid/revit io")
  expect_rc(0)
  native_path("${SCRATCH}/data/Brannoc/BugReporting-31.4" _folder)
  expect_out("package version: Test Code Trial GER 31.4 77.5 Kestrel PRIVATEBUILD\n"
             "report location: https://bugs.example.invalid/revit io\n"
             "report file location: ${_folder}\n")
  if(NOT IS_DIRECTORY "${SCRATCH}/data/Brannoc/BugReporting-31.4")
    fail("${SCRATCH}/data/Brannoc/BugReporting-31.4 was not created")
  endif()

elseif(CASE STREQUAL "bugreport-unusable-folder")
  # A regular file where the data folder should be: the third setting is not made.
  write_version_file("${SCRATCH}/program" "31.4" "false")
  file(WRITE "${SCRATCH}/data" "not a folder\n")
  drive(bugreport)
  expect_rc(0)
  expect_out("package version: Test Code Trial GER 31.4 77.5\n"
             "report location: \n"
             "report file location: (not set)\n")

elseif(CASE STREQUAL "bugreport-sample-file")
  # Without an override, special location 3 is the driver itself, beside which the build
  # put its sample version file.
  unset(ENV{IO_SPECIAL_LOCATION_3})
  drive(bugreport here)
  expect_rc(0)
  native_path("${SCRATCH}/data/Brannoc/BugReporting-27.0" _folder)
  expect_out("package version: Brannoc Design Commercial INT 27.0 4021.118\n"
             "report location: here\n"
             "report file location: ${_folder}\n")

elseif(CASE STREQUAL "stamps")
  drive(stamps)
  expect_rc(0)
  expect_out("build number: ${BUILD_NUMBER}\n"
             "strings: ${STAMP_EDITION} | ${STAMP_VERSION} | ${STAMP_RELEASE} | ${STAMP_VERSION}\n")
  # A file that is no module has no stamps to print.
  file(WRITE "${SCRATCH}/not-a-module" "plain text\n")
  drive(stamps "${SCRATCH}/not-a-module")
  expect_rc(1)
  expect_out("")
  expect_contains(ERR "iocommon-host: ")

elseif(CASE STREQUAL "non-ascii-paths")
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
  file(REMOVE_RECURSE "${_base}/data")
  drive(--module "${_copy}" bugreport plain)
  expect_rc(0)
  expect_out(${_report})

else()
  message(FATAL_ERROR "RunDriver.cmake: unknown case '${CASE}'")
endif()
