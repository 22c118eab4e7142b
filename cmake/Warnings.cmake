# One place for the warning set; every project target calls iocommon_warnings(). Whether a
# warning fails the build is CMake's own switch, CMAKE_COMPILE_WARNING_AS_ERROR: the
# presets turn it on, CMake adds -Werror or /WX as the compiler spells it, and
# `cmake --compile-no-warning-as-error` lets one configure through.
function(iocommon_warnings target)
  # The GCC/Clang names beyond -Wall -Wextra -Wpedantic.
  set(_clang_names
    -Wshadow -Wconversion -Wsign-conversion -Wnon-virtual-dtor -Wold-style-cast
    -Woverloaded-virtual -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough)
  if(MSVC)
    # cl, and clang-cl: level 4 and the standard's rules, with the warnings above level 4
    # that stand nearest the set below: conversions that lose data (C4242, C4254), a
    # function that hides a virtual one (C4263), virtual functions without a virtual
    # destructor (C4265), a constant that cannot match its operand (C4287, C4296).
    target_compile_options(${target} PRIVATE
      /W4 /permissive- /w14242 /w14254 /w14263 /w14265 /w14287 /w14296)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      # clang-cl ignores those numbers and reads /W4 as -Wall -Wextra (its own -Wall
      # would be -Weverything); it takes Clang's names as they are.
      target_compile_options(${target} PRIVATE -Wpedantic ${_clang_names})
    endif()
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic ${_clang_names})
  endif()
endfunction()
