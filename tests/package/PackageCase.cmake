# What the package cases share: the scratch folders, running commands, nested builds.
#   Needs SOURCE_DIR, BINARY_DIR, SCRATCH; optional WINDOWS, EMULATOR ('|'-separated).
cmake_minimum_required(VERSION 3.25)
include_guard()

string(REPLACE "|" ";" EMULATOR "${EMULATOR}")
set(PREFIX "${SCRATCH}/prefix")          # every component
set(SDK_PREFIX "${SCRATCH}/sdk")         # HostStandIns alone: the host SDK
set(COMPONENTS Runtime Development HostStandIns Tools)
# Every case runs its commands in SCRATCH, and cases that need no install may start before
# the install case has made it.
file(MAKE_DIRECTORY "${SCRATCH}")

function(fail text)
  message(FATAL_ERROR "${CMAKE_SCRIPT_MODE_FILE}: ${text}")
endfunction()

# run(COMMAND...): runs it in SCRATCH; fails with its output unless it exits with 0.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                  WORKING_DIRECTORY "${SCRATCH}")
  if(NOT rc STREQUAL "0")
    fail("[${ARGN}] exit status ${rc}\n${out}\n${err}")
  endif()
endfunction()

# capture(PREFIX COMMAND...): sets PREFIX_RC, PREFIX_OUT and PREFIX_ERR (line ends LF).
function(capture prefix)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                  WORKING_DIRECTORY "${SCRATCH}")
  string(REPLACE "\r\n" "\n" out "${out}")
  string(REPLACE "\r\n" "\n" err "${err}")
  set(${prefix}_RC "${rc}" PARENT_SCOPE)
  set(${prefix}_OUT "${out}" PARENT_SCOPE)
  set(${prefix}_ERR "${err}" PARENT_SCOPE)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/../HostFolders.cmake)

# configure_nested(SOURCE BUILD [-DVAR=VALUE...]): configures a clean build folder with the
# compiler, flags and toolchain of this build.
function(configure_nested source build)
  file(REMOVE_RECURSE "${build}")
  set(_args -S "${source}" -B "${build}" -G "${GENERATOR}"
      "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}"
      "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_C_FLAGS=${C_FLAGS}"
      "-DCMAKE_EXE_LINKER_FLAGS=${EXE_LINKER_FLAGS}"
      "-DCMAKE_SHARED_LINKER_FLAGS=${SHARED_LINKER_FLAGS}")
  if(MAKE_PROGRAM)
    list(APPEND _args "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
  endif()
  if(TOOLCHAIN_FILE)
    list(APPEND _args "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE}")
  else()
    list(APPEND _args "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" "-DCMAKE_C_COMPILER=${C_COMPILER}")
  endif()
  run(${CMAKE_COMMAND} ${_args} ${ARGN})
endfunction()

function(build_nested build)
  run(${CMAKE_COMMAND} --build "${build}" -j 2)
endfunction()
