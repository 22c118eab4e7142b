# The driver installed for a /usr prefix with the libraries in lib/x86_64-linux-gnu, with
# DESTDIR (ReleaseBuilds.cmake), finds the module and the host libraries from where it
# lies, and so does the driver in that build's tree, laid out the same way. Linux only.
include(${CMAKE_CURRENT_LIST_DIR}/PackageCase.cmake)

set(_clone "${SCRATCH}/release/a")
set(_run "${SCRATCH}/usr-layout-run")
file(REMOVE_RECURSE "${_run}")
file(MAKE_DIRECTORY "${_run}/config" "${_run}/data")
use_host_folders("${_run}/data" "${_run}/config")

capture(_dyn "${READELF}" -d "${_clone}/destdir/usr/bin/iocommon-host")
if(NOT _dyn_OUT MATCHES "Library runpath: \\[\\$ORIGIN/\\.\\./lib/x86_64-linux-gnu\\]")
  fail("the installed driver's run path:\n${_dyn_OUT}")
endif()
foreach(_driver "${_clone}/destdir/usr/bin/iocommon-host" "${_clone}/build/bin/iocommon-host")
  capture(_stamps "${_driver}" stamps)
  capture(_report "${_driver}" bugreport https://reports.example.invalid/usr)
  if(NOT _stamps_RC STREQUAL "0" OR NOT _stamps_OUT MATCHES "^build number: [0-9]+\n"
     OR NOT _report_RC STREQUAL "0" OR NOT _report_ERR MATCHES "ProductVersion.xml \\(found and read\\)")
    fail("${_driver}: stamps: exit status ${_stamps_RC}\n${_stamps_OUT}${_stamps_ERR}\n"
         "bugreport: exit status ${_report_RC}\n${_report_OUT}${_report_ERR}")
  endif()
endforeach()
message(STATUS "the /usr layout's driver, installed and built, finds the module")
