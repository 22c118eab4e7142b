# Usage errors: exit status 2, nothing on standard output, one line on standard error.
# Pairs: the arguments ('|'-separated), then what the one line on standard error says.
set(_usage_errors
  "" "no command given (see iocommon-host --help)"
  "frobnicate" "unknown command frobnicate (see iocommon-host --help)"
  "--frobnicate|bugreport" "invalid option --frobnicate (see iocommon-host --help)"
  "-x|bugreport" "invalid option -x (see iocommon-host --help)"
  "--help=yes" "invalid option --help=yes (see iocommon-host --help)"
  "--json=1|stamps" "invalid option --json=1"
  "--module" "option --module needs an argument"
  "-m" "option -m needs an argument"
  "--module=|bugreport" "--module needs a PATH"
  "--json" "no command given"
  "bugreport|one|two" "bugreport takes at most one LOCATION (see iocommon-host bugreport --help)"
  "stamps|one|two" "stamps takes at most one MODULE"
  "stamps|--frob" "invalid option --frob (see iocommon-host stamps --help)"
  "assert|expression-only" "assert takes EXPRESSION PATH LINE"
  "assert|e|path|not-a-line" "LINE \"not-a-line\" is not a number"
  "assert|e|path|2147483648" "LINE \"2147483648\" is out of range (see iocommon-host assert --help)"
  "assert|e|path|-2147483649" "LINE \"-2147483649\" is out of range"
  "assert|e|path| 7" "LINE \" 7\" is not a number"
  "assert|e|path|+7" "LINE \"+7\" is not a number"
  "assert|e|path|7 " "LINE \"7 \" is not a number"
  "assert|-x|path|1" "invalid option -x (see iocommon-host assert --help)"
  "replay|one|two" "replay takes at most one FILE"
  "rules|one|two" "rules takes at most one TEXT (see iocommon-host rules --help)"
  "replay|--module=x" "invalid option --module=x (see iocommon-host replay --help)")
list(LENGTH _usage_errors _count)
math(EXPR _last "${_count} - 1")
foreach(_i RANGE 0 ${_last} 2)
  math(EXPR _j "${_i} + 1")
  list(GET _usage_errors ${_i} _line)
  list(GET _usage_errors ${_j} _message)
  string(REPLACE "|" ";" _args "${_line}")
  drive(${_args})
  expect_rc(2)
  expect_out("")
  expect_one_line_error()
  expect_contains(ERR "iocommon-host: ${_message}")
endforeach()
