# iocommon_test_path(OUT PATH): PATH as the test programs spell it. In the Windows cross
# build they run under Wine, whose drive Z: is the host's root in every prefix it makes:
# the programs get absolute Windows paths, as they would on Windows itself.
function(iocommon_test_path out path)
  if(WIN32 AND NOT CMAKE_HOST_WIN32 AND path MATCHES "^/")
    string(REPLACE "/" "\\" path "Z:${path}")
  elseif(WIN32)
    file(TO_NATIVE_PATH "${path}" path)
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# iocommon_add_test(NAME SOURCES ... [LIBS ...] [ENVIRONMENT VAR=VALUE ...] [NO_MAIN])
# Builds one GoogleTest program and registers it as one ctest entry. Each test program
# gets a private scratch folder in IOCOMMON_TEST_TMP.
function(iocommon_add_test name)
  cmake_parse_arguments(T "NO_MAIN" "" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest)
  if(NOT T_NO_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  iocommon_warnings(${name})
  if(WIN32)
    target_link_options(${name} PRIVATE -static)
  endif()
  set(_tmp ${CMAKE_BINARY_DIR}/test-tmp/${name})
  iocommon_test_path(_tmp_for_test ${_tmp})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "IOCOMMON_TEST_TMP=${_tmp_for_test};${T_ENVIRONMENT}"
    FIXTURES_REQUIRED iocommon_test_env)
  file(MAKE_DIRECTORY ${_tmp})
endfunction()

if(NOT TEST iocommon_test_env_setup)
  add_test(NAME iocommon_test_env_setup COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/test-tmp)
  set_tests_properties(iocommon_test_env_setup PROPERTIES FIXTURES_SETUP iocommon_test_env)
endif()
