// The grammar of IOCOMMON_ODA_ASSERTS on its own: what a value reads as, in the rules'
// normal form, which rules are skipped and why, and how a file pattern matches.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assert_filter/AssertionRules.hpp"
#include "assert_filter/IgnoredAssertions.hpp"
#include "assert_filter/RuleActionList.hpp"
#include "module/Utf8.hpp"

namespace {

// One row of the parsing table: a whole value and everything the parser must make of it. Both
// vectors are compared in full, so a row fixes the count and order of the results as well as their
// text. A rule that is dropped silently, or lands in the wrong list, fails the row.
struct ParseCase {
  const char* value;
  std::vector<std::string> rules;    // normal forms
  std::vector<std::string> skipped;  // messages
};

// Each normal form is viewed and copied into a std::string within one statement, so the list
// returned does not depend on what NormalForm gave back. The order is that of `list.rules`.
std::vector<std::string> NormalForms(const OAH::RuleList& list) {
  std::vector<std::string> forms;
  for (const OAH::AssertionRule& rule : list.rules)
    forms.emplace_back(std::string_view(OAH::NormalForm(rule)));
  return forms;
}

// The bare message of each skipped rule, in list order. The "IOCommon: " in front and the line end
// seen on the debug output are not part of it, so the expected texts here carry neither.
std::vector<std::string> Messages(const OAH::RuleList& list) {
  std::vector<std::string> messages;
  for (const OAH::SkippedRule& skipped : list.skipped) {
    messages.emplace_back(std::string_view(OAH::SkippedRuleMessage(skipped)));
  }
  return messages;
}

// Each value is parsed once and both halves of the result are checked. Every normal form obtained
// is then parsed again by itself.
TEST(AssertionRulesTest, ValuesReadAsRulesInNormalFormOrAsSkippedRules) {
  // A std::string and not a literal, because the rows join it to literals with `+`, which needs a
  // string object on one side.
  const std::string unknown = std::string("skipped: unknown action ");
  // Joined straight after the closing quote of the unknown action, so this text has to bring its
  // own leading space.
  const std::string actions = AssertTests::ActionList();
  // Only the first three colons split a rule, so " once : A*.cpp : -5 : a::b != nullptr " gives
  // once, A*.cpp, -5 and an expression that keeps its "::". White space goes from the ends of a
  // field but stays inside it, as in "a  >  b". A field left out or empty becomes "*", a run of
  // stars becomes one, and a line loses its leading zeros: 007 reads as 7 and -0 as 0.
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
       {"assertion rule 1 \"bogus\" " + unknown + "\"bogus\"" + actions,
        "assertion rule 3 \":x.cpp\" skipped: no action",
        "assertion rule 4 \"Ignore\" " + unknown + "\"Ignore\"" + actions}},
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
      // Shown with one U+FFFD for each ill-formed sequence (its maximal subpart).
      {"ignore:\xff.cpp;ignore:::\xed\xa0\x80;ignore:\xc3(.cpp;ignore:\xe6\x97.cpp;"
       "ignore:\xf0\x9f\x98;ignore:\xc0\xaf;report",
       {"report:*:*:*"},
       {"assertion rule 1 \"ignore:\xef\xbf\xbd.cpp\" skipped: not UTF-8",
        "assertion rule 2 \"ignore:::\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\" skipped: not UTF-8",
        "assertion rule 3 \"ignore:\xef\xbf\xbd(.cpp\" skipped: not UTF-8",
        "assertion rule 4 \"ignore:\xef\xbf\xbd.cpp\" skipped: not UTF-8",
        "assertion rule 5 \"ignore:\xef\xbf\xbd\" skipped: not UTF-8",
        "assertion rule 6 \"ignore:\xef\xbf\xbd\xef\xbf\xbd\" skipped: not UTF-8"}},
  };
  for (const ParseCase& c : cases) {
    const OAH::RuleList list = OAH::ParseAssertionRules(c.value);
    EXPECT_EQ(NormalForms(list), c.rules) << c.value;
    EXPECT_EQ(Messages(list), c.skipped) << c.value;
    // The normal form reads back as the same rule.
    for (const std::string& form : NormalForms(list)) {
      // The normal form must be a fixed point: "ignore:a**b?.cpp" becomes "ignore:a*b?.cpp:*:*",
      // which must give itself again. Comparing with a list of one also shows that the form does
      // not split into several rules.
      EXPECT_EQ(NormalForms(OAH::ParseAssertionRules(form)), std::vector<std::string>{form});
    }
  }
}

