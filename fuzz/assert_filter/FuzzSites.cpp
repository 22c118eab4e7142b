// The rule set with its site table (OAH::AssertionRuleSet::Apply) on random sequences of
// calls under random rules, against a model without a table: every call decided from the
// rules (Decide, and the ignore list's rows), with `once` and `count` kept by the model's
// own map of (expression, file name, line).
//
// Input: FLAGS RULES CALLS. FLAGS: bit 0 the show flag; the next three bits the number of
// rules (0-7), each of them two bytes (action and file, line and expression, chosen from
// small sets that make rules overlap); then one byte per call (expression, path and line
// chosen from sets with several spellings of one file).
//
// Checked per call: what came out (nothing, a banner, a debug break) is the model's. At
// the end: the summary of `count` is the model's, line for line, and no block of the
// memory manager outlives the rule set.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "FuzzSupport.hpp"
#include "VQRootTesting.hpp"
#include "assert_filter/AssertionRuleSet.hpp"
#include "assert_filter/IgnoredAssertions.hpp"
#include "host/InputOutput.hpp"

namespace {

const char* const kActions[] = {"ignore", "report", "once", "banner", "break", "count"};
const char* const kFiles[] = {"*", "A.cpp", "A*.cpp", "*b.cpp", "?.cpp", "B.cpp", "Ab.cpp", "Bm*"};
const char* const kLines[] = {"*", "0", "1", "-1"};
const char* const kExpressions[] = {"*", "a", "b", "idx < localIds.size()"};

const char* const kCallExpressions[] = {"a", "b", "", nullptr, "idx < localIds.size()", "a"};
const char* const kCallPaths[] = {"C:\\x\\A.cpp",
                                  "/y/A.cpp",
                                  "A.cpp",
                                  "B.cpp",
                                  "C:\\B.cpp",
                                  "Ab.cpp",
                                  "C:\\ODA\\BmElemSetTrackingImpl.cpp",
                                  "/z/BmElemSetTrackingImpl.cpp"};
const int kCallLines[] = {0, 1, -1};

template <class T, std::size_t N>
const T& Pick(const T (&items)[N], unsigned int value) {
  return items[value % N];
}

enum class Seen { Nothing, Banner, Break };

// What the handler's code without a table makes of a call.
class Model {
public:
  Model(const OAH::RuleList& list, bool showFlag) : rules_(list), showFlag_(showFlag) {}

  Seen Call(const char* expression, const char* path, int line) {
    IO::Name name;
    const IO::Location location(path);
    static_cast<void>(location.GetLastLocalName(&name));
    const VQ::UniString::CStr file = name.text.ToCStr(VQ_CHARCODE_UTF8);
    const std::string fileName = file.text != nullptr ? file.text : "";
    const std::string text = expression != nullptr ? expression : "";
    const auto key = std::make_tuple(fileName, line, text);
    const std::optional<OAH::RuleAction> action = rules_.Decide(expression, name, line);
    if (!action) return IsListed(text, fileName) ? Seen::Nothing : Reported();
    switch (*action) {
      case OAH::RuleAction::Ignore: return Seen::Nothing;
      case OAH::RuleAction::Report: return Reported();
      case OAH::RuleAction::Banner: return Seen::Banner;
      case OAH::RuleAction::Break: return Seen::Break;
      case OAH::RuleAction::Once: return reported_.insert(key).second ? Reported() : Seen::Nothing;
      case OAH::RuleAction::Count: ++counts_[key]; return Seen::Nothing;
    }
    return Seen::Nothing;
  }

