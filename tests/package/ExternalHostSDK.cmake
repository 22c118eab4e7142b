# The module built against a host SDK, as a host team builds it: our stand-ins installed
# on their own (SDK_PREFIX, by the install case) play the SDK. A clean build folder is
# configured with IOCOMMON_HOST_LIBRARIES=external on a machine made bare: the system's
# include folders and the packages of our dependencies are hidden, so configure may find
# nothing but the SDK. The module built so must export exactly the two functions, carry
# the same build stamps and, loaded by this build's driver, behave as this build's module.
# The same SDK named by the variables for an SDK without a package configures as well.
#   Also needs DRIVER, MODULE, EXPORTS_FILE, LIBDIR; NM and READELF on Linux.
include(${CMAKE_CURRENT_LIST_DIR}/PackageCase.cmake)

set(_build "${SCRATCH}/external-build")
# The system include folders and every package folder of what our stand-ins, tests,
# driver and benchmarks use.
set(_hidden /usr/include /usr/local/include /usr/include/utf8cpp /usr/src/googletest)
foreach(_libdir /usr/lib /usr/lib/x86_64-linux-gnu /usr/lib64 /usr/share)
  foreach(_package GTest gtest expat benchmark)
    list(APPEND _hidden ${_libdir}/cmake/${_package})
  endforeach()
endforeach()
# A list does not pass through a command line intact: an initial cache file carries it.
file(WRITE "${SCRATCH}/bare-machine.cmake" "set(CMAKE_IGNORE_PATH \"${_hidden}\" CACHE STRING \"\")\n")
configure_nested("${SOURCE_DIR}" "${_build}"
  -C "${SCRATCH}/bare-machine.cmake"
  -DIOCOMMON_HOST_LIBRARIES=external
  "-DIOCommonHostSDK_DIR=${SDK_PREFIX}"
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
  "-DIOCOMMON_BUILD_NUMBER=${BUILD_NUMBER}"
  "-DIOCOMMON_STAMP_EDITION=${STAMP_EDITION}"
  "-DIOCOMMON_STAMP_VERSION=${STAMP_VERSION}"
  "-DIOCOMMON_STAMP_RELEASE=${STAMP_RELEASE}")

# Nothing but the SDK was looked for.
file(STRINGS "${_build}/CMakeCache.txt" _cache)
foreach(_entry IN LISTS _cache)
  if(_entry MATCHES "^(IOCOMMON_XXHASH_INCLUDE_DIR|IOCOMMON_UTF8CPP_INCLUDE_DIR|EXPAT_INCLUDE_DIR|EXPAT_LIBRARY|GTest_DIR|benchmark_DIR|IOCOMMON_LIBELF_LIBRARY|IOCOMMON_GTEST_SOURCE)[:=]")
    fail("the external configure looked for ${CMAKE_MATCH_1}")
  endif()
endforeach()

build_nested("${_build}")

# Only the module was built: no host library, program or test of ours.
if(WINDOWS)
  set(_external_module "${_build}/bin/IOCommon.dll")
  file(GLOB _made RELATIVE "${_build}" "${_build}/bin/*.dll" "${_build}/bin/*.exe")
  set(_expected bin/IOCommon.dll)
else()
  set(_external_module "${_build}/lib/libIOCommon.so")
  file(GLOB _files RELATIVE "${_build}" "${_build}/lib/*.so" "${_build}/bin/*")
  # Beside the module, links to the SDK's libraries (so that it loads where it was built).
  set(_made)
  foreach(_file IN LISTS _files)
    if(NOT IS_SYMLINK "${_build}/${_file}")
      list(APPEND _made "${_file}")
    endif()
  endforeach()
  set(_expected lib/libIOCommon.so)
endif()
if(NOT "${_made}" STREQUAL "${_expected}")
  fail("the external build made ${_made}, expected only ${_expected}")
endif()

# Built and installed, the module's run path is its own folder alone, where the host
# product puts the host libraries: no folder of the build machine, no empty entry.
if(NOT WINDOWS)
  run(${CMAKE_COMMAND} --install "${_build}" --prefix "${SCRATCH}/external-install"
      --component Runtime)
  foreach(_file "${_external_module}" "${SCRATCH}/external-install/${LIBDIR}/libIOCommon.so")
    capture(_dyn "${READELF}" -d "${_file}")
    string(REGEX MATCH "Library runpath: \\[([^]\n]*)\\]" _ "${_dyn_OUT}")
    if(NOT CMAKE_MATCH_1 STREQUAL "$ORIGIN")
      fail("${_file}: the RUNPATH is [${CMAKE_MATCH_1}], not [$ORIGIN]")
    endif()
  endforeach()
