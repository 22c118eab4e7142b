# IOCOMMON_SANITIZERS: the sanitizers the whole build uses, as -fsanitize takes them
# (address,undefined; thread; fuzzer-no-link,address,undefined). They go into the C and
# C++ flags and the linker flags of programs and shared objects, so that nested builds
# that take this build's flags (tests/package) are built the same way.
set(IOCOMMON_SANITIZERS "" CACHE STRING "Sanitizers for every target (-fsanitize=LIST), empty for none")
if(IOCOMMON_SANITIZERS)
  set(_sanitize_compile "-fsanitize=${IOCOMMON_SANITIZERS}")
  # A finding stops the program, so that no test passes beside one.
  if(IOCOMMON_SANITIZERS MATCHES "address|undefined")
    string(APPEND _sanitize_compile " -fno-sanitize-recover=all")
  endif()
  string(APPEND _sanitize_compile " -fno-omit-frame-pointer")
  # fuzzer-no-link only instruments; libFuzzer itself is linked into the fuzz targets alone.
  string(REPLACE "," ";" _sanitize_link "${IOCOMMON_SANITIZERS}")
  list(REMOVE_ITEM _sanitize_link fuzzer-no-link)
  list(JOIN _sanitize_link "," _sanitize_link)
  foreach(_lang C CXX)
    string(APPEND CMAKE_${_lang}_FLAGS " ${_sanitize_compile}")
  endforeach()
  if(_sanitize_link)
    foreach(_kind EXE SHARED)
      string(APPEND CMAKE_${_kind}_LINKER_FLAGS " -fsanitize=${_sanitize_link}")
    endforeach()
  endif()
endif()
