# A blank line is skipped; a CR before the line end is not part of the line.
file(WRITE "${SCRATCH}/assertions.txt"
  "${_listed_expression}${_tab}${_listed_path}${_tab}12\n"
  "count > 0${_tab}C:\\ODA\\BimRv\\BmOther.cpp${_tab}7\r\n"
  "\n"
  "${_listed_expression}${_tab}/src/oda/BmElemSetTrackingImpl.cpp${_tab}99\n"
  "${_listed_expression}${_tab}/src/oda/BmElemSetTrackingImpl.h${_tab}3\n"
  "${_tab}BmElemSetTrackingImpl.cpp${_tab}0")
banner(_first "count > 0" "C:\\ODA\\BimRv\\BmOther.cpp" 7)
banner(_second "${_listed_expression}" "/src/oda/BmElemSetTrackingImpl.h" 3)
banner(_third "" "BmElemSetTrackingImpl.cpp" 0)
drive(replay assertions.txt)
expect_rc(0)
expect_out("5 raised, 2 ignored, 3 reported\n")
expect_err("${_first}" "${_second}" "${_third}")
drive(INPUT "${SCRATCH}/assertions.txt" replay -)
expect_rc(0)
expect_out("5 raised, 2 ignored, 3 reported\n")
expect_err("${_first}" "${_second}" "${_third}")
drive(replay --json assertions.txt)
expect_json("{\"raised\": 5, \"ignored\": 2, \"reported\": 3, \"error\": null, \"counted\": null}")
expect_rc(0)
expect_err("${_first}" "${_second}" "${_third}")
file(WRITE "${SCRATCH}/empty.txt" "")
drive(replay empty.txt)
expect_rc(0)
expect_out("0 raised, 0 ignored, 0 reported\n")
expect_err()
drive(--json replay empty.txt)
expect_json("{\"raised\": 0, \"ignored\": 0, \"reported\": 0, \"error\": null, \"counted\": null}")
