# A project of a host team (consumer/) finds the module with
# find_package(IOCommon CONFIG REQUIRED COMPONENTS HostStandIns Tools), with the prefix on
# CMAKE_PREFIX_PATH as the README says (the cross build too), links IOCommon::WithStandIns
# and runs: the ignored assertion prints nothing, the other one the banner, and the bug
# reporter gets what the package's driver (IOCommon::iocommon-host) reports with
# `bugreport` for the same product version file and data folder. Once against the
# install, once against the build tree as a package (its export()). The program includes
# the headers as <IOCommon/...> with headers of its own named module/Export.hpp and
# host/Export.hpp first on its include path, and another source the 1.0 form.
include(${CMAKE_CURRENT_LIST_DIR}/PackageCase.cmake)

foreach(_package install build-tree)
  if(_package STREQUAL "install")
    set(_prefix "${PREFIX}")
  else()
    set(_prefix "${BINARY_DIR}")
  endif()
  set(_build "${SCRATCH}/consumer-${_package}")
  configure_nested("${CMAKE_CURRENT_LIST_DIR}/consumer" "${_build}" "-DCMAKE_PREFIX_PATH=${_prefix}")
  build_nested("${_build}")
  file(STRINGS "${_build}/programs.txt" _programs)
  list(GET _programs 0 _consumer)
  list(GET _programs 1 _driver)
  if(NOT _driver MATCHES "^${_prefix}/")
    fail("IOCommon::iocommon-host is ${_driver}, not the one in ${_prefix}")
  endif()
  if(WINDOWS)
    # The package's DLLs, as the product's folder holds them.
    native_path("${_prefix}/bin" _dll_folder)
    set(ENV{WINEPATH} "${_dll_folder}")
  endif()

  # The product's program file sits in the package's bin, beside the sample version file.
  set(_run "${SCRATCH}/consumer-${_package}-run")
  file(REMOVE_RECURSE "${_run}")
  file(MAKE_DIRECTORY "${_run}/config" "${_run}/data")
  use_host_folders("${_run}/data" "${_run}/config" "${_prefix}/bin/product")

  set(_location "https://reports.example.invalid/consumer")
  capture(_consumer ${EMULATOR} "${_consumer}" "${_location}")
  capture(_driver ${EMULATOR} "${_driver}" bugreport "${_location}")

  expect_consumer_output(_consumer "${_run}/data" "${_location}")
  if(NOT _driver_RC STREQUAL "0")
    fail("the ${_package}'s driver: exit status ${_driver_RC}\n${_driver_ERR}")
  endif()
  if(NOT "${_consumer_OUT}" STREQUAL "${_driver_OUT}")
    fail("the consumer printed\n${_consumer_OUT}\nthe ${_package}'s driver\n${_driver_OUT}")
  endif()
  message(STATUS "the consumer found, linked and ran the module of the ${_package}:\n${_consumer_OUT}")
endforeach()

# The build tree's include/IOCommon forwards to the sources: a copy there would be a second
# file of the same header, which #pragma once cannot tell from the first.
file(GLOB_RECURSE _headers "${BINARY_DIR}/include/IOCommon/*")
if(NOT _headers)
  fail("the build tree has no headers in include/IOCommon")
endif()
foreach(_header IN LISTS _headers)
  file(RELATIVE_PATH _name "${BINARY_DIR}/include/IOCommon" "${_header}")
  file(READ "${_header}" _text)
  string(FIND "${_text}" "\n#include \"${SOURCE_DIR}/src/${_name}\"\n" _at)
  if(_at EQUAL -1 OR NOT EXISTS "${SOURCE_DIR}/src/${_name}" OR _text MATCHES "pragma once")
    fail("${_header} is no forwarding header to src/${_name}:\n${_text}")
  endif()
endforeach()
