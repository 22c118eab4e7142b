# The driver's assert and replay commands, one ctest entry per case of
# RunAssertCommand.cmake. Included once, from wherever it is included first.
include_guard(GLOBAL)

find_package(Python3 COMPONENTS Interpreter REQUIRED)
string(REPLACE ";" "|" _assert_emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
set(_assert_cases assert-ignored assert-banner assert-json assert-dbbreak replay-counts
                  replay-malformed replay-long-lines)
foreach(_case IN LISTS _assert_cases)
  set(_name iocommon-host.${_case})
  add_test(NAME ${_name}
    COMMAND ${CMAKE_COMMAND}
      -DDRIVER=$<TARGET_FILE:iocommon-host>
      -DEMULATOR=${_assert_emulator}
      -DWINDOWS=${WIN32}
      -DCASE=${_case}
      -DSCRATCH=${CMAKE_BINARY_DIR}/test-tmp/${_name}
      -DPYTHON=${Python3_EXECUTABLE}
      -DREADME=${PROJECT_SOURCE_DIR}/README.md
      -P ${CMAKE_CURRENT_LIST_DIR}/RunAssertCommand.cmake)
  set_tests_properties(${_name} PROPERTIES FIXTURES_REQUIRED iocommon_test_env)
endforeach()
if(WIN32)
  # It sets the preference in the registry that all the Windows tests share.
  set_tests_properties(iocommon-host.assert-dbbreak PROPERTIES RUN_SERIAL TRUE)
endif()
