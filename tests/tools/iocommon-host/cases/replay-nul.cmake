# A NUL byte would cut the text there and raise another assertion: the line is refused.
set(_nul_line "idx < localIds.size()\\000junk\\tBmElemSetTrackingImpl.cpp\\t1\\n")
drive(PIPE "printf '${_nul_line}'" --json replay -)
expect_rc(1)
expect_json("{\"raised\": 0, \"ignored\": 0, \"reported\": 0, \"error\": \"standard input:1: NUL byte in line\", \"counted\": null}")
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
