# Runs one case of the driver's command-line contract and checks its exit status, its
# standard output and its standard error:
#   cmake -DDRIVER=... -DMODULE=... -DCASE=... -DSCRATCH=... [-DEMULATOR=a|b] [-DWINDOWS=ON]
#         -DPYTHON=... -DREADME=... -DHOST_VERSION=... -DBUILD_NUMBER=...
#         -DSTAMP_EDITION=... -DSTAMP_VERSION=... -DSTAMP_RELEASE=... -P RunDriver.cmake
# EMULATOR, SCRATCH, PYTHON and README as in DriverCase.cmake.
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

function(expect_err)
  string(CONCAT expected ${ARGV})
  if(NOT "${ERR}" STREQUAL "${expected}")
    fail("[${LAST_ARGS}] standard error differs\nexpected:\n${expected}\nfound:\n${ERR}")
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

native_path("${MODULE}" _module)
set(_stamps_text "build number: ${BUILD_NUMBER}\n"
                 "strings: ${STAMP_EDITION} | ${STAMP_VERSION} | ${STAMP_RELEASE} | ${STAMP_VERSION}\n")
string(CONCAT _stamps_text ${_stamps_text})

# The JSON of `stamps` for a module path as given.
function(stamps_json out path)
  json_text(_path "${path}")
  set(${out} "{\"module\": ${_path}, \"build_number\": ${BUILD_NUMBER}, \"strings\": [\"${STAMP_EDITION}\", \"${STAMP_VERSION}\", \"${STAMP_RELEASE}\", \"${STAMP_VERSION}\"]}" PARENT_SCOPE)
endfunction()

# The JSON of `bugreport`; a setting given as NULL was not made.
function(bugreport_json out package location folder version_file found read)
  foreach(_name package location folder version_file)
    if("${${_name}}" STREQUAL "NULL")
      set(_${_name} null)
    else()
      json_text(_${_name} "${${_name}}")
    endif()
  endforeach()
  set(${out} "{\"package_version\": ${_package}, \"report_location\": ${_location}, \"report_file_location\": ${_folder}, \"version_file\": {\"path\": ${_version_file}, \"found\": ${found}, \"read\": ${read}}}" PARENT_SCOPE)
endfunction()

if(CASE STREQUAL "help")
  # -h and --help, and each command's own help, on standard output, with nothing loaded
  # (the module named does not exist) and nothing taken for an operand.
  drive(--help)
  expect_rc(0)
  expect_contains(OUT "usage: iocommon-host [OPTIONS] COMMAND [--json] [ARGS]\n")
  foreach(_command assert replay bugreport stamps)
    expect_contains(OUT "\n  ${_command} ")
  endforeach()
  set(_help "${OUT}")
  drive(-h)
  expect_rc(0)
  if(NOT "${OUT}" STREQUAL "${_help}")
    fail("-h and --help differ:\n${OUT}")
  endif()
  foreach(_command assert replay bugreport stamps)
    foreach(_form "${_command}|--help" "${_command}|-h" "--module=/nonexistent/module|${_command}|--help"
                  "--json|${_command}|--help")
      string(REPLACE "|" ";" _args "${_form}")
      drive(${_args})
      expect_rc(0)
      if(NOT "${OUT}" MATCHES "^usage: iocommon-host \\[OPTIONS\\] ${_command} \\[--json\\] ")
        fail("[${LAST_ARGS}] is not the usage of ${_command}:\n${OUT}")
      endif()
      if(NOT "${ERR}" STREQUAL "")
        fail("[${LAST_ARGS}] wrote to standard error:\n${ERR}")
      endif()
    endforeach()
  endforeach()

elseif(CASE STREQUAL "version")
  foreach(_option --version -V --vers)
    drive(${_option})
    expect_rc(0)
    expect_out("iocommon-host ${HOST_VERSION}\n")
  endforeach()