// Traced: x is 1 and skipped, ignore is 2, the empty rule between the semicolons takes no number,
// y is 3 and skipped, report is 4. A number is thus a place in the value as written, not an index
// into either list.
TEST(AssertionRulesTest, RulesKeepTheirNumberAmongSkippedOnes) {
  const OAH::RuleList list = OAH::ParseAssertionRules("x;ignore;;y;report");
  // Fatal if wrong, since the lines below index the list.
  ASSERT_EQ(list.rules.size(), 2u);
  EXPECT_EQ(list.rules[0].number, 2u);
  EXPECT_EQ(list.rules[1].number, 4u);
  ASSERT_EQ(list.skipped.size(), 2u);
  EXPECT_EQ(list.skipped[0].number, 1u);
  EXPECT_EQ(list.skipped[1].number, 3u);
}

TEST(AssertionRulesTest, TheBuiltInRulesAreTheIgnoreListsKeysInOrder) {
  const std::vector<OAH::AssertionRule> rules = OAH::BuiltInRules();
  // The two sequences are walked with one index below, so their sizes must agree before any
  // element is read.
  ASSERT_EQ(rules.size(), std::size(OAH::kIgnoredAssertions));
  // Written out as a literal because the loop takes its expected text from the same table as the
  // rules, and would pass whatever the first row held.
  EXPECT_EQ(OAH::NormalForm(rules[0]), "ignore:BmElemSetTrackingImpl.cpp:*:idx < localIds.size()");
  for (std::size_t i = 0; i < rules.size(); ++i) {
    const OAH::IgnoredAssertion& row = OAH::kIgnoredAssertions[i];
    // The line is "*" in each of them: a built-in rule is bound to a file name and an expression,
    // at any line.
    EXPECT_EQ(std::string_view(OAH::NormalForm(rules[i])),
              std::string("ignore:") + row.fileName + ":*:" + row.expression);
    // Rules written in a value count from 1, so 0 tells a built-in rule from a written one.
    EXPECT_EQ(rules[i].number, 0u);
  }
}

