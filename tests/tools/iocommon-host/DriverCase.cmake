# What every driver case script shares: a fresh SCRATCH folder with the special
# locations and the XDG folders pointed into it, so that nothing outside it is read or
# created, and the helpers to run the driver and report differences.
#   Needs DRIVER, CASE, SCRATCH; optional EMULATOR ('|'-separated, runs the driver as for
#   a cross build under Wine) and WINDOWS; PYTHON and README for the --json checks.
cmake_minimum_required(VERSION 3.25)
include_guard()

foreach(_required DRIVER CASE SCRATCH)
  if(NOT DEFINED ${_required})
    message(FATAL_ERROR "${CMAKE_SCRIPT_MODE_FILE}: ${_required} is not set")
  endif()
endforeach()

string(REPLACE "|" ";" _emulator "${EMULATOR}")
set(_driver_case_dir "${CMAKE_CURRENT_LIST_DIR}")
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}/program" "${SCRATCH}/config")

# The spelling of a scratch path as the driver sees and prints it.
function(native_path path out)
  if(WINDOWS)
    # Wine's drive Z: is the root of the Unix file system.
    string(REPLACE "/" "\\" path "${path}")
    set(path "Z:${path}")
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

native_path("${SCRATCH}/program/iocommon-host" _program_file)
native_path("${SCRATCH}/data" _data_folder)
set(ENV{IO_SPECIAL_LOCATION_3} "${_program_file}")
set(ENV{IO_SPECIAL_LOCATION_17} "${_data_folder}")
set(ENV{XDG_DATA_HOME} "${SCRATCH}/data")
set(ENV{XDG_CONFIG_HOME} "${SCRATCH}/config")

# SEND_ERROR reports the check and goes on, so that one run shows every difference; the
# script then exits non-zero.
function(fail text)
  message(SEND_ERROR "${CASE}: ${text}")
endfunction()

# Runs the driver with the arguments given, after any of these pairs:
#   INPUT FILE          FILE on standard input
#   STDOUT FULL         standard output on /dev/full (every write fails: no room)
#   STDOUT CLOSED       standard output closed (every write fails: no descriptor)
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
  execute_process(COMMAND "${PYTHON}" "${_driver_case_dir}/CheckJson.py"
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
