# Runs one case of the driver's command-line contract and checks its exit status, its
# standard output and its standard error:
#   cmake -DDRIVER=... -DMODULE=... -DCASE=... -DSCRATCH=... [-DEMULATOR=a|b] [-DWINDOWS=ON]
#         [-DSANITIZERS=LIST] -DPYTHON=... -DREADME=... -DHOST_VERSION=... -DBUILD_NUMBER=...
#         -DSTAMP_EDITION=... -DSTAMP_VERSION=... -DSTAMP_RELEASE=... -P RunDriver.cmake
# EMULATOR is '|'-separated and runs the driver as for a cross build under Wine; SANITIZERS
# are those the driver is built with (IOCOMMON_SANITIZERS). Every case starts from a fresh
# SCRATCH folder with the special locations and the XDG folders pointed into it, so that
# nothing outside it is read or created; the preference file is inside it too (on Windows
# the preference is a registry value, set and removed by its case). PYTHON and README
# serve the --json checks.

cmake_minimum_required(VERSION 3.25)

foreach(_required DRIVER CASE SCRATCH)
  if(NOT DEFINED ${_required})
    message(FATAL_ERROR "${CMAKE_SCRIPT_MODE_FILE}: ${_required} is not set")
  endif()
endforeach()

string(REPLACE "|" ";" _emulator "${EMULATOR}")
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}/program" "${SCRATCH}/config")

include(${CMAKE_CURRENT_LIST_DIR}/../../HostFolders.cmake)
use_host_folders("${SCRATCH}/data" "${SCRATCH}/config" "${SCRATCH}/program/iocommon-host")

# SEND_ERROR reports the check and goes on, so that one run shows every difference; the
# script then exits non-zero.
function(fail text)
  message(SEND_ERROR "${CASE}: ${text}")
endfunction()

# Runs the driver with the arguments given, after any of these pairs:
#   INPUT FILE          FILE on standard input
#   STDOUT FULL         standard output on /dev/full (every write fails: no room)
#   STDOUT CLOSED       standard output closed (every write fails: no descriptor)
#   STDOUT FILE         standard output into SCRATCH/stdout.txt (OUT stays empty)
#   STDERR FILE         standard error into SCRATCH/stderr.txt (ERR stays empty)
#   FILESIZE 0          under a file-size limit of 0 blocks (ulimit -f; POSIX shells only):
#                       every write that would make a file larger fails
#   PIPE COMMAND        the output of the shell command COMMAND on standard input
# Sets RC, OUT and ERR (line ends as LF) and LAST_ARGS. A driver that hangs is stopped
# after a minute, and RC then says so.
function(drive)
  set(_args "${ARGN}")
  set(_redirect)
  set(_command ${_emulator} "${DRIVER}")
  list(LENGTH _args _count)
  while(_count GREATER 1)
    list(GET _args 0 _key)
    list(GET _args 1 _value)
    if(_key STREQUAL "INPUT")
      list(APPEND _redirect INPUT_FILE "${_value}")
    elseif(_key STREQUAL "STDOUT" AND _value STREQUAL "FULL")
      list(APPEND _redirect OUTPUT_FILE /dev/full)
    elseif(_key STREQUAL "STDOUT" AND _value STREQUAL "CLOSED")
      set(_command sh -c "exec \"$@\" >&-" sh ${_command})
    elseif(_key STREQUAL "STDOUT" AND _value STREQUAL "FILE")
      list(APPEND _redirect OUTPUT_FILE "${SCRATCH}/stdout.txt")
    elseif(_key STREQUAL "STDERR" AND _value STREQUAL "FILE")
      list(APPEND _redirect ERROR_FILE "${SCRATCH}/stderr.txt")
    elseif(_key STREQUAL "FILESIZE")
      set(_command sh -c "ulimit -f ${_value} && exec \"$@\"" sh ${_command})
    elseif(_key STREQUAL "PIPE")
      set(_command sh -c "${_value} | \"$@\"" sh ${_command})
    else()
      break()
    endif()
    list(REMOVE_AT _args 0 1)
    list(LENGTH _args _count)
  endwhile()
  execute_process(COMMAND ${_command} ${_args} ${_redirect}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                  WORKING_DIRECTORY "${SCRATCH}" TIMEOUT 60)
  string(REPLACE "\r\n" "\n" out "${out}")
  string(REPLACE "\r\n" "\n" err "${err}")
  set(RC "${rc}" PARENT_SCOPE)
  set(OUT "${out}" PARENT_SCOPE)
  set(ERR "${err}" PARENT_SCOPE)
  set(LAST_ARGS "${_args}" PARENT_SCOPE)
endfunction()

# Standard error is exactly one line that starts with the program's name.
function(expect_one_line_error)
  if(NOT "${ERR}" MATCHES "^iocommon-host: [^\n]+\n$")
    fail("[${LAST_ARGS}] standard error is not one line naming the program:\n${ERR}")
  endif()
endfunction()

