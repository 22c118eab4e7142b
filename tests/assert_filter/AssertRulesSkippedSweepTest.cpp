// Fails each allocation of the read of the rules in turn, through the module itself: the
// read is made again at the next call, and each skipped rule is named on the debug output
// once in the process, however far an earlier attempt got.
#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VQRootTesting.hpp"
#include "assert_filter/AssertFilterTestSupport.hpp"
#include "assert_filter/RuleActionList.hpp"
#include "host/TD_Root.hpp"

namespace {

using namespace AssertTests;

// Four rules skipped, each for its own reason, around one that applies.
constexpr char kRules[] = "bogus;ignore::seven;ignore:Dropped.cpp;ignore:src/x.cpp;Ignore";

// No store: reading the show flag allocates nothing, so every failed allocation of the
// first attempts is the rules'.
struct NoStoreWithSkippedRules {
  static void Use() {
    VQTesting::UseMissingPreferenceStore();
    SetAssertionRules(kRules);
  }
  static constexpr std::optional<Assertion> kFirstAssertion = std::nullopt;
};
using AssertRulesSkippedSweepTest = HandlerTest<NoStoreWithSkippedRules>;

TEST_F(AssertRulesSkippedSweepTest, EachSkippedRuleIsNamedOnceWhateverAllocationFails) {
  std::vector<std::string> printed;
  for (std::size_t k = 0;; ++k) {
    ASSERT_LT(k, 256u) << "the call never completed";
    VQTesting::FailAllocationAfter(k);
    bool failed = false;
    OutputRecorder recorder;
    try {
      OdAssert("x", "C:\\src\\Dropped.cpp", 1);
    } catch (const std::bad_alloc&) {
      failed = true;
    }
    VQTesting::NeverFailAllocations();
    const Output output = recorder.Stop();
    EXPECT_TRUE(output.breaks.empty());
    printed.insert(printed.end(), output.pieces.begin(), output.pieces.end());
    if (!failed) break;
    // A failed read keeps nothing.
    EXPECT_EQ(VQTesting::LiveBlockCount(), LiveAtStart()) << "allocation " << k << " failed";
  }
  const std::string actions = ActionList() + "\n";
  EXPECT_EQ(printed, (std::vector<std::string>{
                         "IOCommon: assertion rule 1 \"bogus\" skipped: unknown action "
                         "\"bogus\"" +
                             actions,
                         "IOCommon: assertion rule 2 \"ignore::seven\" skipped: line \"seven\" "
                         "is not a number\n",
                         "IOCommon: assertion rule 4 \"ignore:src/x.cpp\" skipped: file name "
                         "\"src/x.cpp\" holds a path separator\n",
                         "IOCommon: assertion rule 5 \"Ignore\" skipped: unknown action "
                         "\"Ignore\"" +
                             actions,
                         // The sweep ends where the site table's block is the one that
                         // fails: the rules are read without it, and that is said once.
                         "IOCommon: the assertion site table cannot be made (out of memory): "
                         "each assertion is decided from the rules, `once` reports every one, "
                         "`count` counts without sites\n",
                     }));
  KeepBlocks(VQTesting::LiveBlockCount() - LiveAtStart());  // the rules, kept for the process

  // Read for good: the rule that applies does, and nothing is named again.
  EXPECT_TRUE(Raise("x", "C:\\src\\Dropped.cpp", 2).Empty());
  EXPECT_EQ(Raise("x", "C:\\src\\Other.cpp", 3).pieces, Banner("x", "C:\\src\\Other.cpp", 3));
}

}  // namespace
