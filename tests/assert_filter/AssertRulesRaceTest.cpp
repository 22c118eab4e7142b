// Threads that raise the same new assertion at once under `once`: exactly one of them
// reports it, with no lock on the way (ThreadSanitizer watches the table's slots).
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "VQRootTesting.hpp"
#include "assert_filter/AssertFilterTestSupport.hpp"
#include "assert_filter/ThreadTestSupport.hpp"
#include "host/TD_Root.hpp"

namespace {

using namespace AssertTests;

struct FalseWithOnce {
  static void Use() {
    VQTesting::UseFixedPreferenceStore(0, false);
    SetAssertionRules("once:Race.cpp");
  }
  static constexpr std::optional<Assertion> kFirstAssertion =
      Assertion{"x", "C:\\src\\Other.cpp", 1};
};
using AssertRulesRaceTest = HandlerTest<FalseWithOnce>;

// Each round a new line, raised by every thread at once; returns how often each line's
// banner came out.
std::map<std::string, int> RaceRounds(std::size_t threads, int firstLine, int rounds) {
  const Output output = Observe([&] {
    for (int round = 0; round < rounds; ++round) {
      RunTogether(threads, [&](std::size_t) {
        OdAssert("p != nullptr", "C:\\src\\Race.cpp", firstLine + round);
      });
    }
  });
  std::map<std::string, int> banners;
  for (const std::string& piece : output.pieces) {
    if (piece.rfind("Line: ", 0) == 0) ++banners[piece];
  }
  return banners;
}

TEST_F(AssertRulesRaceTest, OneNewAssertionOnSeveralThreadsIsReportedOnce) {
  const struct {
    std::size_t threads;
    int firstLine;
    int rounds;
  } races[] = {{2, 0, 200}, {8, 1000, 50}};
  for (const auto& race : races) {
    const std::map<std::string, int> banners =
        RaceRounds(race.threads, race.firstLine, race.rounds);
    EXPECT_EQ(banners.size(), static_cast<std::size_t>(race.rounds)) << race.threads << " threads";
    for (const auto& [line, count] : banners) {
      EXPECT_EQ(count, 1) << line << ", " << race.threads << " threads";
    }
  }
}

}  // namespace
