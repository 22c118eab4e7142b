# The module's export names, read from src/module/IOCommon.exports. Sets
#   IOCOMMON_EXPORTS_FILE         that file
#   IOCOMMON_EXPORT_NAMES         the decorated names
#   IOCOMMON_EXPORT_VERSION_SCRIPT  a linker version script keeping only them global
#   IOCOMMON_EXPORT_NAMES_INCLUDE   a folder with IOCommonExportNames.hpp, which defines
#                                 IOCOMMON_EXPORT_<short name> as the decorated name
set(IOCOMMON_EXPORTS_FILE ${PROJECT_SOURCE_DIR}/src/module/IOCommon.exports)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${IOCOMMON_EXPORTS_FILE})
file(STRINGS ${IOCOMMON_EXPORTS_FILE} _export_lines REGEX "^[^#]")

set(IOCOMMON_EXPORT_NAMES)
set(_version_script "/* Made from src/module/IOCommon.exports: only the module's exports are global. */\n{\n  global:\n")
set(_header "// Made from src/module/IOCommon.exports: the module's exports, by their decorated names.\n#pragma once\n\n")
foreach(_line IN LISTS _export_lines)
  if(NOT _line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)[ \t]+([A-Za-z_][A-Za-z0-9_]*)[ \t]*$")
    message(FATAL_ERROR "${IOCOMMON_EXPORTS_FILE}: not 'SHORTNAME DECORATEDNAME': ${_line}")
  endif()
  list(APPEND IOCOMMON_EXPORT_NAMES ${CMAKE_MATCH_2})
  string(APPEND _version_script "    ${CMAKE_MATCH_2};\n")
  string(APPEND _header "#define IOCOMMON_EXPORT_${CMAKE_MATCH_1} \"${CMAKE_MATCH_2}\"\n")
endforeach()
string(APPEND _version_script "  local:\n    *;\n};\n")

set(IOCOMMON_EXPORT_VERSION_SCRIPT ${PROJECT_BINARY_DIR}/generated/IOCommon.map)
set(IOCOMMON_EXPORT_NAMES_INCLUDE ${PROJECT_BINARY_DIR}/generated/include)
file(CONFIGURE OUTPUT ${IOCOMMON_EXPORT_VERSION_SCRIPT} CONTENT "${_version_script}")
file(CONFIGURE OUTPUT ${IOCOMMON_EXPORT_NAMES_INCLUDE}/IOCommonExportNames.hpp CONTENT "${_header}")
