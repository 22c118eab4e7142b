# Where the build puts what it makes, and how the programs find the shared objects.
#
# The build tree is laid out as the install will be: programs in CMAKE_INSTALL_BINDIR,
# shared objects in CMAKE_INSTALL_LIBDIR (DLLs beside the programs on Windows), import
# and static libraries in CMAKE_INSTALL_LIBDIR. So one relative path leads from the
# programs' folder to the libraries' folder in both trees, IOCOMMON_LIBDIR_FROM_BINDIR
# ("../lib", or "../lib/x86_64-linux-gnu" for a /usr prefix on Debian), and every program
# and library is linked with the RUNPATH it is installed with: $ORIGIN-relative, the same
# bytes whichever folder builds it, with no empty entry (which the loader would read as
# the working directory) and nothing for the install to rewrite.
#
# With a multi-config generator each configuration has a tree of its own laid out so,
# <build>/<Config>/bin and <build>/<Config>/lib: CMake's default puts the configuration's
# folder inside bin and lib, where the path from one to the other no longer leads.
#
# Every install folder we install into (BINDIR, LIBDIR, INCLUDEDIR, DATAROOTDIR) is taken
# relative to the prefix, also when given as an absolute path inside it, and stops the
# configure when it lies outside: the package files and IOCommon.pc find everything from
# their own folder. CMAKE_INSTALL_<dir> is set so in this project's scope.
#
# Sets IOCOMMON_BINDIR, IOCOMMON_LIBDIR (the two folders relative to the prefix),
# IOCOMMON_LIBDIR_FROM_BINDIR, IOCOMMON_BUILD_TREE (the build tree's root, per
# configuration: it may hold $<CONFIG>), IOCOMMON_INSTALL_PACKAGE_DIR and
# IOCOMMON_BUILD_PACKAGE_DIR (where the CMake packages go in the install and in the
# build tree).
foreach(_kind BINDIR LIBDIR INCLUDEDIR DATAROOTDIR)
  set(_dir "${CMAKE_INSTALL_${_kind}}")
  if(IS_ABSOLUTE "${_dir}")
    file(RELATIVE_PATH _dir "${CMAKE_INSTALL_PREFIX}" "${_dir}")
  endif()
  cmake_path(NORMAL_PATH _dir)
  string(REGEX REPLACE "(.)/+$" "\\1" _dir "${_dir}")
  if(_dir STREQUAL "")
    set(_dir .)
  endif()
  if(_dir MATCHES "^\\.\\.(/|$)" OR IS_ABSOLUTE "${_dir}")
    message(FATAL_ERROR "CMAKE_INSTALL_${_kind} (${CMAKE_INSTALL_${_kind}}) lies outside "
      "CMAKE_INSTALL_PREFIX (${CMAKE_INSTALL_PREFIX}): the installed files find each other "
      "by paths relative to their own folders")
  endif()
  set(IOCOMMON_${_kind} "${_dir}")
  set(CMAKE_INSTALL_${_kind} "${_dir}")
endforeach()
file(RELATIVE_PATH IOCOMMON_LIBDIR_FROM_BINDIR "/${IOCOMMON_BINDIR}" "/${IOCOMMON_LIBDIR}")
string(REGEX REPLACE "/$" "" IOCOMMON_LIBDIR_FROM_BINDIR "${IOCOMMON_LIBDIR_FROM_BINDIR}")
if(IOCOMMON_LIBDIR_FROM_BINDIR STREQUAL "")
  set(IOCOMMON_LIBDIR_FROM_BINDIR .)
endif()

get_property(_iocommon_multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
if(_iocommon_multi_config)
  set(IOCOMMON_BUILD_TREE ${PROJECT_BINARY_DIR}/$<CONFIG>)
else()
  set(IOCOMMON_BUILD_TREE ${PROJECT_BINARY_DIR})
endif()
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${IOCOMMON_BUILD_TREE}/${IOCOMMON_BINDIR})
if(WIN32)
  set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
else()
  set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${IOCOMMON_BUILD_TREE}/${IOCOMMON_LIBDIR})
endif()
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${IOCOMMON_BUILD_TREE}/${IOCOMMON_LIBDIR})

# Programs find the libraries from their own folder; the shared objects set $ORIGIN, their
# own folder, for each other.
set(CMAKE_BUILD_WITH_INSTALL_RPATH ON)
set(CMAKE_INSTALL_RPATH "$ORIGIN/${IOCOMMON_LIBDIR_FROM_BINDIR}")

cmake_path(SET IOCOMMON_INSTALL_PACKAGE_DIR NORMALIZE "${IOCOMMON_LIBDIR}/cmake")
cmake_path(SET IOCOMMON_BUILD_PACKAGE_DIR NORMALIZE "${PROJECT_BINARY_DIR}/${IOCOMMON_LIBDIR}/cmake")
