// `once` keeps its state in the site table, which holds SiteTable::kCapacity (4,096) sites:
// each of them is reported once, and every one beyond them each time it comes, so that
// `once` never drops an assertion it could not remember. A record that could not be made
// holds no place.
#include <string>

#include <gtest/gtest.h>

#include "VQRootTesting.hpp"
#include "assert_filter/AssertFilterTestSupport.hpp"
#include "assert_filter/SiteTable.hpp"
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

constexpr int kCapacity = static_cast<int>(OAH::SiteTable::kCapacity);

TEST_F(AssertRulesOnceBoundTest, AFailedRecordHoldsNoPlaceAndBeyondTheBoundAllIsReported) {
  const char* const path = "C:\\src\\Bound.cpp";
  // The site's record cannot be made: reported, and nothing kept.
  VQTesting::FailAllocationAfter(0, true);
  EXPECT_EQ(Raise("x", path, 0).pieces, Banner("x", path, 0));
  VQTesting::NeverFailAllocations();
  EXPECT_EQ(VQTesting::LiveBlockCount(), LiveAtStart());

  // Every place is still there: that site and 4,095 more are each reported once.
  int reported = 0;
  for (int line = 0; line < kCapacity; ++line) {
    reported += Raise("x", path, line).pieces.size() == 8;
  }
  EXPECT_EQ(reported, kCapacity);
  int repeated = 0;
  for (int line = 0; line < kCapacity; ++line) repeated += !Raise("x", path, line).Empty();
  EXPECT_EQ(repeated, 0);
  EXPECT_EQ(HandlerSites()->SiteCount(), OAH::SiteTable::kCapacity);
  // The table's chunks, which the fixture counts as kept.
  const std::size_t kept = VQTesting::LiveBlockCount() - LiveAtStart();

  // Full: a new one is reported each time, and nothing more is kept.
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(Raise("x", path, kCapacity).pieces, Banner("x", path, kCapacity));
    EXPECT_EQ(Raise("y", path, 0).pieces, Banner("y", path, 0));
  }
  EXPECT_EQ(VQTesting::LiveBlockCount(), LiveAtStart() + kept);
}

}  // namespace
