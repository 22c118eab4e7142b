// The rule set and its site table on their own, made and destroyed by each test, outside
// the handler's once-per-process state: what `count` counts and the summary it prints,
// the table's probes and bound, a table that cannot be made, and threads at the bound.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LeakCheckedTest.hpp"
#include "VQRootTesting.hpp"
#include "assert_filter/AssertFilterTestSupport.hpp"
#include "assert_filter/AssertionRuleSet.hpp"
#include "assert_filter/SiteTable.hpp"
#include "assert_filter/ThreadTestSupport.hpp"

namespace {

using namespace AssertTests;
using OAH::AssertionRuleSet;
using OAH::SiteTable;

constexpr int kCapacity = static_cast<int>(SiteTable::kCapacity);

std::unique_ptr<AssertionRuleSet> MakeRules(const char* value) {
  return std::make_unique<AssertionRuleSet>(OAH::ParseAssertionRules(value));
}

// Raises one call `times` times with the show flag false; what came out.
Output Apply(AssertionRuleSet& rules, const char* expression, const char* path, int line,
             int times = 1) {
  return Observe([&] {
    for (int i = 0; i < times; ++i) rules.Apply(false, expression, path, line);
  });
}

std::vector<std::string> Summary(const AssertionRuleSet& rules) {
  return Observe([&] { rules.PrintCountSummary(); }).pieces;
}

std::size_t Banners(const Output& output) {
  std::size_t banners = 0;
  for (const std::string& piece : output.pieces) banners += piece.rfind("Line: ", 0) == 0;
  return banners;
}

using AssertRuleSetTest = Tests::LeakCheckedTest;

TEST_F(AssertRuleSetTest, CountReportsNothingAndTheSummaryHasItsShape) {
  const auto rules = MakeRules("count");
  // The built-in key too: the rule written later decides.
  EXPECT_TRUE(
      Apply(*rules, "idx < localIds.size()", "C:\\ODA\\BmElemSetTrackingImpl.cpp", 40, 12000)
          .Empty());
  EXPECT_TRUE(Apply(*rules, "pCurve != nullptr", "C:\\ODA\\BmGeometry.cpp", 88, 300).Empty());
  EXPECT_TRUE(Apply(*rules, "p != nullptr", "/src/Other.cpp", 7, 45).Empty());
  EXPECT_EQ(Summary(*rules),
            (std::vector<std::string>{
                "IOCommon: 12,345 assertions counted at 3 sites\n",
                "IOCommon:   12,000  BmElemSetTrackingImpl.cpp:40  idx < localIds.size()\n",
                "IOCommon:      300  BmGeometry.cpp:88  pCurve != nullptr\n",
                "IOCommon:       45  Other.cpp:7  p != nullptr\n"}));
}

TEST_F(AssertRuleSetTest, NothingCountedPrintsNoSummary) {
  const auto rules = MakeRules("count:Never.cpp;once");
  EXPECT_EQ(Apply(*rules, "x", "C:\\src\\Other.cpp", 1).pieces.size(), 8u);
  EXPECT_TRUE(Summary(*rules).empty());
}

// An ODA header reaches the handler under each including file's path.
TEST_F(AssertRuleSetTest, SpellingsOfOnePathShareOneSite) {
  const auto rules = MakeRules("count");
  for (const char* path : {"C:\\a\\Shared.h", "/b/c/Shared.h", "Shared.h", "C:\\a\\Shared.h"}) {
    EXPECT_TRUE(Apply(*rules, "e", path, 5).Empty());
  }
  EXPECT_TRUE(Apply(*rules, "e", "C:\\a\\Other.h", 5).Empty());
  EXPECT_EQ(Summary(*rules), (std::vector<std::string>{
                                 "IOCommon: 5 assertions counted at 2 sites\n",
                                 "IOCommon:   4  Shared.h:5  e\n",
                                 "IOCommon:   1  Other.h:5  e\n",
                             }));
}

TEST_F(AssertRuleSetTest, TheSummaryShowsTwentySitesAndHowManyMore) {
  const auto rules = MakeRules("count:Site*.cpp");
  // Site k is raised k times; two of equal count are shown by file, line, expression.
  for (int k = 1; k <= 25; ++k) {
    const std::string path = "C:\\src\\Site" + std::to_string(k % 10) + ".cpp";
    Apply(*rules, "n > 0", path.c_str(), k, k);
  }
  const std::vector<std::string> summary = Summary(*rules);
  ASSERT_EQ(summary.size(), 22u);
  EXPECT_EQ(summary[0], "IOCommon: 325 assertions counted at 25 sites\n");
  EXPECT_EQ(summary[1], "IOCommon:   25  Site5.cpp:25  n > 0\n");
  EXPECT_EQ(summary[2], "IOCommon:   24  Site4.cpp:24  n > 0\n");
  EXPECT_EQ(summary[20], "IOCommon:    6  Site6.cpp:6  n > 0\n");
  EXPECT_EQ(summary[21], "IOCommon:   and 5 more sites with 15 assertions\n");
}

TEST_F(AssertRuleSetTest, ALongSiteLineIsCutAtACharacter) {
  const auto rules = MakeRules("count");
  // 199 bytes, then a two-byte character across the bound of 200.
  const std::string expression = std::string(199, 'x') + "\xc3\xa9" + "tail";
  Apply(*rules, expression.c_str(), "C:\\src\\Long.cpp", 1);
  const std::vector<std::string> summary = Summary(*rules);
  ASSERT_EQ(summary.size(), 2u);
  EXPECT_EQ(summary[1], "IOCommon:   1  Long.cpp:1  " + std::string(199, 'x') + "...\n");
}

// Keys whose probes start at the last slot: the second and third wrap to the first slots.
TEST_F(AssertRuleSetTest, ProbesCrossTheLastSlot) {
  SiteTable* const table = SiteTable::Make();
  ASSERT_NE(table, nullptr);
  std::vector<int> spellingLines;
  std::vector<int> siteLines;
  const VQ::UniString file("Wrap.cpp", VQ_CHARCODE_UTF8);
  for (int line = 0; spellingLines.size() < 3 || siteLines.size() < 3; ++line) {
    const SiteTable::Call call("e", "C:\\Wrap.cpp", line);
    if (spellingLines.size() < 3 && SiteTable::HomeSlot(call.hash) == SiteTable::kSlots - 1) {
      spellingLines.push_back(line);
    }
    if (siteLines.size() < 3 &&
        SiteTable::HomeSlot(SiteTable::SiteHash("e", file, line)) == SiteTable::kSlots - 1) {
      siteLines.push_back(line);
    }
  }
  std::vector<SiteTable::Site*> sites;
  for (int line : siteLines) {
    const SiteTable::PlacedSite placed = table->PlaceSite("e", file, line);
    EXPECT_EQ(placed.placement, SiteTable::Placement::Placed) << line;
    sites.push_back(placed.site);
  }
  for (std::size_t i = 0; i < siteLines.size(); ++i) {
    EXPECT_EQ(table->PlaceSite("e", file, siteLines[i]).site, sites[i]) << siteLines[i];
  }
  for (int line : spellingLines) {
    table->PlaceSpelling(SiteTable::Call("e", "C:\\Wrap.cpp", line), OAH::RuleAction::Ignore,
                         nullptr);
  }
  for (int line : spellingLines) {
    const SiteTable::Spelling* const found =
        table->Find(SiteTable::Call("e", "C:\\Wrap.cpp", line));
    ASSERT_NE(found, nullptr) << line;
    EXPECT_EQ(found->line, line);
  }
  EXPECT_EQ(table->SiteCount(), 3u);
  EXPECT_EQ(table->SpellingCount(), 3u);
  SiteTable::Destroy(table);
}

// Without the table nothing is remembered: `once` reports every call, `count` counts
// each one as not placed, and the reason is named once, when the rules are read.
TEST_F(AssertRuleSetTest, ATableThatCannotBeMadeDropsNothing) {
  SetAssertionRules("once:Once.cpp;count:Counted.cpp");
  bool tableFailed = false;
  for (std::size_t k = 0; !tableFailed; ++k) {
    ASSERT_LT(k, 64u) << "the rules were read without the table ever failing";
    VQTesting::FailAllocationAfter(k);
    std::optional<AssertionRuleSet> rules;
    Output read;
    try {
      read = Observe([&] { rules.emplace(AssertionRuleSet::FromVariable{}); });
    } catch (const std::bad_alloc&) {
      continue;  // one of the rules' own allocations
    }
    VQTesting::NeverFailAllocations();
    ASSERT_EQ(rules->Sites(), nullptr) << "allocation " << k << ": the table is the last one";
    tableFailed = true;
    EXPECT_EQ(read.pieces,
              std::vector<std::string>{"IOCommon: the assertion site table cannot be made (out of "
                                       "memory): each assertion is decided from the rules, `once` "
                                       "reports every one, `count` counts without sites\n"});
    EXPECT_EQ(Banners(Apply(*rules, "x", "C:\\src\\Once.cpp", 1, 3)), 3u);
    EXPECT_TRUE(Apply(*rules, "x", "C:\\src\\Counted.cpp", 1, 2).Empty());
    EXPECT_EQ(Summary(*rules),
              std::vector<std::string>{"IOCommon: 0 assertions counted at 0 sites and 2 not placed "
                                       "at a site\n"});
  }
  SetAssertionRules(std::nullopt);
}

// Each allocation of a first call failed in turn (the location's, the site's record, a
// new chunk for the records): the call throws, or `once` reports it; a site that was
// not remembered is reported again, one that was is dropped. Never a drop before a report.
TEST_F(AssertRuleSetTest, AFailedAllocationOfAFirstCallDropsNothing) {
  const auto rules = MakeRules("once");
  // Long texts: the location allocates, and the records fill chunks quickly.
  const std::string path = "C:\\ODA\\" + std::string(180, 'd') + "\\Faulty.cpp";
  const std::string expression = std::string(300, 'e');
  for (int line = 0; line < 400; ++line) {
    VQTesting::FailAllocationAfter(static_cast<std::size_t>(line % 6));
    bool thrown = false;
    Output first;
    try {
      first = Apply(*rules, expression.c_str(), path.c_str(), line);
    } catch (const std::bad_alloc&) {
      thrown = true;
    }
    VQTesting::NeverFailAllocations();
    if (!thrown) {
      EXPECT_EQ(Banners(first), 1u) << "line " << line;
    }
    const Output again = Apply(*rules, expression.c_str(), path.c_str(), line);
    const Output third = Apply(*rules, expression.c_str(), path.c_str(), line);
    // Remembered by the second call at the latest, so the third is a repeat.
    EXPECT_LE(Banners(again), 1u) << "line " << line;
    EXPECT_EQ(Banners(third), 0u) << "line " << line;
    if (thrown) {
      EXPECT_EQ(Banners(again), 1u) << "line " << line;
    }
  }
}

// A value whose every rule is skipped makes no rules and no table, and still names them.
TEST_F(AssertRuleSetTest, ABogusValueAloneStillNamesItsRule) {
  SetAssertionRules("bogus");
  std::optional<AssertionRuleSet> rules;
  const Output read = Observe([&] { rules.emplace(AssertionRuleSet::FromVariable{}); });
  EXPECT_EQ(read.pieces,
            std::vector<std::string>{"IOCommon: assertion rule 1 \"bogus\" skipped: unknown action "
                                     "\"bogus\" (ignore, report, once, banner, break or count)\n"});
  EXPECT_TRUE(rules->Empty());
  EXPECT_EQ(rules->Sites(), nullptr);
  SetAssertionRules(std::nullopt);
}

// Counts are exact on many threads, at sites and without one (the table full).
TEST_F(AssertRuleSetTest, CountsAreExactOnThreads) {
  const auto rules = MakeRules("count");
  Apply(*rules, "h", "C:\\src\\Hot.cpp", 1);
  Apply(*rules, "h", "C:\\src\\Hot.cpp", 2);
  for (int line = 0; line < kCapacity - 2; ++line) Apply(*rules, "f", "C:\\src\\Fill.cpp", line);
  ASSERT_EQ(rules->Sites()->SiteCount(), SiteTable::kCapacity);
  constexpr std::size_t kThreads = 8;
  constexpr int kCalls = 1000;
  const Output output = Observe([&] {
    RunTogether(kThreads, [&](std::size_t thread) {
      const int own = 9000 + static_cast<int>(thread);
      for (int i = 0; i < kCalls; ++i) {
        rules->Apply(false, "h", "C:\\src\\Hot.cpp", 1);
        rules->Apply(false, "h", "/elsewhere/Hot.cpp", 2);
        rules->Apply(false, "u", "C:\\src\\Unplaced.cpp", own);
        rules->Apply(false, "u", "C:\\src\\Unplaced.cpp", 9999);
      }
    });
  });
  EXPECT_TRUE(output.Empty());
  const std::vector<std::string> summary = Summary(*rules);
  ASSERT_GE(summary.size(), 3u);
  EXPECT_EQ(summary[0],
            "IOCommon: 20,096 assertions counted at 4,096 sites and 16,000 not "
            "placed at a site\n");
  EXPECT_EQ(summary[1], "IOCommon:   8,001  Hot.cpp:1  h\n");
  EXPECT_EQ(summary[2], "IOCommon:   8,001  Hot.cpp:2  h\n");
}

// Many threads bring one new site as it takes the table's last place: it is reported
// once, and remembered; the next new site, beyond the bound, by every thread.
TEST_F(AssertRuleSetTest, OneNewSiteAtTheBoundIsReportedOnceOnManyThreads) {
  constexpr std::size_t kThreads = 8;
  for (int round = 0; round < 3; ++round) {
    const auto rules = MakeRules("once");
    for (int line = 0; line < kCapacity - 1; ++line) Apply(*rules, "f", "C:\\src\\Fill.cpp", line);
    const auto together = [&](int line) {
      return Banners(Observe([&] {
        RunTogether(kThreads, [&](std::size_t) { rules->Apply(false, "p", "C:\\Race.cpp", line); });
      }));
    };
    EXPECT_EQ(together(0), 1u) << "round " << round;
    EXPECT_EQ(rules->Sites()->SiteCount(), SiteTable::kCapacity);
    EXPECT_TRUE(Apply(*rules, "p", "C:\\Race.cpp", 0).Empty()) << "round " << round;
    EXPECT_EQ(together(1), kThreads) << "round " << round;
  }
}

}  // namespace
