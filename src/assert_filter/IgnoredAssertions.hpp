// The assertions the module's handler drops, one row each: the failed expression and the
// name of the ODA source file that raises it, extension included, as the last component
// of the path the ODA runtime reports. Everything that knows a key reads it here: the
// list built at load (IgnoreList.cpp), the built-in rules of IOCOMMON_ODA_ASSERTS
// (AssertionRules.cpp, compiled into the driver too), the tests and the fuzz oracle.
// Adding a row is all it takes to drop one more assertion.
//
// No include: the driver compiles AssertionRules.cpp with the standard library only.
#pragma once

namespace OAH {

struct IgnoredAssertion {
  const char* expression;
  const char* fileName;
};

inline constexpr IgnoredAssertion kIgnoredAssertions[] = {
    {"idx < localIds.size()", "BmElemSetTrackingImpl.cpp"},
};

}  // namespace OAH
