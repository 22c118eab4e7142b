# What each install component holds, that the whole install is their union and the CPack
# archive holds the same, that every installed header compiles on its own, and that no
# installed file names a folder of this machine: the shared objects' RUNPATH is $ORIGIN
# at most (readelf), the text files name neither the source nor the build folder. On
# Windows every DLL sits in bin, beside the programs. The archive is the same bytes when
# made again, with fixed file times; for Windows its binaries are stripped and still run.
#   Also needs BUILD_TYPE, PACKAGE_VERSION, CXX_COMPILER, LIBDIR; READELF on Linux,
#   OBJDUMP for Windows; GIT when there is one.
include(${CMAKE_CURRENT_LIST_DIR}/PackageCase.cmake)

string(TOLOWER "${BUILD_TYPE}" _config)
if(_config STREQUAL "")
  set(_config noconfig)
endif()
set(_notices share/doc/IOCommon/LICENSE share/doc/IOCommon/THIRD-PARTY-NOTICES.txt)
set(_sdk_headers host/Export.hpp host/InputOutput.hpp host/TD_Root.hpp host/VQRoot.hpp
    host/VQUtils.hpp InputOutputCodes.hpp InputOutputTesting.hpp LocationAccess.hpp
    OdAssert.hpp TD_RootTesting.hpp UniStringAccess.hpp VQRootTesting.hpp VQUtilsTesting.hpp)
list(TRANSFORM _sdk_headers PREPEND include/IOCommonHostSDK/)
set(_hostlibs VQRoot InputOutput VQUtils TD_Root)
set(_package ${LIBDIR}/cmake/IOCommon)
set(_sdk_package ${LIBDIR}/cmake/IOCommonHostSDK)
set(Development_files ${_notices}
  include/IOCommon/assert_filter/OverrideODAAssertHandler.hpp
  include/IOCommon/bug_report/SetupVQBugReport.hpp
  include/IOCommon/host/Export.hpp include/IOCommon/host/TD_Root.hpp
  include/IOCommon/host/VQRoot.hpp include/IOCommon/module/Export.hpp
  ${_package}/IOCommonConfig.cmake ${_package}/IOCommonConfigVersion.cmake
  ${_package}/IOCommonTargets.cmake ${_package}/IOCommonTargets-${_config}.cmake
  ${LIBDIR}/pkgconfig/IOCommon.pc)
set(HostStandIns_files ${_notices} ${_sdk_headers}
  ${_package}/IOCommonWithStandInsTargets.cmake
  ${_sdk_package}/IOCommonHostSDKConfig.cmake
  ${_sdk_package}/IOCommonHostSDKConfigVersion.cmake
  ${_sdk_package}/IOCommonHostSDKTargets.cmake
  ${_sdk_package}/IOCommonHostSDKTargets-${_config}.cmake)
set(Tools_files ${_notices} bin/ProductVersion.xml
  ${_package}/IOCommonToolsTargets.cmake ${_package}/IOCommonToolsTargets-${_config}.cmake)
set(Runtime_files ${_notices})
if(WINDOWS)
  list(APPEND Runtime_files bin/IOCommon.dll)
  list(APPEND Development_files ${LIBDIR}/libIOCommon.dll.a)
  foreach(_lib IN LISTS _hostlibs)
    list(APPEND HostStandIns_files bin/${_lib}.dll ${LIBDIR}/lib${_lib}.dll.a)
  endforeach()
  list(APPEND Tools_files bin/iocommon-host.exe)
else()
  list(APPEND Runtime_files ${LIBDIR}/libIOCommon.so)
  foreach(_lib IN LISTS _hostlibs)
    list(APPEND HostStandIns_files ${LIBDIR}/lib${_lib}.so)
  endforeach()
  list(APPEND Tools_files bin/iocommon-host)
endif()

function(files_below folder out)
  file(GLOB_RECURSE _found LIST_DIRECTORIES false RELATIVE "${folder}" "${folder}/*")
  list(SORT _found)
  set(${out} "${_found}" PARENT_SCOPE)
endfunction()

