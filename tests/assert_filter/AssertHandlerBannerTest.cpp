// The filtering handler with the show flag false, read from the user's preference file.
// The process's first assertion is an ignored one, so that its reading of the preference
// can be seen on its own.
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TD_RootTesting.hpp"
#include "VQRootTesting.hpp"
#include "assert_filter/AssertFilterTestSupport.hpp"
#include "assert_filter/FilteringAssertHandler.hpp"
#include "assert_filter/IgnoredAssertions.hpp"
#include "assert_filter/OverrideODAAssertHandler.hpp"
#include "host/TD_Root.hpp"

namespace {

using namespace AssertTests;

struct FalseInTheFile {
  static void Use() { WritePreferences("[RevitInOut]\nShowODAAsserts=false\n"); }
  static constexpr std::optional<Assertion> kFirstAssertion =
      Assertion{kListedExpression, kListedPath, 12};
};
using AssertHandlerBannerTest = HandlerTest<FalseInTheFile>;

TEST_F(AssertHandlerBannerTest, FirstAssertionReadsThePreferenceOnceEvenWhenIgnored) {
  const FirstCall& first = TheFirstCall();
  EXPECT_TRUE(first.output.Empty());
  EXPECT_EQ(first.opens, 1u);
  EXPECT_EQ(first.closes, 1u);
  // The stand-in opens a root for domain -1 only: a read shows the domain was -1.
  ASSERT_EQ(first.reads.size(), 1u);
  ExpectShowFlagRead(first.reads[0]);
}

TEST_F(AssertHandlerBannerTest, LaterAssertionsDoNotReadAChangedPreference) {
  WritePreferences("[RevitInOut]\nShowODAAsserts=true\n");
  const Output output = Raise("count > 0", "C:\\ODA\\BimRv\\BmOther.cpp", 5);
  EXPECT_EQ(output.pieces, Banner("count > 0", "C:\\ODA\\BimRv\\BmOther.cpp", 5));
  EXPECT_TRUE(output.breaks.empty());
  EXPECT_EQ(VQTesting::ReadBoolCalls().size(), 1u);
  WritePreferences("[RevitInOut]\nShowODAAsserts=false\n");
}

// Only the last path component and the expression make the key; the line never counts.
TEST_F(AssertHandlerBannerTest, EveryListedAssertionIsIgnoredInAnyFolderAtAnyLine) {
  std::string longFolders;
  while (longFolders.size() < 64 * 1024) longFolders += "folder\\";
  const std::string folders[] = {
      "C:\\ODA\\BimRv\\", "/src/oda/", "", "a\\b/", "\\\\build01\\oda\\BimRv\\", "C:", "../../",
      "\xff\xfe/\xc3(/",  longFolders,
  };
  const int lines[] = {12, 0, 1, -1, INT_MAX, INT_MIN};
  for (const OAH::IgnoredAssertion& row : OAH::kIgnoredAssertions) {
    for (const std::string& folder : folders) {
      const std::string path = folder + row.fileName;
      for (const int line : lines) {
        EXPECT_TRUE(Raise(row.expression, path.c_str(), line).Empty())
            << path.substr(0, 60) << " line " << line;
      }
    }
  }
}

// Nothing is folded and nothing but an exact key matches.
TEST_F(AssertHandlerBannerTest, EveryOtherAssertionIsReportedAsTheWholeBanner) {
  const struct {
    const char* expression;
    const char* path;
  } cases[] = {
      {kListedExpression, "C:\\ODA\\BimRv\\BmElemSetTrackingImpl.h"},
      {kListedExpression, "C:\\ODA\\BimRv\\BmElemSetTrackingImpl"},
      {kListedExpression, "C:\\ODA\\BmElemSetTrackingImpl.cpp\\Other.cpp"},
      {kListedExpression, "C:\\ODA\\XBmElemSetTrackingImpl.cpp"},
      {kListedExpression, "C:\\ODA\\bmelemsettrackingimpl.cpp"},
      {kListedExpression, "C:\\ODA\\BmElemSetTrackingImpl.CPP"},
      {kListedExpression, ""},
      {"idx <= localIds.size()", kListedPath},
      {"idx < localIds.size() ", kListedPath},
      {"IDX < LOCALIDS.SIZE()", kListedPath},
      {"idx<localIds.size()", kListedPath},
      {"", kListedPath},
      {"idx < localIds.size()", "C:\\ODA\\BimRv\\BmElemSetTrackingImpl.cpp "},
  };
  for (const auto& c : cases) {
    for (const int line : {12, -7}) {
      const Output output = Raise(c.expression, c.path, line);
      EXPECT_EQ(output.pieces, Banner(c.expression, c.path, line))
          << c.expression << " | " << c.path;
      EXPECT_TRUE(output.breaks.empty());
    }
  }
}

// The key joins the two texts with nothing between them and treats a null text as empty;
// the banner shows a null text as "(null)" and every other text byte for byte.
TEST_F(AssertHandlerBannerTest, OddTextsNeverCrashAndArePrintedAsGiven) {
  const std::string longPath = [] {
    std::string path = "C:";
    while (path.size() < 64 * 1024) path += "\\directory";
    return path + "\\Source.cpp";
  }();
  const struct {
    const char* expression;
    const char* path;
    bool ignored;
  } cases[] = {
      {nullptr, "C:\\ODA\\Other.cpp", false},
      {"ptr != nullptr", nullptr, false},
      {nullptr, nullptr, false},
      {nullptr, kListedPath, false},
      {nullptr, "C:\\ODA\\idx < localIds.size()BmElemSetTrackingImpl.cpp", true},
      {"idx < localIds.size()BmElemSetTrackingImpl.cpp", nullptr, true},
      {"idx < localIds.size()BmElemSetTrackingImpl.cpp", "", true},
      {"\xff\xfe\xc3( invalid", "C:\\\xed\xa0\x80\\\xf8\x88\x80\x80\x80.cpp", false},
      {"x > 0", longPath.c_str(), false},
      {"x > 0", "////", false},
      {"x > 0", "\\\\\\", false},
      {"x > 0", "/\\/\\", false},
      {"%s%s%s%s", "C:\\%s\\%n.cpp", false},
      {"%n%n%n", "%s", false},
      {"100% sure %d %x %p %", "C:\\ODA\\%%.cpp", false},
  };
  for (const auto& c : cases) {
    const std::string expression = c.expression != nullptr ? c.expression : "(null)";
    const std::string path = c.path != nullptr ? c.path : "(null)";
    const Output output = Raise(c.expression, c.path, 3);
    if (c.ignored) {
      EXPECT_TRUE(output.Empty()) << expression << " | " << path.substr(0, 60);
    } else {
      EXPECT_EQ(output.pieces, Banner(expression, path, 3))
          << expression << " | " << path.substr(0, 60);
    }
    EXPECT_TRUE(output.breaks.empty());
  }
}

// A callback that counts its calls, to tell which callback ran.
int gCountingCalls = 0;
void Counting(const char*, const char*, int) { ++gCountingCalls; }

TEST_F(AssertHandlerBannerTest, InstallerInstallsTheHandlerOrExactlyTheGivenCallback) {
  OAH::OverrideODAAssertHandler({});
  EXPECT_EQ(ODATesting::InstalledAssertFunc(), &OAH::FilteringAssertHandler);

  OAH::OverrideODAAssertHandler(&Counting);
  EXPECT_EQ(ODATesting::InstalledAssertFunc(), &Counting);
  gCountingCalls = 0;
  EXPECT_TRUE(Raise("x > 0", "C:\\ODA\\Other.cpp", 1).Empty());
  EXPECT_EQ(gCountingCalls, 1);

  // A null callback is a value too: the runtime's built-in callback takes over.
  OAH::OverrideODAAssertHandler(OdAssertFuncPtr{nullptr});
  EXPECT_EQ(ODATesting::InstalledAssertFunc(), nullptr);
  ::testing::internal::CaptureStderr();
  const Output output = Raise("x > 0", "C:\\ODA\\Other.cpp", 1);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(output.Empty());
  EXPECT_EQ(printed, "ODA assertion: C:\\ODA\\Other.cpp:1: x > 0\n");
}

TEST_F(AssertHandlerBannerTest, InstallingTheHandlerDropsThePreviousCallback) {
  OAH::OverrideODAAssertHandler(&Counting);
  OAH::OverrideODAAssertHandler({});
  gCountingCalls = 0;
  EXPECT_EQ(Raise("x > 0", "C:\\ODA\\Other.cpp", 1).pieces,
            Banner("x > 0", "C:\\ODA\\Other.cpp", 1));
  EXPECT_TRUE(Raise(kListedExpression, kListedPath, 1).Empty());
  EXPECT_EQ(gCountingCalls, 0);
  EXPECT_EQ(ODATesting::InstalledAssertFunc(), &OAH::FilteringAssertHandler);
}

}  // namespace
