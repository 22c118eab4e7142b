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
