# What every install carries besides the components' own files: the licence and the
# third-party notices (with each component, so that any one installed alone has them),
# the pkg-config file of the module; and, for the top-level project, CPack: one archive of
# everything installed, .tar.gz on Linux and .zip for Windows, named and versioned from
# the project.
if(NOT IOCOMMON_INSTALL)
  return()
endif()

set(_iocommon_components Runtime Development)
if(TARGET IOCommonHost_VQRoot)
  list(APPEND _iocommon_components HostStandIns)
endif()
if(TARGET iocommon-host)
  list(APPEND _iocommon_components Tools)
endif()
foreach(_component IN LISTS _iocommon_components)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES.txt
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/IOCommon COMPONENT ${_component})
endforeach()

# IOCommon.pc finds its prefix from its own folder, so the install may be moved or made
# with --prefix or DESTDIR.
file(RELATIVE_PATH _iocommon_pc_prefix "/${IOCOMMON_LIBDIR}/pkgconfig" "/")
string(REGEX REPLACE "/$" "" _iocommon_pc_prefix "${_iocommon_pc_prefix}")
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/package/IOCommon.pc @ONLY CONTENT [[
# The IOCommon module. Code that calls its exports also links the host product's VQRoot,
# whose types their arguments are (with our stand-ins from this prefix: -lVQRoot).
prefix=${pcfiledir}/@_iocommon_pc_prefix@
includedir=${prefix}/@CMAKE_INSTALL_INCLUDEDIR@
libdir=${prefix}/@IOCOMMON_LIBDIR@

Name: IOCommon
Description: ODA assertion filter and bug-report set-up for the Revit import/export add-on
Version: @PROJECT_VERSION@
Libs: -L${libdir} -lIOCommon
Cflags: -I${includedir} -I${includedir}/IOCommon
]])
install(FILES ${PROJECT_BINARY_DIR}/package/IOCommon.pc
  DESTINATION ${IOCOMMON_LIBDIR}/pkgconfig COMPONENT Development)

if(NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "Brannoc")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "IOCommon: ODA assertion filter and bug-report set-up")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x64)
  # Most of an unstripped MinGW binary is the debug information of the static runtime it
  # carries; our own code is built without any in a release.
  set(CPACK_STRIP_FILES ON)
else()
  set(CPACK_GENERATOR TGZ)
  set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
endif()
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})

# The same archive, byte for byte, from the same build, whoever packs it: its file times
# (and the gzip header's) are SOURCE_DATE_EPOCH, taken from the environment of the cpack
# run or else from the date of the source tree's last commit when it is a git checkout.
# When git cannot tell (it refuses a checkout that another user owns, as "dubious
# ownership"), cpack says so: the archive then gets the current time. git is not told to
# trust the checkout: its configuration could run commands as the packing user.
find_program(IOCOMMON_GIT NAMES git DOC "git, for the date of the last commit in the archives")
mark_as_advanced(IOCOMMON_GIT)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/package/CPackProjectConfig.cmake)
file(CONFIGURE OUTPUT ${CPACK_PROJECT_CONFIG_FILE} @ONLY CONTENT [[
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND EXISTS "@PROJECT_SOURCE_DIR@/.git")
  set(_iocommon_epoch "")
  set(_iocommon_error "git was not found")
  if(EXISTS "@IOCOMMON_GIT@")
    execute_process(COMMAND "@IOCOMMON_GIT@" -C "@PROJECT_SOURCE_DIR@" log -1 --format=%ct
      RESULT_VARIABLE _iocommon_rc OUTPUT_VARIABLE _iocommon_epoch
      ERROR_VARIABLE _iocommon_error
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)
  endif()
  if(_iocommon_epoch MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} "${_iocommon_epoch}")
  elseif(NOT _iocommon_warned)
    set(_iocommon_warned ON)
    message(WARNING "IOCommon: SOURCE_DATE_EPOCH is not set and the date of the last commit "
      "of @PROJECT_SOURCE_DIR@ cannot be read (${_iocommon_error}): the archive's file "
      "times are the current time. Set SOURCE_DATE_EPOCH for a reproducible archive.")
  endif()
endif()
]])
# Archives record the packing user as the owner of every file; they are rewritten with
# the owner 0/0, numeric.
find_package(Python3 3.6 COMPONENTS Interpreter QUIET)
set(IOCOMMON_ARCHIVE_PYTHON "${Python3_EXECUTABLE}")
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_BINARY_DIR}/package/CPackArchiveOwner.cmake)
file(CONFIGURE OUTPUT ${CPACK_POST_BUILD_SCRIPTS} @ONLY CONTENT [[
# An archive that keeps the packing user is removed: cpack fails without it.
foreach(_iocommon_archive IN LISTS CPACK_PACKAGE_FILES)
  set(_iocommon_rc "python3 was not found when the build was configured")
  if(EXISTS "@IOCOMMON_ARCHIVE_PYTHON@")
    execute_process(COMMAND "@IOCOMMON_ARCHIVE_PYTHON@"
        "@PROJECT_SOURCE_DIR@/cmake/ArchiveOwner.py" "${_iocommon_archive}"
      RESULT_VARIABLE _iocommon_rc)
  endif()
  if(NOT _iocommon_rc EQUAL 0)
    file(REMOVE "${_iocommon_archive}")
    message(FATAL_ERROR "IOCommon: ${_iocommon_archive} could not be given the owner 0/0 "
      "(${_iocommon_rc}); it is removed")
  endif()
endforeach()
]])
include(CPack)
