# The module's rules apply; a dropped repeat counts as ignored, and the line naming a
# skipped rule reports nothing.
set(ENV{IOCOMMON_ODA_ASSERTS} "bogus;once:Repeated.cpp;ignore:Quiet.cpp")
# The first assertion, which comes with that line, is an ignored one.
file(WRITE "${SCRATCH}/assertions.txt"
  "x > 0${_tab}C:\\ODA\\Quiet.cpp${_tab}3\n"
  "x > 0${_tab}C:\\ODA\\Repeated.cpp${_tab}1\n"
  "x > 0${_tab}/src/Repeated.cpp${_tab}1\n"
  "x > 0${_tab}C:\\ODA\\Repeated.cpp${_tab}2\n"
  "${_listed_expression}${_tab}${_listed_path}${_tab}12\n")
banner(_first "x > 0" "C:\\ODA\\Repeated.cpp" 1)
banner(_second "x > 0" "C:\\ODA\\Repeated.cpp" 2)
set(_skipped "IOCommon: assertion rule 1 \"bogus\" skipped: unknown action \"bogus\" ${_actions}\n")
drive(replay assertions.txt)
expect_rc(0)
expect_out("5 raised, 3 ignored, 2 reported\n")
expect_err("${_skipped}" "${_first}" "${_second}")
drive(--json replay assertions.txt)
expect_rc(0)
expect_json("{\"raised\": 5, \"ignored\": 3, \"reported\": 2, \"error\": null, \"counted\": null}")
