# The repository inside a host product's own build (superbuild/): a product with its own
# targets VQRoot, InputOutput, VQUtils and TD_Root and its own cmake/Warnings.cmake takes
# it in, links IOCommon::IOCommon (or IOCommon::WithStandIns) and runs a program that
# raises one ignored and one reported assertion and sets up the bug report.
#   Also needs MODE (builtin or external: then SDK_PREFIX, from the install case, holds
#   the product's libraries) and ROUTE (subdirectory, or git: FetchContent from a git
#   repository made of a copy of the sources).
# As a subproject the repository builds no tests, benchmarks, fuzzers or driver and
# installs nothing; in the external mode it looks for nothing and builds none of our host
# libraries.
include(${CMAKE_CURRENT_LIST_DIR}/PackageCase.cmake)

set(_case "superbuild-${MODE}-${ROUTE}")
set(_build "${SCRATCH}/${_case}")
set(_args "-DIOCOMMON_HOST_LIBRARIES=${MODE}" "-DHOST_SDK=${SDK_PREFIX}"
          "-DPROGRAM_SOURCE=${CMAKE_CURRENT_LIST_DIR}/consumer/main.cpp")
if(ROUTE STREQUAL "git")
  set(_repository "${SCRATCH}/${_case}-repository")
  copy_source("${_repository}")
  set(_git "${GIT}" -C "${_repository}" -c user.name=IOCommon -c user.email=iocommon@example.invalid
           -c commit.gpgsign=false)
  run(${_git} init -q)
  run(${_git} add -A)
  run(${_git} commit -q -m "IOCommon as a product fetches it")
  execute_process(COMMAND ${_git} rev-parse HEAD OUTPUT_VARIABLE _commit
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  list(APPEND _args "-DIOCOMMON_GIT=file://${_repository}" "-DIOCOMMON_GIT_TAG=${_commit}")
  set(_iocommon_build "${_build}/_deps/iocommon-build")
else()
  list(APPEND _args "-DIOCOMMON_SOURCE=${SOURCE_DIR}")
  set(_iocommon_build "${_build}/iocommon")
endif()
configure_nested("${CMAKE_CURRENT_LIST_DIR}/superbuild" "${_build}" ${_args})

file(STRINGS "${_build}/CMakeCache.txt" _cache)
set(_switches)
foreach(_entry IN LISTS _cache)
  if(_entry MATCHES "^(IOCOMMON_BUILD_[A-Z]+|IOCOMMON_INSTALL):BOOL=(.*)$")
    list(APPEND _switches ${CMAKE_MATCH_1})
    if(NOT CMAKE_MATCH_2 STREQUAL "OFF")
      fail("as a subproject: ${_entry}")
    endif()
  elseif(MODE STREQUAL "external" AND _entry MATCHES
         "^(IOCommonHostSDK_DIR|IOCOMMON_HOST_[A-Z_]+_(LIBRARY|DLL)|IOCOMMON_HOST_INCLUDE_DIR|XXHASH_INCLUDE_DIR|UTF8CPP_INCLUDE_DIR|EXPAT_INCLUDE_DIR|EXPAT_LIBRARY)[:=]")
    fail("with the product's own host targets, configure looked for ${CMAKE_MATCH_1}")
  endif()
endforeach()
list(SORT _switches)
if(NOT "${_switches}" STREQUAL "IOCOMMON_BUILD_BENCHMARKS;IOCOMMON_BUILD_FUZZERS;IOCOMMON_BUILD_TESTS;IOCOMMON_BUILD_TOOLS;IOCOMMON_INSTALL")
  fail("as a subproject, the cache holds the switches ${_switches}")
endif()
if(EXISTS "${_iocommon_build}/CTestTestfile.cmake")
  fail("as a subproject, the repository registered tests")
endif()

build_nested("${_build}")

# Our stand-ins are built in the builtin mode only, under their own names beside the
# product's libraries.
if(WINDOWS)
  file(GLOB_RECURSE _standins RELATIVE "${_build}" "${_build}/*VQRoot.dll")
else()
  file(GLOB_RECURSE _standins RELATIVE "${_build}" "${_build}/*libVQRoot.so")
endif()
file(GLOB_RECURSE _own RELATIVE "${_build}" "${_build}/*ProductVQRoot.*")
if(MODE STREQUAL "external" AND _standins)
  fail("with the product's own host libraries, the build made ${_standins}")
elseif(MODE STREQUAL "builtin" AND (NOT _standins OR NOT _own))
  fail("the build made neither our VQRoot and the product's beside it: ${_standins} ${_own}")
endif()

# Nothing of the module's is installed with the product.
file(REMOVE_RECURSE "${_build}-install")
run(${CMAKE_COMMAND} --install "${_build}" --prefix "${_build}-install")
file(GLOB_RECURSE _installed "${_build}-install/*")
if(_installed)
  fail("installing the product installed ${_installed}")
endif()

set(_run "${_build}-run")
file(REMOVE_RECURSE "${_run}")
file(MAKE_DIRECTORY "${_run}/config" "${_run}/data" "${_run}/bin")
configure_file("${SOURCE_DIR}/tools/iocommon-host/ProductVersion.xml" "${_run}/bin/ProductVersion.xml"
               COPYONLY)
use_host_folders("${_run}/data" "${_run}/config" "${_run}/bin/product")
set(_location "https://reports.example.invalid/${_case}")
if(WINDOWS)
  set(_product_file "${_build}/product.exe")
else()
  set(_product_file "${_build}/product")
endif()
capture(_product ${EMULATOR} "${_product_file}" "${_location}")
expect_consumer_output(_product "${_run}/data" "${_location}")
message(STATUS "${_case}: the product built and ran the module:\n${_product_OUT}")

# With OVERRIDE_FIND_PACKAGE, a request that the subproject cannot meet fails with a
# message, and find_package does not go on to another IOCommon on the prefix path, which
# would meet it.
if(ROUTE STREQUAL "git")
  set(_other "${SCRATCH}/${_case}-other-prefix/lib/cmake/IOCommon")
  file(REMOVE_RECURSE "${SCRATCH}/${_case}-other-prefix")
  file(WRITE "${_other}/IOCommonConfigVersion.cmake" [[
set(PACKAGE_VERSION 99.0)
set(PACKAGE_VERSION_COMPATIBLE TRUE)
set(PACKAGE_VERSION_EXACT TRUE)
]])
  file(WRITE "${_other}/IOCommonConfig.cmake" [[
message(WARNING "the other IOCommon on the prefix path was taken")
set(IOCommon_Bogus_FOUND TRUE)
]])
  foreach(_request "99.0 EXACT REQUIRED COMPONENTS Bogus|the request for version 99.0 EXACT"
                   "1.0 REQUIRED COMPONENTS Bogus|has no component Bogus"
                   "2.0 REQUIRED|the request for version 2.0")
    string(REPLACE "|" ";" _request "${_request}")
    list(GET _request 0 _arguments)
    list(GET _request 1 _expected)
    capture(_configure ${CMAKE_COMMAND} "${_build}" "-DIOCOMMON_REQUEST=${_arguments}"
            "-DCMAKE_PREFIX_PATH=${SCRATCH}/${_case}-other-prefix")
    string(REGEX REPLACE "[ \n]+" " " _said "${_configure_OUT}${_configure_ERR}")
    if(_configure_RC STREQUAL "0" OR NOT _said MATCHES "${_expected}"
       OR _said MATCHES "other IOCommon")
      fail("find_package(IOCommon ${_arguments}): exit status ${_configure_RC}, expected a "
           "failure that says '${_expected}'\n${_configure_OUT}\n${_configure_ERR}")
    endif()
  endforeach()
  message(STATUS "${_case}: requests the subproject cannot meet fail, with a message")
endif()
