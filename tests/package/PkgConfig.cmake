# pkg-config finds the installed module through IOCommon.pc, wherever the install lies,
# and its flags build and link a program that calls the exports (with the stand-ins'
# VQRoot and TD_Root from the same install, as the file's comment says); the program runs.
# Linux only.
#   Also needs PKG_CONFIG.
include(${CMAKE_CURRENT_LIST_DIR}/PackageCase.cmake)

set(ENV{PKG_CONFIG_PATH} "${PREFIX}/${LIBDIR}/pkgconfig")
set(ENV{PKG_CONFIG_LIBDIR} "${PREFIX}/${LIBDIR}/pkgconfig")
capture(_flags "${PKG_CONFIG}" --cflags --libs IOCommon)
if(NOT _flags_RC STREQUAL "0")
  fail("pkg-config --cflags --libs IOCommon: exit status ${_flags_RC}\n${_flags_ERR}")
endif()
separate_arguments(_flags UNIX_COMMAND "${_flags_OUT}")
foreach(_flag IN LISTS _flags)
  if(_flag MATCHES "^-[IL](.*)$")
    if(NOT IS_DIRECTORY "${CMAKE_MATCH_1}")
      fail("pkg-config names ${_flag}, no folder")
    endif()
  endif()
endforeach()
separate_arguments(_cxx_flags UNIX_COMMAND "${CXX_FLAGS} ${EXE_LINKER_FLAGS}")
set(_program "${SCRATCH}/pkg-config-consumer")
run("${CXX_COMPILER}" -std=c++17 ${_cxx_flags} -o "${_program}"
    "${CMAKE_CURRENT_LIST_DIR}/consumer/main.cpp" "-I${PREFIX}/include/IOCommonHostSDK"
    ${_flags} -lVQRoot -lTD_Root "-Wl,-rpath,${PREFIX}/${LIBDIR}")

set(_run "${SCRATCH}/pkg-config-run")
file(REMOVE_RECURSE "${_run}")
file(MAKE_DIRECTORY "${_run}/config" "${_run}/data")
use_host_folders("${_run}/data" "${_run}/config" "${PREFIX}/bin/product")
set(_location "https://reports.example.invalid/pkg-config")
capture(_consumer "${_program}" "${_location}")
expect_consumer_output(_consumer "${_run}/data" "${_location}")
message(STATUS "pkg-config: ${_flags_OUT}")