  // The summary's lines: no input reaches the table's bound or counts past 999.
  std::vector<std::string> Summary() const {
    std::vector<std::tuple<int, std::string, int, std::string>> sites;  // -count first
    int total = 0;
    for (const auto& [key, count] : counts_) {
      sites.emplace_back(-count, std::get<0>(key), std::get<1>(key), std::get<2>(key));
      total += count;
    }
    if (total == 0) return {};
    std::sort(sites.begin(), sites.end());
    std::vector<std::string> lines{"IOCommon: " + std::to_string(total) + " assertion" +
                                   (total == 1 ? "" : "s") + " counted at " +
                                   std::to_string(sites.size()) + " site" +
                                   (sites.size() == 1 ? "" : "s") + "\n"};
    const std::size_t width = std::to_string(-std::get<0>(sites[0])).size();
    int shown = 0;
    for (std::size_t i = 0; i < sites.size() && i < 20; ++i) {
      const auto& [negative, file, line, expression] = sites[i];
      std::string count = std::to_string(-negative);
      count.insert(0, width - count.size(), ' ');
      lines.push_back("IOCommon:   " + count + "  " + file + ":" + std::to_string(line) + "  " +
                      expression + "\n");
      shown -= negative;
    }
    if (sites.size() > 20) {
      const std::size_t more = sites.size() - 20;
      lines.push_back("IOCommon:   and " + std::to_string(more) + " more site" +
                      (more == 1 ? "" : "s") + " with " + std::to_string(total - shown) +
                      " assertion" + (total - shown == 1 ? "" : "s") + "\n");
    }
    return lines;
  }

private:
  static bool IsListed(const std::string& expression, const std::string& fileName) {
    for (const OAH::IgnoredAssertion& row : OAH::kIgnoredAssertions) {
      if (expression + fileName == std::string(row.expression) + row.fileName) return true;
    }
    return false;
  }
  Seen Reported() const { return showFlag_ ? Seen::Break : Seen::Banner; }

  OAH::AssertionRuleSet rules_;
  bool showFlag_;
  std::set<std::tuple<std::string, int, std::string>> reported_;
  std::map<std::tuple<std::string, int, std::string>, int> counts_;
};

Seen Observed(const std::vector<std::string>& pieces,
              const std::vector<VQTesting::DBBreakCall>& breaks) {
  if (!breaks.empty()) {
    FUZZ_CHECK(breaks.size() == 1 && pieces.size() == 1);
    return Seen::Break;
  }
  if (pieces.empty()) return Seen::Nothing;
  FUZZ_CHECK(pieces.size() == 8);
  return Seen::Banner;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  VQTesting::DiscardDebugOutput(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool showFlag = (data[0] & 1) != 0;
  const std::size_t ruleCount = (data[0] >> 1) & 7;
  std::size_t at = 1;
  std::string value;
  for (std::size_t i = 0; i < ruleCount && at + 1 < size; ++i, at += 2) {
    const unsigned int first = data[at];
    const unsigned int second = data[at + 1];
    value += std::string(Pick(kActions, first & 7)) + ":" + Pick(kFiles, first >> 3) + ":" +
             Pick(kLines, second & 3) + ":" + Pick(kExpressions, second >> 2) + ";";
  }
  if (size - at > 512) size = at + 512;

  const std::size_t liveBefore = VQTesting::LiveBlockCount();
  {
    const OAH::RuleList list = OAH::ParseAssertionRules(value);
    FUZZ_CHECK(list.skipped.empty());
    OAH::AssertionRuleSet rules(list);
    Model model(list, showFlag);
    for (; at < size; ++at) {
      const unsigned int call = data[at];
      const char* const expression = Pick(kCallExpressions, call % 6);
      const char* const path = Pick(kCallPaths, (call / 6) % 8);
      const int line = Pick(kCallLines, call / 48);
      const Seen expected = model.Call(expression, path, line);
      VQTesting::StartDBBreakRecording();
      VQTesting::StartDebugCapture(false);
      rules.Apply(showFlag, expression, path, line);
      const std::vector<std::string> pieces = VQTesting::StopDebugCapture();
      const std::vector<VQTesting::DBBreakCall> breaks = VQTesting::StopDBBreakRecording();
      FUZZ_CHECK(Observed(pieces, breaks) == expected);
    }
    VQTesting::StartDebugCapture(false);
    rules.PrintCountSummary();
    FUZZ_CHECK(VQTesting::StopDebugCapture() == model.Summary());
  }
  FUZZ_CHECK(VQTesting::LiveBlockCount() == liveBefore);
  return 0;
}