// A pattern must cover the whole name, case included, and `?` takes one character, not one byte.
// Pieces of a pattern may not share characters of the name: "ab*b" needs "ab" and then another
// "b", so it refuses "ab" and takes "abb". Both kinds of row matter, since a literal with stars
// only at its ends can be settled by a simple compare while "*ab*ab*" cannot.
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
      // A literal with '*' at one end or both: a compare of the name's start, end or any
      // part, which must not run past either end.
      {"Bm*", "BmGeometry.cpp", true},
      {"Bm*", "Bm", true},
      {"Bm*", "B", false},
      {"Bm*", "xBmGeometry.cpp", false},
      {"*Impl5.cpp", "BmImpl5.cpp", true},
      {"*Impl5.cpp", "Impl5.cpp", true},
      {"*Impl5.cpp", "mpl5.cpp", false},
      {"*Impl5.cpp", "Impl5.cpp.bak", false},
      {"*Impl5.cpp", "Impl5.cppImpl5.cpp", true},
      {"*Track*", "BmElemSetTrackingImpl.cpp", true},
      {"*Track*", "Track", true},
      {"*Track*", "Trac", false},
      {"*Track*", "BmTrac.cpp", false},
      {"**Track**", "xTracky", true},
      // After a literal start, the same for the rest of the name.
      {"Bm*.cpp", "BmGeometry.cpp", true},
      {"Bm*.cpp", "Bm.cpp", true},
      {"Bm*.cpp", "Bm.cp", false},
      {"ab*b", "ab", false},
      {"ab*b", "abb", true},
      {"a*a", "a", false},
      {"Bm*Elem*", "BmGeometryElem.cpp", true},
      {"Bm*Elem*", "BmElm.cpp", false},
      {"Bm*Elem*", "Elem.cpp", false},
      {"*\xc3\xa9*",
       "Donn\xc3\xa9"
       "es.cpp",
       true},
      {"*\xc3\xa9", "Donn\xc3\xa9", true},
      {"\xc3\xa9*", "\xc3\xa9t\xc3\xa9.cpp", true},
      {"*\xc3\xa9*", "Donne.cpp", false},
      // '?' takes a whole character of any length, with a '*' on either side too.
      {"?", "\xf0\x9f\x98\x80", true},
      {"??", "\xf0\x9f\x98\x80", false},
      {"*?", "\xf0\x9f\x98\x80", true},
      {"?*", "\xe6\x97\xa5", true},
      {"*?.cpp", "\xf0\x9f\x98\x80.cpp", true},
      {"*??.cpp", "\xf0\x9f\x98\x80.cpp", false},
      {"a?c*",
       "a\xe6\x97\xa5"
       "c.cpp",
       true},
      {"*a?c",
       "xa\xe6\x97\xa5"
       "c",
       true},
      {"*a?c",
       "xa\xe6\x97\xa5\xe6\x97\xa5"
       "c",
       false},
      // An ill-formed sequence of the name (its maximal subpart) is one character.
      {"?.cpp", "\xe6\x97.cpp", true},
      {"?", "\xff\xff", false},
      {"??", "\xff\xff", true},
      // The general matcher where a later '*' must take what an earlier one passed.
      {"*ab*ab*", "aabab", true},
      {"*ab*ab*", "aaba", false},
      {"a*b?d*", "abxcd", false},
      {"a*b?d*", "abxbcd", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OAH::FileNameMatches(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
    // Checked against a plain byte search. That is sound for UTF-8 patterns too, because the bytes
    // of a character beyond ASCII are all 0x80 or above and cannot equal '*' or '?'.
    EXPECT_EQ(OAH::IsWildcardFree(c.pattern),
              std::string(c.pattern).find_first_of("*?") == std::string::npos);
  }
}

// One reader of LINE for the rules and the driver: the problem it gives follows the
// field's name there ("line" in a rule, "LINE" on the driver's command line).
TEST(AssertionRulesTest, ALineIsDecimalWithAnOptionalMinusWithinAnInt) {
  // `line` and `problem` exclude each other: a row with a number expects an empty problem, a row
  // with none expects the exact text. The smallest int is written as -2147483647 - 1 because
  // 2147483648 does not fit a 32-bit int before the minus is applied.
  const struct {
    const char* text;
    std::optional<int> line;
    const char* problem;  // when none
  } cases[] = {
      {"0", 0, ""},
      {"7", 7, ""},
      {"007", 7, ""},
      {"-0", 0, ""},
      {"-12", -12, ""},
      {"2147483647", 2147483647, ""},
      {"-2147483648", -2147483647 - 1, ""},
      {"2147483648", std::nullopt, "\"2147483648\" is out of range"},
      {"-2147483649", std::nullopt, "\"-2147483649\" is out of range"},
      {"99999999999999999999999", std::nullopt, "\"99999999999999999999999\" is out of range"},
      {"", std::nullopt, "\"\" is not a number"},
      {"-", std::nullopt, "\"-\" is not a number"},
      {"+7", std::nullopt, "\"+7\" is not a number"},
      {" 7", std::nullopt, "\" 7\" is not a number"},
      {"7 ", std::nullopt, "\"7 \" is not a number"},
      {"--7", std::nullopt, "\"--7\" is not a number"},
      {"7a", std::nullopt, "\"7a\" is not a number"},
      {"0x10", std::nullopt, "\"0x10\" is not a number"},
      {"1e3", std::nullopt, "\"1e3\" is not a number"},
      {"\xd9\xa3", std::nullopt, "\"\xd9\xa3\" is not a number"},  // ARABIC-INDIC DIGIT THREE
  };
  for (const auto& c : cases) {
    // A value that no row reads as, so that a refused text can be seen to leave the caller's
    // variable alone.
    int line = 12345;
    HostMemory::String problem;
    const bool read = OAH::ReadLineNumber(c.text, &line, &problem);
    EXPECT_EQ(read, c.line.has_value()) << c.text;
    // For "7" this expects 7; for "+7", which has no line, it expects the 12345 set above.
    EXPECT_EQ(line, c.line.value_or(12345)) << c.text;
    EXPECT_EQ(std::string_view(problem), c.problem) << c.text;
  }
}