elseif(CASE STREQUAL "readme")
  # The README's driver section shows the usage exactly as --help prints it.
  file(READ "${README}" _readme)
  string(FIND "${_readme}" "\n## The driver\n" _at)
  if(_at EQUAL -1)
    message(FATAL_ERROR "${README} has no section '## The driver'")
  endif()
  string(SUBSTRING "${_readme}" ${_at} -1 _section)
  string(FIND "${_section}" "\n```\n" _open)
  math(EXPR _start "${_open} + 5")
  string(SUBSTRING "${_section}" ${_start} -1 _section)
  string(FIND "${_section}" "```\n" _close)
  string(SUBSTRING "${_section}" 0 ${_close} _documented)
  drive(--help)
  expect_rc(0)
  if(NOT "${OUT}" STREQUAL "${_documented}")
    fail("the README's usage block and --help differ\nREADME:\n${_documented}\n--help:\n${OUT}")
  endif()

elseif(CASE STREQUAL "options")
  # Every spelling of the options reaches the same command; @M@ is the module's path.
  set(_text_forms
    "--module=@M@|stamps"
    "--module|@M@|stamps"
    "-m|@M@|stamps"
    "-m@M@|stamps"
    "--mod=@M@|stamps"
    "--module=/nonexistent/module|--module=@M@|stamps"
    "--|stamps"
    "-m|@M@|--|stamps"
    "stamps|@M@"
    "stamps|--|@M@"
    "-m|/nonexistent/module|stamps|@M@")
  set(_json_forms
    "--json|-m|@M@|stamps"
    "-m|@M@|stamps|--json"
    "--json|-m|@M@|stamps|--json"
    "stamps|--json|@M@"
    "stamps|--json|--|@M@")
  foreach(_kind text json)
    foreach(_form IN LISTS _${_kind}_forms)
      string(REPLACE "@M@" "${_module}" _form "${_form}")
      string(REPLACE "|" ";" _args "${_form}")
      drive(${_args})
      expect_rc(0)
      if(_kind STREQUAL "text")
        expect_out("${_stamps_text}")
      else()
        stamps_json(_expected "${_module}")
        expect_json("${_expected}")
      endif()
    endforeach()
  endforeach()

elseif(CASE STREQUAL "usage-errors")
  # Pairs: the arguments ('|'-separated), then what the one line on standard error says.
  set(_usage_errors
    "" "no command given (see iocommon-host --help)"
    "frobnicate" "unknown command frobnicate (see iocommon-host --help)"
    "--frobnicate|bugreport" "invalid option --frobnicate (see iocommon-host --help)"
    "-x|bugreport" "invalid option -x (see iocommon-host --help)"
    "--help=yes" "invalid option --help=yes (see iocommon-host --help)"
    "--json=1|stamps" "invalid option --json=1"
    "--module" "option --module needs an argument"
    "-m" "option -m needs an argument"
    "--module=|bugreport" "--module needs a PATH"
    "--json" "no command given"
    "bugreport|one|two" "bugreport takes at most one LOCATION (see iocommon-host bugreport --help)"
    "stamps|one|two" "stamps takes at most one MODULE"
    "stamps|--frob" "invalid option --frob (see iocommon-host stamps --help)"
    "assert|expression-only" "assert takes EXPRESSION PATH LINE"
    "assert|e|path|not-a-line" "LINE must be an integer: not-a-line"
    "assert|-x|path|1" "invalid option -x (see iocommon-host assert --help)"
    "replay|one|two" "replay takes at most one FILE"
    "replay|--module=x" "invalid option --module=x (see iocommon-host replay --help)")
  list(LENGTH _usage_errors _count)
  math(EXPR _last "${_count} - 1")
  foreach(_i RANGE 0 ${_last} 2)
    math(EXPR _j "${_i} + 1")
    list(GET _usage_errors ${_i} _line)
    list(GET _usage_errors ${_j} _message)
    string(REPLACE "|" ";" _args "${_line}")
    drive(${_args})
    expect_rc(2)
    expect_out("")
    expect_one_line_error()
    expect_contains(ERR "iocommon-host: ${_message}")
  endforeach()

