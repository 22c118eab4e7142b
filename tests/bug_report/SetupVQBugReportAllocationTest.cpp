#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bug_report/BugReportTestSupport.hpp"
#include "bug_report/SetupVQBugReport.hpp"
#include "hostlibs/AllocationSweep.hpp"

namespace {

using namespace BugReportTests;
using Interoperability::Revit2023::IOCommon::SetupVQBugReport;

struct SweepCase {
  const char* name;
  bool persistent;
  bool heapPathBlock;  // the path buffer is given a heap block even for a short path
};

class SetupVQBugReportAllocationTest : public BugReportTest,
                                       public ::testing::WithParamInterface<SweepCase> {};

// Fails each VQ::MemoryManager allocation of one set-up in turn. Whenever the failure
// reaches the caller, no block is left over, and the settings handed over before it are
// exactly the leading calls of a complete set-up, with the values a complete set-up gives.
TEST_P(SetupVQBugReportAllocationTest, FailuresLeaveNoBlockAndKeepEarlierSettings) {
  // Long texts, so that the strings live in heap blocks and their allocations can fail.
  VersionFields fields;
  fields.codeName = std::string(40, 'c');
  fields.shortVersion = "27.0." + std::string(40, 'v');
  fields.privateBuild = "true";
  fields.internalProjectName = std::string(40, 'n');
  WriteVersionFile(fields);
  const VQ::UniString reportLocation(std::string(60, 'r').c_str(), VQ_CHARCODE_SYSTEM);
  const auto forcePath = [] {
    if (GetParam().heapPathBlock) IOTesting::ForceToPath({0, true, true, false}, true);
  };

  forcePath();
  SetupVQBugReport(reportLocation);
  const VQTesting::BugReportSettings complete = VQTesting::GetBugReportSettings();
  ASSERT_EQ(VQTesting::BugReportCalls(), kAllThreeCalls);
  ASSERT_TRUE(NamesFolder(complete.reportFileLocation, ReportFolder(*fields.shortVersion)));

  const std::vector<std::optional<std::string> VQTesting::BugReportSettings::*> fieldOf = {
      &VQTesting::BugReportSettings::packageVersion, &VQTesting::BugReportSettings::reportLocation,
      &VQTesting::BugReportSettings::reportFileLocation};
  const std::size_t liveBefore = VQTesting::LiveBlockCount();
  const std::size_t failures = HostTests::SweepAllocationFailures(
      GetParam().persistent,
      [&] {
        // Each attempt creates the folders afresh, so that creating them is swept too.
        fs::remove_all(DataFolder());
        VQTesting::ResetBugReport();
        SetupVQBugReport(reportLocation);
      },
      [&] {
        const std::vector<std::string> calls = VQTesting::BugReportCalls();
        const VQTesting::BugReportSettings settings = VQTesting::GetBugReportSettings();
        ASSERT_LE(calls.size(), kAllThreeCalls.size());
        for (std::size_t i = 0; i < kAllThreeCalls.size(); ++i) {
          if (i < calls.size()) {
            EXPECT_EQ(calls[i], kAllThreeCalls[i]);
            EXPECT_EQ(settings.*fieldOf[i], complete.*fieldOf[i]) << kAllThreeCalls[i];
          } else {
            EXPECT_EQ(settings.*fieldOf[i], std::nullopt) << kAllThreeCalls[i];
          }
        }
      });
  // Every allocation of the set-up was failed once: there are some, and the run that
  // failed none completed.
  EXPECT_GT(failures, 0u);
  EXPECT_EQ(VQTesting::BugReportCalls(), kAllThreeCalls);

  // Afterwards a normal set-up works and gives the same settings.
  VQTesting::ResetBugReport();
  forcePath();
  SetupVQBugReport(reportLocation);
  const VQTesting::BugReportSettings again = VQTesting::GetBugReportSettings();
  EXPECT_EQ(again.packageVersion, complete.packageVersion);
  EXPECT_EQ(again.reportLocation, complete.reportLocation);
  EXPECT_EQ(again.reportFileLocation, complete.reportFileLocation);
  IOTesting::ClearForcedToPath();
  EXPECT_EQ(VQTesting::LiveBlockCount(), liveBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, SetupVQBugReportAllocationTest,
                         ::testing::Values(SweepCase{"Transient", false, false},
                                           SweepCase{"Persistent", true, false},
                                           SweepCase{"TransientHeapPath", false, true},
                                           SweepCase{"PersistentHeapPath", true, true}),
                         [](const ::testing::TestParamInfo<SweepCase>& p) { return p.param.name; });

}  // namespace
