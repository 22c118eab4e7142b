// Fails each allocation of one handler call in turn, through the module as the add-on
// loads it. The first calls are the process's first: the show flag's initialisation
// allocates (the root, the narrow texts), then the key does (a long path and
// expression). A failed call must hand the exception to the caller of OdAssert, leave no
// block behind and print nothing; a failed initialisation must be retried by the next
// call, and a completed one never repeated.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VQRootTesting.hpp"
#include "assert_filter/AssertFilterTestSupport.hpp"
#include "assert_filter/OverrideODAAssertHandler.hpp"
#include "host/TD_Root.hpp"

namespace {

using namespace AssertTests;

struct FalseInTheFile {
  static void Use() { WritePreferences("[RevitInOut]\nShowODAAsserts=false\n"); }
  static constexpr std::optional<Assertion> kFirstAssertion = std::nullopt;
};
using AssertHandlerFaultSweepTest = HandlerTest<FalseInTheFile>;

TEST_F(AssertHandlerFaultSweepTest, EveryFailedAllocationReachesTheCallerAndLeavesNothing) {
  const char* const expression = "elementIndex < trackedElements.size()";
  const char* const path = "C:\\ODA\\BimRv\\Source\\Tracking\\BmElemSetTrackingHelpers.cpp";
  const std::size_t live = LiveAtStart();

  std::vector<std::size_t> opensAfter;  // OpenRootKey calls so far, after attempt k
  for (std::size_t k = 0;; ++k) {
    ASSERT_LT(k, 64u) << "the call never completed";
    VQTesting::FailAllocationAfter(k);
    bool failed = false;
    OutputRecorder recorder;
    try {
      OdAssert(expression, path, 31);
    } catch (const VQ::OutOfMemoryException&) {
      failed = true;
    }
    VQTesting::NeverFailAllocations();
    const Output output = recorder.Stop();
    EXPECT_EQ(VQTesting::LiveBlockCount(), live) << "allocation " << k << " failed";
    opensAfter.push_back(VQTesting::OpenRootKeyCount());
    if (!failed) {
      EXPECT_EQ(output.pieces, Banner(expression, path, 31));
      break;
    }
    EXPECT_TRUE(output.Empty()) << "allocation " << k << " failed";
  }

  // Attempts 0 .. failedInitialisations-1 failed inside the initialisation, each opening
  // the store once more; from then on the flag stood and the store stayed closed.
  const std::size_t failedInitialisations = opensAfter.back() - 1;
  EXPECT_GE(failedInitialisations, 1u);
  EXPECT_LT(failedInitialisations + 1, opensAfter.size()) << "the key never allocated";
  for (std::size_t k = 0; k < opensAfter.size(); ++k) {
    EXPECT_EQ(opensAfter[k], std::min(k, failedInitialisations) + 1) << "after attempt " << k;
  }
  // The read is the initialisation's last step: it happened once.
  EXPECT_EQ(VQTesting::ReadBoolCalls().size(), 1u);

  // Afterwards the module works as before.
  EXPECT_TRUE(Raise(kListedExpression, kListedPath, 12).Empty());
  EXPECT_EQ(Raise(expression, path, 32).pieces, Banner(expression, path, 32));
  EXPECT_EQ(VQTesting::OpenRootKeyCount(), opensAfter.back());
  EXPECT_EQ(VQTesting::LiveBlockCount(), live);
}

}  // namespace
