# iocommon_add_subfolders([RECURSE]): adds every folder below the current one that holds a
# CMakeLists.txt (RECURSE: at any depth, else the direct children), in sorted order, so
# that a new folder of tests or benchmarks needs no edit here. Folders below an added
# one are left to it.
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
  # A folder below one that is added belongs to that one's CMakeLists.txt, which may
  # use it otherwise (a project of its own, for example); sorting puts parents first.
  set(_added)
  foreach(_list IN LISTS _lists)
    get_filename_component(_dir ${_list} DIRECTORY)
    set(_nested OFF)
    foreach(_parent IN LISTS _added)
      if(_dir MATCHES "^${_parent}/")
        set(_nested ON)
      endif()
    endforeach()
    if(NOT _nested)
      add_subdirectory(${_dir})
      list(APPEND _added ${_dir})
    endif()
  endforeach()
endfunction()
