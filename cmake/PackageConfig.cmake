# iocommon_install_package(PACKAGE COMPONENT DESTINATION): installs the CMake package
# PACKAGE: its config file, made from cmake/<PACKAGE>Config.cmake.in, and a version file
# that accepts requests for the same major version. The targets it names are exported by
# the caller (install(EXPORT ...)) into the same DESTINATION.
include(CMakePackageConfigHelpers)
function(iocommon_install_package package component destination)
  set(_made ${PROJECT_BINARY_DIR}/package)
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/${package}Config.cmake.in
    ${_made}/${package}Config.cmake
    INSTALL_DESTINATION ${destination})
  write_basic_package_version_file(${_made}/${package}ConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${_made}/${package}Config.cmake ${_made}/${package}ConfigVersion.cmake
    DESTINATION ${destination} COMPONENT ${component})
endfunction()
