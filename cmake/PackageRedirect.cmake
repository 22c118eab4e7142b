# A parent that takes the repository in with FetchContent_Declare(IOCommon ...
# OVERRIDE_FIND_PACKAGE) has find_package(IOCommon) answered from
# CMAKE_FIND_PACKAGE_REDIRECTS_DIR, where FetchContent writes a config file that includes
# iocommon-extra.cmake and a version file that accepts any request. Ours replace that
# version file and add the extra file, so that the version and the components are
# checked as the installed package checks them.
#
# A request our version cannot meet must fail here, not send find_package on to another
# IOCommon on the prefix path, which it does when a version file in the redirects folder
# refuses. So the version file accepts every request and records the check's result, and
# the extra file, run as the package's config file, fails the request with its reason.
if(PROJECT_IS_TOP_LEVEL OR NOT (EXISTS "${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/iocommon-config.cmake"
                                OR EXISTS "${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/IOCommonConfig.cmake"))
  return()
endif()
if(TARGET iocommon-host AND NOT TARGET IOCommon::iocommon-host)
  add_executable(IOCommon::iocommon-host ALIAS iocommon-host)
endif()

file(CONFIGURE OUTPUT "${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/iocommon-config-version.cmake"
  @ONLY CONTENT [[
# IOCommon @PROJECT_VERSION@, a subproject of this build: the installed package's check,
# whose refusal the config file (iocommon-extra.cmake) reports.
include("@IOCOMMON_BUILD_PACKAGE_DIR@/IOCommon/IOCommonConfigVersion.cmake")
if(PACKAGE_VERSION_COMPATIBLE AND NOT PACKAGE_VERSION_UNSUITABLE)
  set_property(GLOBAL PROPERTY IOCOMMON_REDIRECT_REFUSED "")
else()
  if(PACKAGE_VERSION_UNSUITABLE)
    set_property(GLOBAL PROPERTY IOCOMMON_REDIRECT_REFUSED
      ": it is built for another architecture")
  else()
    set_property(GLOBAL PROPERTY IOCOMMON_REDIRECT_REFUSED
      " (it accepts requests for @PROJECT_VERSION_MAJOR@.x up to @PROJECT_VERSION@)")
  endif()
  set(PACKAGE_VERSION_COMPATIBLE TRUE)
  set(PACKAGE_VERSION_UNSUITABLE FALSE)
endif()
# Also an EXACT request stops here.
set(PACKAGE_VERSION_EXACT TRUE)
]])

file(CONFIGURE OUTPUT "${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/iocommon-extra.cmake"
  @ONLY CONTENT [[
# The components as the installed package has them: Runtime and Development always,
# HostStandIns with our stand-ins (the builtin mode), Tools with the driver.
get_property(_iocommon_refused GLOBAL PROPERTY IOCOMMON_REDIRECT_REFUSED)
set(IOCommon_Runtime_FOUND TRUE)
set(IOCommon_Development_FOUND TRUE)
set(IOCommon_HostStandIns_FOUND FALSE)
if(TARGET IOCommon::WithStandIns)
  set(IOCommon_HostStandIns_FOUND TRUE)
endif()
set(IOCommon_Tools_FOUND FALSE)
if(TARGET IOCommon::iocommon-host)
  set(IOCommon_Tools_FOUND TRUE)
endif()
set(_iocommon_missing)
foreach(_iocommon_component IN LISTS IOCommon_FIND_COMPONENTS)
  if(NOT IOCommon_${_iocommon_component}_FOUND AND IOCommon_FIND_REQUIRED_${_iocommon_component})
    list(APPEND _iocommon_missing ${_iocommon_component})
  endif()
endforeach()
if(_iocommon_refused)
  if(DEFINED IOCommon_FIND_VERSION_RANGE)
    set(_iocommon_request "${IOCommon_FIND_VERSION_RANGE}")
  elseif(IOCommon_FIND_VERSION_EXACT)
    set(_iocommon_request "${IOCommon_FIND_VERSION_COMPLETE} EXACT")
  else()
    set(_iocommon_request "${IOCommon_FIND_VERSION_COMPLETE}")
  endif()
  set(IOCommon_FOUND FALSE)
  string(CONCAT IOCommon_NOT_FOUND_MESSAGE "IOCommon @PROJECT_VERSION@, taken in with "
    "FetchContent, does not meet the request for version ${_iocommon_request}"
    "${_iocommon_refused}")
  unset(_iocommon_request)
elseif(_iocommon_missing)
  set(IOCommon_FOUND FALSE)
  list(JOIN _iocommon_missing ", " _iocommon_missing)
  set(IOCommon_NOT_FOUND_MESSAGE
    "IOCommon @PROJECT_VERSION@, taken in with FetchContent, has no component ${_iocommon_missing}")
endif()
unset(_iocommon_refused)
unset(_iocommon_missing)
unset(_iocommon_component)
]])
