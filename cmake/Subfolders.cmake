# iocommon_add_subfolders([RECURSE]): adds every folder below the current one that holds a
# CMakeLists.txt (RECURSE: at any depth, else the direct children), in sorted order, so
# that a new folder of tests or benchmarks needs no edit here.
function(iocommon_add_subfolders)
  cmake_parse_arguments(A "RECURSE" "" "" ${ARGN})
  if(A_RECURSE)
    set(_glob GLOB_RECURSE)
  else()
    set(_glob GLOB)
  endif()
  file(${_glob} _lists RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(SORT _lists)
  foreach(_list IN LISTS _lists)
    get_filename_component(_dir ${_list} DIRECTORY)
    add_subdirectory(${_dir})
  endforeach()
endfunction()
