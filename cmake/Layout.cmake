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
# Sets IOCOMMON_BINDIR, IOCOMMON_LIBDIR (the two folders relative to the prefix),
# IOCOMMON_LIBDIR_FROM_BINDIR, IOCOMMON_INSTALL_PACKAGE_DIR and IOCOMMON_BUILD_PACKAGE_DIR
# (where the CMake packages go in the install and in the build tree).
foreach(_kind BINDIR LIBDIR)
  set(_dir "${CMAKE_INSTALL_${_kind}}")
  if(IS_ABSOLUTE "${_dir}")
    file(RELATIVE_PATH _dir "${CMAKE_INSTALL_PREFIX}" "${_dir}")
    if(_dir MATCHES "^\\.\\.(/|$)" OR IS_ABSOLUTE "${_dir}")
      message(FATAL_ERROR "CMAKE_INSTALL_${_kind} (${CMAKE_INSTALL_${_kind}}) lies outside "
        "CMAKE_INSTALL_PREFIX (${CMAKE_INSTALL_PREFIX}): the installed programs find the "
        "libraries by a path relative to their own folder")
    endif()
  endif()
  set(IOCOMMON_${_kind} "${_dir}")
endforeach()
file(RELATIVE_PATH IOCOMMON_LIBDIR_FROM_BINDIR "/${IOCOMMON_BINDIR}" "/${IOCOMMON_LIBDIR}")
if(IOCOMMON_LIBDIR_FROM_BINDIR STREQUAL "")
  set(IOCOMMON_LIBDIR_FROM_BINDIR .)
endif()

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/${IOCOMMON_BINDIR})
if(WIN32)
  set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
else()
  set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/${IOCOMMON_LIBDIR})
endif()
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/${IOCOMMON_LIBDIR})

# Programs find the libraries from their own folder; the shared objects set $ORIGIN, their
# own folder, for each other.
set(CMAKE_BUILD_WITH_INSTALL_RPATH ON)
set(CMAKE_INSTALL_RPATH "$ORIGIN/${IOCOMMON_LIBDIR_FROM_BINDIR}")

set(IOCOMMON_INSTALL_PACKAGE_DIR ${IOCOMMON_LIBDIR}/cmake)
set(IOCOMMON_BUILD_PACKAGE_DIR ${PROJECT_BINARY_DIR}/${IOCOMMON_LIBDIR}/cmake)