function(expect_files what folder)
  files_below("${folder}" _found)
  set(_expected ${ARGN})
  list(REMOVE_DUPLICATES _expected)
  list(SORT _expected)
  if(NOT "${_found}" STREQUAL "${_expected}")
    list(JOIN _found "\n  " _found_text)
    list(JOIN _expected "\n  " _expected_text)
    fail("${what} holds\n  ${_found_text}\nexpected\n  ${_expected_text}")
  endif()
endfunction()

set(_all)
foreach(_component IN LISTS COMPONENTS)
  expect_files("component ${_component}" "${SCRATCH}/components/${_component}" ${${_component}_files})
  list(APPEND _all ${${_component}_files})
endforeach()
expect_files("the whole install" "${PREFIX}" ${_all})

# The archive: one top folder named for the package, holding the whole install.
if(WINDOWS)
  set(_archive_name IOCommon-${PACKAGE_VERSION}-windows-x64)
  set(_archive ${SCRATCH}/packages/${_archive_name}.zip)
else()
  file(GLOB _archive "${SCRATCH}/packages/IOCommon-${PACKAGE_VERSION}-*.tar.gz")
  get_filename_component(_archive_name "${_archive}" NAME)
  string(REGEX REPLACE "\\.tar\\.gz$" "" _archive_name "${_archive_name}")
endif()
if(NOT EXISTS "${_archive}")
  files_below("${SCRATCH}/packages" _made)
  fail("no package IOCommon-${PACKAGE_VERSION}-* in ${SCRATCH}/packages: ${_made}")
endif()
set(_unpacked "${SCRATCH}/unpacked")
file(REMOVE_RECURSE "${_unpacked}")
file(ARCHIVE_EXTRACT INPUT "${_archive}" DESTINATION "${_unpacked}")
expect_files("the package ${_archive}" "${_unpacked}/${_archive_name}" ${_all})

# Made again from the same build, the archive is the same bytes: its file times (and the
# gzip header's) are fixed, SOURCE_DATE_EPOCH or else the date of the last commit.
file(GLOB _again "${SCRATCH}/packages-again/${_archive_name}.*")
file(SHA256 "${_archive}" _first_sum)
file(SHA256 "${_again}" _again_sum)
if(NOT _first_sum STREQUAL _again_sum)
  fail("${_archive} and ${_again}, made from one build, differ")
endif()
set(_epoch "$ENV{SOURCE_DATE_EPOCH}")
if(_epoch STREQUAL "" AND GIT)
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" log -1 --format=%ct
    RESULT_VARIABLE _git_rc OUTPUT_VARIABLE _epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT _git_rc EQUAL 0)
    set(_epoch "")
  endif()
endif()
if(NOT _epoch STREQUAL "")
  list(GET Runtime_files -1 _module)
  file(TIMESTAMP "${_unpacked}/${_archive_name}/${_module}" _time "%s" UTC)
  # A zip keeps local times in two-second steps.
  math(EXPR _off "${_time} - ${_epoch}")
  if(_off GREATER 2 OR _off LESS -2)
    fail("${_module} in the archive has the time ${_time}, not ${_epoch}")
  endif()
endif()

# Text files: neither the source nor the build folder of this machine.
foreach(_file IN LISTS _all)
  if(_file MATCHES "\\.(hpp|cmake|xml|pc|txt)$" OR _file MATCHES "/LICENSE$")
    file(READ "${PREFIX}/${_file}" _text)
    foreach(_folder "${SOURCE_DIR}" "${BINARY_DIR}")
      string(FIND "${_text}" "${_folder}" _at)
      if(NOT _at EQUAL -1)
        fail("${_file} names the folder ${_folder}")
      endif()
    endforeach()
  endif()
endforeach()

