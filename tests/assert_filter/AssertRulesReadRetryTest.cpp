// The rules are read once, after the show flag and on their own: a read that fails is
// made again at the next call, and the preference is not read again for it. Through the
// module itself, whose standard-library allocations go through the memory manager, so
// that the read's first allocation can be made to fail.
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VQRootTesting.hpp"
#include "assert_filter/AssertFilterTestSupport.hpp"
#include "host/TD_Root.hpp"

namespace {

using namespace AssertTests;

// Bytes that are no UTF-8 can be set on Linux alone: on Windows the variable is UTF-16.
#if defined(_WIN32)
constexpr char kRules[] = "bogus;ignore:Dropped.cpp";
#else
constexpr char kRules[] = "bogus;ignore:Dropped.cpp;ignore:\xff.cpp";
#endif

// No store: reading the show flag allocates nothing, so the first allocation of the
// process's first assertion is the rules'.
struct NoStoreWithRules {
  static void Use() {
    VQTesting::UseMissingPreferenceStore();
    SetAssertionRules(kRules);
  }
  static constexpr std::optional<Assertion> kFirstAssertion = std::nullopt;
};
using AssertRulesReadRetryTest = HandlerTest<NoStoreWithRules>;

TEST_F(AssertRulesReadRetryTest, AFailedReadIsMadeAgainWithoutThePreference) {
  VQTesting::FailAllocationAfter(0);
  OutputRecorder recorder;
  EXPECT_THROW(OdAssert("x", "C:\\src\\Dropped.cpp", 1), std::bad_alloc);
  EXPECT_TRUE(recorder.Stop().Empty());
  VQTesting::NeverFailAllocations();
  EXPECT_EQ(VQTesting::OpenRootKeyCount(), 1u);
  EXPECT_EQ(VQTesting::LiveBlockCount(), LiveAtStart());

  // Read now, its skipped rules named now, once; a byte that is no UTF-8 as U+FFFD.
  std::vector<std::string> skipped{
      "IOCommon: assertion rule 1 \"bogus\" skipped: unknown action \"bogus\" "
      "(ignore, report, once, banner, break or count)\n"};
#if !defined(_WIN32)
  skipped.push_back("IOCommon: assertion rule 3 \"ignore:\xef\xbf\xbd.cpp\" skipped: not UTF-8\n");
#endif
  const Output read = Raise("x", "C:\\src\\Dropped.cpp", 1);
  EXPECT_EQ(read.pieces, skipped);
  EXPECT_TRUE(read.breaks.empty());
  KeepBlocks(VQTesting::LiveBlockCount() - LiveAtStart());  // the rules, kept for the process
  EXPECT_EQ(Raise("x", "C:\\src\\Other.cpp", 2).pieces, Banner("x", "C:\\src\\Other.cpp", 2));
  EXPECT_EQ(VQTesting::OpenRootKeyCount(), 1u);
}

}  // namespace
