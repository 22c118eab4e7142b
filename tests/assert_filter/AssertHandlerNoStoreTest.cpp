// The filtering handler when no preference store can be opened: the flag keeps its
// default (false) for the rest of the process, nothing is closed, nothing retried.
#include <gtest/gtest.h>

#include "VQRootTesting.hpp"
#include "assert_filter/AssertFilterTestSupport.hpp"
#include "assert_filter/OverrideODAAssertHandler.hpp"

namespace {

using namespace AssertTests;

struct NoStore {
  static void Use() { VQTesting::UseMissingPreferenceStore(); }
  static constexpr std::optional<Assertion> kFirstAssertion = std::nullopt;
};
using AssertHandlerNoStoreTest = HandlerTest<NoStore>;

TEST_F(AssertHandlerNoStoreTest, BannerWithoutClosingOrOpeningAgain) {
  const Output first = Raise("a != b", "/src/oda/BmOther.cpp", 4);
  EXPECT_EQ(first.pieces, Banner("a != b", "/src/oda/BmOther.cpp", 4));
  EXPECT_TRUE(first.breaks.empty());

  // A store that appears later is not consulted.
  VQTesting::UseFixedPreferenceStore(0, true);
  const Output second = Raise("a != b", "/src/oda/BmOther.cpp", 5);
  EXPECT_EQ(second.pieces, Banner("a != b", "/src/oda/BmOther.cpp", 5));
  EXPECT_TRUE(second.breaks.empty());

  EXPECT_EQ(VQTesting::OpenRootKeyCount(), 1u);
  EXPECT_EQ(VQTesting::CloseRootKeyCount(), 0u);
  EXPECT_TRUE(VQTesting::ReadBoolCalls().empty());
}

}  // namespace
