# rules: the built-in rule, then those of TEXT or else IOCOMMON_ODA_ASSERTS, in the normal
# form; the skipped ones on standard error.
set(_built_in "ignore:BmElemSetTrackingImpl.cpp:*:idx < localIds.size()\n")
drive(rules)
expect_rc(0)
expect_out("${_built_in}")
expect_err()
drive(rules "")
expect_rc(0)
expect_out("${_built_in}")
# The normal form, one rule a line, the built-in rule first; the skipped ones on
# standard error, and then the exit status 1.
# (';' would split the argument list of this script: line ends separate these.)
set(_text " ignore \n report:BmFoo.cpp\nonce : A*.cpp : -5 : a::b != nullptr\r\nbogus\rbreak:x/y.cpp\nbanner::7a")
drive(rules "${_text}")
expect_rc(1)
expect_out("${_built_in}" "ignore:*:*:*\n" "report:BmFoo.cpp:*:*\n" "once:A*.cpp:-5:a::b != nullptr\n")
expect_err(
  "iocommon-host: assertion rule 4 \"bogus\" skipped: unknown action \"bogus\" (ignore, report, once, banner or break)\n"
  "iocommon-host: assertion rule 5 \"break:x/y.cpp\" skipped: file name \"x/y.cpp\" holds a path separator\n"
  "iocommon-host: assertion rule 6 \"banner::7a\" skipped: line \"7a\" is not a number\n")
drive(rules --json "${_text}")
expect_rc(1)
string(CONCAT _expected "{\"rules\": ["
  "{\"built_in\": true, \"number\": null, \"action\": \"ignore\", \"file\": \"BmElemSetTrackingImpl.cpp\", \"line\": null, \"expression\": \"idx < localIds.size()\"}, "
  "{\"built_in\": false, \"number\": 1, \"action\": \"ignore\", \"file\": \"*\", \"line\": null, \"expression\": null}, "
  "{\"built_in\": false, \"number\": 2, \"action\": \"report\", \"file\": \"BmFoo.cpp\", \"line\": null, \"expression\": null}, "
  "{\"built_in\": false, \"number\": 3, \"action\": \"once\", \"file\": \"A*.cpp\", \"line\": -5, \"expression\": \"a::b != nullptr\"}], "
  "\"skipped\": ["
  "{\"number\": 4, \"text\": \"bogus\", \"reason\": \"unknown action \\\"bogus\\\" (ignore, report, once, banner or break)\"}, "
  "{\"number\": 5, \"text\": \"break:x/y.cpp\", \"reason\": \"file name \\\"x/y.cpp\\\" holds a path separator\"}, "
  "{\"number\": 6, \"text\": \"banner::7a\", \"reason\": \"line \\\"7a\\\" is not a number\"}]}")
expect_json("${_expected}")
# Without TEXT, the variable, read as the module reads it (on Windows as UTF-16), with
# text beyond any code page.
set(ENV{IOCOMMON_ODA_ASSERTS} "ignore:Données.cpp:*:日本 > 0\r\nonce;report::3")
drive(rules)
expect_rc(0)
expect_out("${_built_in}" "ignore:Données.cpp:*:日本 > 0\n" "once:*:*:*\n" "report:*:3:*\n")
# TEXT, when given, is read instead.
drive(rules "report")
expect_out("${_built_in}" "report:*:*:*\n")
unset(ENV{IOCOMMON_ODA_ASSERTS})
