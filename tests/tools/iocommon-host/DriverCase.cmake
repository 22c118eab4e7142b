# What every driver case script shares: a fresh SCRATCH folder with the special
# locations and the XDG folders pointed into it, so that nothing outside it is read or
# created, and the helpers to run the driver and report differences.
#   Needs DRIVER, CASE, SCRATCH; optional EMULATOR ('|'-separated, runs the driver as for
#   a cross build under Wine) and WINDOWS.
cmake_minimum_required(VERSION 3.25)
include_guard()

foreach(_required DRIVER CASE SCRATCH)
  if(NOT DEFINED ${_required})
    message(FATAL_ERROR "${CMAKE_SCRIPT_MODE_FILE}: ${_required} is not set")
  endif()
endforeach()

string(REPLACE "|" ";" _emulator "${EMULATOR}")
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

# Runs the driver with the arguments given (INPUT FILE first: FILE on standard input);
# sets RC, OUT and ERR (line ends as LF) and LAST_ARGS.
function(drive)
  set(_input)
  if(ARGV0 STREQUAL "INPUT")
    set(_input INPUT_FILE "${ARGV1}")
    list(REMOVE_AT ARGN 0 1)
  endif()
  execute_process(COMMAND ${_emulator} "${DRIVER}" ${ARGN} ${_input}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                  WORKING_DIRECTORY "${SCRATCH}")
  string(REPLACE "\r\n" "\n" out "${out}")
  string(REPLACE "\r\n" "\n" err "${err}")
  set(RC "${rc}" PARENT_SCOPE)
  set(OUT "${out}" PARENT_SCOPE)
  set(ERR "${err}" PARENT_SCOPE)
  set(LAST_ARGS "${ARGN}" PARENT_SCOPE)
endfunction()