// The one UTF-8 reader of the module and the driver: each ill-formed sequence is its
// maximal subpart, one U+FFFD, as the host's conversion takes it.
TEST(AssertionRulesTest, IllFormedUtf8IsTakenByMaximalSubparts) {
  // Traced: in F0 9F 98 E6 97 A5 the first three bytes are a valid start cut short, so they give
  // one U+FFFD and reading resumes at E6, which yields U+65E5. In ED A0 80 the A0 may not follow
  // ED, so each byte stands alone and gives its own U+FFFD.
  const struct {
    const char* bytes;
    std::vector<std::uint32_t> codes;  // one for each character read
  } cases[] = {
      {"a\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80", {'a', 0xE9, 0x65E5, 0x1F600}},
      {"\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf4\x8f\xbf\xbf",
       {0x80, 0x7FF, 0x800, 0xFFFF, 0x10FFFF}},
      {"\x80", {0xFFFD}},
      {"\xc0\xaf", {0xFFFD, 0xFFFD}},                          // overlong: no lead of two bytes
      {"\xe0\x80\xaf", {0xFFFD, 0xFFFD, 0xFFFD}},              // overlong: E0 takes A0..BF next
      {"\xed\xa0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},              // a surrogate
      {"\xf4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},  // beyond U+10FFFF
      {"\xf5\xff", {0xFFFD, 0xFFFD}},
      {"\xe6\x97", {0xFFFD}},  // cut short at the end: one subpart
      {"\xe6\x97x", {0xFFFD, 'x'}},
      {"\xf0\x9f\x98", {0xFFFD}},
      {"\xf0\x9f\x98\xe6\x97\xa5", {0xFFFD, 0x65E5}},
      {"\xc3(", {0xFFFD, '('}},
  };
  for (const auto& c : cases) {
    // Built from a C string, so the text ends at the first zero byte and no row can test U+0000.
    const std::string_view text(c.bytes);
    std::vector<std::uint32_t> codes;
    std::string wellFormed;
    std::string expected;
    bool allWellFormed = true;
    // There is no step in the loop header: `at` moves by the length of the character just read,
    // which must be at least 1, for ill-formed input too, or the loop would not end.
    for (std::size_t at = 0; at < text.size();) {
      const Utf8::Character character = Utf8::DecodeAt(text, at);
      // Holds only while no row contains a well-formed U+FFFD (EF BF BD): that one would be well
      // formed and still have the replacement's code.
      EXPECT_EQ(character.wellFormed, character.code != Utf8::kReplacementCharacter) << c.bytes;
      allWellFormed = allWellFormed && character.wellFormed;
      codes.push_back(character.code);
      // Builds the expected repair by hand: good characters byte for byte, each bad sequence as
      // one replacement. E6 97 'x' becomes EF BF BD 'x'.
      expected.append(character.wellFormed ? text.substr(at, character.length)
                                           : std::string_view(Utf8::kReplacementText));
      at += character.length;
    }
    EXPECT_EQ(codes, c.codes) << c.bytes;
    // The check of the whole text must agree with the verdicts gathered character by character.
    EXPECT_EQ(Utf8::IsWellFormed(text), allWellFormed) << c.bytes;
    Utf8::AppendWellFormed(&wellFormed, text);
    EXPECT_EQ(wellFormed, expected) << c.bytes;
    // The replacement is itself valid UTF-8, so repaired text must pass the check even where the
    // input did not.
    EXPECT_TRUE(Utf8::IsWellFormed(wellFormed)) << c.bytes;
  }
}

}  // namespace
