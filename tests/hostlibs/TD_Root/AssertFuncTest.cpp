#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#if !defined(_WIN32)
#  include <fcntl.h>
#  include <signal.h>
#  include <sys/wait.h>
#  include <unistd.h>
#endif

#include "TD_RootTesting.hpp"
#include "host/TD_Root.hpp"

namespace {

// Distinct callbacks that count their calls, so that tests can tell which one ran.
std::atomic<int> calls[4];
template <int I>
void Counting(const char*, const char*, int) {
  calls[I].fetch_add(1);
}
const OdAssertFuncPtr kCallbacks[] = {&Counting<0>, &Counting<1>, &Counting<2>, &Counting<3>};

class AssertFuncTest : public ::testing::Test {
protected:
  void SetUp() override {
    odSetAssertFunc(nullptr);
    for (std::atomic<int>& count : calls) count.store(0);
  }
  void TearDown() override { odSetAssertFunc(nullptr); }
};

TEST_F(AssertFuncTest, SetReturnsThePreviousCallbackAndRaiseCallsTheInstalledOne) {
  EXPECT_EQ(odSetAssertFunc(kCallbacks[0]), nullptr);
  EXPECT_EQ(ODATesting::InstalledAssertFunc(), kCallbacks[0]);
  EXPECT_EQ(odSetAssertFunc(kCallbacks[1]), kCallbacks[0]);
  EXPECT_EQ(ODATesting::InstalledAssertFunc(), kCallbacks[1]);

  OdAssert("x", "f.cpp", 1);
  EXPECT_EQ(calls[0].load(), 0);
  EXPECT_EQ(calls[1].load(), 1);
  EXPECT_EQ(odSetAssertFunc(nullptr), kCallbacks[1]);
  EXPECT_EQ(ODATesting::InstalledAssertFunc(), nullptr);
}

TEST_F(AssertFuncTest, BuiltInCallbackPrintsOneLineAndCopesWithNullTexts) {
  ::testing::internal::CaptureStderr();
  OdAssert("idx < size", "C:\\ODA\\Bm.cpp", 42);
  OdAssert(nullptr, nullptr, -1);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed,
            "ODA assertion: C:\\ODA\\Bm.cpp:42: idx < size\n"
            "ODA assertion: (null):-1: (null)\n");
  EXPECT_EQ(calls[0].load() + calls[1].load() + calls[2].load() + calls[3].load(), 0);

  const std::string longExpression(5000, 'x');  // beyond any fixed line buffer
  ::testing::internal::CaptureStderr();
  OdAssert(longExpression.c_str(), "f.cpp", 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "ODA assertion: f.cpp:1: " + longExpression + "\n");
}

#if !defined(_WIN32)
// Standard error a pipe whose reader has gone: the built-in callback's line is lost, the
// process (where SIGPIPE ends it by default) is not.
TEST_F(AssertFuncTest, BuiltInCallbackSurvivesAStandardErrorWithoutReader) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    int ends[2];
    if (::pipe(ends) != 0) ::_exit(90);
    ::close(ends[0]);
    ::dup2(ends[1], STDERR_FILENO);
    OdAssert("e", "f.cpp", 1);
    sigset_t pending;
    sigemptyset(&pending);
    ::_exit(sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 0 ? 0 : 1);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status)) : "");
}
#endif

// Every exchange hands back exactly one earlier value: taken together, the values
// returned and the one left installed are the initial null plus every value installed.
TEST_F(AssertFuncTest, ConcurrentExchangesLoseNoCallbackAndRaisesReachOne) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 2000;
  std::vector<std::vector<OdAssertFuncPtr>> returned(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &returned] {
      for (int i = 0; i < kRounds; ++i) {
        returned[static_cast<std::size_t>(t)].push_back(odSetAssertFunc(kCallbacks[t]));
        OdAssert("e", "f", i);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  std::vector<OdAssertFuncPtr> outcome;
  for (const auto& values : returned) outcome.insert(outcome.end(), values.begin(), values.end());
  outcome.push_back(ODATesting::InstalledAssertFunc());
  std::vector<OdAssertFuncPtr> expected(1, nullptr);
  for (int t = 0; t < kThreads; ++t) expected.insert(expected.end(), kRounds, kCallbacks[t]);
  std::sort(outcome.begin(), outcome.end(), std::less<OdAssertFuncPtr>());
  std::sort(expected.begin(), expected.end(), std::less<OdAssertFuncPtr>());
  EXPECT_EQ(outcome, expected);

  // A thread's raise follows its own exchange, so the built-in callback never ran.
  int total = 0;
  for (std::atomic<int>& count : calls) total += count.load();
  EXPECT_EQ(total, kThreads * kRounds);
}

}  // namespace
