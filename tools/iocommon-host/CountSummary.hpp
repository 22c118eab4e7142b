// What the module's summary of counted assertions says, read back from its lines on the
// debug output (it prints them when it is unloaded), for `replay --json`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "JsonText.hpp"

namespace Driver {

struct CountedSite {
  std::int64_t count = 0;
  std::string file;  // UTF-8, as shown (a long one cut, "..." after it)
  std::int64_t line = 0;
  std::string expression;
};

struct CountSummary {
  std::int64_t assertions = 0;  // counted at sites
  std::int64_t sites = 0;
  std::int64_t notPlaced = 0;
  std::vector<CountedSite> shown;  // most frequent first, at most 20
  std::int64_t moreSites = 0;
};

// The summary among debug output pieces, or none when the module printed none.
std::optional<CountSummary> ReadCountSummary(const std::vector<std::string>& pieces);

JsonObject CountSummaryJson(const CountSummary& summary);

}  // namespace Driver
