# Two clones of the sources, in folders of different path lengths, each built for release
# as a packager builds it: a /usr prefix with the libraries in lib/x86_64-linux-gnu, and
# installed with DESTDIR into <clone>/destdir. Both build the module (and so the host
# libraries) and install the component Runtime; the first, on Linux, also builds the
# driver and installs HostStandIns and Tools. The cases reproducible and usr-layout look
# at what they made.
include(${CMAKE_CURRENT_LIST_DIR}/PackageCase.cmake)

set(_clones "${SCRATCH}/release/a" "${SCRATCH}/release/a-clone-whose-folder-name-is-longer")
set(_first ON)
foreach(_clone IN LISTS _clones)
  copy_source("${_clone}/source")
  configure_release("${_clone}/source" "${_clone}/build"
    -DIOCOMMON_BUILD_TESTS=OFF -DIOCOMMON_BUILD_TOOLS=${_first}
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_LIBDIR=lib/x86_64-linux-gnu)
  set(_targets IOCommon)
  set(_components Runtime)
  if(_first AND NOT WINDOWS)
    list(APPEND _targets iocommon-host)
    list(APPEND _components HostStandIns Tools)
  endif()
  build_nested("${_clone}/build" ${_targets})
  file(REMOVE_RECURSE "${_clone}/destdir")
  set(ENV{DESTDIR} "${_clone}/destdir")
  foreach(_component IN LISTS _components)
    run(${CMAKE_COMMAND} --install "${_clone}/build" --component ${_component})
  endforeach()
  unset(ENV{DESTDIR})
  set(_first OFF)
endforeach()
