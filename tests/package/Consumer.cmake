# A project of a host team (consumer/) finds the installed module with
# find_package(IOCommon CONFIG REQUIRED), links it and runs: the ignored assertion prints
# nothing, the other one the banner, and the bug reporter gets what the installed driver's
# `bugreport` reports for the same product version file and data folder.
include(${CMAKE_CURRENT_LIST_DIR}/PackageCase.cmake)

set(_build "${SCRATCH}/consumer-build")
if(WINDOWS)
  # The cross toolchain searches packages below its own root only: the package folders
  # are named directly.
  set(_find "-DIOCommon_DIR=${PREFIX}/lib/cmake/IOCommon"
            "-DIOCommonHostSDK_DIR=${PREFIX}/lib/cmake/IOCommonHostSDK")
  set(_consumer "${_build}/consumer.exe")
  set(_driver "${PREFIX}/bin/iocommon-host.exe")
  # The installed DLLs, as the product's folder holds them.
  native_path("${PREFIX}/bin" _dll_folder)
  set(ENV{WINEPATH} "${_dll_folder}")
else()
  set(_find "-DCMAKE_PREFIX_PATH=${PREFIX}")
  set(_consumer "${_build}/consumer")
  set(_driver "${PREFIX}/bin/iocommon-host")
endif()
configure_nested("${CMAKE_CURRENT_LIST_DIR}/consumer" "${_build}" ${_find})
build_nested("${_build}")

# The product's program file sits in the installed bin, beside the sample version file.
set(_run "${SCRATCH}/consumer-run")
file(REMOVE_RECURSE "${_run}")
file(MAKE_DIRECTORY "${_run}/config" "${_run}/data")
use_host_folders("${_run}/data" "${_run}/config" "${PREFIX}/bin/product")

set(_location "https://reports.example.invalid/consumer")
capture(_consumer ${EMULATOR} "${_consumer}" "${_location}")
capture(_driver ${EMULATOR} "${_driver}" bugreport "${_location}")

set(_banner "\n######### ODA ASSERTION FAILED #########\n\nFile: C:\\ODA\\BimRv\\BmElement.cpp\nLine: 40\n\nExpression: pElem != nullptr\n\n\n###########################################\n")
if(NOT _consumer_RC STREQUAL "0" OR NOT "${_consumer_ERR}" STREQUAL "${_banner}")
  fail("the consumer: exit status ${_consumer_RC}; standard error\n${_consumer_ERR}\nexpected\n${_banner}")
endif()
if(NOT _driver_RC STREQUAL "0")
  fail("the installed driver: exit status ${_driver_RC}\n${_driver_ERR}")
endif()
if(NOT "${_consumer_OUT}" STREQUAL "${_driver_OUT}")
  fail("the consumer printed\n${_consumer_OUT}\nthe installed driver\n${_driver_OUT}")
endif()
native_path("${_run}/data/Brannoc/BugReporting-" _folder_start)
string(REPLACE "\\" "\\\\" _folder_start "${_folder_start}")
string(REPLACE "." "\\." _folder_start "${_folder_start}")
if(NOT _consumer_OUT MATCHES "^package version: [^\n]+\nreport location: ${_location}\nreport file location: ${_folder_start}[^\n]+\n$")
  fail("the consumer's bug-report settings:\n${_consumer_OUT}")
endif()
message(STATUS "the consumer found, linked and ran the installed module:\n${_consumer_OUT}")
