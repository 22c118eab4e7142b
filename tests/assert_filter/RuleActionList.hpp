// What the reason for an unknown action lists, " (ignore, report, ... or count)", made
// from the module's table of actions, so that a new action changes no test's text.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>

#include "assert_filter/AssertionRules.hpp"

namespace AssertTests {

inline std::string ActionList() {
  std::string list = " (";
  const std::size_t count = std::size(OAH::kRuleActions);
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) list += i + 1 < count ? ", " : " or ";
    list += OAH::kRuleActions[i].name;
  }
  return list + ")";
}

}  // namespace AssertTests