elseif(CASE STREQUAL "write-failures")
  # Output that cannot be written is a failure, whatever the command: on a full device
  # and on a closed descriptor.
  file(WRITE "${SCRATCH}/assertions.txt" "count > 0\tOther.cpp\t7\n")
  set(_commands
    "--help" "-V" "stamps|--help" "stamps" "stamps|--json" "bugreport|here" "bugreport|--json"
    "replay|assertions.txt" "replay|--json|assertions.txt" "assert|--json|count > 0|Other.cpp|7")
  foreach(_stdout FULL CLOSED)
    if(_stdout STREQUAL "FULL")
      set(_reason "No space left on device")
    else()
      set(_reason "Bad file descriptor")
    endif()
    foreach(_line IN LISTS _commands)
      string(REPLACE "|" ";" _args "${_line}")
      drive(STDOUT ${_stdout} ${_args})
      expect_rc(1)
      # Debug output and the version file's line may come first.
      set(_message "iocommon-host: cannot write standard output: ${_reason}\n")
      string(LENGTH "${ERR}" _length)
      string(LENGTH "${_message}" _message_length)
      math(EXPR _from "${_length} - ${_message_length}")
      if(_from LESS 0)
        set(_from 0)
      endif()
      string(SUBSTRING "${ERR}" ${_from} -1 _tail)
      if(NOT "${_tail}" STREQUAL "${_message}")
        fail("[${_stdout}: ${LAST_ARGS}] standard error does not end in '${_message}':\n${ERR}")
      endif()
    endforeach()
  endforeach()
  # Nothing to write, nothing lost.
  drive(STDOUT CLOSED assert "count > 0" Other.cpp 7)
  expect_rc(0)

elseif(CASE STREQUAL "module-file")
  # A module file the loader would map and fault on (SIGBUS past the end of a truncated
  # file) or wait on for ever (a FIFO) is refused first, with one line, for both the
  # commands that load it and `stamps`, which reads it.
  get_filename_component(_module_name "${MODULE}" NAME)
  file(SIZE "${MODULE}" _size)
  math(EXPR _half "${_size} / 2")
  math(EXPR _short "${_size} - 1")
  file(MAKE_DIRECTORY "${SCRATCH}/modules")
  foreach(_length 0 10 63 64 1000 ${_half} ${_short})
    set(_copy "${SCRATCH}/modules/${_length}-${_module_name}")
    execute_process(COMMAND head -c ${_length} "${MODULE}" OUTPUT_FILE "${_copy}"
                    RESULT_VARIABLE _head)
    if(NOT _head EQUAL 0)
      message(FATAL_ERROR "head -c ${_length} ${MODULE} failed: ${_head}")
    endif()
    native_path("${_copy}" _native)
    foreach(_form "--module=${_native}|bugreport" "--module=${_native}|assert|e|p.cpp|1"
                  "stamps|${_native}")
      string(REPLACE "|" ";" _args "${_form}")
      drive(${_args})
      expect_rc(1)
      expect_out("")
      expect_one_line_error()
      expect_contains(ERR "iocommon-host: module ${_native} is ")
    endforeach()
  endforeach()
  native_path("${SCRATCH}/modules" _folder)
  set(_refused "${_folder}")
  if(NOT WINDOWS)
    execute_process(COMMAND mkfifo "${SCRATCH}/modules/fifo" RESULT_VARIABLE _mkfifo)
    if(NOT _mkfifo EQUAL 0)
      message(FATAL_ERROR "mkfifo failed: ${_mkfifo}")
    endif()
    list(APPEND _refused "${SCRATCH}/modules/fifo")
  endif()
  foreach(_path IN LISTS _refused)
    foreach(_form "--module=${_path}|bugreport" "stamps|${_path}")
      string(REPLACE "|" ";" _args "${_form}")
      drive(${_args})
      expect_rc(1)
      expect_out("")
      expect_one_line_error()
      expect_contains(ERR "iocommon-host: module ${_path} is not a regular file")
    endforeach()
  endforeach()
  if(EXISTS "${SCRATCH}/data")
    fail("a module that was refused still created ${SCRATCH}/data")
  endif()
  # The whole file passes.
  file(COPY "${MODULE}" DESTINATION "${SCRATCH}/whole")
  native_path("${SCRATCH}/whole/${_module_name}" _whole)
  drive(stamps "${_whole}")
  expect_rc(0)
  expect_out("${_stamps_text}")

