// `once` remembers OnceTable::kCapacity (4,096) assertions, and reports every one beyond
// them each time it comes: it never drops one it could not remember.
#include <string>

#include <gtest/gtest.h>

#include "VQRootTesting.hpp"
#include "assert_filter/AssertFilterTestSupport.hpp"
#include "assert_filter/OnceTable.hpp"
#include "host/TD_Root.hpp"

namespace {

using namespace AssertTests;

struct FalseWithOnce {
  static void Use() {
    VQTesting::UseFixedPreferenceStore(0, false);
    SetAssertionRules("once:Bound.cpp");
  }
  static constexpr std::optional<Assertion> kFirstAssertion =
      Assertion{"x", "C:\\src\\Other.cpp", 1};
};
using AssertRulesOnceBoundTest = HandlerTest<FalseWithOnce>;

constexpr int kCapacity = static_cast<int>(OAH::OnceTable::kCapacity);

TEST_F(AssertRulesOnceBoundTest, BeyondItsCapacityEveryAssertionIsReported) {
  const char* const path = "C:\\src\\Bound.cpp";
  int reported = 0;
  for (int line = 0; line < kCapacity; ++line) {
    reported += Raise("x", path, line).pieces.size() == 8;
  }
  EXPECT_EQ(reported, kCapacity);
  KeepBlocks(OAH::OnceTable::kCapacity);
  EXPECT_EQ(VQTesting::LiveBlockCount(), LiveAtStart() + OAH::OnceTable::kCapacity);

  int repeated = 0;
  for (int line = 0; line < kCapacity; ++line) repeated += !Raise("x", path, line).Empty();
  EXPECT_EQ(repeated, 0);
  // Full: a new one is reported each time, and nothing more is kept.
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(Raise("x", path, kCapacity).pieces, Banner("x", path, kCapacity));
    EXPECT_EQ(Raise("y", path, 0).pieces, Banner("y", path, 0));
  }
  EXPECT_EQ(VQTesting::LiveBlockCount(), LiveAtStart() + OAH::OnceTable::kCapacity);
}

}  // namespace
