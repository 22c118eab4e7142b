# Runs one case of the driver's assert and replay commands and checks the exit status,
# standard output and standard error exactly:
#   cmake -DDRIVER=... -DCASE=... -DSCRATCH=... [-DEMULATOR=a|b] [-DWINDOWS=ON]
#         -DPYTHON=... -DREADME=... -P RunAssertCommand.cmake
# EMULATOR, SCRATCH, PYTHON and README as in DriverCase.cmake; the preference file is inside SCRATCH (on
# Windows the preference is a registry value, set and removed by its case).
include(${CMAKE_CURRENT_LIST_DIR}/DriverCase.cmake)

# Exit status, standard output, standard error (the last two joined from pieces).
function(expect rc out)
  if(NOT "${RC}" STREQUAL "${rc}")
    fail("[${LAST_ARGS}] exit status ${RC}, expected ${rc}\nstderr: ${ERR}")
  endif()
  if(NOT "${OUT}" STREQUAL "${out}")
    fail("[${LAST_ARGS}] standard output differs\nexpected:\n${out}\nfound:\n${OUT}")
  endif()
  string(CONCAT _err ${ARGN})
  if(NOT "${ERR}" STREQUAL "${_err}")
    fail("[${LAST_ARGS}] standard error differs\nexpected:\n${_err}\nfound:\n${ERR}")
  endif()
endfunction()

function(banner out expression path line)
  set(${out}
      "\n######### ODA ASSERTION FAILED #########\n\nFile: ${path}\nLine: ${line}\n\nExpression: ${expression}\n\n\n###########################################\n"
      PARENT_SCOPE)
endfunction()

# The JSON of `assert --json`; reported_as is a JSON value.
function(assert_json out expression path line outcome reported_as)
  json_text(_expression "${expression}")
  json_text(_path "${path}")
  set(${out} "{\"expression\": ${_expression}, \"path\": ${_path}, \"line\": ${line}, \"outcome\": \"${outcome}\", \"reported_as\": ${reported_as}}" PARENT_SCOPE)
endfunction()

set(_listed_expression "idx < localIds.size()")
set(_listed_path "C:\\ODA\\BimRv\\BmElemSetTrackingImpl.cpp")
set(_tab "\t")

if(CASE STREQUAL "assert-ignored")
  foreach(_path "${_listed_path}" "/src/oda/BmElemSetTrackingImpl.cpp" "BmElemSetTrackingImpl.cpp")
    drive(assert "${_listed_expression}" "${_path}" 12)
    expect(0 "")
  endforeach()

elseif(CASE STREQUAL "assert-banner")
  # No preference file: the default, a banner.
  drive(assert "idx <= localIds.size()" "${_listed_path}" 12)
  banner(_banner "idx <= localIds.size()" "${_listed_path}" 12)
  expect(0 "" "${_banner}")
  drive(assert "${_listed_expression}" "C:\\ODA\\BimRv\\BmElemSetTracking.cpp" -4)
  banner(_banner "${_listed_expression}" "C:\\ODA\\BimRv\\BmElemSetTracking.cpp" -4)
  expect(0 "" "${_banner}")
  # After "--" an operand may start with a dash.
  drive(assert -- "-count" "-p.cpp" -1)
  banner(_banner "-count" "-p.cpp" -1)
  expect(0 "" "${_banner}")

elseif(CASE STREQUAL "assert-json")
  drive(assert --json "${_listed_expression}" "${_listed_path}" 12)
  assert_json(_expected "${_listed_expression}" "${_listed_path}" 12 ignored null)
  expect_json("${_expected}")
  expect(0 "${OUT}")
  drive(--json assert "idx <= localIds.size()" "${_listed_path}" 12)
  assert_json(_expected "idx <= localIds.size()" "${_listed_path}" 12 reported "\"banner\"")
  expect_json("${_expected}")
  banner(_banner "idx <= localIds.size()" "${_listed_path}" 12)
  expect(0 "${OUT}" "${_banner}")
  # Quotes, backslashes, controls and text beyond ASCII reach the JSON intact; bytes
  # that are not UTF-8 (Linux arguments are bytes) show as U+FFFD, none dropped.
  string(ASCII 1 _control)
  set(_expressions "say \"no\" \\ twice${_tab}${_control}" "Données 日本 😀")
  if(NOT WINDOWS)
    string(ASCII 233 _latin1)
    string(ASCII 255 _ff)
    list(APPEND _expressions "caf${_latin1}${_ff}x")
  endif()
  foreach(_expression IN LISTS _expressions)
    drive(assert --json "${_expression}" "C:\\ODA\\p.cpp" 1)
    assert_json(_expected "${_expression}" "C:\\ODA\\p.cpp" 1 reported "\"banner\"")
    expect_json("${_expected}")
    if(NOT RC STREQUAL "0")
      fail("[${LAST_ARGS}] exit status ${RC}\nstderr: ${ERR}")
    endif()
  endforeach()