endif()

# Exactly the two exports.
if(WINDOWS)
  run(/usr/bin/python3 "${SOURCE_DIR}/tests/module/check-dll-resources.py" "${_external_module}"
      --exports "${EXPORTS_FILE}" --build-number "${BUILD_NUMBER}" --edition "${STAMP_EDITION}"
      --version "${STAMP_VERSION}" --release "${STAMP_RELEASE}")
else()
  run(sh "${SOURCE_DIR}/tests/module/check-exports.sh" "${_external_module}" "${EXPORTS_FILE}" "${NM}")
endif()

# The same stamps, and the same behaviour through the driver, as the built-in module.
file(MAKE_DIRECTORY "${SCRATCH}/external-run/config" "${SCRATCH}/external-run/data")
use_host_folders("${SCRATCH}/external-run/data" "${SCRATCH}/external-run/config")
native_path("${MODULE}" _builtin)
native_path("${_external_module}" _external)
set(_commands
  "stamps|MODULE"
  "bugreport|https://reports.example.invalid/io"
  "assert|idx < localIds.size()|C:\\ODA\\BimRv\\BmElemSetTrackingImpl.cpp|12"
  "assert|pElem != nullptr|/src/oda/BmElement.cpp|40")
foreach(_command IN LISTS _commands)
  string(REPLACE "|" ";" _args "${_command}")
  set(_builtin_args)
  set(_external_args)
  foreach(_arg IN LISTS _args)
    if(_arg STREQUAL "MODULE")
      list(APPEND _builtin_args "${_builtin}")
      list(APPEND _external_args "${_external}")
    else()
      list(APPEND _builtin_args "${_arg}")
      list(APPEND _external_args "${_arg}")
    endif()
  endforeach()
  capture(_first ${EMULATOR} "${DRIVER}" --module "${_builtin}" ${_builtin_args})
  capture(_second ${EMULATOR} "${DRIVER}" --module "${_external}" ${_external_args})
  # Every command but the ignored assertion prints something.
  set(_silent OFF)
  if(_first_OUT STREQUAL "" AND _first_ERR STREQUAL "")
    set(_silent ON)
  endif()
  if(NOT _first_RC STREQUAL "0" OR (_silent AND NOT _command MATCHES "^assert\\|idx"))
    fail("[${_args}] with the built-in module: exit status ${_first_RC}\n${_first_ERR}")
  endif()
  if(NOT "${_second_RC}|${_second_OUT}|${_second_ERR}" STREQUAL "${_first_RC}|${_first_OUT}|${_first_ERR}")
    fail("[${_args}] differs with the module built against the SDK:\n"
         "built-in: ${_first_RC}\n${_first_OUT}${_first_ERR}\n"
         "external: ${_second_RC}\n${_second_OUT}${_second_ERR}")
  endif()
endforeach()
# An SDK without a CMake package is named by its folders and files alone; configure makes
# the same four targets from them (the build is the one above).
set(_named "-DIOCOMMON_HOST_INCLUDE_DIR=${SDK_PREFIX}/include/IOCommonHostSDK")
foreach(_lib VQRoot InputOutput VQUtils TD_Root)
  string(TOUPPER ${_lib} _upper)
  if(WINDOWS)
    list(APPEND _named "-DIOCOMMON_HOST_${_upper}_LIBRARY=${SDK_PREFIX}/lib/lib${_lib}.dll.a"
                       "-DIOCOMMON_HOST_${_upper}_DLL=${SDK_PREFIX}/bin/${_lib}.dll")
  else()
    list(APPEND _named "-DIOCOMMON_HOST_${_upper}_LIBRARY=${SDK_PREFIX}/lib/lib${_lib}.so")
  endif()
endforeach()
configure_nested("${SOURCE_DIR}" "${SCRATCH}/external-named-build"
  -C "${SCRATCH}/bare-machine.cmake" -DIOCOMMON_HOST_LIBRARIES=external ${_named})
message(STATUS "the module built against the host SDK exports, stamps and behaves as the built-in one")
