// The handler with assertion rules, the show flag false. One set of rules for the process
// (the module reads them once), each about files of its own, so that every case below
// sees one rule, or the rules it is about, at work.
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VQRootTesting.hpp"
#include "assert_filter/AssertFilterTestSupport.hpp"
#include "assert_filter/RuleActionList.hpp"
#include "host/TD_Root.hpp"

namespace {

using namespace AssertTests;

// In the order written; the number of each is its place, from 1.
const char* const kRules[] = {
    "ignore:Ignored.cpp",
    "report:Reported.cpp",
    "banner:Banner.cpp",
    "break:Break.cpp",
    "once:Once.cpp",
    "once:Once*.cpp",
    "ignore:Wild*Card.cpp",
    "ignore:Q?.cpp",
    "ignore:*:4242",
    "ignore:Lines.cpp:-7",
    "ignore:::only this expression",
    "ignore:Scoped.cpp:*:a::b != nullptr",
    "ignore:Last.cpp",
    "report:Last.cpp:5",
    "report:Earlier.cpp:5",
    "ignore:Earlier.cpp",
    "report:BmElemSetTrackingImpl.cpp:99",
    "  ignore : Spaced.cpp : 8 :  x > 0  ",
    "ignore:Donn\xc3\xa9"
    "es.cpp:*:\xc3\xa9 > 0",
    "ignore:Kanji.cpp:*:\xe6\x97\xa5",
    "bogus",
    "ignore:Skipped.cpp:twelve",
    "ignore:src/Skipped.cpp",
    "once:Fault.cpp",
};

// The value: the rules above, separated by ';' and, now and then, by line ends.
std::string RulesValue() {
  std::string value;
  const char* const separators[] = {";", "\n", ";", "\r\n"};
  std::size_t i = 0;
  for (const char* rule : kRules) {
    if (!value.empty()) value += separators[i++ % 4];
    value += rule;
  }
  return value;
}

struct FalseWithRules {
  static void Use() {
    VQTesting::UseFixedPreferenceStore(0, false);
    SetAssertionRules(RulesValue());
  }
  // Dropped by its rule: the first call's output is the skipped rules' lines alone.
  static constexpr std::optional<Assertion> kFirstAssertion =
      Assertion{"x > 0", "C:\\src\\Ignored.cpp", 1};
};
using AssertRulesTest = HandlerTest<FalseWithRules>;

TEST_F(AssertRulesTest, SkippedRulesAreNamedOnceAtTheFirstAssertion) {
  const std::string actions = ActionList();
  EXPECT_EQ(
      TheFirstCall().output.pieces,
      (std::vector<std::string>{
          "IOCommon: assertion rule 21 \"bogus\" skipped: unknown action \"bogus\"" + actions +
              "\n",
          "IOCommon: assertion rule 22 \"ignore:Skipped.cpp:twelve\" skipped: line \"twelve\" is "
          "not a number\n",
          "IOCommon: assertion rule 23 \"ignore:src/Skipped.cpp\" skipped: file name "
          "\"src/Skipped.cpp\" holds a path separator\n"}));
  EXPECT_TRUE(TheFirstCall().output.breaks.empty());
  // Not again, and the other rules apply.
  EXPECT_EQ(Raise("x", "C:\\src\\Skipped.cpp", 12).pieces, Banner("x", "C:\\src\\Skipped.cpp", 12));
  EXPECT_TRUE(Raise("x", "C:\\src\\Ignored.cpp", 12).Empty());
}

enum class Seen { Nothing, TheBanner, ABreak };

struct Case {
  std::string expression;
  std::string path;
  int line;
  Seen seen;
  bool nullExpression = false;
};

void ExpectSeen(const Case& c) {
  const char* const expression = c.nullExpression ? nullptr : c.expression.c_str();
  const Output output = Raise(expression, c.path.c_str(), c.line);
  const std::string shown = c.nullExpression ? "(null)" : c.expression;
  const std::string what = shown + " | " + c.path + " | " + std::to_string(c.line);
  switch (c.seen) {
    case Seen::Nothing: EXPECT_TRUE(output.Empty()) << what; break;
    case Seen::TheBanner:
      EXPECT_EQ(output.pieces, Banner(shown, c.path, c.line)) << what;
      EXPECT_TRUE(output.breaks.empty()) << what;
      break;
    case Seen::ABreak:
      ASSERT_EQ(output.breaks.size(), 1u) << what;
      EXPECT_EQ(output.breaks[0].path, c.path);
      EXPECT_EQ(output.breaks[0].line, static_cast<unsigned int>(c.line));
      EXPECT_EQ(output.breaks[0].expression,
                expression != nullptr ? std::optional<std::string>(expression) : std::nullopt);
      EXPECT_EQ(output.pieces, std::vector<std::string>{
                                   DBBreakLine(c.path, static_cast<unsigned int>(c.line), shown)});
      break;
  }
}

TEST_F(AssertRulesTest, EachActionAndEachFieldsWildcard) {
  const Case cases[] = {
      // Actions; FILE matches the last name only, case and all.
      {"x > 0", "C:\\src\\Ignored.cpp", 1, Seen::Nothing},
      {"y", "/src/other/Ignored.cpp", -3, Seen::Nothing},
      {"x > 0", "Ignored.cpp", 1, Seen::Nothing},
      {"", "C:\\src\\Ignored.cpp", 0, Seen::Nothing, true},
      {"x > 0", "C:\\src\\ignored.cpp", 1, Seen::TheBanner},
      {"x > 0", "C:\\src\\Ignored.cpp\\Other.cpp", 1, Seen::TheBanner},
      {"x > 0", "C:\\src\\Reported.cpp", 1, Seen::TheBanner},
      {"x > 0", "C:\\src\\Banner.cpp", 2, Seen::TheBanner},
      {"x > 0", "C:\\src\\Break.cpp", 3, Seen::ABreak},
      {"", "C:\\src\\Break.cpp", 3, Seen::ABreak, true},
      // '*' and '?' in FILE.
      {"x > 0", "C:\\src\\WildCard.cpp", 1, Seen::Nothing},
      {"x > 0", "C:\\src\\Wild-any-Card.cpp", 1, Seen::Nothing},
      {"x > 0", "C:\\src\\WildCard.h", 1, Seen::TheBanner},
      {"x > 0", "C:\\src\\Q1.cpp", 1, Seen::Nothing},
      {"x > 0", SystemText("C:\\src\\Q\xc3\xa9.cpp"), 1, Seen::Nothing},
      {"x > 0", "C:\\src\\Q12.cpp", 1, Seen::TheBanner},
      {"x > 0", "C:\\src\\Q.cpp", 1, Seen::TheBanner},
      // LINE, negative ones too, with any file; a rule's line and nothing else.
      {"anything", "C:\\src\\Any.cpp", 4242, Seen::Nothing},
      {"anything", "Any.cpp", 4243, Seen::TheBanner},
      {"x", "C:\\src\\Lines.cpp", -7, Seen::Nothing},
      {"x", "C:\\src\\Lines.cpp", 7, Seen::TheBanner},
      // EXPRESSION, exactly, the assertion's text as it comes; ':' in it.
      {"only this expression", "C:\\a\\Any.cpp", 3, Seen::Nothing},
      {"only this expression ", "C:\\a\\Any.cpp", 3, Seen::TheBanner},
      {" only this expression", "C:\\a\\Any.cpp", 3, Seen::TheBanner},
      {"a::b != nullptr", "C:\\src\\Scoped.cpp", 1, Seen::Nothing},
      {"a::b", "C:\\src\\Scoped.cpp", 1, Seen::TheBanner},
      // White space around a rule's fields, not around the assertion's texts.
      {"x > 0", "C:\\src\\Spaced.cpp", 8, Seen::Nothing},
      {"x > 0", "C:\\src\\Spaced.cpp", 9, Seen::TheBanner},
      {" x > 0", "C:\\src\\Spaced.cpp", 8, Seen::TheBanner},
      // Beyond ASCII, in what the system's narrow encoding holds.
      {SystemText("\xc3\xa9 > 0"),
       SystemText("C:\\Donn\xc3\xa9"
                  "es.cpp"),
       1, Seen::Nothing},
      {SystemText("e > 0"),
       SystemText("C:\\Donn\xc3\xa9"
                  "es.cpp"),
       1, Seen::TheBanner},
      // No rule: as without rules.
      {"x", "C:\\src\\NoRule.cpp", 1, Seen::TheBanner},
      {"x", "", 1, Seen::TheBanner},
  };
  for (const Case& c : cases) ExpectSeen(c);
}

// On Windows the ANSI code page holds no 日: no assertion can carry it, and the '?' that
// stands for it elsewhere is not taken for it.
TEST_F(AssertRulesTest, AnExpressionTheNarrowEncodingCannotHoldMatchesNothingElse) {
#if defined(_WIN32)
  ExpectSeen({SystemText("\xe6\x97\xa5"), "C:\\src\\Kanji.cpp", 1, Seen::TheBanner});
  ExpectSeen({"?", "C:\\src\\Kanji.cpp", 1, Seen::TheBanner});
#else
  ExpectSeen({"\xe6\x97\xa5", "C:\\src\\Kanji.cpp", 1, Seen::Nothing});
#endif
}

TEST_F(AssertRulesTest, TheLastRuleThatMatchesDecides) {
  const Case cases[] = {
      // ignore, then report at line 5: only line 5 is reported.
      {"x", "C:\\src\\Last.cpp", 4, Seen::Nothing},
      {"x", "C:\\src\\Last.cpp", 5, Seen::TheBanner},
      // report at line 5, then ignore: the ignore wins everywhere.
      {"x", "C:\\src\\Earlier.cpp", 5, Seen::Nothing},
      {"x", "C:\\src\\Earlier.cpp", 4, Seen::Nothing},
  };
  for (const Case& c : cases) ExpectSeen(c);
}

TEST_F(AssertRulesTest, ARuleWrittenOverridesTheBuiltInOne) {
  // The built-in rule matches by the joined key, a rule written by its fields.
  const Case cases[] = {
      {kListedExpression, kListedPath, 99, Seen::TheBanner},
      {kListedExpression, "/src/BmElemSetTrackingImpl.cpp", 99, Seen::TheBanner},
      {kListedExpression, kListedPath, 12, Seen::Nothing},
      {"idx < localIds.size()B", "C:\\ODA\\mElemSetTrackingImpl.cpp", 12, Seen::Nothing},
      {"other", kListedPath, 99, Seen::TheBanner},
  };
  for (const Case& c : cases) ExpectSeen(c);
}

TEST_F(AssertRulesTest, OnceReportsEachExpressionFileAndLineOnce) {
  const Case firsts[] = {
      {"x > 0", "C:\\src\\Once.cpp", 1, Seen::TheBanner},
      {"x > 0", "C:\\src\\Once.cpp", 2, Seen::TheBanner},
      {"y > 0", "C:\\src\\Once.cpp", 1, Seen::TheBanner},
      {"", "C:\\src\\Once.cpp", 1, Seen::TheBanner, true},
  };
  const Case repeats[] = {
      {"x > 0", "C:\\src\\Once.cpp", 1, Seen::Nothing},
      // The file's name counts, not its folder.
      {"x > 0", "/elsewhere/Once.cpp", 1, Seen::Nothing},
      {"x > 0", "C:\\src\\Once.cpp", 2, Seen::Nothing},
      {"y > 0", "C:\\src\\Once.cpp", 1, Seen::Nothing},
      // A null expression is the empty one.
      {"", "C:\\src\\Once.cpp", 1, Seen::Nothing},
      {"", "C:\\src\\Once.cpp", 1, Seen::Nothing, true},
  };
  const std::size_t sites = HandlerSites()->SiteCount();
  const std::size_t spellings = HandlerSites()->SpellingCount();
  for (const Case& c : firsts) ExpectSeen(c);
  // Each first one is remembered as a site, and its spelling.
  EXPECT_EQ(HandlerSites()->SiteCount(), sites + 4);
  EXPECT_EQ(HandlerSites()->SpellingCount(), spellings + 4);
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : repeats) ExpectSeen(c);
  }
  // One more spelling of a site: "/elsewhere/Once.cpp".
  EXPECT_EQ(HandlerSites()->SiteCount(), sites + 4);
  EXPECT_EQ(HandlerSites()->SpellingCount(), spellings + 5);
}

// The name counts, so one expression and line in two files are two sites.
TEST_F(AssertRulesTest, OnceTellsFilesApart) {
  for (int round = 0; round < 2; ++round) {
    const Seen seen = round == 0 ? Seen::TheBanner : Seen::Nothing;
    ExpectSeen({"p != nullptr", "C:\\src\\OnceA.cpp", 7, seen});
    ExpectSeen({"p != nullptr", "C:\\src\\OnceB.cpp", 7, seen});
  }
}

TEST_F(AssertRulesTest, OnceReportsWhatItCouldNotRemember) {
  VQTesting::FailAllocationAfter(0);
  ExpectSeen({"x", "C:\\src\\Fault.cpp", 1, Seen::TheBanner});
  VQTesting::NeverFailAllocations();
  EXPECT_EQ(VQTesting::LiveBlockCount(), LiveAtStart());
  // Never seen, as far as the table knows: reported, now remembered, then dropped.
  ExpectSeen({"x", "C:\\src\\Fault.cpp", 1, Seen::TheBanner});
  ExpectSeen({"x", "C:\\src\\Fault.cpp", 1, Seen::Nothing});
}

}  // namespace
