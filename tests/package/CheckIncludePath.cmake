# Compiles each of the module's sources and headers with src/ as the only project folder
# on the include path (the compiler's own and the platform's headers aside), so that no
# header of our host libraries or their control surfaces can creep into the module.
#   Also needs CXX_COMPILER.
include(${CMAKE_CURRENT_LIST_DIR}/PackageCase.cmake)

file(GLOB_RECURSE _sources RELATIVE "${SOURCE_DIR}/src"
     "${SOURCE_DIR}/src/*.cpp" "${SOURCE_DIR}/src/*.hpp")
list(SORT _sources)
if(_sources STREQUAL "")
  fail("no sources below ${SOURCE_DIR}/src")
endif()
# The definitions the module's own build gives its sources.
set(_defines -DIOCOMMON_BUILDING -DIOCOMMON_BUILD_NUMBER=1 "-DIOCOMMON_STAMP_EDITION=\"E\""
    "-DIOCOMMON_STAMP_VERSION=\"V\"" "-DIOCOMMON_STAMP_RELEASE=\"R\"")
set(_failed)
foreach(_source IN LISTS _sources)
  set(_file "${SOURCE_DIR}/src/${_source}")
  if(_source MATCHES "\\.hpp$")
    # A header on its own, as the first thing a source includes.
    string(MAKE_C_IDENTIFIER "${_source}" _name)
    set(_file "${SCRATCH}/include-path/${_name}.cpp")
    file(WRITE "${_file}" "#include \"${_source}\"\n")
  endif()
  capture(_compile "${CXX_COMPILER}" -std=c++17 -fsyntax-only -Werror ${_defines}
          "-I${SOURCE_DIR}/src" "${_file}")
  if(NOT _compile_RC STREQUAL "0")
    list(APPEND _failed "${_source}:\n${_compile_ERR}")
  endif()
endforeach()
if(_failed)
  list(JOIN _failed "\n" _text)
  fail("with only src/ on the include path:\n${_text}")
endif()
list(LENGTH _sources _count)
message(STATUS "${_count} files of src/ compile with only src/ on the include path")
