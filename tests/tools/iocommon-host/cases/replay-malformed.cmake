# Each goes third, after two good lines: those are raised and counted, the summary of
# them printed, the bad line named on standard error, and nothing after it is raised.
set(_bad_lines
  "no tabs at all"
  "count > 0${_tab}Other.cpp"
  "count > 0${_tab}Other.cpp${_tab}7${_tab}extra"
  "count > 0${_tab}Other.cpp${_tab}seven"
  "count > 0${_tab}Other.cpp${_tab}"
  "count > 0${_tab}Other.cpp${_tab}7 "
  "count > 0${_tab}Other.cpp${_tab}99999999999")
banner(_first "count > 0" "C:\\ODA\\BimRv\\BmOther.cpp" 7)
set(_error "bad.txt:3: expected EXPRESSION<TAB>PATH<TAB>LINE")
foreach(_bad IN LISTS _bad_lines)
  file(WRITE "${SCRATCH}/bad.txt"
    "count > 0${_tab}C:\\ODA\\BimRv\\BmOther.cpp${_tab}7\n"
    "${_listed_expression}${_tab}${_listed_path}${_tab}12\n"
    "${_bad}\n"
    "count > 0${_tab}C:\\ODA\\BimRv\\BmOther.cpp${_tab}8\n")
  drive(replay bad.txt)
  expect_rc(1)
  expect_out("2 raised, 1 ignored, 1 reported\n")
  expect_err("${_first}" "iocommon-host: ${_error}\n")
endforeach()
drive(--json replay bad.txt)
expect_rc(1)
expect_json("{\"raised\": 2, \"ignored\": 1, \"reported\": 1, \"error\": \"${_error}\", \"counted\": null}")
expect_err("${_first}" "iocommon-host: ${_error}\n")
# A first line that is bad raises nothing.
file(WRITE "${SCRATCH}/first.txt" "no tabs\n${_listed_expression}${_tab}${_listed_path}${_tab}12\n")
drive(replay first.txt)
expect_rc(1)
expect_out("0 raised, 0 ignored, 0 reported\n")
expect_err("iocommon-host: first.txt:1: expected EXPRESSION<TAB>PATH<TAB>LINE\n")
