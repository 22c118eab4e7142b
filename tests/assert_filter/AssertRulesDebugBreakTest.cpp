// The handler with assertion rules, the show flag true: `report` and `once` report as the
// flag says (a debug break), `banner` and `break` whatever it says. The rules begin with
// `ignore`, so that only what a later rule names is reported.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VQRootTesting.hpp"
#include "assert_filter/AssertFilterTestSupport.hpp"
#include "host/TD_Root.hpp"

namespace {

using namespace AssertTests;

struct TrueWithRules {
  static void Use() {
    VQTesting::UseFixedPreferenceStore(0, true);
    SetAssertionRules(
        "ignore\n"
        "report:Kept.cpp\n"
        "banner:Shown.cpp\n"
        "break:Stopped.cpp\n"
        "once:Repeated.cpp\n"
        "report:BmElemSetTrackingImpl.cpp\n");
  }
  static constexpr std::optional<Assertion> kFirstAssertion =
      Assertion{"x > 0", "C:\\src\\Anything.cpp", 1};
};
using AssertRulesDebugBreakTest = HandlerTest<TrueWithRules>;

void ExpectBreak(const Output& output, const std::string& path, int line,
                 const std::string& expression) {
  ASSERT_EQ(output.breaks.size(), 1u) << path;
  EXPECT_EQ(output.breaks[0].path, path);
  EXPECT_EQ(output.breaks[0].line, static_cast<unsigned int>(line));
  EXPECT_EQ(output.breaks[0].expression, expression);
  EXPECT_EQ(output.pieces, std::vector<std::string>{
                               DBBreakLine(path, static_cast<unsigned int>(line), expression)});
}

TEST_F(AssertRulesDebugBreakTest, OnlyWhatALaterRuleNamesIsReported) {
  EXPECT_TRUE(TheFirstCall().output.Empty());
  EXPECT_TRUE(Raise("x > 0", "C:\\src\\Other.cpp", 2).Empty());
  ExpectBreak(Raise("x > 0", "C:\\src\\Kept.cpp", 3), "C:\\src\\Kept.cpp", 3, "x > 0");
  // The built-in key's assertion, brought back by a rule written.
  ExpectBreak(Raise(kListedExpression, kListedPath, 12), kListedPath, 12, kListedExpression);
}

TEST_F(AssertRulesDebugBreakTest, BannerAndBreakWhateverTheFlagSays) {
  const Output shown = Raise("x > 0", "C:\\src\\Shown.cpp", 4);
  EXPECT_EQ(shown.pieces, Banner("x > 0", "C:\\src\\Shown.cpp", 4));
  EXPECT_TRUE(shown.breaks.empty());
  ExpectBreak(Raise("x > 0", "C:\\src\\Stopped.cpp", 5), "C:\\src\\Stopped.cpp", 5, "x > 0");
}

TEST_F(AssertRulesDebugBreakTest, OnceBreaksOnTheFirstOnly) {
  ExpectBreak(Raise("x > 0", "C:\\src\\Repeated.cpp", 6), "C:\\src\\Repeated.cpp", 6, "x > 0");
  EXPECT_TRUE(Raise("x > 0", "C:\\src\\Repeated.cpp", 6).Empty());
}

}  // namespace
