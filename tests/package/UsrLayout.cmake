# Install layouts. The driver installed for a /usr prefix with the libraries in
# lib/x86_64-linux-gnu, with DESTDIR (ReleaseBuilds.cmake), finds the module and the host
# libraries from where it lies, and so does the driver in that build's tree, laid out the
# same way. Then a table of further layouts, each a clean configure: the one that builds
# (with Ninja Multi-Config, its tree per configuration) has its drivers, built and
# installed, find the module and the sample version file, IOCommon.pc name folders that
# hold the module's files, and the package's targets build and run the consumer project;
# the others lie outside the prefix and stop the configure naming the folder. Linux only.
#   Also needs PKG_CONFIG.
include(${CMAKE_CURRENT_LIST_DIR}/PackageCase.cmake)

# expect_driver_runs(DRIVER): `stamps` and `bugreport`, with the sample version file found.
function(expect_driver_runs driver)
  capture(_stamps "${driver}" stamps)
  capture(_report "${driver}" bugreport https://reports.example.invalid/usr)
  if(NOT _stamps_RC STREQUAL "0" OR NOT _stamps_OUT MATCHES "^build number: [0-9]+\n"
     OR NOT _report_RC STREQUAL "0" OR NOT _report_ERR MATCHES "ProductVersion.xml \\(found and read\\)")
    fail("${driver}: stamps: exit status ${_stamps_RC}\n${_stamps_OUT}${_stamps_ERR}\n"
         "bugreport: exit status ${_report_RC}\n${_report_OUT}${_report_ERR}")
  endif()
endfunction()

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
  expect_driver_runs("${_driver}")
endforeach()
message(STATUS "the /usr layout's driver, installed and built, finds the module")

# name | generator | settings ('!'-separated; @P@ is the layout's prefix) | what configure says
set(_layouts
  "dot-libdir|Ninja Multi-Config|CMAKE_INSTALL_LIBDIR=.!CMAKE_INSTALL_INCLUDEDIR=@P@/headers!CMAKE_INSTALL_DATAROOTDIR=@P@/data/|"
  "includedir-outside|Ninja|CMAKE_INSTALL_INCLUDEDIR=/opt/io/include|CMAKE_INSTALL_INCLUDEDIR \\(/opt/io/include\\) lies outside"
  "datarootdir-above|Ninja|CMAKE_INSTALL_DATAROOTDIR=../share|CMAKE_INSTALL_DATAROOTDIR \\(\\.\\./share\\) lies outside")
foreach(_layout IN LISTS _layouts)
  string(REPLACE "|" ";" _fields "${_layout}")
  list(GET _fields 0 _name)
  list(GET _fields 1 _generator)
  list(GET _fields 2 _settings)
  list(GET _fields 3 _refusal)
  set(_root "${SCRATCH}/layout-${_name}")
  set(_prefix "${_root}/prefix")
  string(REPLACE "@P@" "${_prefix}" _settings "${_settings}")
  string(REPLACE "!" ";" _settings "${_settings}")
  list(TRANSFORM _settings PREPEND "-D")
  file(REMOVE_RECURSE "${_root}")
  capture(_configure ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${_root}/build" -G "${_generator}"
    "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
    "-DCMAKE_C_COMPILER=${C_COMPILER}" -DIOCOMMON_BUILD_TESTS=OFF
    "-DCMAKE_INSTALL_PREFIX=${_prefix}" ${_settings})
  string(REGEX REPLACE "[ \n]+" " " _configure_ERR "${_configure_ERR}")
  if(_refusal)
    if(_configure_RC STREQUAL "0" OR NOT _configure_ERR MATCHES "${_refusal}")
      fail("${_name}: configure should stop with '${_refusal}': exit status ${_configure_RC}\n${_configure_ERR}")
    endif()
    continue()
  elseif(NOT _configure_RC STREQUAL "0")
    fail("${_name}: configure: exit status ${_configure_RC}\n${_configure_ERR}")
  endif()

  # Release alone is built; each configuration's programs' folder has its sample file.
  run(${CMAKE_COMMAND} --build "${_root}/build" --config Release -j 2 --target iocommon-host)
  foreach(_file Release/bin/ProductVersion.xml Debug/bin/ProductVersion.xml Release/libIOCommon.so)
    if(NOT EXISTS "${_root}/build/${_file}")
      fail("${_name}: the build tree has no ${_file}")
    endif()
  endforeach()
  run(${CMAKE_COMMAND} --install "${_root}/build" --config Release)
  foreach(_driver "${_root}/build/Release/bin/iocommon-host" "${_prefix}/bin/iocommon-host")
    expect_driver_runs("${_driver}")
  endforeach()

  set(ENV{PKG_CONFIG_LIBDIR} "${_prefix}/pkgconfig")
  foreach(_variable includedir libdir)
    capture(_pc "${PKG_CONFIG}" --variable=${_variable} IOCommon)
    string(STRIP "${_pc_OUT}" _folder)
    if(NOT _pc_RC STREQUAL "0" OR NOT IS_DIRECTORY "${_folder}")
      fail("${_name}: IOCommon.pc's ${_variable} is '${_folder}' (exit status ${_pc_RC}): no folder")
    endif()
    set(_pc_${_variable} "${_folder}")
  endforeach()
  unset(ENV{PKG_CONFIG_LIBDIR})
  file(GLOB_RECURSE _headers "${_pc_includedir}/*.hpp")
  if(NOT _headers OR NOT EXISTS "${_pc_libdir}/libIOCommon.so")
    fail("${_name}: IOCommon.pc names ${_pc_includedir} and ${_pc_libdir}, without the module's files")
  endif()

  set(_consumer "${_root}/consumer")
  configure_nested("${CMAKE_CURRENT_LIST_DIR}/consumer" "${_consumer}"
    "-DIOCommon_DIR=${_prefix}/cmake/IOCommon")
  build_nested("${_consumer}")
  file(STRINGS "${_consumer}/programs.txt" _programs)
  list(GET _programs 0 _program)
  file(MAKE_DIRECTORY "${_root}/run/config" "${_root}/run/data")
  use_host_folders("${_root}/run/data" "${_root}/run/config" "${_prefix}/bin/product")
  capture(_consumer "${_program}" https://reports.example.invalid/layout)
  expect_consumer_output(_consumer "${_root}/run/data" https://reports.example.invalid/layout)
  message(STATUS "${_name}: built, installed and used as a package")
endforeach()
