# Each goes third, after two good lines: those are raised and counted, the summary of
# them printed, the bad line named on standard error, and nothing after it is raised.
# Pairs: the bad line, then the error; LINE is read as the rules read it.
set(_shape "expected EXPRESSION<TAB>PATH<TAB>LINE")
set(_bad_lines
  "no tabs at all" "${_shape}"
  "count > 0${_tab}Other.cpp" "${_shape}"
  "count > 0${_tab}Other.cpp${_tab}7${_tab}extra" "${_shape}"
  "count > 0${_tab}Other.cpp${_tab}seven" "LINE \"seven\" is not a number"
  "count > 0${_tab}Other.cpp${_tab}" "LINE \"\" is not a number"
  "count > 0${_tab}Other.cpp${_tab}7 " "LINE \"7 \" is not a number"
  "count > 0${_tab}Other.cpp${_tab} 7" "LINE \" 7\" is not a number"
  "count > 0${_tab}Other.cpp${_tab}+7" "LINE \"+7\" is not a number"
  "count > 0${_tab}Other.cpp${_tab}99999999999" "LINE \"99999999999\" is out of range"
  "count > 0${_tab}Other.cpp${_tab}2147483648" "LINE \"2147483648\" is out of range")
banner(_first "count > 0" "C:\\ODA\\BimRv\\BmOther.cpp" 7)
list(LENGTH _bad_lines _count)
math(EXPR _last "${_count} - 1")
foreach(_i RANGE 0 ${_last} 2)
  math(EXPR _j "${_i} + 1")
  list(GET _bad_lines ${_i} _bad)
  list(GET _bad_lines ${_j} _why)
  file(WRITE "${SCRATCH}/bad.txt"
    "count > 0${_tab}C:\\ODA\\BimRv\\BmOther.cpp${_tab}7\n"
    "${_listed_expression}${_tab}${_listed_path}${_tab}12\n"
    "${_bad}\n"
    "count > 0${_tab}C:\\ODA\\BimRv\\BmOther.cpp${_tab}8\n")
  drive(replay bad.txt)
  expect_rc(1)
  expect_out("2 raised, 1 ignored, 1 reported\n")
  expect_err("${_first}" "iocommon-host: bad.txt:3: ${_why}\n")
endforeach()
# The last bad line again, in JSON.
set(_error "bad.txt:3: ${_why}")
string(REPLACE "\"" "\\\"" _error_json "${_error}")
drive(--json replay bad.txt)
expect_rc(1)
expect_json("{\"raised\": 2, \"ignored\": 1, \"reported\": 1, \"error\": \"${_error_json}\", \"counted\": null}")
expect_err("${_first}" "iocommon-host: ${_error}\n")
# A first line that is bad raises nothing.
file(WRITE "${SCRATCH}/first.txt" "no tabs\n${_listed_expression}${_tab}${_listed_path}${_tab}12\n")
drive(replay first.txt)
expect_rc(1)
expect_out("0 raised, 0 ignored, 0 reported\n")
expect_err("iocommon-host: first.txt:1: expected EXPRESSION<TAB>PATH<TAB>LINE\n")
