/*
 * Exercises the three BugRep_ setters and reads the outcome back through the VQTesting controls. A
 * call stores its text in settings shared by the whole process, and its name goes into a log only
 * between StartBugReportRecording and StopBugReportRecording. Since settings and log outlive a
 * single call, the fixture resets both around each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VQRootTesting.hpp"
#include "host/VQRoot.hpp"

namespace {

class BugReporterTest : public ::testing::Test {
protected:
  // Resetting before a test as well as after it lets a test begin by asserting that a setting is
  // unset.
  void SetUp() override { VQTesting::ResetBugReport(); }
  void TearDown() override { VQTesting::ResetBugReport(); }
};

TEST_F(BugReporterTest, KeepsCopiesAndLogsCalls) {
  const std::size_t live = VQTesting::LiveBlockCount();
  VQTesting::StartBugReportRecording();
  {
    // The texts live in an inner scope, so a setter that kept only the pointer would leave the
    // settings referring to dead strings.
    std::string version = "2023.1 (build 7)";
    std::string location = "https://reports.example/submit";
    std::string path = "/home/u/.local/share/Brannoc/BugReporting-2023";
    EXPECT_EQ(BugRep_SetPackageVersionString(version.c_str()), 0);
    EXPECT_EQ(BugRep_SetVQReportLocation(location.c_str()), 0);
    EXPECT_EQ(BugRep_SetReportFileLocation(path.c_str(), 0), 0);
    // The callers' texts die right after the calls.
    version.assign(version.size(), '#');
    // Assigning the same number of characters overwrites the buffer in place, so a kept pointer
    // would show '#' instead of the URL.
    location.assign(location.size(), '#');
    path.assign(path.size(), '#');
  }
  const VQTesting::BugReportSettings settings = VQTesting::GetBugReportSettings();
  EXPECT_EQ(settings.packageVersion, "2023.1 (build 7)");
  EXPECT_EQ(settings.reportLocation, "https://reports.example/submit");
  EXPECT_EQ(settings.reportFileLocation, "/home/u/.local/share/Brannoc/BugReporting-2023");
  EXPECT_EQ(settings.reportFileFlags, 0);
  EXPECT_EQ(
      VQTesting::BugReportCalls(),
      (std::vector<std::string>{"BugRep_SetPackageVersionString", "BugRep_SetVQReportLocation",
                                "BugRep_SetReportFileLocation"}));
  EXPECT_EQ(VQTesting::LiveBlockCount(), live);  // nothing through the memory manager
  VQTesting::StopBugReportRecording();
}

// A host sets the reporter up again and again over a long run: without a test recording
// them, the calls leave nothing behind but the settings.
TEST_F(BugReporterTest, OnlyARecordingTestKeepsALogOfCalls) {
  // With logging on, these rounds would leave 3000 entries.
  for (int i = 0; i < 1000; ++i) {
    BugRep_SetPackageVersionString("v");
    BugRep_SetVQReportLocation("l");
    BugRep_SetReportFileLocation("/f", 0);
  }
  EXPECT_TRUE(VQTesting::BugReportCalls().empty());
  EXPECT_EQ(VQTesting::GetBugReportSettings().reportLocation, "l");

  VQTesting::StartBugReportRecording();
  BugRep_SetVQReportLocation("recorded");
  EXPECT_EQ(VQTesting::BugReportCalls(), std::vector<std::string>{"BugRep_SetVQReportLocation"});
  VQTesting::StopBugReportRecording();
  // Stopping also drops what was logged, so a test has to read the calls before it stops.
  EXPECT_TRUE(VQTesting::BugReportCalls().empty());
  BugRep_SetVQReportLocation("after");
  EXPECT_TRUE(VQTesting::BugReportCalls().empty());
  EXPECT_EQ(VQTesting::GetBugReportSettings().reportLocation, "after");
}

TEST_F(BugReporterTest, NullClearsASettingAndResetClearsAll) {
  EXPECT_FALSE(VQTesting::GetBugReportSettings().reportFileLocation.has_value());
  // A non-zero flag shows that the argument itself is stored; 0 could pass for a default.
  BugRep_SetReportFileLocation("/tmp/reports", 3);
  BugRep_SetPackageVersionString("");
  EXPECT_EQ(VQTesting::GetBugReportSettings().reportFileFlags, 3);
  EXPECT_EQ(VQTesting::GetBugReportSettings().packageVersion, "");  // empty is set, not unset
  EXPECT_EQ(BugRep_SetReportFileLocation(nullptr, 0), 0);
  EXPECT_FALSE(VQTesting::GetBugReportSettings().reportFileLocation.has_value());
  BugRep_SetPackageVersionString(nullptr);
  EXPECT_FALSE(VQTesting::GetBugReportSettings().packageVersion.has_value());
  VQTesting::StartBugReportRecording();
  BugRep_SetPackageVersionString("x");
  // The reset comes while recording is still on, with one entry in the log and one setting made,
  // and has to clear both.
  VQTesting::ResetBugReport();
  EXPECT_TRUE(VQTesting::BugReportCalls().empty());
  EXPECT_FALSE(VQTesting::GetBugReportSettings().packageVersion.has_value());
  VQTesting::StopBugReportRecording();
}

}  // namespace
