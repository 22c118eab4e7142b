# `count` counts an assertion at its site and reports nothing: the replay counts it as
# ignored, and the module's summary comes when the driver unloads it, after the driver's
# own line; with --json the counted sites are in the object too.
set(ENV{IOCOMMON_ODA_ASSERTS} "count:Counted*.cpp")
file(WRITE "${SCRATCH}/assertions.txt"
  "p != nullptr${_tab}C:\\ODA\\Counted.cpp${_tab}7\n"
  "p != nullptr${_tab}/src/Counted.cpp${_tab}7\n"
  "n > 0${_tab}C:\\ODA\\CountedToo.cpp${_tab}-2\n"
  "p != nullptr${_tab}C:\\ODA\\Counted.cpp${_tab}7\n"
  "x > 0${_tab}C:\\ODA\\Shown.cpp${_tab}1\n")
banner(_shown "x > 0" "C:\\ODA\\Shown.cpp" 1)
drive(replay assertions.txt)
expect_rc(0)
expect_out("5 raised, 4 ignored, 1 reported\n")
expect_err("${_shown}"
  "IOCommon: 4 assertions counted at 2 sites\n"
  "IOCommon:   3  Counted.cpp:7  p != nullptr\n"
  "IOCommon:   1  CountedToo.cpp:-2  n > 0\n")
drive(--json replay assertions.txt)
expect_rc(0)
expect_json("{\"raised\": 5, \"ignored\": 4, \"reported\": 1, \"error\": null, \"counted\": {\"assertions\": 4, \"sites\": 2, \"not_placed\": 0, \"shown\": [{\"count\": 3, \"file\": \"Counted.cpp\", \"line\": 7, \"expression\": \"p != nullptr\"}, {\"count\": 1, \"file\": \"CountedToo.cpp\", \"line\": -2, \"expression\": \"n > 0\"}], \"more_sites\": 0}}")
