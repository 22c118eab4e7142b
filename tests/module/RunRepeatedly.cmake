# Runs a program RUNS times, each within TIMEOUT seconds, and fails at the first run that
# does not end in time or ends with another status than 0:
#   cmake -DPROGRAM=... [-DARGS=a|b] [-DEMULATOR=a|b] -DRUNS=N -DTIMEOUT=S -P RunRepeatedly.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" _emulator "${EMULATOR}")
string(REPLACE "|" ";" _args "${ARGS}")
foreach(_run RANGE 1 ${RUNS})
  execute_process(COMMAND ${_emulator} ${PROGRAM} ${_args}
    RESULT_VARIABLE _result OUTPUT_VARIABLE _output ERROR_VARIABLE _error
    TIMEOUT ${TIMEOUT})
  if(NOT _result STREQUAL "0")
    message(FATAL_ERROR "run ${_run} of ${RUNS}: ${_result}\n${_output}${_error}")
  endif()
endforeach()
message(STATUS "${RUNS} runs ended in time with status 0")
