# The listed assertion, from its file under any form of path, is ignored: nothing is printed.
foreach(_path "${_listed_path}" "/src/oda/BmElemSetTrackingImpl.cpp" "BmElemSetTrackingImpl.cpp")
  drive(assert "${_listed_expression}" "${_path}" 12)
  expect_rc(0)
  expect_out("")
  expect_err()
endforeach()
