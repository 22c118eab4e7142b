// Ignored and reported assertions from many threads at once, with the flag false: every
// banner arrives whole, whatever the interleaving of pieces from different threads.
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "VQRootTesting.hpp"
#include "assert_filter/AssertFilterTestSupport.hpp"
#include "assert_filter/OverrideODAAssertHandler.hpp"
#include "assert_filter/ThreadTestSupport.hpp"
#include "host/TD_Root.hpp"

namespace {

using namespace AssertTests;

// 24 threads times 240 calls give 5,760 assertions, of which 3,840 are reported.
constexpr std::size_t kThreads = 24;
constexpr int kAssertionsPerThread = 240;

// A path of its own per thread keeps one thread's lost piece from being made up for by another's.
std::string ThreadPath(std::size_t thread) {
  return "C:\\ODA\\BimRv\\Threads\\BmThread" + std::to_string(thread) + ".cpp";
}

// Shared by the raising loop and the expectation so that they agree: 0, 3, ... 237 are ignored, 80
// of 240 per thread.
bool IsIgnored(int i) { return i % 3 == 0; }

struct FalseInTheStore {
  static void Use() { VQTesting::UseFixedPreferenceStore(0, false); }
  static constexpr std::optional<Assertion> kFirstAssertion = std::nullopt;
};
using AssertHandlerStressTest = HandlerTest<FalseInTheStore>;

TEST_F(AssertHandlerStressTest, EveryBannerArrivesWhole) {
  const Output output = Observe([] {
    RunTogether(kThreads, [](std::size_t thread) {
      const std::string path = ThreadPath(thread);
      // The folder differs per thread but the file name is the listed one, so these calls must
      // stay silent.
      const std::string listedPath = "C:\\ODA\\Thread" + std::to_string(thread) +
                                     "\\BmElemSetTrackingImpl.cpp";
      for (int i = 0; i < kAssertionsPerThread; ++i) {
        if (IsIgnored(i)) {
          OdAssert(kListedExpression, listedPath.c_str(), i);
        } else {
          OdAssert("element.IsValid()", path.c_str(), i);
        }
      }
    });
  });

  // Threads interleave freely, so pieces are counted rather than compared in order; texts that
  // several banners share add up.
  std::map<std::string, std::size_t> expected;
  for (std::size_t thread = 0; thread < kThreads; ++thread) {
    for (int i = 0; i < kAssertionsPerThread; ++i) {
      if (IsIgnored(i)) continue;
      for (const std::string& piece : Banner("element.IsValid()", ThreadPath(thread), i)) {
        ++expected[piece];
      }
    }
  }
  std::map<std::string, std::size_t> seen;
  for (const std::string& piece : output.pieces) ++seen[piece];
  // Equality of the counts catches a lost, torn or doubled piece, and also output from an ignored
  // assertion.
  EXPECT_EQ(seen, expected);
  EXPECT_TRUE(output.breaks.empty());
  // Whichever thread came first opened the store; the other 23 must not have.
  EXPECT_EQ(VQTesting::OpenRootKeyCount(), 1u);
}

}  // namespace
