// The filtering handler with the show flag true. The store says "no stored value" in its
// result code yet leaves true behind: the handler must go by the value alone. The
// process's first assertion is a reported one.
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VQRootTesting.hpp"
#include "assert_filter/AssertFilterTestSupport.hpp"
#include "assert_filter/OverrideODAAssertHandler.hpp"
#include "host/TD_Root.hpp"

namespace {

using namespace AssertTests;

// Passed where the other fixtures pass 0 for a successful read, so the handler sees a failing
// result code beside a true value.
constexpr int kNoStoredValue = 1;

// If the handler trusted the result code, the flag would fall back to false and the tests below
// would see a banner instead of a break.
struct TrueWithoutAStoredValue {
  static void Use() { VQTesting::UseFixedPreferenceStore(kNoStoredValue, true); }
  static constexpr std::optional<Assertion> kFirstAssertion =
      Assertion{"idx < count", "C:\\ODA\\BimRv\\BmOther.cpp", 77};
};
using AssertHandlerDBBreakTest = HandlerTest<TrueWithoutAStoredValue>;

void ExpectOneBreak(const Output& output, const char* expression, const char* path, int line) {
  // Stops this helper before breaks[0] is touched when nothing broke; the calling test still runs
  // on.
  ASSERT_EQ(output.breaks.size(), 1u);
  const VQTesting::DBBreakCall& call = output.breaks[0];
  // A null path must arrive as null, not as an empty string, and building std::string from nullptr
  // is undefined, hence the optional.
  EXPECT_EQ(call.path, path != nullptr ? std::optional<std::string>(path) : std::nullopt);
  // DBBreak takes an unsigned line, so negative ones wrap: -1 is expected as 4294967295 and
  // INT_MIN as 2147483648.
  EXPECT_EQ(call.line, static_cast<unsigned int>(line));
  EXPECT_EQ(call.message, std::nullopt);
  EXPECT_EQ(call.expression,
            expression != nullptr ? std::optional<std::string>(expression) : std::nullopt);
  EXPECT_EQ(call.extra1, std::nullopt);
  EXPECT_EQ(call.extra2, std::nullopt);
  // DBBreak's own line is the only output: no banner piece.
  EXPECT_EQ(output.pieces, std::vector<std::string>{DBBreakLine(
                               path != nullptr ? path : "(null)", static_cast<unsigned int>(line),
                               expression != nullptr ? expression : "(null)")});
}

TEST_F(AssertHandlerDBBreakTest, FirstAssertionReadsThePreferenceAndBreaksInstead) {
  const FirstCall& first = TheFirstCall();
  EXPECT_EQ(first.opens, 1u);
  EXPECT_EQ(first.closes, 1u);
  ASSERT_EQ(first.reads.size(), 1u);
  ExpectShowFlagRead(first.reads[0]);
  ExpectOneBreak(first.output, "idx < count", "C:\\ODA\\BimRv\\BmOther.cpp", 77);
}

TEST_F(AssertHandlerDBBreakTest, ReportedAssertionsBreakWithTheHandlersArguments) {
  // The first two cases each match half of the listed assertion, so both must still be reported.
  // The "%" texts must come out verbatim, not be taken as format directives.
  const struct {
    const char* expression;
    const char* path;
    int line;
  } cases[] = {
      {kListedExpression, "C:\\ODA\\BimRv\\BmElemSetTrackingImpl.h", 12},
      {"idx <= localIds.size()", kListedPath, 12},
      {"%s%n", "/src/%n/File.cpp", -1},
      {nullptr, "C:\\ODA\\Other.cpp", INT_MAX},
      {"x", nullptr, INT_MIN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ExpectOneBreak(Raise(c.expression, c.path, c.line), c.expression, c.path, c.line);
  }
}

TEST_F(AssertHandlerDBBreakTest, TheListedAssertionIsIgnoredHereToo) {
  // The file name starts after the last separator of either kind, so the mixed path must match as
  // well.
  const char* const paths[] = {
      "C:\\ODA\\BimRv\\BmElemSetTrackingImpl.cpp",
      "/src/oda/BmElemSetTrackingImpl.cpp",
      "BmElemSetTrackingImpl.cpp",
      "a\\b/BmElemSetTrackingImpl.cpp",
  };
  for (const char* path : paths) {
    // The line plays no part in the built-in match: any number, even a negative one, is ignored.
    for (const int line : {12, 0, -3}) {
      EXPECT_TRUE(Raise(kListedExpression, path, line).Empty()) << path << " line " << line;
    }
  }
}

TEST_F(AssertHandlerDBBreakTest, AChangedStoreIsNotReadAgain) {
  // Were the store read again, this false would turn the expected break into a banner.
  VQTesting::UseFixedPreferenceStore(0, false);
  ExpectOneBreak(Raise("a == b", "C:\\ODA\\Other.cpp", 9), "a == b", "C:\\ODA\\Other.cpp", 9);
  EXPECT_EQ(VQTesting::ReadBoolCalls().size(), 1u);
  // Puts the fixture's store back for whatever test runs next in this process.
  VQTesting::UseFixedPreferenceStore(kNoStoredValue, true);
}

}  // namespace
