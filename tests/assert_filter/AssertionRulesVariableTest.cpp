// IOCOMMON_ODA_ASSERTS as each platform hands it over: bytes on Linux, UTF-16 on Windows.
// The same rules come out of both, and a rule that spells no characters (bytes that are
// not UTF-8, an unpaired surrogate) is skipped for the same reason.
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#if defined(_WIN32)
#  include <windows.h>
#endif

#include "LeakCheckedTest.hpp"
#include "assert_filter/AssertionRules.hpp"
#include "assert_filter/AssertionRulesVariable.hpp"

namespace {

class AssertionRulesVariableTest : public Tests::LeakCheckedTest {
protected:
  void TearDown() override {
    Set(std::nullopt, std::nullopt);
    LeakCheckedTest::TearDown();
  }

  // Sets the variable in this platform's form of it; std::nullopt unsets it.
  static void Set(const std::optional<std::u16string>& units,
                  const std::optional<std::string>& bytes) {
#if defined(_WIN32)
    static_cast<void>(bytes);
    const std::wstring wide = units ? std::wstring(units->begin(), units->end()) : std::wstring();
    ASSERT_TRUE(::SetEnvironmentVariableW(L"IOCOMMON_ODA_ASSERTS", units ? wide.c_str() : nullptr));
#else
    static_cast<void>(units);
    if (bytes) {
      ASSERT_EQ(::setenv("IOCOMMON_ODA_ASSERTS", bytes->c_str(), 1), 0);
    } else {
      ASSERT_EQ(::unsetenv("IOCOMMON_ODA_ASSERTS"), 0);
    }
#endif
  }
};

TEST_F(AssertionRulesVariableTest, BothPlatformsReadTheSameRulesAndRefuseTheSameOnes) {
  const char notUtf8[] = "\" skipped: not UTF-8";
  const struct {
    std::u16string units;  // the value on Windows
    std::string bytes;     // the same value on Linux, and what either reads as
    std::vector<std::string> rules;
    std::vector<std::string> skipped;
  } cases[] = {
      // Characters beyond ASCII, one of them beyond U+FFFF (a surrogate pair).
      {u"ignore:J\u00fcrgen.cpp;ignore:\u65e5.cpp;ignore:::\U0001F600",
       "ignore:J\xc3\xbcrgen.cpp;ignore:\xe6\x97\xa5.cpp;ignore:::\xf0\x9f\x98\x80",
       {"ignore:J\xc3\xbcrgen.cpp:*:*", "ignore:\xe6\x97\xa5.cpp:*:*",
        "ignore:*:*:\xf0\x9f\x98\x80"},
       {}},
      // A first half with no second one, a second half alone, the halves the wrong way
      // round, a first half before a whole pair, a first half at the very end.
      // The message shows each ill-formed part of the bytes as U+FFFD (EF BF BD).
      {u"ignore:\xD800x.cpp",
       "ignore:\xed\xa0\x80x.cpp",
       {},
       {"assertion rule 1 \"ignore:\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx.cpp" +
        std::string(notUtf8)}},
      {u"ignore:::a\xDC00 != b",
       "ignore:::a\xed\xb0\x80 != b",
       {},
       {"assertion rule 1 \"ignore:::a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD != b" +
        std::string(notUtf8)}},
      {u"ignore:\xDE00\xD83Dx.cpp;report",
       "ignore:\xed\xb8\x80\xed\xa0\xbdx.cpp;report",
       {"report:*:*:*"},
       {"assertion rule 1 "
        "\"ignore:\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx.cpp" +
        std::string(notUtf8)}},
      {u"ignore:\xD83D\U0001F600.cpp",
       "ignore:\xed\xa0\xbd\xf0\x9f\x98\x80.cpp",
       {},
       {"assertion rule 1 \"ignore:\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xf0\x9f\x98\x80.cpp" +
        std::string(notUtf8)}},
      {u"report;ignore:x\xDBFF",
       "report;ignore:x\xed\xaf\xbf",
       {"report:*:*:*"},
       {"assertion rule 2 \"ignore:x\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" + std::string(notUtf8)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    Set(c.units, c.bytes);
    const HostMemory::String value = OAH::ReadAssertionRulesVariable();
    EXPECT_EQ(std::string_view(value), c.bytes);
    const OAH::RuleList list = OAH::ParseAssertionRules(value);
    std::vector<std::string> rules;
    for (const OAH::AssertionRule& rule : list.rules)
      rules.emplace_back(std::string_view(OAH::NormalForm(rule)));
    std::vector<std::string> skipped;
    for (const OAH::SkippedRule& rule : list.skipped) {
      skipped.emplace_back(std::string_view(OAH::SkippedRuleMessage(rule)));
    }
    EXPECT_EQ(rules, c.rules);
    EXPECT_EQ(skipped, c.skipped);
  }
  Set(std::nullopt, std::nullopt);
  EXPECT_EQ(OAH::ReadAssertionRulesVariable(), "");
}

}  // namespace
