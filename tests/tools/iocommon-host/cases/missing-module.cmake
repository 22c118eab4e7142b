# A module that cannot be loaded: one line that names it, and nothing created.
drive(--module /nonexistent bugreport)
expect_rc(1)
expect_out("")
expect_one_line_error()
expect_contains(ERR "/nonexistent")
if(EXISTS "${SCRATCH}/data")
  fail("a module that did not load still created ${SCRATCH}/data")
endif()