if(WINDOWS)
  file(GLOB_RECURSE _dlls RELATIVE "${PREFIX}" "${PREFIX}/*.dll")
  foreach(_dll IN LISTS _dlls)
    if(NOT _dll MATCHES "^bin/[^/]+$")
      fail("${_dll} is not in bin, beside the programs and the other DLLs")
    endif()
  endforeach()
  # The archive's binaries carry neither symbols nor debug information, and still run.
  file(GLOB _binaries "${_unpacked}/${_archive_name}/bin/*.dll" "${_unpacked}/${_archive_name}/bin/*.exe")
  foreach(_binary IN LISTS _binaries)
    capture(_sections "${OBJDUMP}" -h "${_binary}")
    capture(_symbols "${OBJDUMP}" -t "${_binary}")
    if(NOT _sections_RC STREQUAL "0" OR _sections_OUT MATCHES "\\.debug_"
       OR NOT _symbols_OUT MATCHES "SYMBOL TABLE:\n(no symbols)?\n*$")
      fail("${_binary} in the archive is not stripped:\n${_sections_OUT}${_sections_ERR}")
    endif()
  endforeach()
  set(_driver "${_unpacked}/${_archive_name}/bin/iocommon-host.exe")
  capture(_stamps ${EMULATOR} "${_driver}" stamps)
  capture(_assert ${EMULATOR} "${_driver}" assert "pElem != nullptr" Other.cpp 40)
  if(NOT _stamps_RC STREQUAL "0" OR NOT _stamps_OUT MATCHES "^build number: [0-9]+\nstrings: "
     OR NOT _assert_RC STREQUAL "0" OR NOT _assert_ERR MATCHES "ODA ASSERTION FAILED")
    fail("the archive's driver: exit status ${_stamps_RC}\n${_stamps_OUT}${_stamps_ERR}\n"
         "and ${_assert_RC}\n${_assert_ERR}")
  endif()
  message(STATUS "components, package, its stripped binaries and installed texts as expected")
  return()
endif()

# The run-time search paths: the module and the host libraries find each other in their
# own folder, the driver in the libraries' folder; nothing else.
file(RELATIVE_PATH _lib_from_bin "/bin" "/${LIBDIR}")
string(REPLACE "." "\\." _lib_from_bin "${_lib_from_bin}")
foreach(_file IN LISTS Runtime_files HostStandIns_files Tools_files)
  if(NOT _file MATCHES "(\\.so|/iocommon-host)$")
    continue()
  endif()
  if(_file MATCHES "^bin/")
    set(_allowed "\\$ORIGIN/${_lib_from_bin}")
  else()
    set(_allowed "\\$ORIGIN")
  endif()
  capture(_dyn "${READELF}" -d "${PREFIX}/${_file}")
  if(NOT _dyn_RC STREQUAL "0")
    fail("${READELF} -d ${_file}: ${_dyn_ERR}")
  endif()
  string(REGEX MATCHALL "Library (runpath|rpath): \\[[^]\n]*\\]" _paths "${_dyn_OUT}")
  foreach(_path IN LISTS _paths)
    if(NOT _path MATCHES "^Library r[a-z]+: \\[${_allowed}\\]$")
      fail("${_file}: ${_path}; at most [${_allowed}] is allowed")
    endif()
  endforeach()
endforeach()

# Each installed header compiles on its own, with only its own installed folder on the
# include path (the module's: include, as <IOCommon/...>): a header that includes one the
# install leaves out fails here.
foreach(_header IN LISTS Development_files HostStandIns_files)
  if(NOT _header MATCHES "^include/([^/]+)/(.+\\.hpp)$")
    continue()
  endif()
  if(CMAKE_MATCH_1 STREQUAL "IOCommon")
    set(_include "${PREFIX}/include")
    set(_name "${CMAKE_MATCH_1}/${CMAKE_MATCH_2}")
  else()
    set(_include "${PREFIX}/include/${CMAKE_MATCH_1}")
    set(_name "${CMAKE_MATCH_2}")
  endif()
  string(MAKE_C_IDENTIFIER "${_name}" _source)
  set(_source "${SCRATCH}/installed-headers/${_source}.cpp")
  file(WRITE "${_source}" "#include <${_name}>\n")
  capture(_compile "${CXX_COMPILER}" -std=c++17 -fsyntax-only -Werror "-I${_include}" "${_source}")
  if(NOT _compile_RC STREQUAL "0")
    fail("the installed ${_header} does not compile on its own:\n${_compile_ERR}")
  endif()
endforeach()
message(STATUS "components, package, RUNPATHs and installed texts as expected")