elseif(CASE STREQUAL "assert-dbbreak")
  if(WINDOWS)
    # The preference lives in the registry of the Wine prefix that every test shares: this
    # case runs alone (RUN_SERIAL) and removes the value again, whatever happens.
    set(_key "HKCU\\Software\\Brannoc\\RevitInOut")
    execute_process(COMMAND ${_emulator} reg add "${_key}" /v ShowODAAsserts /t REG_DWORD /d 1 /f
                    RESULT_VARIABLE _reg OUTPUT_QUIET ERROR_QUIET)
    if(NOT _reg EQUAL 0)
      fail("reg add ${_key} failed: ${_reg}")
    endif()
  else()
    file(WRITE "${SCRATCH}/config/Brannoc/Preferences.ini" "[RevitInOut]\nShowODAAsserts=true\n")
  endif()
  drive(assert "count > 0" "C:\\ODA\\BimRv\\BmOther.cpp" 7)
  expect(0 "" "DBBreak: C:\\ODA\\BimRv\\BmOther.cpp:7: count > 0\n")
  drive(assert --json "count > 0" "C:\\ODA\\BimRv\\BmOther.cpp" 7)
  assert_json(_expected "count > 0" "C:\\ODA\\BimRv\\BmOther.cpp" 7 reported "\"debug_break\"")
  expect_json("${_expected}")
  expect(0 "${OUT}" "DBBreak: C:\\ODA\\BimRv\\BmOther.cpp:7: count > 0\n")
  drive(assert "${_listed_expression}" "${_listed_path}" 12)
  expect(0 "")
  if(WINDOWS)
    execute_process(COMMAND ${_emulator} reg delete "HKCU\\Software\\Brannoc" /f
                    OUTPUT_QUIET ERROR_QUIET)
  endif()

elseif(CASE STREQUAL "replay-counts")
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
  expect(0 "5 raised, 2 ignored, 3 reported\n" "${_first}" "${_second}" "${_third}")
  drive(INPUT "${SCRATCH}/assertions.txt" replay -)
  expect(0 "5 raised, 2 ignored, 3 reported\n" "${_first}" "${_second}" "${_third}")
  drive(replay --json assertions.txt)
  expect_json("{\"raised\": 5, \"ignored\": 2, \"reported\": 3}")
  expect(0 "${OUT}" "${_first}" "${_second}" "${_third}")
  file(WRITE "${SCRATCH}/empty.txt" "")
  drive(replay empty.txt)
  expect(0 "0 raised, 0 ignored, 0 reported\n")
  drive(--json replay empty.txt)
  expect_json("{\"raised\": 0, \"ignored\": 0, \"reported\": 0}")

elseif(CASE STREQUAL "replay-malformed")
  # Each goes third, after two good lines; nothing is raised from a file with a bad line.
  set(_bad_lines
    "no tabs at all"
    "count > 0${_tab}Other.cpp"
    "count > 0${_tab}Other.cpp${_tab}7${_tab}extra"
    "count > 0${_tab}Other.cpp${_tab}seven"
    "count > 0${_tab}Other.cpp${_tab}"
    "count > 0${_tab}Other.cpp${_tab}7 "
    "count > 0${_tab}Other.cpp${_tab}99999999999")
  foreach(_bad IN LISTS _bad_lines)
    file(WRITE "${SCRATCH}/bad.txt"
      "count > 0${_tab}C:\\ODA\\BimRv\\BmOther.cpp${_tab}7\n"
      "${_listed_expression}${_tab}${_listed_path}${_tab}12\n"
      "${_bad}\n"
      "count > 0${_tab}C:\\ODA\\BimRv\\BmOther.cpp${_tab}8\n")
    drive(replay bad.txt)
    expect(1 "" "iocommon-host: bad.txt:3: expected EXPRESSION<TAB>PATH<TAB>LINE\n")
  endforeach()

elseif(CASE STREQUAL "replay-long-lines")
  # A line may hold 1 MiB before its line end; one byte more is refused before anything
  # is raised, so that an endless input ends in an error instead of all the memory there is.
  string(REPEAT "x" 1048576 _mebibyte)
  file(WRITE "${SCRATCH}/limit.txt" "${_mebibyte}\n")
  drive(replay limit.txt)
  expect(1 "" "iocommon-host: limit.txt:1: expected EXPRESSION<TAB>PATH<TAB>LINE\n")
  file(WRITE "${SCRATCH}/over.txt" "count > 0${_tab}Other.cpp${_tab}7\n${_mebibyte}x")
  drive(replay over.txt)
  expect(1 "" "iocommon-host: over.txt:2: line longer than 1048576 bytes\n")
  drive(INPUT /dev/zero replay -)
  expect(1 "" "iocommon-host: standard input:1: line longer than 1048576 bytes\n")
  if(NOT WINDOWS)
    drive(replay /dev/zero)
    expect(1 "" "iocommon-host: /dev/zero:1: line longer than 1048576 bytes\n")
  endif()
  # A folder opens as a file on some systems and reads as empty: refused all the same.
  drive(replay .)
  if(NOT RC STREQUAL "1" OR NOT OUT STREQUAL "" OR NOT ERR MATCHES "^iocommon-host: [^\n]+\n$")
    fail("[${LAST_ARGS}] a folder was not refused: ${RC}\n${OUT}${ERR}")
  endif()

else()
  message(FATAL_ERROR "RunAssertCommand.cmake: unknown case ${CASE}")
endif()
