# The variable in the driver's environment (under Wine, in Wine's): the module reads it.
set(ENV{IOCOMMON_ODA_ASSERTS} "bogus;ignore:Données.cpp:*:é > 0;break:Stopped.cpp;banner:Other.cpp")
set(_skipped "IOCommon: assertion rule 1 \"bogus\" skipped: unknown action \"bogus\" ${_actions}\n")
drive(--json assert "é > 0" "C:\\Données.cpp" 3)
expect_rc(0)
assert_json(_expected "é > 0" "C:\\Données.cpp" 3 ignored null)
expect_json("${_expected}")
expect_err("${_skipped}")
drive(--json assert "x > 0" "C:\\src\\Stopped.cpp" 4)
assert_json(_expected "x > 0" "C:\\src\\Stopped.cpp" 4 reported "\"debug_break\"")
expect_json("${_expected}")
expect_err("${_skipped}" "DBBreak: C:\\src\\Stopped.cpp:4: x > 0\n")
drive(assert "e > 0" "C:\\Données.cpp" 3)
expect_rc(0)
expect_out("")
# Standard error holds the narrow texts (the ANSI code page on Windows); only the banner
# is looked for.
expect_contains(ERR "Expression: e > 0\n")
# Unset, nothing is skipped and nothing but the built-in rule applies.
unset(ENV{IOCOMMON_ODA_ASSERTS})
drive(assert "x > 0" "C:\\src\\Stopped.cpp" 4)
banner(_banner "x > 0" "C:\\src\\Stopped.cpp" 4)
expect_err("${_banner}")
