// The grammar of IOCOMMON_ODA_ASSERTS on its own: what a value reads as, in the rules'
// normal form, which rules are skipped and why, and how a file pattern matches.
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assert_filter/AssertionRules.hpp"
#include "assert_filter/IgnoredAssertions.hpp"

namespace {

struct ParseCase {
  const char* value;
  std::vector<std::string> rules;    // normal forms
  std::vector<std::string> skipped;  // messages
};

std::vector<std::string> NormalForms(const OAH::RuleList& list) {
  std::vector<std::string> forms;
  for (const OAH::AssertionRule& rule : list.rules)
    forms.emplace_back(std::string_view(OAH::NormalForm(rule)));
  return forms;
}

std::vector<std::string> Messages(const OAH::RuleList& list) {
  std::vector<std::string> messages;
  for (const OAH::SkippedRule& skipped : list.skipped) {
    messages.emplace_back(std::string_view(OAH::SkippedRuleMessage(skipped)));
  }
  return messages;
}

const char kActions[] = " (ignore, report, once, banner, break or count)";

TEST(AssertionRulesTest, ValuesReadAsRulesInNormalFormOrAsSkippedRules) {
  const std::string unknown = std::string("skipped: unknown action ");
  const ParseCase cases[] = {
      {"", {}, {}},
      {" ;\n\r\n ;\t; \v\f", {}, {}},
      {"ignore", {"ignore:*:*:*"}, {}},
      {"ignore:;ignore:::;ignore:*:*:*;ignore:*:*:",
       {"ignore:*:*:*", "ignore:*:*:*", "ignore:*:*:*", "ignore:*:*:*"},
       {}},
      {"report:BmFoo.cpp", {"report:BmFoo.cpp:*:*"}, {}},
      {" once : A*.cpp : -5 : a::b != nullptr ", {"once:A*.cpp:-5:a::b != nullptr"}, {}},
      {"\tbanner\v:\f7.cpp\t:7", {"banner:7.cpp:7:*"}, {}},
      {"break:::x: y", {"break:*:*:x: y"}, {}},
      {"ignore:::  a  >  b  ", {"ignore:*:*:a  >  b"}, {}},
      {"ignore:a**b?.cpp", {"ignore:a*b?.cpp:*:*"}, {}},
      {"ignore:Donn\xc3\xa9"
       "es.cpp:*:\xe6\x97\xa5",
       {"ignore:Donn\xc3\xa9"
        "es.cpp:*:\xe6\x97\xa5"},
       {}},
      {"ignore::-2147483648\nignore::2147483647\r\nignore::007;ignore::-0",
       {"ignore:*:-2147483648:*", "ignore:*:2147483647:*", "ignore:*:7:*", "ignore:*:0:*"},
       {}},
      // Empty rules take no number; the others count from 1 whatever separates them.
      {"bogus;;\nignore\r\n:x.cpp\rIgnore",
       {"ignore:*:*:*"},
       {"assertion rule 1 \"bogus\" " + unknown + "\"bogus\"" + kActions,
        "assertion rule 3 \":x.cpp\" skipped: no action",
        "assertion rule 4 \"Ignore\" " + unknown + "\"Ignore\"" + kActions}},
      {"ignore::2147483648;ignore::-2147483649;ignore::99999999999999999999",
       {},
       {"assertion rule 1 \"ignore::2147483648\" skipped: line \"2147483648\" is out of range",
        "assertion rule 2 \"ignore::-2147483649\" skipped: line \"-2147483649\" is out of range",
        "assertion rule 3 \"ignore::99999999999999999999\" skipped: line "
        "\"99999999999999999999\" is out of range"}},
      {"ignore:x.cpp:+5;ignore::5 5;ignore::-;ignore::0x10;ignore:: twelve ",
       {},
       {"assertion rule 1 \"ignore:x.cpp:+5\" skipped: line \"+5\" is not a number",
        "assertion rule 2 \"ignore::5 5\" skipped: line \"5 5\" is not a number",
        "assertion rule 3 \"ignore::-\" skipped: line \"-\" is not a number",
        "assertion rule 4 \"ignore::0x10\" skipped: line \"0x10\" is not a number",
        "assertion rule 5 \"ignore:: twelve\" skipped: line \"twelve\" is not a number"}},
      {"ignore:src/x.cpp;ignore:src\\x.cpp",
       {},
       {"assertion rule 1 \"ignore:src/x.cpp\" skipped: file name \"src/x.cpp\" holds a path "
        "separator",
        "assertion rule 2 \"ignore:src\\x.cpp\" skipped: file name \"src\\x.cpp\" holds a path "
        "separator"}},
      {"ignore:\xff.cpp;ignore:::\xed\xa0\x80;ignore:\xc3(.cpp;report",
       {"report:*:*:*"},
       {"assertion rule 1 \"ignore:\xff.cpp\" skipped: not UTF-8",
        "assertion rule 2 \"ignore:::\xed\xa0\x80\" skipped: not UTF-8",
        "assertion rule 3 \"ignore:\xc3(.cpp\" skipped: not UTF-8"}},
  };
  for (const ParseCase& c : cases) {
    const OAH::RuleList list = OAH::ParseAssertionRules(c.value);
    EXPECT_EQ(NormalForms(list), c.rules) << c.value;
    EXPECT_EQ(Messages(list), c.skipped) << c.value;
    // The normal form reads back as the same rule.
    for (const std::string& form : NormalForms(list)) {
      EXPECT_EQ(NormalForms(OAH::ParseAssertionRules(form)), std::vector<std::string>{form});
    }
  }
}

TEST(AssertionRulesTest, RulesKeepTheirNumberAmongSkippedOnes) {
  const OAH::RuleList list = OAH::ParseAssertionRules("x;ignore;;y;report");
  ASSERT_EQ(list.rules.size(), 2u);
  EXPECT_EQ(list.rules[0].number, 2u);
  EXPECT_EQ(list.rules[1].number, 4u);
  ASSERT_EQ(list.skipped.size(), 2u);
  EXPECT_EQ(list.skipped[0].number, 1u);
  EXPECT_EQ(list.skipped[1].number, 3u);
}

TEST(AssertionRulesTest, TheBuiltInRulesAreTheIgnoreListsKeysInOrder) {
  const std::vector<OAH::AssertionRule> rules = OAH::BuiltInRules();
  ASSERT_EQ(rules.size(), std::size(OAH::kIgnoredAssertions));
  EXPECT_EQ(OAH::NormalForm(rules[0]), "ignore:BmElemSetTrackingImpl.cpp:*:idx < localIds.size()");
  for (std::size_t i = 0; i < rules.size(); ++i) {
    const OAH::IgnoredAssertion& row = OAH::kIgnoredAssertions[i];
    EXPECT_EQ(std::string_view(OAH::NormalForm(rules[i])),
              std::string("ignore:") + row.fileName + ":*:" + row.expression);
    EXPECT_EQ(rules[i].number, 0u);
  }
}

TEST(AssertionRulesTest, FilePatternsMatchWholeCharacters) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*", "", true},
      {"*", "a.cpp", true},
      {"a.cpp", "a.cpp", true},
      {"a.cpp", "A.cpp", false},
      {"a.cpp", "a.cpp ", false},
      {"?.cpp", "a.cpp", true},
      {"?.cpp", "ab.cpp", false},
      {"?.cpp", ".cpp", false},
      {"?.cpp", "\xc3\xa9.cpp", true},
      {"??.cpp", "\xc3\xa9.cpp", false},
      {"?\xe6\x9c\xac.cpp", "\xe6\x97\xa5\xe6\x9c\xac.cpp", true},
      {"\xe6\x97\xa5*", "\xe6\x97\xa5\xe6\x9c\xac.cpp", true},
      {"*.cpp", "x.h", false},
      {"Bm*Impl.cpp", "BmElemSetTrackingImpl.cpp", true},
      {"Bm*Impl.cpp", "BmElemSetTrackingImpl.cpp.bak", false},
      {"*a*a*", "banana", true},
      {"*a*a*a*a", "banana", false},
      {"*an?", "banana", true},
      {"a*", "a", true},
      {"*?", "", false},
      {"", "", true},
      {"", "a", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OAH::FileNameMatches(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
    EXPECT_EQ(OAH::IsWildcardFree(c.pattern),
              std::string(c.pattern).find_first_of("*?") == std::string::npos);
  }
}

}  // namespace
