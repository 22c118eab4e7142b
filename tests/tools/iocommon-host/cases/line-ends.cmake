# Every line on standard output and standard error ends in LF alone: the driver's own
# lines, the results and the host libraries' debug output (on Windows the driver's
# streams are in binary mode, as the debug output is).
file(WRITE "${SCRATCH}/lines.txt"
  "count > 0${_tab}C:\\ODA\\BimRv\\BmOther.cpp${_tab}7\r\n"
  "no tabs\r\n")
# Each run writes to both streams: a banner and an error line; a version file line and
# three settings; a rule it skips and the rules.
set(_runs "replay|lines.txt" "bugreport|here" "rules|ignore:A.cpp\nbogus")
foreach(_run IN LISTS _runs)
  string(REPLACE "|" ";" _args "${_run}")
  string(REPLACE "\\n" "\n" _args "${_args}")
  drive(STDOUT FILE STDERR FILE ${_args})
  foreach(_stream stdout stderr)
    file(READ "${SCRATCH}/${_stream}.txt" _bytes HEX)
    if(_bytes STREQUAL "")
      fail("[${LAST_ARGS}] nothing on ${_stream}")
    endif()
    string(REGEX MATCHALL "(..)" _pairs "${_bytes}")
    list(FIND _pairs "0d" _cr)
    if(NOT _cr EQUAL -1)
      file(READ "${SCRATCH}/${_stream}.txt" _text)
      fail("[${LAST_ARGS}] a CR on ${_stream}:\n${_text}")
    endif()
  endforeach()
endforeach()

# replay reads standard input's bytes as they are, as it reads a FILE: a Ctrl+Z byte (the
# end of the input in Windows' text mode) and CR LF line ends.
string(ASCII 26 _ctrl_z)
file(WRITE "${SCRATCH}/ctrl-z.txt"
  "${_listed_expression}${_tab}${_listed_path}${_tab}12\r\n"
  "a ${_ctrl_z} b${_tab}${_listed_path}${_tab}13\r\n"
  "${_listed_expression}${_tab}${_listed_path}${_tab}14\r\n")
foreach(_input INPUT FILE)
  if(_input STREQUAL "INPUT")
    drive(INPUT "${SCRATCH}/ctrl-z.txt" replay)
  else()
    drive(replay ctrl-z.txt)
  endif()
  expect_rc(0)
  expect_out("3 raised, 2 ignored, 1 reported\n")
endforeach()
