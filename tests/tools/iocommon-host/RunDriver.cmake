# Runs one case of the driver's command-line contract, the file cases/CASE.cmake, which
# checks the exit status, the standard output and the standard error of the driver's runs:
#   cmake -DDRIVER=... -DMODULE=... -DCASE=... -DSCRATCH=... [-DEMULATOR=a|b] [-DWINDOWS=ON]
#         [-DHOLD_FILE=...]
#         [-DSANITIZERS=LIST] -DPYTHON=... -DREADME=... -DHOST_VERSION=... -DBUILD_NUMBER=...
#         -DSTAMP_EDITION=... -DSTAMP_VERSION=... -DSTAMP_RELEASE=... -P RunDriver.cmake
# EMULATOR is '|'-separated and runs the driver as for a cross build under Wine; SANITIZERS
# are those the driver is built with (IOCOMMON_SANITIZERS). Every case starts from a fresh
# SCRATCH folder with the special locations and the XDG folders pointed into it, so that
# nothing outside it is read or created; the preference file is inside it too (on Windows
# the preference is a registry value, set and removed by its case). PYTHON and README
# serve the --json checks.
#
# The case's file runs here, with the helpers below (drive, the expect_ checks, the JSON
# and banner texts) and the texts the cases share (_listed_expression, _listed_path, _tab,
# _module, _stamps_text, _actions).

cmake_minimum_required(VERSION 3.25)

foreach(_required DRIVER CASE SCRATCH)
  if(NOT DEFINED ${_required})
    message(FATAL_ERROR "${CMAKE_SCRIPT_MODE_FILE}: ${_required} is not set")
  endif()
endforeach()

string(REPLACE "|" ";" _emulator "${EMULATOR}")
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}/program" "${SCRATCH}/config")

include(${CMAKE_CURRENT_LIST_DIR}/../../HostFolders.cmake)
use_host_folders("${SCRATCH}/data" "${SCRATCH}/config" "${SCRATCH}/program/iocommon-host")

# SEND_ERROR reports the check and goes on, so that one run shows every difference; the
# script then exits non-zero.
function(fail text)
  message(SEND_ERROR "${CASE}: ${text}")
endfunction()

# Runs the driver with the arguments given, after any of these pairs:
#   INPUT FILE          FILE on standard input
#   STDOUT FULL         standard output on /dev/full (every write fails: no room)
#   STDOUT CLOSED       standard output closed (every write fails: no descriptor)
#   STDOUT FILE         standard output into SCRATCH/stdout.txt (OUT stays empty)
#   STDERR FILE         standard error into SCRATCH/stderr.txt (ERR stays empty)
#   FILESIZE 0          under a file-size limit of 0 blocks (ulimit -f; POSIX shells only):
#                       every write that would make a file larger fails
#   PIPE COMMAND        the output of the shell command COMMAND on standard input
#   HOLDING FILE        FILE held open without sharing by another process while the
#                       driver runs (Windows; HOLD_FILE is the program that holds it)
#   FAILING_INPUT mem   standard input whose first read fails (EIO; Linux only)
#   FAILING_INPUT FILE  FILE's bytes on standard input, then a read that fails (ECONNRESET;
#                       Linux only); both through FailingInput.py
# Sets RC, OUT and ERR (line ends as LF) and LAST_ARGS. A driver that hangs is stopped
# after a minute, and RC then says so.
function(drive)
  set(_args "${ARGN}")
  set(_redirect)
  set(_command ${_emulator} "${DRIVER}")
  list(LENGTH _args _count)
  while(_count GREATER 1)
    list(GET _args 0 _key)
    list(GET _args 1 _value)
    if(_key STREQUAL "INPUT")
      list(APPEND _redirect INPUT_FILE "${_value}")
    elseif(_key STREQUAL "STDOUT" AND _value STREQUAL "FULL")
      list(APPEND _redirect OUTPUT_FILE /dev/full)
    elseif(_key STREQUAL "STDOUT" AND _value STREQUAL "CLOSED")
      set(_command sh -c "exec \"$@\" >&-" sh ${_command})
    elseif(_key STREQUAL "STDOUT" AND _value STREQUAL "FILE")
      list(APPEND _redirect OUTPUT_FILE "${SCRATCH}/stdout.txt")
    elseif(_key STREQUAL "STDERR" AND _value STREQUAL "FILE")
      list(APPEND _redirect ERROR_FILE "${SCRATCH}/stderr.txt")
    elseif(_key STREQUAL "FILESIZE")
      set(_command sh -c "ulimit -f ${_value} && exec \"$@\"" sh ${_command})
    elseif(_key STREQUAL "PIPE")
      set(_command sh -c "${_value} | \"$@\"" sh ${_command})
    elseif(_key STREQUAL "HOLDING")
      native_path("${_value}" _held)
      native_path("${DRIVER}" _driver)
      list(FIND _command "${DRIVER}" _at)
      list(REMOVE_AT _command ${_at})
      list(INSERT _command ${_at} "${HOLD_FILE}" "${_held}" "${_driver}")
    elseif(_key STREQUAL "FAILING_INPUT" AND _value STREQUAL "mem")
      set(_command "${PYTHON}" "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/FailingInput.py" mem ${_command})
    elseif(_key STREQUAL "FAILING_INPUT")
      set(_command "${PYTHON}" "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/FailingInput.py" reset
                   "${_value}" ${_command})
    else()
      break()
    endif()
    list(REMOVE_AT _args 0 1)
    list(LENGTH _args _count)
  endwhile()
  execute_process(COMMAND ${_command} ${_args} ${_redirect}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                  WORKING_DIRECTORY "${SCRATCH}" TIMEOUT 60)
  string(REPLACE "\r\n" "\n" out "${out}")
  string(REPLACE "\r\n" "\n" err "${err}")
  set(RC "${rc}" PARENT_SCOPE)
  set(OUT "${out}" PARENT_SCOPE)
  set(ERR "${err}" PARENT_SCOPE)
  set(LAST_ARGS "${_args}" PARENT_SCOPE)
