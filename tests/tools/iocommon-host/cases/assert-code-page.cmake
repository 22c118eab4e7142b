# An assertion is raised with narrow text in the system's encoding: on Windows the ANSI
# code page (1252 here). An EXPRESSION or PATH it cannot hold would be raised as another
# text ('?' for each character it lacks), so it is refused: by assert as a usage error,
# by replay as a bad line. On Linux the encoding is UTF-8, which holds everything.
set(_expression "日本")
set(_rules "ignore:*:*:??")
set(ENV{IOCOMMON_ODA_ASSERTS} "${_rules}")
if(NOT WINDOWS)
  drive(--json assert "${_expression}" F.cpp 1)
  expect_rc(0)
  assert_json(_expected "${_expression}" F.cpp 1 reported "\"banner\"")
  expect_json("${_expected}")
  return()
endif()

set(_hold "has characters that the code page 1252 cannot hold")
drive(--json assert "${_expression}" F.cpp 1)
expect_rc(2)
expect_out()
expect_err("iocommon-host: EXPRESSION ${_hold}: ${_expression} "
           "(see iocommon-host assert --help)\n")
drive(assert x "C:\\ODA\\${_expression}.cpp" 1)
expect_rc(2)
expect_err("iocommon-host: PATH ${_hold}: C:\\ODA\\${_expression}.cpp "
           "(see iocommon-host assert --help)\n")
# What 1252 holds is raised and reported as given.
drive(--json assert "Jürgen ${_expression}" F.cpp 1)
expect_rc(2)
drive(--json assert "Jürgen" F.cpp 1)
expect_rc(0)
assert_json(_expected "Jürgen" F.cpp 1 reported "\"banner\"")
expect_json("${_expected}")

file(WRITE "${SCRATCH}/lines.txt"
  "??${_tab}F.cpp${_tab}1\n"
  "${_expression}${_tab}F.cpp${_tab}2\n"
  "x${_tab}F.cpp${_tab}3\n")
drive(replay lines.txt)
expect_rc(1)
expect_out("1 raised, 1 ignored, 0 reported\n")
expect_err("iocommon-host: lines.txt:2: EXPRESSION ${_hold}: ${_expression}\n")
