// 32 threads make the process's first assertion at once and the store's first read
// throws: that exception reaches exactly one caller, one other thread initialises the
// flag again, and everybody else reports with it.
#include <atomic>
#include <set>
#include <stdexcept>

#include <gtest/gtest.h>

#include "VQRootTesting.hpp"
#include "assert_filter/AssertFilterTestSupport.hpp"
#include "assert_filter/OverrideODAAssertHandler.hpp"
#include "assert_filter/ThreadTestSupport.hpp"
#include "host/TD_Root.hpp"

namespace {

using namespace AssertTests;

constexpr std::size_t kThreads = 32;

// GCC's ThreadSanitizer runtime does not wake the threads that wait for a static's
// initialisation when that initialisation ends with an exception: they would sleep for
// good (the plain runtime and clang's sanitizer wake them). Under it the failing call
// runs before the others start, and only the retry races.
#if defined(__SANITIZE_THREAD__) && !defined(__clang__)
constexpr bool kWaitersWakeAfterAFailure = false;
#else
constexpr bool kWaitersWakeAfterAFailure = true;
#endif

struct TrueInAStoreWhoseFirstReadThrows {
  static void Use() {
    VQTesting::UseFixedPreferenceStore(0, true);
    VQTesting::FailReadBool(VQTesting::ReadBoolFault::RuntimeError);
  }
  static constexpr std::optional<Assertion> kFirstAssertion = std::nullopt;
};
using AssertHandlerFirstCallRetryTest = HandlerTest<TrueInAStoreWhoseFirstReadThrows>;

TEST_F(AssertHandlerFirstCallRetryTest, AFailedInitialisationIsRetriedOnceByAnotherThread) {
  std::atomic<int> failedLine{-1};
  std::atomic<std::size_t> exceptions{0};
  const auto raise = [&](std::size_t i) {
    try {
      OdAssert("value != nullptr", "C:\\ODA\\BimRv\\BmThreaded.cpp", static_cast<int>(i));
    } catch (const std::runtime_error&) {
      exceptions.fetch_add(1);
      failedLine.store(static_cast<int>(i));
    }
  };
  const Output output = Observe([&] {
    if (kWaitersWakeAfterAFailure) {
      RunTogether(kThreads, raise);
    } else {
      raise(0);
      RunTogether(kThreads - 1, [&](std::size_t i) { raise(i + 1); });
    }
  });

  EXPECT_EQ(exceptions.load(), 1u);
  EXPECT_EQ(VQTesting::OpenRootKeyCount(), 2u);
  EXPECT_EQ(VQTesting::CloseRootKeyCount(), 2u);
  EXPECT_EQ(VQTesting::ReadBoolCalls().size(), 2u);

  // Every caller but the one that got the exception broke with the true flag.
  ASSERT_EQ(output.breaks.size(), kThreads - 1);
  std::set<unsigned int> lines;
  for (const VQTesting::DBBreakCall& call : output.breaks) lines.insert(call.line);
  EXPECT_EQ(lines.size(), kThreads - 1);
  EXPECT_EQ(lines.count(static_cast<unsigned int>(failedLine.load())), 0u);
  EXPECT_EQ(output.pieces.size(), kThreads - 1);
  EXPECT_EQ(VQTesting::LiveBlockCount(), LiveAtStart());

  // Initialised for good: no further read.
  EXPECT_EQ(Raise("a", "b.cpp", 1).breaks.size(), 1u);
  EXPECT_EQ(VQTesting::OpenRootKeyCount(), 2u);
}

}  // namespace
