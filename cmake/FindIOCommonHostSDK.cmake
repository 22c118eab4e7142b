# FindIOCommonHostSDK: the host product's libraries for a build with
# IOCOMMON_HOST_LIBRARIES=external, as the imported targets IOCommonHostSDK::VQRoot,
# IOCommonHostSDK::InputOutput, IOCommonHostSDK::VQUtils and IOCommonHostSDK::TD_Root.
#
# The module's sources compile against the interface in src/host whatever SDK is used;
# the SDK provides the libraries to link (and run) and its headers for what else links
# them. Three ways to name it, tried in this order:
#
# 0. The targets IOCommonHostSDK::VQRoot, ::InputOutput, ::VQUtils and ::TD_Root exist
#    already: a parent build that makes the host libraries itself (or aliases its own
#    targets so) is taken at its word, and nothing is looked for. It defines all four or
#    none.
#
# 1. An SDK with the CMake package IOCommonHostSDK (as `cmake --install` of this project's
#    component HostStandIns makes one): set IOCommonHostSDK_DIR to the SDK's prefix or to
#    the folder holding IOCommonHostSDKConfig.cmake (or put the prefix on CMAKE_PREFIX_PATH).
#
# 2. Any other SDK: set these cache variables.
#      IOCOMMON_HOST_INCLUDE_DIR          the folder of the SDK's headers
#      IOCOMMON_HOST_VQROOT_LIBRARY       the library to link for VQRoot: the shared
#      IOCOMMON_HOST_INPUTOUTPUT_LIBRARY  object on Linux, the import library (.lib or
#      IOCOMMON_HOST_VQUTILS_LIBRARY      .dll.a) on Windows; likewise for the other
#      IOCOMMON_HOST_TD_ROOT_LIBRARY      three
#    and on Windows, optionally, IOCOMMON_HOST_<LIBRARY>_DLL, the DLL itself.
set(_iocommon_host_libraries VQRoot InputOutput VQUtils TD_Root)
include(FindPackageHandleStandardArgs)

set(_iocommon_host_present)
set(_iocommon_host_absent)
foreach(_lib IN LISTS _iocommon_host_libraries)
  if(TARGET IOCommonHostSDK::${_lib})
    list(APPEND _iocommon_host_present IOCommonHostSDK::${_lib})
  else()
    list(APPEND _iocommon_host_absent IOCommonHostSDK::${_lib})
  endif()
endforeach()
if(_iocommon_host_present AND _iocommon_host_absent)
  message(FATAL_ERROR "The targets ${_iocommon_host_present} exist, but not "
    "${_iocommon_host_absent}: a build that brings its own host libraries defines all four.")
endif()
if(_iocommon_host_present)
  set(IOCommonHostSDK_TARGETS ${_iocommon_host_present})
  find_package_handle_standard_args(IOCommonHostSDK REQUIRED_VARS IOCommonHostSDK_TARGETS)
  return()
endif()

if(NOT DEFINED IOCOMMON_HOST_VQROOT_LIBRARY)
  # A prefix given as IOCommonHostSDK_DIR is searched like any prefix; a cross build
  # looks for the SDK inside its root folders and outside them.
  set(_iocommon_sdk_hints)
  if(IOCommonHostSDK_DIR)
    list(APPEND _iocommon_sdk_hints ${IOCommonHostSDK_DIR})
  endif()
  find_package(IOCommonHostSDK CONFIG QUIET HINTS ${_iocommon_sdk_hints} CMAKE_FIND_ROOT_PATH_BOTH)
  if(IOCommonHostSDK_FOUND)
    foreach(_lib IN LISTS _iocommon_host_libraries)
      if(NOT TARGET IOCommonHostSDK::${_lib})
        message(FATAL_ERROR "The host SDK package in ${IOCommonHostSDK_DIR} has no target IOCommonHostSDK::${_lib}")
      endif()
    endforeach()
    find_package_handle_standard_args(IOCommonHostSDK CONFIG_MODE)
    return()
  endif()
endif()

set(IOCOMMON_HOST_INCLUDE_DIR "" CACHE PATH "Folder of the host SDK's headers")
set(_iocommon_host_required IOCOMMON_HOST_INCLUDE_DIR)
foreach(_lib IN LISTS _iocommon_host_libraries)
  string(TOUPPER ${_lib} _upper)
  set(IOCOMMON_HOST_${_upper}_LIBRARY "" CACHE FILEPATH
      "The host SDK's ${_lib} library to link (the import library on Windows)")
  list(APPEND _iocommon_host_required IOCOMMON_HOST_${_upper}_LIBRARY)
  if(WIN32)
    set(IOCOMMON_HOST_${_upper}_DLL "" CACHE FILEPATH "The host SDK's ${_lib} DLL (optional)")
  endif()
endforeach()

find_package_handle_standard_args(IOCommonHostSDK
  REQUIRED_VARS ${_iocommon_host_required}
  REASON_FAILURE_MESSAGE "Set IOCommonHostSDK_DIR to an SDK with the CMake package IOCommonHostSDK, or set IOCOMMON_HOST_INCLUDE_DIR and IOCOMMON_HOST_<LIBRARY>_LIBRARY for VQROOT, INPUTOUTPUT, VQUTILS and TD_ROOT (see cmake/FindIOCommonHostSDK.cmake).")
if(NOT IOCommonHostSDK_FOUND)
  return()
endif()

foreach(_lib IN LISTS _iocommon_host_libraries)
  string(TOUPPER ${_lib} _upper)
  if(NOT EXISTS "${IOCOMMON_HOST_${_upper}_LIBRARY}")
    message(FATAL_ERROR "IOCOMMON_HOST_${_upper}_LIBRARY: no file ${IOCOMMON_HOST_${_upper}_LIBRARY}")
  endif()
  add_library(IOCommonHostSDK::${_lib} SHARED IMPORTED)
  set_target_properties(IOCommonHostSDK::${_lib} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${IOCOMMON_HOST_INCLUDE_DIR}")
  if(WIN32)
    set_target_properties(IOCommonHostSDK::${_lib} PROPERTIES
      IMPORTED_IMPLIB "${IOCOMMON_HOST_${_upper}_LIBRARY}")
    if(IOCOMMON_HOST_${_upper}_DLL)
      set_target_properties(IOCommonHostSDK::${_lib} PROPERTIES
        IMPORTED_LOCATION "${IOCOMMON_HOST_${_upper}_DLL}")
    endif()
  else()
    set_target_properties(IOCommonHostSDK::${_lib} PROPERTIES
      IMPORTED_LOCATION "${IOCOMMON_HOST_${_upper}_LIBRARY}")
  endif()
endforeach()
