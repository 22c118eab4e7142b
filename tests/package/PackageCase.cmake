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

# expect_consumer_output(PREFIX DATA LOCATION): what consumer/main.cpp, run with LOCATION
# and the data folder DATA, prints when the module works: the ignored assertion nothing,
# the other one the banner, then the bug reporter's three settings.
function(expect_consumer_output prefix data location)
  set(_banner "\n######### ODA ASSERTION FAILED #########\n\nFile: C:\\ODA\\BimRv\\BmElement.cpp\nLine: 40\n\nExpression: pElem != nullptr\n\n\n###########################################\n")
  if(NOT ${prefix}_RC STREQUAL "0" OR NOT "${${prefix}_ERR}" STREQUAL "${_banner}")
    fail("the program: exit status ${${prefix}_RC}; standard error\n${${prefix}_ERR}\nexpected\n${_banner}")
  endif()
  native_path("${data}/Brannoc/BugReporting-" _folder_start)
  string(REPLACE "\\" "\\\\" _folder_start "${_folder_start}")
  string(REPLACE "." "\\." _folder_start "${_folder_start}")
  if(NOT ${prefix}_OUT MATCHES "^package version: [^\n]+\nreport location: ${location}\nreport file location: ${_folder_start}[^\n]+\n$")
    fail("the program's bug-report settings:\n${${prefix}_OUT}")
  endif()
endfunction()

# configure_nested(SOURCE BUILD [-DVAR=VALUE...]): configures a clean build folder with the
# compiler, flags and toolchain of this build.
function(configure_nested source build)
  configure_clean("${source}" "${build}" "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}"
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_C_FLAGS=${C_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${EXE_LINKER_FLAGS}"
    "-DCMAKE_SHARED_LINKER_FLAGS=${SHARED_LINKER_FLAGS}" ${ARGN})
endfunction()

# configure_release(SOURCE BUILD [-DVAR=VALUE...]): a clean build folder configured as a
# packager would: Release, this build's compiler or toolchain, but none of its flags (a
# sanitizer's instrumentation would name the source files' folders).
function(configure_release source build)
  configure_clean("${source}" "${build}" -DCMAKE_BUILD_TYPE=Release ${ARGN})
endfunction()

# configure_clean(SOURCE BUILD [-DVAR=VALUE...]): what both share: the folder made anew,
# this build's generator, and its compiler, or its toolchain file that names one.
function(configure_clean source build)
  file(REMOVE_RECURSE "${build}")
  set(_args -S "${source}" -B "${build}" -G "${GENERATOR}")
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

# build_nested(BUILD [TARGET...]): builds everything, or the targets named.
function(build_nested build)
  set(_targets)
  if(ARGN)
    set(_targets --target ${ARGN})
  endif()
  run(${CMAKE_COMMAND} --build "${build}" -j 2 ${_targets})
endfunction()

# copy_source(FOLDER): a clone of the repository's sources, as far as a build of the
# module, the host libraries and the driver reads them, in FOLDER (made anew).
function(copy_source folder)
  file(REMOVE_RECURSE "${folder}")
  file(MAKE_DIRECTORY "${folder}")
  foreach(_part CMakeLists.txt LICENSE THIRD-PARTY-NOTICES.txt cmake hostlibs src tools scripts)
    file(COPY "${SOURCE_DIR}/${_part}" DESTINATION "${folder}")
  endforeach()
endfunction()
