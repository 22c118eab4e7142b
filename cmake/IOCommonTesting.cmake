include(GoogleTest)
include(${PROJECT_SOURCE_DIR}/tests/HostFolders.cmake)

# iocommon_add_test(NAME SOURCES ... [LIBS ...] [NO_MAIN])
# Builds one GoogleTest program. Each test program gets a private scratch folder,
# IOCOMMON_TEST_TMP, and the host libraries' folders point into it (host_folder_variables
# in tests/HostFolders.cmake, with HOME as well), so that no test reads or creates anything
# of the user's, whatever it forgets to point elsewhere: special location 17 and the XDG
# data folder at data/, the preference file's folder at config/, special location 3 at
# program/host. Under Wine the special locations are Z:\ paths, as the program's own.
#
# Natively every test case is a ctest entry of its own, NAME.Suite.Case (found by running
# the program with --gtest_list_tests when ctest starts), so that ctest -R picks cases.
# Each runs in a process of its own; the cases of one program share its scratch folder
# and environment, so they hold the lock NAME and never run at the same time, while
# different programs do. Under Wine a process start costs about half a second, so there
# the whole program is one entry, NAME.
function(iocommon_add_test name)
  cmake_parse_arguments(T "NO_MAIN" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  # Never installed: what it links from outside this build (a GoogleTest of another
  # prefix) is found where it was linked from.
  set_target_properties(${name} PROPERTIES INSTALL_RPATH_USE_LINK_PATH ON)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest)
  if(NOT T_NO_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  iocommon_warnings(${name})
  if(WIN32)
    target_link_options(${name} PRIVATE -static)
  endif()
  set(_tmp ${PROJECT_BINARY_DIR}/test-tmp/${name})
  set(WINDOWS ${WIN32})
  native_path(${_tmp} _tmp_for_test)
  host_folder_variables(_folders ${_tmp}/data ${_tmp}/config ${_tmp}/program/host)
  set(_environment "IOCOMMON_TEST_TMP=${_tmp_for_test}" ${_folders} "HOME=${_tmp}/home")
  file(MAKE_DIRECTORY ${_tmp})

  if(CMAKE_CROSSCOMPILING_EMULATOR)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "${_environment}"
      FIXTURES_REQUIRED iocommon_test_env)
    return()
  endif()

  # The cases are listed when ctest runs (again only after a rebuild), in ctest's own
  # environment: listing runs no test.
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    TEST_LIST ${name}_TESTS
    NO_PRETTY_VALUES NO_PRETTY_TYPES
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60)
  # gtest_discover_tests would split a list-valued property into separate arguments; the
  # properties are set here instead, on the list of cases it leaves in ${name}_TESTS.
  set(_properties ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  file(WRITE ${_properties}
    "if(DEFINED ${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES\n"
    "    ENVIRONMENT [==[${_environment}]==]\n"
    "    FIXTURES_REQUIRED iocommon_test_env\n"
    "    RESOURCE_LOCK [==[${name}]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_properties})
endfunction()

# iocommon_label_test_folders(): labels every ctest entry below the current folder with
# its subsystem, the first folder below this one (tools: driver), and, in the Windows
# build, with windows as well, so that ctest -L selects a subsystem.
function(iocommon_label_test_folders)
  set(_pending ${CMAKE_CURRENT_SOURCE_DIR})
  while(_pending)
    list(POP_FRONT _pending _dir)
    get_property(_subdirs DIRECTORY ${_dir} PROPERTY SUBDIRECTORIES)
    list(APPEND _pending ${_subdirs})
    file(RELATIVE_PATH _relative ${CMAKE_CURRENT_SOURCE_DIR} ${_dir})
    if(_relative STREQUAL "")
      continue()
    endif()
    string(REGEX REPLACE "/.*" "" _label "${_relative}")
    if(_label STREQUAL "tools")
      set(_label driver)
    endif()
    if(WIN32)
      list(APPEND _label windows)
    endif()
    set_property(DIRECTORY ${_dir} PROPERTY LABELS ${_label})
  endwhile()
endfunction()

if(NOT TEST iocommon_test_env_setup)
  add_test(NAME iocommon_test_env_setup COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/test-tmp)
  # ctest adds it to any selection of tests that needs it.
  set(_labels fixtures)
  if(WIN32)
    list(APPEND _labels windows)
  endif()
  set_tests_properties(iocommon_test_env_setup PROPERTIES
    FIXTURES_SETUP iocommon_test_env
    LABELS "${_labels}")
endif()