endfunction()

# Standard error is exactly one line that starts with the program's name.
function(expect_one_line_error)
  if(NOT "${ERR}" MATCHES "^iocommon-host: [^\n]+\n$")
    fail("[${LAST_ARGS}] standard error is not one line naming the program:\n${ERR}")
  endif()
endfunction()

# Checks the last output with Python's json module (CheckJson.py) against the JSON in
# `expected`, and that the README documents each of its keys. Needs PYTHON and README.
set_property(GLOBAL PROPERTY driver_json_checks 0)
function(expect_json expected)
  get_property(_n GLOBAL PROPERTY driver_json_checks)
  math(EXPR _n "${_n} + 1")
  set_property(GLOBAL PROPERTY driver_json_checks ${_n})
  file(WRITE "${SCRATCH}/json-${_n}-output" "${OUT}")
  file(WRITE "${SCRATCH}/json-${_n}-expected" "${expected}")
  execute_process(COMMAND "${PYTHON}" "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/CheckJson.py"
                          "${SCRATCH}/json-${_n}-output" "${SCRATCH}/json-${_n}-expected" "${README}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    fail("[${LAST_ARGS}] --json output: ${out}")
  endif()
endfunction()

# `text` as a JSON value that CheckJson.py turns back into the text (any bytes).
function(json_text out text)
  string(HEX "${text}" _hex)
  set(${out} "{\"bytes_hex\": \"${_hex}\"}" PARENT_SCOPE)
endfunction()


function(expect_rc expected)
  if(NOT "${RC}" STREQUAL "${expected}")
    fail("[${LAST_ARGS}] exit status ${RC}, expected ${expected}\nstdout: ${OUT}\nstderr: ${ERR}")
  endif()
endfunction()

# The expected standard output or standard error, given in pieces that are joined.
function(expect_out)
  expect_stream(OUT "standard output" ${ARGV})
endfunction()

function(expect_err)
  expect_stream(ERR "standard error" ${ARGV})
endfunction()

function(expect_stream stream name)
  string(CONCAT expected ${ARGN})
  if(NOT "${${stream}}" STREQUAL "${expected}")
    set(_other "\nstderr: ${ERR}")
    if(stream STREQUAL "ERR")
      set(_other "")
    endif()
    fail("[${LAST_ARGS}] ${name} differs\nexpected:\n${expected}\nfound:\n${${stream}}${_other}")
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

# The JSON of `bugreport`; a setting given as NULL was not made. An eighth argument is the
# reason a found file was not read (null without it).
function(bugreport_json out package location folder version_file found read)
  set(reason NULL)
  if(ARGC GREATER 7)
    set(reason "${ARGV7}")
  endif()
  foreach(_name package location folder version_file reason)
    if("${${_name}}" STREQUAL "NULL")
      set(_${_name} null)
    else()
      json_text(_${_name} "${${_name}}")
    endif()
  endforeach()
  set(${out} "{\"package_version\": ${_package}, \"report_location\": ${_location}, \"report_file_location\": ${_folder}, \"version_file\": {\"path\": ${_version_file}, \"found\": ${found}, \"read\": ${read}, \"reason\": ${_reason}}}" PARENT_SCOPE)
endfunction()

# The banner the handler prints for one assertion, its pieces joined.
function(banner out expression path line)
  set(${out}
      "\n######### ODA ASSERTION FAILED #########\n\nFile: ${path}\nLine: ${line}\n\nExpression: ${expression}\n\n\n###########################################\n"
      PARENT_SCOPE)
endfunction()

# The JSON of `assert --json`; reported_as is a JSON value.
function(assert_json out expression path line outcome reported_as)
  json_text(_expression "${expression}")
  json_text(_path "${path}")
  set(${out} "{\"expression\": ${_expression}, \"path\": ${_path}, \"line\": ${line}, \"outcome\": \"${outcome}\", \"reported_as\": ${reported_as}}" PARENT_SCOPE)
endfunction()

set(_listed_expression "idx < localIds.size()")
set(_listed_path "C:\\ODA\\BimRv\\BmElemSetTrackingImpl.cpp")
set(_tab "\t")
# What the reason for an unknown action lists, "(ignore, report, ... or count)", read from
# the module's one table of actions, so that a new action changes no case's text.
file(READ "${CMAKE_CURRENT_LIST_DIR}/../../../src/assert_filter/AssertionRules.hpp" _rules_header)
string(REGEX MATCH "kRuleActions\\[\\] = {[^;]*};" _action_table "${_rules_header}")
string(REGEX MATCHALL "RuleAction::[A-Za-z]+, \"[a-z]+\"" _action_rows "${_action_table}")
set(_action_names)
foreach(_row IN LISTS _action_rows)
  string(REGEX REPLACE ".*\"([a-z]+)\"" "\\1" _name "${_row}")
  list(APPEND _action_names "${_name}")
endforeach()
list(POP_BACK _action_names _last_action)
if(NOT _action_names)
  message(FATAL_ERROR "RunDriver.cmake: no table of actions in AssertionRules.hpp")
endif()
list(JOIN _action_names ", " _actions)
set(_actions "(${_actions} or ${_last_action})")

# The case itself, with everything above at hand.
set(_case_file "${CMAKE_CURRENT_LIST_DIR}/cases/${CASE}.cmake")
if(NOT EXISTS "${_case_file}")
  message(FATAL_ERROR "RunDriver.cmake: unknown case '${CASE}' (no ${_case_file})")
endif()
include("${_case_file}")