elseif(CASE STREQUAL "missing-module")
  drive(--module /nonexistent bugreport)
  expect_rc(1)
  expect_out("")
  expect_one_line_error()
  expect_contains(ERR "/nonexistent")
  if(EXISTS "${SCRATCH}/data")
    fail("a module that did not load still created ${SCRATCH}/data")
  endif()

elseif(CASE STREQUAL "bugreport")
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

elseif(CASE STREQUAL "bugreport-version-file")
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
  # There, but not a version file.
  file(WRITE "${SCRATCH}/program/ProductVersion.xml"
       "<?xml version=\"1.0\"?>\n<OtherDocument><CodeName>x</CodeName></OtherDocument>\n")
  drive(bugreport)
  expect_rc(0)
  expect_out("package version:     0.0\nreport location: \nreport file location: ${_folder}\n")
  expect_err("iocommon-host: version file: ${_version_file} (found, but not read)\n")
  drive(bugreport --json)
  bugreport_json(_expected "    0.0" "" "${_folder}" "${_version_file}" true false)
  expect_json("${_expected}")
  # No file to name: special location 3 from a relative path is unusable.
  set(ENV{IO_SPECIAL_LOCATION_3} "program/iocommon-host")
  drive(bugreport)
  expect_rc(0)
  expect_out("package version:     0.0\nreport location: \nreport file location: ${_folder}\n")
  expect_err("iocommon-host: version file: unknown (special location 3 is unusable)\n")
  drive(bugreport --json)
  bugreport_json(_expected "    0.0" "" "${_folder}" NULL false false)
  expect_json("${_expected}")

elseif(CASE STREQUAL "bugreport-unusable-folder")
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
  get_filename_component(_driver_folder "${DRIVER}" DIRECTORY)
  native_path("${_driver_folder}/ProductVersion.xml" _version_file)
  expect_err("iocommon-host: version file: ${_version_file} (found and read)\n")

elseif(CASE STREQUAL "stamps")
  drive(stamps)
  expect_rc(0)
  expect_out("${_stamps_text}")
  drive(stamps --json "${_module}")
  expect_rc(0)
  stamps_json(_expected "${_module}")
  expect_json("${_expected}")
  # A file that is no module has no stamps to print.
  file(WRITE "${SCRATCH}/not-a-module" "plain text\n")
  foreach(_json "" --json)
    drive(stamps ${_json} "${SCRATCH}/not-a-module")
    expect_rc(1)
    expect_out("")
    expect_one_line_error()
  endforeach()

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
  # The report location reaches the reporter in the system's narrow encoding: on Windows
  # the ANSI code page, where é is one byte that is not UTF-8 and 日本 has no characters.
  set(_location "${_name}")
  if(WINDOWS)
    string(ASCII 233 _e_acute)
    set(_location "Donn${_e_acute}es ??")
  endif()
  bugreport_json(_expected "Test Code Trial GER 31.4 77.5" "${_location}" "${_folder}"
                 "${_version_file}" true true)
  expect_json("${_expected}")

else()
  message(FATAL_ERROR "RunDriver.cmake: unknown case '${CASE}'")
endif()
