# rules: the built-in rules, then those of TEXT or else IOCOMMON_ODA_ASSERTS, in the normal
# form; the skipped ones on standard error.
# The built-in rules, one for each key of the ignore list in its order: the first one is
# known here; that the others are the list's rows, AssertionRulesTest checks.
set(_first_built_in "ignore:BmElemSetTrackingImpl.cpp:*:idx < localIds.size()\n")
drive(rules "")
expect_rc(0)
expect_err()
set(_built_in "${OUT}")
string(FIND "${_built_in}" "${_first_built_in}" _at)
if(NOT _at EQUAL 0 OR NOT _built_in MATCHES "^(ignore:[^\n]*\n)+$")
  fail("the built-in rules are not ignore rules that start with the known one:\n${OUT}")
endif()
drive(rules)
expect_rc(0)
expect_out("${_built_in}")
expect_err()
drive(rules --json "")
expect_rc(0)
string(JSON _built_in_count LENGTH "${OUT}" rules)
string(JSON _first_json GET "${OUT}" rules 0)
string(JSON _known EQUAL "${_first_json}" "{\"built_in\": true, \"number\": null, \"action\": \"ignore\", \"file\": \"BmElemSetTrackingImpl.cpp\", \"line\": null, \"expression\": \"idx < localIds.size()\"}")
if(NOT _known)
  fail("the first built-in rule in JSON is ${_first_json}")
endif()
set(_built_in_json "${_first_json}")
set(_i 1)
while(_i LESS _built_in_count)
  string(JSON _rule GET "${OUT}" rules ${_i})
  string(APPEND _built_in_json ", ${_rule}")
  math(EXPR _i "${_i} + 1")
endwhile()
# The normal form, one rule a line, the built-in rules first; the skipped ones on
# standard error, and then the exit status 1.
# (';' would split the argument list of this script: line ends separate these.)
set(_text " ignore \n report:BmFoo.cpp\nonce : A*.cpp : -5 : a::b != nullptr\r\nbogus\rbreak:x/y.cpp\nbanner::7a")
drive(rules "${_text}")
expect_rc(1)
expect_out("${_built_in}" "ignore:*:*:*\n" "report:BmFoo.cpp:*:*\n" "once:A*.cpp:-5:a::b != nullptr\n")
expect_err(
  "iocommon-host: assertion rule 4 \"bogus\" skipped: unknown action \"bogus\" ${_actions}\n"
  "iocommon-host: assertion rule 5 \"break:x/y.cpp\" skipped: file name \"x/y.cpp\" holds a path separator\n"
  "iocommon-host: assertion rule 6 \"banner::7a\" skipped: line \"7a\" is not a number\n")
drive(rules --json "${_text}")
expect_rc(1)
string(CONCAT _expected "{\"rules\": [${_built_in_json}, "
  "{\"built_in\": false, \"number\": 1, \"action\": \"ignore\", \"file\": \"*\", \"line\": null, \"expression\": null}, "
  "{\"built_in\": false, \"number\": 2, \"action\": \"report\", \"file\": \"BmFoo.cpp\", \"line\": null, \"expression\": null}, "
  "{\"built_in\": false, \"number\": 3, \"action\": \"once\", \"file\": \"A*.cpp\", \"line\": -5, \"expression\": \"a::b != nullptr\"}], "
  "\"skipped\": ["
  "{\"number\": 4, \"text\": \"bogus\", \"reason\": \"unknown action \\\"bogus\\\" ${_actions}\"}, "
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
# A rule that is not UTF-8 (Linux arguments and variables are bytes) shows alike in the
# text, in JSON and in the module's own debug line: one U+FFFD for each ill-formed
# sequence, its maximal subpart (E6 97, cut short, is one; ED A0 80, a surrogate, three).
if(NOT WINDOWS)
  foreach(_code 230 151 237 160 128)
    string(ASCII ${_code} _byte_${_code})
  endforeach()
  set(_bad "ignore:${_byte_230}${_byte_151}.cpp\nignore:::${_byte_237}${_byte_160}${_byte_128}")
  string(CONCAT _shown
    "assertion rule 1 \"ignore:�.cpp\" skipped: not UTF-8\n"
    "assertion rule 2 \"ignore:::���\" skipped: not UTF-8\n")
  string(REPLACE "assertion rule" "iocommon-host: assertion rule" _driver_lines "${_shown}")
  string(REPLACE "assertion rule" "IOCommon: assertion rule" _module_lines "${_shown}")
  drive(rules "${_bad}")
  expect_rc(1)
  expect_out("${_built_in}")
  expect_err("${_driver_lines}")
  drive(rules --json "${_bad}")
  expect_rc(1)
  string(CONCAT _expected "{\"rules\": [${_built_in_json}], \"skipped\": ["
    "{\"number\": 1, \"text\": \"ignore:\\ufffd.cpp\", \"reason\": \"not UTF-8\"}, "
    "{\"number\": 2, \"text\": \"ignore:::\\ufffd\\ufffd\\ufffd\", \"reason\": \"not UTF-8\"}]}")
  expect_json("${_expected}")
  set(ENV{IOCOMMON_ODA_ASSERTS} "${_bad}")
  drive(--json assert x F.cpp 1)
  unset(ENV{IOCOMMON_ODA_ASSERTS})
  expect_rc(0)
  string(FIND "${ERR}" "${_module_lines}" _at)
  if(NOT _at EQUAL 0)
    fail("the module's debug output does not start with\n${_module_lines}but is\n${ERR}")
  endif()
endif()
