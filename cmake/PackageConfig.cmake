# The CMake packages this build makes, IOCommon and (builtin mode) IOCommonHostSDK, each
# twice: installed (when IOCOMMON_INSTALL is on) in IOCOMMON_INSTALL_PACKAGE_DIR/<PACKAGE>,
# and in the build tree in IOCOMMON_BUILD_PACKAGE_DIR/<PACKAGE>, so that another project
# can use a build folder as it uses an install (CMAKE_PREFIX_PATH=<build folder>, or
# <PACKAGE>_DIR=<build folder>/lib/cmake/<PACKAGE>). Both trees hold the packages at the
# same place relative to each other, which the config files rely on.
include(CMakePackageConfigHelpers)

# iocommon_package(PACKAGE COMPONENT): the config file of PACKAGE, made from
# cmake/<PACKAGE>Config.cmake.in, and a version file that accepts requests for the same
# major version; installed with COMPONENT.
function(iocommon_package package component)
  set(_template ${PROJECT_SOURCE_DIR}/cmake/${package}Config.cmake.in)
  set(_build ${IOCOMMON_BUILD_PACKAGE_DIR}/${package})
  configure_package_config_file(${_template} ${_build}/${package}Config.cmake
    INSTALL_DESTINATION ${_build} INSTALL_PREFIX ${PROJECT_BINARY_DIR})
  write_basic_package_version_file(${_build}/${package}ConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  if(NOT IOCOMMON_INSTALL)
    return()
  endif()
  set(_made ${PROJECT_BINARY_DIR}/package/${package})
  set(_destination ${IOCOMMON_INSTALL_PACKAGE_DIR}/${package})
  configure_package_config_file(${_template} ${_made}/${package}Config.cmake
    INSTALL_DESTINATION ${_destination})
  install(FILES ${_made}/${package}Config.cmake ${_build}/${package}ConfigVersion.cmake
    DESTINATION ${_destination} COMPONENT ${component})
endfunction()

# iocommon_package_targets(PACKAGE FILE NAMESPACE COMPONENT TARGETS...): the targets file
# FILE.cmake of PACKAGE, with the TARGETS (as install(TARGETS ... EXPORT FILE) listed them
# for the install), named NAMESPACE<EXPORT_NAME>.
function(iocommon_package_targets package file namespace component)
  export(TARGETS ${ARGN} NAMESPACE ${namespace}
    FILE ${IOCOMMON_BUILD_PACKAGE_DIR}/${package}/${file}.cmake)
  if(IOCOMMON_INSTALL)
    install(EXPORT ${file} NAMESPACE ${namespace}
      DESTINATION ${IOCOMMON_INSTALL_PACKAGE_DIR}/${package} COMPONENT ${component})
  endif()
endfunction()
