# --version, -V and a shortened --version print the driver's version.
foreach(_option --version -V --vers)
  drive(${_option})
  expect_rc(0)
  expect_out("iocommon-host ${HOST_VERSION}\n")
endforeach()