# Checks the last output with Python's json module (CheckJson.py) against the JSON in
# `expected`, and that the README documents each of its keys. Needs PYTHON and README.
set_property(GLOBAL PROPERTY driver_json_checks 0)
function(expect_json expected)
  get_property(_n GLOBAL PROPERTY driver_json_checks)
  math(EXPR _n "${_n} + 1")
  set_property(GLOBAL PROPERTY driver_json_checks ${_n})
  file(WRITE "${SCRATCH}/json-${_n}-output" "${OUT}")
  file(WRITE "${SCRATCH}/json-${_n}-expected" "${expected}")
  execute_process(COMMAND "${PYTHON}" "${CMAKE_CURRENT_LIST_DIR}/CheckJson.py"
                          "${SCRATCH}/json-${_n}-output" "${SCRATCH}/json-${_n}-expected" "${README}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    fail("[${LAST_ARGS}] --json output: ${out}")
  endif()
endfunction()

# `text` as a JSON value that CheckJson.py turns back into the text (any bytes).
function(json_text out text)
  string(HEX "${text}" _hex)
  set(${out} "{\"bytes_hex\": \"${_hex}\"}" PARENT_SCOPE)
endfunction()


function(expect_rc expected)
  if(NOT "${RC}" STREQUAL "${expected}")
    fail("[${LAST_ARGS}] exit status ${RC}, expected ${expected}\nstdout: ${OUT}\nstderr: ${ERR}")
  endif()
endfunction()

# The expected output, given in pieces that are joined.
function(expect_out)
  string(CONCAT expected ${ARGV})
  if(NOT "${OUT}" STREQUAL "${expected}")
    fail("[${LAST_ARGS}] standard output differs\nexpected:\n${expected}\nfound:\n${OUT}\nstderr: ${ERR}")
  endif()
endfunction()

function(expect_err)
  string(CONCAT expected ${ARGV})
  if(NOT "${ERR}" STREQUAL "${expected}")
    fail("[${LAST_ARGS}] standard error differs\nexpected:\n${expected}\nfound:\n${ERR}")
  endif()
endfunction()

# Matches a text given literally (no regular expression), anywhere in the stream.
function(expect_contains stream text)
  string(FIND "${${stream}}" "${text}" at)
  if(at EQUAL -1)
    fail("[${LAST_ARGS}] ${stream} does not contain '${text}'\n${stream}: ${${stream}}")
  endif()
endfunction()

function(write_version_file folder short_version private_build)
  file(WRITE "${folder}/ProductVersion.xml"
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<ProductVersion>\n"
    "  <CodeName>Test Code</CodeName>\n"
    "  <ProductType>Trial</ProductType>\n"
    "  <LanguageCode>GER</LanguageCode>\n"
    "  <ShortVersionString>${short_version}</ShortVersionString>\n"
    "  <BuildNum>77</BuildNum>\n"
    "  <ProjectBuildNum>5</ProjectBuildNum>\n"
    "  <PrivateBuild>${private_build}</PrivateBuild>\n"
    "  <InternalProjectName>Kestrel</InternalProjectName>\n"
    "</ProductVersion>\n")
endfunction()

native_path("${MODULE}" _module)
set(_stamps_text "build number: ${BUILD_NUMBER}\n"
                 "strings: ${STAMP_EDITION} | ${STAMP_VERSION} | ${STAMP_RELEASE} | ${STAMP_VERSION}\n")
string(CONCAT _stamps_text ${_stamps_text})

# The JSON of `stamps` for a module path as given.
function(stamps_json out path)
  json_text(_path "${path}")
  set(${out} "{\"module\": ${_path}, \"build_number\": ${BUILD_NUMBER}, \"strings\": [\"${STAMP_EDITION}\", \"${STAMP_VERSION}\", \"${STAMP_RELEASE}\", \"${STAMP_VERSION}\"]}" PARENT_SCOPE)
endfunction()

# The JSON of `bugreport`; a setting given as NULL was not made.
function(bugreport_json out package location folder version_file found read)
  foreach(_name package location folder version_file)
    if("${${_name}}" STREQUAL "NULL")
      set(_${_name} null)
    else()
      json_text(_${_name} "${${_name}}")
    endif()
  endforeach()
  set(${out} "{\"package_version\": ${_package}, \"report_location\": ${_location}, \"report_file_location\": ${_folder}, \"version_file\": {\"path\": ${_version_file}, \"found\": ${found}, \"read\": ${read}}}" PARENT_SCOPE)
endfunction()

# The banner the handler prints for one assertion, its pieces joined.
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
    expect_rc(0)
    expect_out("")
    expect_err()
  endforeach()

elseif(CASE STREQUAL "assert-banner")
  # No preference file: the default, a banner.
  drive(assert "idx <= localIds.size()" "${_listed_path}" 12)
  banner(_banner "idx <= localIds.size()" "${_listed_path}" 12)
  expect_rc(0)
  expect_out("")
  expect_err("${_banner}")
  drive(assert "${_listed_expression}" "C:\\ODA\\BimRv\\BmElemSetTracking.cpp" -4)
  banner(_banner "${_listed_expression}" "C:\\ODA\\BimRv\\BmElemSetTracking.cpp" -4)
  expect_rc(0)
  expect_out("")
  expect_err("${_banner}")
  # After "--" an operand may start with a dash.
  drive(assert -- "-count" "-p.cpp" -1)
  banner(_banner "-count" "-p.cpp" -1)
  expect_rc(0)
  expect_out("")
  expect_err("${_banner}")

elseif(CASE STREQUAL "assert-json")
  drive(assert --json "${_listed_expression}" "${_listed_path}" 12)
  assert_json(_expected "${_listed_expression}" "${_listed_path}" 12 ignored null)
  expect_json("${_expected}")
  expect_rc(0)
  expect_err()
  drive(--json assert "idx <= localIds.size()" "${_listed_path}" 12)
  assert_json(_expected "idx <= localIds.size()" "${_listed_path}" 12 reported "\"banner\"")
  expect_json("${_expected}")
  banner(_banner "idx <= localIds.size()" "${_listed_path}" 12)
  expect_rc(0)
  expect_err("${_banner}")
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
  expect_rc(0)
  expect_out("")
  expect_err("DBBreak: C:\\ODA\\BimRv\\BmOther.cpp:7: count > 0\n")
  drive(assert --json "count > 0" "C:\\ODA\\BimRv\\BmOther.cpp" 7)
  assert_json(_expected "count > 0" "C:\\ODA\\BimRv\\BmOther.cpp" 7 reported "\"debug_break\"")
  expect_json("${_expected}")
  expect_rc(0)
  expect_err("DBBreak: C:\\ODA\\BimRv\\BmOther.cpp:7: count > 0\n")
  drive(assert "${_listed_expression}" "${_listed_path}" 12)
  expect_rc(0)
  expect_out("")
  expect_err()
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
  expect_rc(0)
  expect_out("5 raised, 2 ignored, 3 reported\n")
  expect_err("${_first}" "${_second}" "${_third}")
  drive(INPUT "${SCRATCH}/assertions.txt" replay -)
  expect_rc(0)
  expect_out("5 raised, 2 ignored, 3 reported\n")
  expect_err("${_first}" "${_second}" "${_third}")
  drive(replay --json assertions.txt)
  expect_json("{\"raised\": 5, \"ignored\": 2, \"reported\": 3, \"error\": null}")
  expect_rc(0)
  expect_err("${_first}" "${_second}" "${_third}")
  file(WRITE "${SCRATCH}/empty.txt" "")
  drive(replay empty.txt)
  expect_rc(0)
  expect_out("0 raised, 0 ignored, 0 reported\n")
  expect_err()
  drive(--json replay empty.txt)
  expect_json("{\"raised\": 0, \"ignored\": 0, \"reported\": 0, \"error\": null}")

elseif(CASE STREQUAL "replay-malformed")
  # Each goes third, after two good lines: those are raised and counted, the summary of
  # them printed, the bad line named on standard error, and nothing after it is raised.
  set(_bad_lines
    "no tabs at all"
    "count > 0${_tab}Other.cpp"
    "count > 0${_tab}Other.cpp${_tab}7${_tab}extra"
    "count > 0${_tab}Other.cpp${_tab}seven"
    "count > 0${_tab}Other.cpp${_tab}"
    "count > 0${_tab}Other.cpp${_tab}7 "
    "count > 0${_tab}Other.cpp${_tab}99999999999")
  banner(_first "count > 0" "C:\\ODA\\BimRv\\BmOther.cpp" 7)
  set(_error "bad.txt:3: expected EXPRESSION<TAB>PATH<TAB>LINE")
  foreach(_bad IN LISTS _bad_lines)
    file(WRITE "${SCRATCH}/bad.txt"
      "count > 0${_tab}C:\\ODA\\BimRv\\BmOther.cpp${_tab}7\n"
      "${_listed_expression}${_tab}${_listed_path}${_tab}12\n"
      "${_bad}\n"
      "count > 0${_tab}C:\\ODA\\BimRv\\BmOther.cpp${_tab}8\n")
    drive(replay bad.txt)
    expect_rc(1)
    expect_out("2 raised, 1 ignored, 1 reported\n")
    expect_err("${_first}" "iocommon-host: ${_error}\n")
  endforeach()
  drive(--json replay bad.txt)
  expect_rc(1)
  expect_json("{\"raised\": 2, \"ignored\": 1, \"reported\": 1, \"error\": \"${_error}\"}")
  expect_err("${_first}" "iocommon-host: ${_error}\n")
  # A first line that is bad raises nothing.
  file(WRITE "${SCRATCH}/first.txt" "no tabs\n${_listed_expression}${_tab}${_listed_path}${_tab}12\n")
  drive(replay first.txt)
  expect_rc(1)
  expect_out("0 raised, 0 ignored, 0 reported\n")
  expect_err("iocommon-host: first.txt:1: expected EXPRESSION<TAB>PATH<TAB>LINE\n")

elseif(CASE STREQUAL "replay-nul")
  # A NUL byte would cut the text there and raise another assertion: the line is refused.
  set(_nul_line "idx < localIds.size()\\000junk\\tBmElemSetTrackingImpl.cpp\\t1\\n")
  drive(PIPE "printf '${_nul_line}'" --json replay -)
  expect_rc(1)
  expect_json("{\"raised\": 0, \"ignored\": 0, \"reported\": 0, \"error\": \"standard input:1: NUL byte in line\"}")
  expect_err("iocommon-host: standard input:1: NUL byte in line\n")
  # Not "nul.txt": on Windows that names the NUL device.
  execute_process(COMMAND printf "count > 0\\tOther.cpp\\t7\\n\\n${_nul_line}count > 0\\tOther.cpp\\t8\\n"
                  OUTPUT_FILE "${SCRATCH}/nul-byte.txt" RESULT_VARIABLE _printf)
  if(NOT _printf EQUAL 0)
    message(FATAL_ERROR "printf failed: ${_printf}")
  endif()
  banner(_first "count > 0" "Other.cpp" 7)
  drive(replay nul-byte.txt)
  expect_rc(1)
  expect_out("1 raised, 0 ignored, 1 reported\n")
  expect_err("${_first}" "iocommon-host: nul-byte.txt:3: NUL byte in line\n")

elseif(CASE STREQUAL "replay-long-lines")
  # A line may hold 1 MiB before its line end (LF, CR LF, or a CR that ends the input);
  # one byte more is refused, so that an endless input ends in an error instead of all the
  # memory there is. The lines before it are raised.
  string(REPEAT "x" 1048576 _mebibyte)
  file(WRITE "${SCRATCH}/limit.txt" "${_mebibyte}\n")
  drive(replay limit.txt)
  expect_rc(1)
  expect_out("0 raised, 0 ignored, 0 reported\n")
  expect_err("iocommon-host: limit.txt:1: expected EXPRESSION<TAB>PATH<TAB>LINE\n")
  # The listed assertion from a path that fills the line to the byte: ignored, so nothing
  # is printed.
  set(_prefix "${_listed_expression}${_tab}C:\\")
  set(_suffix "\\BmElemSetTrackingImpl.cpp${_tab}12")
  string(LENGTH "${_prefix}${_suffix}" _frame)
  math(EXPR _fill "1048576 - ${_frame}")
  string(REPEAT "x" ${_fill} _folder)
  set(_full "${_prefix}${_folder}${_suffix}")
  file(WRITE "${SCRATCH}/full.txt" "${_full}\r\n${_full}\n${_full}\r")
  drive(replay full.txt)
  expect_rc(0)
  expect_out("3 raised, 3 ignored, 0 reported\n")
  expect_err()
  file(WRITE "${SCRATCH}/over.txt" "count > 0${_tab}Other.cpp${_tab}7\n${_prefix}x${_folder}${_suffix}\r\n")
  banner(_first "count > 0" "Other.cpp" 7)
  drive(replay over.txt)
  expect_rc(1)
  expect_out("1 raised, 0 ignored, 1 reported\n")
  expect_err("${_first}" "iocommon-host: over.txt:2: line longer than 1048576 bytes\n")
  # Endless input without a line end: refused at its first MiB, whatever follows.
  drive(PIPE "tr '\\000' x </dev/zero" replay -)
  expect_rc(1)
  expect_out("0 raised, 0 ignored, 0 reported\n")
  expect_err("iocommon-host: standard input:1: line longer than 1048576 bytes\n")
  if(NOT WINDOWS)
    drive(replay /dev/zero)
    expect_rc(1)
    expect_out("0 raised, 0 ignored, 0 reported\n")
    expect_err("iocommon-host: /dev/zero:1: NUL byte in line\n")
  endif()
  # A folder opens as a file on some systems and reads as empty: refused all the same.
  drive(replay .)
  if(NOT RC STREQUAL "1" OR NOT OUT STREQUAL "" OR NOT ERR MATCHES "^iocommon-host: [^\n]+\n$")
    fail("[${LAST_ARGS}] a folder was not refused: ${RC}\n${OUT}${ERR}")
  endif()

elseif(CASE STREQUAL "replay-rules")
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
  set(_skipped "IOCommon: assertion rule 1 \"bogus\" skipped: unknown action \"bogus\" (ignore, report, once, banner or break)\n")
  drive(replay assertions.txt)
  expect_rc(0)
  expect_out("5 raised, 3 ignored, 2 reported\n")
  expect_err("${_skipped}" "${_first}" "${_second}")
  drive(--json replay assertions.txt)
  expect_rc(0)
  expect_json("{\"raised\": 5, \"ignored\": 3, \"reported\": 2, \"error\": null}")

elseif(CASE STREQUAL "assert-rules")
  # The variable in the driver's environment (under Wine, in Wine's): the module reads it.
  set(ENV{IOCOMMON_ODA_ASSERTS} "bogus;ignore:Données.cpp:*:é > 0;break:Stopped.cpp;banner:Other.cpp")
  set(_skipped "IOCommon: assertion rule 1 \"bogus\" skipped: unknown action \"bogus\" (ignore, report, once, banner or break)\n")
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

elseif(CASE STREQUAL "rules")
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
    "iocommon-host: assertion rule 4 \"bogus\" skipped: unknown action \"bogus\" (ignore, report, once, banner or break)\n"
    "iocommon-host: assertion rule 5 \"break:x/y.cpp\" skipped: file name \"x/y.cpp\" holds a path separator\n"
    "iocommon-host: assertion rule 6 \"banner::7a\" skipped: line \"7a\" is not a number\n")
  drive(rules --json "${_text}")
  expect_rc(1)
  string(CONCAT _expected "{\"rules\": [${_built_in_json}, "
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

elseif(CASE STREQUAL "help")
  # -h and --help, and each command's own help, on standard output, with nothing loaded
  # (the module named does not exist) and nothing taken for an operand.
  drive(--help)
  expect_rc(0)
  expect_contains(OUT "usage: iocommon-host [OPTIONS] COMMAND [--json] [ARGS]\n")
  foreach(_command assert replay bugreport rules stamps)
    expect_contains(OUT "\n  ${_command} ")
  endforeach()
  set(_help "${OUT}")
  drive(-h)
  expect_rc(0)
  if(NOT "${OUT}" STREQUAL "${_help}")
    fail("-h and --help differ:\n${OUT}")
  endif()
  foreach(_command assert replay bugreport rules stamps)
    foreach(_form "${_command}|--help" "${_command}|-h" "--module=/nonexistent/module|${_command}|--help"
                  "--json|${_command}|--help")
      string(REPLACE "|" ";" _args "${_form}")
      drive(${_args})
      expect_rc(0)
      if(NOT "${OUT}" MATCHES "^usage: iocommon-host \\[OPTIONS\\] ${_command} \\[--json\\] ")
        fail("[${LAST_ARGS}] is not the usage of ${_command}:\n${OUT}")
      endif()
      if(NOT "${ERR}" STREQUAL "")
        fail("[${LAST_ARGS}] wrote to standard error:\n${ERR}")
      endif()
    endforeach()
  endforeach()

elseif(CASE STREQUAL "version")
  foreach(_option --version -V --vers)
    drive(${_option})
    expect_rc(0)
    expect_out("iocommon-host ${HOST_VERSION}\n")
  endforeach()

elseif(CASE STREQUAL "readme")
  # The README's driver section shows the usage exactly as --help prints it.
  file(READ "${README}" _readme)
  string(FIND "${_readme}" "\n## The driver\n" _at)
  if(_at EQUAL -1)
    message(FATAL_ERROR "${README} has no section '## The driver'")
  endif()
  string(SUBSTRING "${_readme}" ${_at} -1 _section)
  string(FIND "${_section}" "\n```\n" _open)
  math(EXPR _start "${_open} + 5")
  string(SUBSTRING "${_section}" ${_start} -1 _section)
  string(FIND "${_section}" "```\n" _close)
  string(SUBSTRING "${_section}" 0 ${_close} _documented)
  drive(--help)
  expect_rc(0)
  if(NOT "${OUT}" STREQUAL "${_documented}")
    fail("the README's usage block and --help differ\nREADME:\n${_documented}\n--help:\n${OUT}")
  endif()

elseif(CASE STREQUAL "options")
  # Every spelling of the options reaches the same command; @M@ is the module's path.
  set(_text_forms
    "--module=@M@|stamps"
    "--module|@M@|stamps"
    "-m|@M@|stamps"
    "-m@M@|stamps"
    "--mod=@M@|stamps"
    "--module=/nonexistent/module|--module=@M@|stamps"
    "--|stamps"
    "-m|@M@|--|stamps"
    "stamps|@M@"
    "stamps|--|@M@"
    "-m|/nonexistent/module|stamps|@M@")
  set(_json_forms
    "--json|-m|@M@|stamps"
    "-m|@M@|stamps|--json"
    "--json|-m|@M@|stamps|--json"
    "stamps|--json|@M@"
    "stamps|--json|--|@M@")
  foreach(_kind text json)
    foreach(_form IN LISTS _${_kind}_forms)
      string(REPLACE "@M@" "${_module}" _form "${_form}")
      string(REPLACE "|" ";" _args "${_form}")
      drive(${_args})
      expect_rc(0)
      if(_kind STREQUAL "text")
        expect_out("${_stamps_text}")
      else()
        stamps_json(_expected "${_module}")
        expect_json("${_expected}")
      endif()
    endforeach()
  endforeach()

elseif(CASE STREQUAL "usage-errors")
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
    "assert|e|path|not-a-line" "LINE must be an integer: not-a-line"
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

elseif(CASE STREQUAL "write-failures")
  # Output that cannot be written is a failure, whatever the command: on a full device
  # and on a closed descriptor.
  file(WRITE "${SCRATCH}/assertions.txt" "count > 0\tOther.cpp\t7\n")
  set(_commands
    "--help" "-V" "stamps|--help" "stamps" "stamps|--json" "bugreport|here" "bugreport|--json"
    "replay|assertions.txt" "replay|--json|assertions.txt" "assert|--json|count > 0|Other.cpp|7"
    "rules" "rules|--json|once")
  foreach(_stdout FULL CLOSED)
    if(_stdout STREQUAL "FULL")
      set(_reason "No space left on device")
    else()
      set(_reason "Bad file descriptor")
    endif()
    foreach(_line IN LISTS _commands)
      string(REPLACE "|" ";" _args "${_line}")
      drive(STDOUT ${_stdout} ${_args})
      expect_rc(1)
      # Debug output and the version file's line may come first.
      set(_message "iocommon-host: cannot write standard output: ${_reason}\n")
      string(LENGTH "${ERR}" _length)
      string(LENGTH "${_message}" _message_length)
      math(EXPR _from "${_length} - ${_message_length}")
      if(_from LESS 0)
        set(_from 0)
      endif()
      string(SUBSTRING "${ERR}" ${_from} -1 _tail)
      if(NOT "${_tail}" STREQUAL "${_message}")
        fail("[${_stdout}: ${LAST_ARGS}] standard error does not end in '${_message}':\n${ERR}")
      endif()
    endforeach()
  endforeach()
  # Nothing to write, nothing lost.
  drive(STDOUT CLOSED assert "count > 0" Other.cpp 7)
  expect_rc(0)
  # ThreadSanitizer's runtime writes a scratch file of its own when the program starts,
  # which a file-size limit of 0 stops before the driver runs.
  if(NOT WINDOWS AND NOT SANITIZERS MATCHES "thread")
    # A file-size limit fails the writes that would grow a file, and would end the process
    # with SIGXFSZ: results that cannot be written fail the command, debug output and the
    # driver's own lines that cannot be written are lost, and the process goes on.
    drive(FILESIZE 0 STDOUT FILE bugreport here)
    expect_rc(1)
    expect_contains(ERR "iocommon-host: version file: ")
    expect_contains(ERR "iocommon-host: cannot write standard output: File too large\n")
    foreach(_stdout FILE CLOSED)
      drive(FILESIZE 0 STDOUT ${_stdout} STDERR FILE bugreport here)
      expect_rc(1)
    endforeach()
    drive(FILESIZE 0 STDERR FILE --json assert "count > 0" Other.cpp 7)
    expect_rc(0)
    expect_contains(OUT "\"outcome\":\"reported\"")
    file(SIZE "${SCRATCH}/stderr.txt" _size)
    if(NOT _size EQUAL 0)
      fail("a file-size limit of 0 let ${_size} bytes into standard error's file")
    endif()
  endif()

elseif(CASE STREQUAL "module-file")
  # A module file the loader would map and fault on (SIGBUS past the end of a truncated
  # file) or wait on for ever (a FIFO) is refused first, with one line, for both the
  # commands that load it and `stamps`, which reads it.
  get_filename_component(_module_name "${MODULE}" NAME)
  file(SIZE "${MODULE}" _size)
  math(EXPR _half "${_size} / 2")
  math(EXPR _short "${_size} - 1")
  file(MAKE_DIRECTORY "${SCRATCH}/modules")
  foreach(_length 0 10 63 64 1000 ${_half} ${_short})
    set(_copy "${SCRATCH}/modules/${_length}-${_module_name}")
    execute_process(COMMAND head -c ${_length} "${MODULE}" OUTPUT_FILE "${_copy}"
                    RESULT_VARIABLE _head)
    if(NOT _head EQUAL 0)
      message(FATAL_ERROR "head -c ${_length} ${MODULE} failed: ${_head}")
    endif()
    native_path("${_copy}" _native)
    foreach(_form "--module=${_native}|bugreport" "--module=${_native}|assert|e|p.cpp|1"
                  "stamps|${_native}")
      string(REPLACE "|" ";" _args "${_form}")
      drive(${_args})
      expect_rc(1)
      expect_out("")
      expect_one_line_error()
      expect_contains(ERR "iocommon-host: module ${_native} is ")
    endforeach()
  endforeach()
  native_path("${SCRATCH}/modules" _folder)
  set(_refused "${_folder}")
  if(NOT WINDOWS)
    execute_process(COMMAND mkfifo "${SCRATCH}/modules/fifo" RESULT_VARIABLE _mkfifo)
    if(NOT _mkfifo EQUAL 0)
      message(FATAL_ERROR "mkfifo failed: ${_mkfifo}")
    endif()
    list(APPEND _refused "${SCRATCH}/modules/fifo")
  endif()
  foreach(_path IN LISTS _refused)
    foreach(_form "--module=${_path}|bugreport" "stamps|${_path}")
      string(REPLACE "|" ";" _args "${_form}")
      drive(${_args})
      expect_rc(1)
      expect_out("")
      expect_one_line_error()
      expect_contains(ERR "iocommon-host: module ${_path} is not a regular file")
    endforeach()
  endforeach()
  if(EXISTS "${SCRATCH}/data")
    fail("a module that was refused still created ${SCRATCH}/data")
  endif()
  # The whole file passes.
  file(COPY "${MODULE}" DESTINATION "${SCRATCH}/whole")
  native_path("${SCRATCH}/whole/${_module_name}" _whole)
  drive(stamps "${_whole}")
  expect_rc(0)
  expect_out("${_stamps_text}")

elseif(CASE STREQUAL "missing-module")
  drive(--module /nonexistent bugreport)
  expect_rc(1)
  expect_out("")
  expect_one_line_error()
  expect_contains(ERR "/nonexistent")
  if(EXISTS "${SCRATCH}/data")
    fail("a module that did not load still created ${SCRATCH}/data")
  endif()

elseif(CASE STREQUAL "bugreport")
  write_version_file("${SCRATCH}/program" "31.4" "true")
  native_path("${SCRATCH}/program/ProductVersion.xml" _version_file)
  native_path("${SCRATCH}/data/Brannoc/BugReporting-31.4" _folder)
  set(_location "https://bugs.example.invalid/revit io")
  drive(bugreport "${_location}")
  expect_rc(0)
  expect_out("package version: Test Code Trial GER 31.4 77.5 Kestrel PRIVATEBUILD\n"
             "report location: ${_location}\n"
             "report file location: ${_folder}\n")
  expect_err("iocommon-host: version file: ${_version_file} (found and read)\n")
  if(NOT IS_DIRECTORY "${SCRATCH}/data/Brannoc/BugReporting-31.4")
    fail("${SCRATCH}/data/Brannoc/BugReporting-31.4 was not created")
  endif()
  drive(bugreport --json "${_location}")
  expect_rc(0)
  bugreport_json(_expected "Test Code Trial GER 31.4 77.5 Kestrel PRIVATEBUILD" "${_location}"
                 "${_folder}" "${_version_file}" true true)
  expect_json("${_expected}")
  expect_err("iocommon-host: version file: ${_version_file} (found and read)\n")

elseif(CASE STREQUAL "bugreport-version-file")
  # What came of the version file, so that a package version "    0.0" explains itself.
  native_path("${SCRATCH}/program/ProductVersion.xml" _version_file)
  native_path("${SCRATCH}/data/Brannoc/BugReporting-" _folder)
  drive(bugreport)
  expect_rc(0)
  expect_out("package version:     0.0\nreport location: \nreport file location: ${_folder}\n")
  expect_err("iocommon-host: version file: ${_version_file} (not found)\n")
  drive(--json bugreport)
  bugreport_json(_expected "    0.0" "" "${_folder}" "${_version_file}" false false)
  expect_json("${_expected}")
  # There, but not a version file.
  file(WRITE "${SCRATCH}/program/ProductVersion.xml"
       "<?xml version=\"1.0\"?>\n<OtherDocument><CodeName>x</CodeName></OtherDocument>\n")
  drive(bugreport)
  expect_rc(0)
  expect_out("package version:     0.0\nreport location: \nreport file location: ${_folder}\n")
  expect_err("iocommon-host: version file: ${_version_file} (found, but not read)\n")
  drive(bugreport --json)
  bugreport_json(_expected "    0.0" "" "${_folder}" "${_version_file}" true false)
  expect_json("${_expected}")
  # No file to name: special location 3 from a relative path is unusable.
  set(ENV{IO_SPECIAL_LOCATION_3} "program/iocommon-host")
  drive(bugreport)
  expect_rc(0)
  expect_out("package version:     0.0\nreport location: \nreport file location: ${_folder}\n")
  expect_err("iocommon-host: version file: unknown (special location 3 is unusable)\n")
  drive(bugreport --json)
  bugreport_json(_expected "    0.0" "" "${_folder}" NULL false false)
  expect_json("${_expected}")

elseif(CASE STREQUAL "bugreport-unusable-folder")
  # A regular file where the data folder should be: the third setting is not made.
  write_version_file("${SCRATCH}/program" "31.4" "false")
  native_path("${SCRATCH}/program/ProductVersion.xml" _version_file)
  file(WRITE "${SCRATCH}/data" "not a folder\n")
  drive(bugreport)
  expect_rc(0)
  expect_out("package version: Test Code Trial GER 31.4 77.5\n"
             "report location: \n"
             "report file location: (not set)\n")
  drive(bugreport --json)
  expect_rc(0)
  bugreport_json(_expected "Test Code Trial GER 31.4 77.5" "" NULL "${_version_file}" true true)
  expect_json("${_expected}")
  if(NOT WINDOWS)
    # A data folder, but a Brannoc in it that anybody may write: not ours, and nothing is
    # made inside.
    file(REMOVE "${SCRATCH}/data")
    file(MAKE_DIRECTORY "${SCRATCH}/data/Brannoc")
    file(CHMOD "${SCRATCH}/data/Brannoc" DIRECTORY_PERMISSIONS
         OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_WRITE GROUP_EXECUTE
         WORLD_READ WORLD_WRITE WORLD_EXECUTE)
    drive(bugreport)
    expect_rc(0)
    expect_out("package version: Test Code Trial GER 31.4 77.5\n"
               "report location: \n"
               "report file location: (not set)\n")
    if(EXISTS "${SCRATCH}/data/Brannoc/BugReporting-31.4")
      fail("a report folder was made inside a Brannoc that anybody may write")
    endif()
  endif()

elseif(CASE STREQUAL "bugreport-sample-file")
  # Without an override, special location 3 is the driver itself, beside which the build
  # put its sample version file.
  unset(ENV{IO_SPECIAL_LOCATION_3})
  drive(bugreport here)
  expect_rc(0)
  native_path("${SCRATCH}/data/Brannoc/BugReporting-27.0" _folder)
  expect_out("package version: Brannoc Design Commercial INT 27.0 4021.118\n"
             "report location: here\n"
             "report file location: ${_folder}\n")
  get_filename_component(_driver_folder "${DRIVER}" DIRECTORY)
  native_path("${_driver_folder}/ProductVersion.xml" _version_file)
  expect_err("iocommon-host: version file: ${_version_file} (found and read)\n")

elseif(CASE STREQUAL "stamps")
  drive(stamps)
  expect_rc(0)
  expect_out("${_stamps_text}")
  drive(stamps --json "${_module}")
  expect_rc(0)
  stamps_json(_expected "${_module}")
  expect_json("${_expected}")
  # A file that is no module has no stamps to print.
  file(WRITE "${SCRATCH}/not-a-module" "plain text\n")
  foreach(_json "" --json)
    drive(stamps ${_json} "${SCRATCH}/not-a-module")
    expect_rc(1)
    expect_out("")
    expect_one_line_error()
  endforeach()

elseif(CASE STREQUAL "non-ascii-paths")
  # Folders named beyond ASCII, and beyond any ANSI code page, in the environment and on
  # the command line (UTF-16 on Windows, so nothing is lost), for the data folder, the
  # version file, the stamps' module file and --module. Paths come out as UTF-8 on both
  # platforms.
  set(_name "Données 日本")
  set(_base "${SCRATCH}/${_name}")
  file(MAKE_DIRECTORY "${_base}/program")
  write_version_file("${_base}/program" "31.4" "false")
  native_path("${_base}/program/iocommon-host" _program_file)
  native_path("${_base}/data" _data_folder)
  set(ENV{IO_SPECIAL_LOCATION_3} "${_program_file}")
  set(ENV{IO_SPECIAL_LOCATION_17} "${_data_folder}")
  native_path("${_base}/data/Brannoc/BugReporting-31.4" _folder)
  set(_report "package version: Test Code Trial GER 31.4 77.5\n"
              "report location: plain\n"
              "report file location: ${_folder}\n")
  drive(bugreport plain)
  expect_rc(0)
  expect_out(${_report})
  if(NOT IS_DIRECTORY "${_base}/data/Brannoc/BugReporting-31.4")
    fail("${_base}/data/Brannoc/BugReporting-31.4 was not created")
  endif()

  # A copy of the module in such a folder: on Linux with the libraries it needs beside it
  # (its run path), on Windows alone (the driver's folder is searched first).
  get_filename_component(_module_folder "${MODULE}" DIRECTORY)
  get_filename_component(_module_name "${MODULE}" NAME)
  if(WINDOWS)
    file(COPY "${MODULE}" DESTINATION "${_base}/modules")
  else()
    file(GLOB _libraries "${_module_folder}/*.so*")
    file(COPY ${_libraries} DESTINATION "${_base}/modules")
  endif()
  native_path("${_base}/modules/${_module_name}" _copy)
  drive(stamps "${_copy}")
  expect_rc(0)
  expect_out("build number: ${BUILD_NUMBER}\n"
             "strings: ${STAMP_EDITION} | ${STAMP_VERSION} | ${STAMP_RELEASE} | ${STAMP_VERSION}\n")
  drive(stamps --json "${_copy}")
  expect_rc(0)
  stamps_json(_expected "${_copy}")
  expect_json("${_expected}")
  file(REMOVE_RECURSE "${_base}/data")
  drive(--module "${_copy}" bugreport plain)
  expect_rc(0)
  expect_out(${_report})
  native_path("${_base}/program/ProductVersion.xml" _version_file)
  drive(--module "${_copy}" bugreport --json "${_name}")
  expect_rc(0)
  # The report location reaches the reporter in the system's narrow encoding: on Windows
  # the ANSI code page, where é is one byte that is not UTF-8 and 日本 has no characters.
  set(_location "${_name}")
  if(WINDOWS)
    string(ASCII 233 _e_acute)
    set(_location "Donn${_e_acute}es ??")
  endif()
  bugreport_json(_expected "Test Code Trial GER 31.4 77.5" "${_location}" "${_folder}"
                 "${_version_file}" true true)
  expect_json("${_expected}")

else()
  message(FATAL_ERROR "RunDriver.cmake: unknown case '${CASE}'")
endif()
