# Third-party code comes from the system's packages (scripts/install-deps installs them),
# and only what is built asks for it: the module itself needs none, so a build against
# the host product's libraries needs nothing but a compiler and CMake.
if(IOCOMMON_HOST_LIBRARIES STREQUAL "builtin")
  # Our host libraries. xxHash and utfcpp are used header-only so that the Windows build
  # can use them too. The cache entries carry our prefix: a parent's XXHASH_INCLUDE_DIR
  # (what its own find_path or FindXXHash sets) names its choice, not ours.
  find_path(IOCOMMON_XXHASH_INCLUDE_DIR xxhash.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH
    DOC "Folder of xxHash's headers (xxhash.h, xxh3.h)" REQUIRED)
  find_path(IOCOMMON_UTF8CPP_INCLUDE_DIR utf8.h PATHS /usr/include/utf8cpp NO_CMAKE_FIND_ROOT_PATH
    DOC "Folder of utfcpp's headers (utf8.h, utf8/)" REQUIRED)

  add_library(iocommon_xxhash INTERFACE)
  target_compile_definitions(iocommon_xxhash INTERFACE XXH_INLINE_ALL)
  # Added as system headers via a private copy of the include path so that no other
  # /usr/include header leaks into a cross build. Every file is needed: one missing would
  # let the compiler take another copy from wherever it looks next.
  set(IOCOMMON_THIRDPARTY_INCLUDE ${PROJECT_BINARY_DIR}/thirdparty/include)
  file(MAKE_DIRECTORY ${IOCOMMON_THIRDPARTY_INCLUDE})
  function(_iocommon_needs folder_variable name)
    if(NOT EXISTS "${${folder_variable}}/${name}")
      message(FATAL_ERROR "${folder_variable} (${${folder_variable}}) has no ${name}: set it "
        "to the folder that holds it")
    endif()
  endfunction()
  _iocommon_needs(IOCOMMON_XXHASH_INCLUDE_DIR xxhash.h)
  _iocommon_needs(IOCOMMON_XXHASH_INCLUDE_DIR xxh3.h)
  _iocommon_needs(IOCOMMON_UTF8CPP_INCLUDE_DIR utf8.h)
  _iocommon_needs(IOCOMMON_UTF8CPP_INCLUDE_DIR utf8)
  foreach(h xxhash.h xxh3.h)
    configure_file(${IOCOMMON_XXHASH_INCLUDE_DIR}/${h} ${IOCOMMON_THIRDPARTY_INCLUDE}/${h} COPYONLY)
  endforeach()
  # Debian's /usr/include/utf8.h and utf8/ are symbolic links: the files they name are copied.
  get_filename_component(_utf8_header ${IOCOMMON_UTF8CPP_INCLUDE_DIR}/utf8.h REALPATH)
  get_filename_component(_utf8_folder ${IOCOMMON_UTF8CPP_INCLUDE_DIR}/utf8 REALPATH)
  file(COPY ${_utf8_header} ${_utf8_folder} DESTINATION ${IOCOMMON_THIRDPARTY_INCLUDE})
  target_include_directories(iocommon_xxhash SYSTEM INTERFACE
    $<BUILD_INTERFACE:${IOCOMMON_THIRDPARTY_INCLUDE}>)

  add_library(iocommon_utf8cpp INTERFACE)
  target_include_directories(iocommon_utf8cpp SYSTEM INTERFACE
    $<BUILD_INTERFACE:${IOCOMMON_THIRDPARTY_INCLUDE}>)

  if(NOT WIN32)
    # The version file's XML (Windows has XmlLite).
    find_package(EXPAT REQUIRED)
  endif()
endif()

if(IOCOMMON_BUILD_TESTS)
  if(WIN32)
    # Debian ships GoogleTest's sources; build them with the cross compiler.
    set(IOCOMMON_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest source tree")
    set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${IOCOMMON_GTEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
    # Its warnings are not ours to keep at zero: CMAKE_COMPILE_WARNING_AS_ERROR stops at
    # our own targets.
    foreach(_gtest_target gtest gtest_main gmock gmock_main)
      if(TARGET ${_gtest_target})
        set_target_properties(${_gtest_target} PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
      endif()
    endforeach()
    # GoogleTest 1.11 and later name their own GTest:: aliases.
    foreach(_gtest_target gtest gtest_main gmock)
      if(NOT TARGET GTest::${_gtest_target})
        add_library(GTest::${_gtest_target} ALIAS ${_gtest_target})
      endif()
    endforeach()
  else()
    find_package(GTest REQUIRED)
  endif()
endif()
if(IOCOMMON_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()
