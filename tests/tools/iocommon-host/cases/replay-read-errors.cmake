# A read that fails is an error, never the end of the input: the summary of the lines
# raised before it, then "cannot read NAME: REASON" on standard error, exit status 1.
if(WINDOWS)
  return()  # the failing inputs are Linux's
endif()
file(WRITE "${SCRATCH}/two.txt"
  "count > 0${_tab}C:\\ODA\\BimRv\\BmOther.cpp${_tab}7\n"
  "${_listed_expression}${_tab}${_listed_path}${_tab}12\n")
banner(_first "count > 0" "C:\\ODA\\BimRv\\BmOther.cpp" 7)
# Each: how the input is given (the drive pairs and the operand, '|'-separated), the lines
# raised before the error, the error.
set(_inputs "INPUT|${SCRATCH}|-" "FAILING_INPUT|mem|-" "FAILING_INPUT|${SCRATCH}/two.txt|-"
            "/proc/self/mem")
set(_summaries 0 0 2 0)
set(_errors "standard input: Is a directory" "standard input: Input/output error"
            "standard input: Connection reset by peer" "/proc/self/mem: Input/output error")
foreach(_i RANGE 3)
  list(GET _inputs ${_i} _input)
  string(REPLACE "|" ";" _input "${_input}")
  list(GET _summaries ${_i} _raised)
  list(GET _errors ${_i} _error)
  set(_error "cannot read ${_error}")
  set(_expected_err "")
  set(_ignored 0)
  set(_reported 0)
  if(_raised EQUAL 2)
    set(_expected_err "${_first}")
    set(_ignored 1)
    set(_reported 1)
  endif()
  list(POP_BACK _input _operand)
  drive(${_input} replay ${_operand})
  expect_rc(1)
  expect_out("${_raised} raised, ${_ignored} ignored, ${_reported} reported\n")
  expect_err("${_expected_err}" "iocommon-host: ${_error}\n")
  drive(${_input} replay --json ${_operand})
  expect_rc(1)
  expect_json("{\"raised\": ${_raised}, \"ignored\": ${_ignored}, \"reported\": ${_reported}, \"error\": \"${_error}\", \"counted\": null}")
endforeach()

# Running out of memory after raising began keeps the summary too. Under AddressSanitizer
# a block larger than 1 MiB cannot be had: the module's copy of a 600,000-character
# expression as UTF-16 is one.
if(SANITIZERS MATCHES "address")
  string(REPEAT "x" 600000 _long)
  file(WRITE "${SCRATCH}/long.txt"
    "count > 0${_tab}C:\\ODA\\BimRv\\BmOther.cpp${_tab}7\n"
    "${_long}${_tab}F.cpp${_tab}1\n")
  set(_options "$ENV{ASAN_OPTIONS}")
  set(ENV{ASAN_OPTIONS} "${_options}:max_allocation_size_mb=1:allocator_may_return_null=1")
  drive(replay long.txt)
  expect_rc(1)
  expect_out("1 raised, 0 ignored, 1 reported\n")
  # The banner, ASan's warning about the block, then the error.
  string(FIND "${ERR}" "${_first}" _at)
  if(NOT _at EQUAL 0 OR NOT ERR MATCHES "\niocommon-host: out of memory\n$")
    fail("[${LAST_ARGS}] standard error is not the banner, then the out-of-memory error:\n${ERR}")
  endif()
  drive(--json replay long.txt)
  expect_rc(1)
  expect_json("{\"raised\": 1, \"ignored\": 0, \"reported\": 1, \"error\": \"out of memory\", \"counted\": null}")
  set(ENV{ASAN_OPTIONS} "${_options}")
endif()
