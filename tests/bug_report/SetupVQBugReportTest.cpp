#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bug_report/BugReportTestSupport.hpp"
#include "bug_report/SetupVQBugReport.hpp"

namespace {

using namespace BugReportTests;
using Interoperability::Revit2023::IOCommon::SetupVQBugReport;

void RunSetUp(const char* reportLocation) {
  SetupVQBugReport(VQ::UniString(reportLocation, VQ_CHARCODE_SYSTEM));
}

std::vector<std::string> Repeated(const std::vector<std::string>& first,
                                  const std::vector<std::string>& second) {
  std::vector<std::string> calls = first;
  calls.insert(calls.end(), second.begin(), second.end());
  return calls;
}

using SetupVQBugReportTest = BugReportTest;

TEST_F(SetupVQBugReportTest, HandsTheReporterItsThreeSettingsInOrder) {
  WriteVersionFile();
  RunSetUp("https://bugs.example.invalid/revit-io");

  EXPECT_EQ(VQTesting::BugReportCalls(), kAllThreeCalls);
  const VQTesting::BugReportSettings settings = VQTesting::GetBugReportSettings();
  EXPECT_EQ(settings.packageVersion, kDefaultPackageVersion);
  EXPECT_EQ(settings.reportLocation, "https://bugs.example.invalid/revit-io");
  EXPECT_TRUE(NamesFolder(settings.reportFileLocation, ReportFolder("27.0")))
      << settings.reportFileLocation.value_or("(not set)");
  EXPECT_EQ(settings.reportFileFlags, 0);
  EXPECT_TRUE(fs::is_directory(ReportFolder("27.0")));

  // Nothing is kept between calls: a second one repeats every step.
  RunSetUp("second");
  EXPECT_EQ(VQTesting::BugReportCalls(), Repeated(kAllThreeCalls, kAllThreeCalls));
  EXPECT_EQ(VQTesting::GetBugReportSettings().reportLocation, "second");
}

#if !defined(_WIN32)
TEST_F(SetupVQBugReportTest, CreatesTheFolderAndItsParentsForTheOwnerOnly) {
  WriteVersionFile();
  RunSetUp("");
  for (const fs::path& folder : {DataFolder(), DataFolder() / "Brannoc", ReportFolder("27.0")}) {
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;
  }
  EXPECT_EQ(ListTree(DataFolder()),
            (std::set<std::string>{"Brannoc", "Brannoc/BugReporting-27.0"}));
}
#endif

TEST_F(SetupVQBugReportTest, ReadsTheVersionFileTwicePerCall) {
  WriteVersionFile();
  RunSetUp("");
  EXPECT_EQ(SUTesting::VersionFileReadCount(), 2u);
  // A changed file is seen by the next call: nothing is cached.
  VersionFields changed;
  changed.shortVersion = "28.1";
  WriteVersionFile(changed);
  RunSetUp("");
  EXPECT_EQ(SUTesting::VersionFileReadCount(), 4u);
  const VQTesting::BugReportSettings settings = VQTesting::GetBugReportSettings();
  EXPECT_EQ(settings.packageVersion, "Brannoc Design Commercial INT 28.1 4021.118");
  EXPECT_TRUE(NamesFolder(settings.reportFileLocation, ReportFolder("28.1")));
}

TEST_F(SetupVQBugReportTest, PrivateBuildSuffixStaysOutOfTheFolderName) {
  VersionFields fields;
  fields.privateBuild = "true";
  WriteVersionFile(fields);
  RunSetUp("");
  const VQTesting::BugReportSettings settings = VQTesting::GetBugReportSettings();
  EXPECT_EQ(settings.packageVersion,
            std::string(kDefaultPackageVersion) + " Nightjar PRIVATEBUILD");
  EXPECT_TRUE(NamesFolder(settings.reportFileLocation, ReportFolder("27.0")));
}

TEST_F(SetupVQBugReportTest, ReportLocationReachesTheReporterAsItStands) {
  WriteVersionFile();
  // The empty text is still converted and passed: the reporter holds "", not nothing.
  for (const char* location : {"", " ", "%s %n %T %d", "C:\\Reports\\..\\x.", "a\tb"}) {
    VQTesting::ResetBugReport();
    RunSetUp(location);
    EXPECT_EQ(VQTesting::BugReportCalls(), kAllThreeCalls) << location;
    EXPECT_EQ(VQTesting::GetBugReportSettings().reportLocation, location);
  }
}

TEST_F(SetupVQBugReportTest, HugeAndInvalidReportLocationsStillConfigureEverything) {
  WriteVersionFile();
  const std::string huge(1 << 20, 'r');
  VQTesting::ResetBugReport();
  RunSetUp(huge.c_str());
  EXPECT_EQ(VQTesting::BugReportCalls(), kAllThreeCalls);
  EXPECT_EQ(VQTesting::GetBugReportSettings().reportLocation, huge);

  // Bytes that are no text in the narrow encoding are replaced, never passed on raw.
  VQTesting::ResetBugReport();
  RunSetUp("bad \xC3\x28 \xFF end");
  EXPECT_EQ(VQTesting::BugReportCalls(), kAllThreeCalls);
#if !defined(_WIN32)
  EXPECT_EQ(VQTesting::GetBugReportSettings().reportLocation, "bad \xEF\xBF\xBD( \xEF\xBF\xBD end");
#endif
}

// The package version string goes to the reporter as UTF-8 (code 99), the report
// location in the system's narrow encoding (code 0). With texts beyond ASCII the two
// differ: on Windows through the ANSI code page, on POSIX systems (whose narrow encoding
// is UTF-8) through the stand-in's Latin-1 switch for code 0.
TEST_F(SetupVQBugReportTest, VersionGoesAsUtf8AndTheReportLocationInTheSystemEncoding) {
  VersionFields fields;
  fields.codeName = "Br\xC3\xA4nnoc Design";  // "Brännoc", UTF-8 in the file
  WriteVersionFile(fields);
  const VQ::UniString location("caf\xC3\xA9", VQ_CHARCODE_UTF8);  // "café"
#if defined(_WIN32)
  const std::string expectedLocation = HostTests::SystemNarrow("caf\xC3\xA9");
  if (expectedLocation == "caf\xC3\xA9") GTEST_SKIP() << "the ANSI code page is UTF-8";
  SetupVQBugReport(location);
#else
  const std::string expectedLocation = "caf\xE9";
  VQTesting::UseLatin1AsSystemText(true);
  SetupVQBugReport(location);
  VQTesting::UseLatin1AsSystemText(false);
#endif
  const VQTesting::BugReportSettings settings = VQTesting::GetBugReportSettings();
  EXPECT_EQ(settings.packageVersion, "Br\xC3\xA4nnoc Design Commercial INT 27.0 4021.118");
  EXPECT_EQ(settings.reportLocation, expectedLocation);
  EXPECT_TRUE(NamesFolder(settings.reportFileLocation, ReportFolder("27.0")));
}

#if defined(_WIN32)
// Windows drops the dot that ends the data folder's name: the folder is made without it,
// and the reporter is told that folder, not one with the dot that is not there.
TEST_F(SetupVQBugReportTest, ADataFolderEndingInADotIsReportedAsWindowsMadeIt) {
  WriteVersionFile();
  SetDataFolder((scratch_ / "dots.").string().c_str());
  RunSetUp("");
  EXPECT_EQ(VQTesting::BugReportCalls(), kAllThreeCalls);
  const fs::path made = scratch_ / "dots" / "Brannoc" / "BugReporting-27.0";
  EXPECT_TRUE(fs::is_directory(made));
  EXPECT_TRUE(NamesFolder(VQTesting::GetBugReportSettings().reportFileLocation, made));
}
#endif

// ---- A folder that cannot be used ------------------------------------------------------

enum class Unusable {
  ForcedStatus,
  ForcedNegativeStatus,  // only 0 means usable: a status below it too is a failure
  ForcedLowestStatus,    // INT_MIN
  DataFolderIsAFile,
  DataFolderBelowAFile,
  DataFolderWithParentReference,
  NoDataFolderAtAll,
  RelativeDataFolder,       // would be made below the working directory
  DriveRelativeDataFolder,  // "X:" and "X:name": the working directory of drive X
  RelativeHome,             // HOME=relhome, the data folder's default then relative
  DataFolderNotUtf8,        // bytes that UTF-8 text cannot spell: would land beside it
  DataFolderSpaceInside,    // "sp \x": Windows reads the text up to the space as "sp"
};

class UnusableFolderTest : public BugReportTest, public ::testing::WithParamInterface<Unusable> {};

TEST_P(UnusableFolderTest, SetsPackageVersionAndReportLocationOnly) {
  WriteVersionFile();
  std::ofstream(scratch_ / "file") << "x";
  std::optional<ScopedVariable> dataHome;
  std::optional<ScopedVariable> home;
  switch (GetParam()) {
    case Unusable::ForcedStatus: IOTesting::ForceFolderStatus(3); break;
    case Unusable::ForcedNegativeStatus: IOTesting::ForceFolderStatus(-1); break;
    case Unusable::ForcedLowestStatus:
      IOTesting::ForceFolderStatus(std::numeric_limits<std::int32_t>::min());
      break;
    case Unusable::DataFolderIsAFile: SetDataFolder((scratch_ / "file").string().c_str()); break;
    case Unusable::DataFolderBelowAFile:
      SetDataFolder((scratch_ / "file" / "data").string().c_str());
      break;
    case Unusable::DataFolderWithParentReference:
      SetDataFolder((scratch_ / "data" / ".." / "elsewhere").string().c_str());
      break;
    case Unusable::NoDataFolderAtAll:
#if defined(_WIN32)
      GTEST_SKIP() << "the data folder comes from the user profile";
#else
      SetDataFolder(nullptr);
      dataHome.emplace("XDG_DATA_HOME", nullptr);
      home.emplace("HOME", nullptr);
#endif
      break;
    case Unusable::RelativeDataFolder: SetDataFolder("data"); break;
    case Unusable::DriveRelativeDataFolder:
#if defined(_WIN32)
      // The scratch folder's drive, whose working directory is set below.
      SetDataFolder((scratch_.root_name().string() + "data").c_str());
#else
      GTEST_SKIP() << "no drives";
#endif
      break;
    case Unusable::RelativeHome:
#if defined(_WIN32)
      GTEST_SKIP() << "the data folder comes from the user profile";
#else
      SetDataFolder(nullptr);
      dataHome.emplace("XDG_DATA_HOME", nullptr);
      home.emplace("HOME", "relhome");
#endif
      break;
    case Unusable::DataFolderNotUtf8:
#if defined(_WIN32)
      GTEST_SKIP() << "paths reach the system as UTF-16";
#else
      SetDataFolder((scratch_ / "caf\xE9").string().c_str());
#endif
      break;
    case Unusable::DataFolderSpaceInside:
#if defined(_WIN32)
      SetDataFolder((scratch_ / "sp " / "x").string().c_str());
#else
      GTEST_SKIP() << "a space is part of a name like any other character";
#endif
      break;
  }

  // Run from inside the scratch folder, so that a folder named relative to the current
  // directory shows in the listing (and is not left in the build tree).
  const fs::path previousCwd = fs::current_path();
  fs::create_directories(scratch_ / "cwd");
  fs::current_path(scratch_ / "cwd");
  const std::set<std::string> before = ListTree(scratch_);
  RunSetUp("loc");
  const std::set<std::string> after = ListTree(scratch_);
  fs::current_path(previousCwd);

  EXPECT_EQ(VQTesting::BugReportCalls(), kFirstTwoCalls);
  const VQTesting::BugReportSettings settings = VQTesting::GetBugReportSettings();
  EXPECT_EQ(settings.packageVersion, kDefaultPackageVersion);
  EXPECT_EQ(settings.reportLocation, "loc");
  EXPECT_EQ(settings.reportFileLocation, std::nullopt);
  EXPECT_EQ(IOTesting::ToPathCallCount(), 0u);
  EXPECT_EQ(after, before);
}

const char* NameOf(Unusable unusable) {
  switch (unusable) {
    case Unusable::ForcedStatus: return "ForcedStatus";
    case Unusable::ForcedNegativeStatus: return "ForcedNegativeStatus";
    case Unusable::ForcedLowestStatus: return "ForcedLowestStatus";
    case Unusable::DataFolderIsAFile: return "DataFolderIsAFile";
    case Unusable::DataFolderBelowAFile: return "DataFolderBelowAFile";
    case Unusable::DataFolderWithParentReference: return "DataFolderWithParentReference";
    case Unusable::NoDataFolderAtAll: return "NoDataFolderAtAll";
    case Unusable::RelativeDataFolder: return "RelativeDataFolder";
    case Unusable::DriveRelativeDataFolder: return "DriveRelativeDataFolder";
    case Unusable::RelativeHome: return "RelativeHome";
    case Unusable::DataFolderNotUtf8: return "DataFolderNotUtf8";
    case Unusable::DataFolderSpaceInside: return "DataFolderSpaceInside";
  }
  return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableFolderTest,
    ::testing::Values(Unusable::ForcedStatus, Unusable::ForcedNegativeStatus,
                      Unusable::ForcedLowestStatus, Unusable::DataFolderIsAFile,
                      Unusable::DataFolderBelowAFile, Unusable::DataFolderWithParentReference,
                      Unusable::NoDataFolderAtAll, Unusable::RelativeDataFolder,
                      Unusable::DriveRelativeDataFolder, Unusable::RelativeHome,
                      Unusable::DataFolderNotUtf8, Unusable::DataFolderSpaceInside),
    [](const ::testing::TestParamInfo<Unusable>& p) { return NameOf(p.param); });

// ---- The path buffer ------------------------------------------------------------------

// What BugRep_SetReportFileLocation receives.
enum class Handed {
  NoCall,
  FolderPath,
  EmptyText,  // the buffer as the set-up made it: empty inline text, flag 1
  Null,       // the flag left at 0
};

struct ToPathCase {
  const char* name;
  IOTesting::ToPathOutcome outcome;
  Handed handed;
};

class PathBufferTest : public BugReportTest, public ::testing::WithParamInterface<ToPathCase> {};

TEST_P(PathBufferTest, ReportsOnlyAWrittenPathAndReleasesTheHeapBlock) {
  WriteVersionFile();
  RunSetUp("first");  // a report-file location that a later call may clear or leave
  const std::string firstPath = *VQTesting::GetBugReportSettings().reportFileLocation;

  const std::size_t liveBefore = VQTesting::LiveBlockCount();
  IOTesting::ForceToPath(GetParam().outcome);
  RunSetUp("second");
  EXPECT_EQ(VQTesting::LiveBlockCount(), liveBefore);
  EXPECT_EQ(IOTesting::ToPathCallCount(), 2u);

  const Handed handed = GetParam().handed;
  EXPECT_EQ(VQTesting::BugReportCalls(),
            Repeated(kAllThreeCalls, handed == Handed::NoCall ? kFirstTwoCalls : kAllThreeCalls));
  const VQTesting::BugReportSettings settings = VQTesting::GetBugReportSettings();
  EXPECT_EQ(settings.reportLocation, "second");
  switch (handed) {
    case Handed::NoCall:
      EXPECT_EQ(settings.reportFileLocation, firstPath);  // left as the first call set it
      break;
    case Handed::FolderPath:
      EXPECT_TRUE(NamesFolder(settings.reportFileLocation, ReportFolder("27.0")));
      break;
    case Handed::EmptyText: EXPECT_EQ(settings.reportFileLocation, std::string()); break;
    case Handed::Null:
      EXPECT_EQ(settings.reportFileLocation, std::nullopt);  // cleared
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PathBufferTest,
    ::testing::Values(
        //          result writePath heapBlock leaveInvalid
        ToPathCase{"FailsWithAHeapBlock", {1, true, true, false}, Handed::NoCall},
        ToPathCase{"FailsWithInlineText", {5, true, false, false}, Handed::NoCall},
        ToPathCase{"FailsWritingNothing", {-1, false, false, false}, Handed::NoCall},
        ToPathCase{"FailsWithAHeapBlockAndFlag0", {2, true, true, true}, Handed::NoCall},
        ToPathCase{"WritesAHeapBlock", {0, true, true, false}, Handed::FolderPath},
        ToPathCase{"SucceedsWritingNothing", {0, false, false, false}, Handed::EmptyText},
        ToPathCase{"LeavesTheFlagAt0", {0, true, false, true}, Handed::Null},
        ToPathCase{"LeavesTheFlagAt0WithAHeapBlock", {0, true, true, true}, Handed::Null},
        ToPathCase{"WritesNothingAndLeavesTheFlagAt0", {0, false, false, true}, Handed::Null}),
    [](const ::testing::TestParamInfo<ToPathCase>& p) { return p.param.name; });

TEST_F(SetupVQBugReportTest, PathLongerThanTheInlineBufferReachesTheReporterFromTheHeapBlock) {
  WriteVersionFile();
  fs::path data = scratch_;
  while (data.string().size() < 300) data /= std::string(40, 'd');
  SetDataFolder(data.string().c_str());
  // No folder on disk: some systems cannot create paths this long, and the buffer is
  // what is under test here.
  IOTesting::ForceFolderStatus(0);

  const std::size_t liveBefore = VQTesting::LiveBlockCount();
  VQTesting::StartMemoryRecording();
  RunSetUp("");
  const std::vector<VQTesting::MemoryEvent> events = VQTesting::StopMemoryRecording();
  EXPECT_EQ(VQTesting::LiveBlockCount(), liveBefore);

  const std::optional<std::string> reported = VQTesting::GetBugReportSettings().reportFileLocation;
  ASSERT_TRUE(reported);
  ASSERT_GT(reported->size(), 255u);
  EXPECT_TRUE(NamesFolder(reported, data / "Brannoc" / "BugReporting-27.0")) << *reported;

  // The text came from a block of exactly its size, and that block went back.
  const auto block =
      std::find_if(events.begin(), events.end(), [&](const VQTesting::MemoryEvent& e) {
        return e.kind == VQTesting::MemoryEvent::Allocate && e.bytes == reported->size() + 1;
      });
  ASSERT_NE(block, events.end());
  EXPECT_NE(std::find_if(block, events.end(),
                         [&](const VQTesting::MemoryEvent& e) {
                           return e.kind == VQTesting::MemoryEvent::Free && e.block == block->block;
                         }),
            events.end());
}

// ---- Version files the set-up cannot use ------------------------------------------------

struct BadFileCase {
  const char* name;
  std::optional<std::string> content;  // nullopt: no file at all
};

class BadVersionFileTest : public BugReportTest,
                           public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(BadVersionFileTest, GivesEmptyFieldsAndTheSetUpStillRuns) {
  if (GetParam().content) WriteVersionFile(*GetParam().content);
  RunSetUp("loc");
  EXPECT_EQ(VQTesting::BugReportCalls(), kAllThreeCalls);
  const VQTesting::BugReportSettings settings = VQTesting::GetBugReportSettings();
  // Four empty texts, their separators, and the two numbers as 0.
  EXPECT_EQ(settings.packageVersion, "    0.0");
  EXPECT_EQ(settings.reportLocation, "loc");
  EXPECT_TRUE(NamesFolder(settings.reportFileLocation, ReportFolder("")))
      << settings.reportFileLocation.value_or("(not set)");
}

std::string EntityBomb() {
  std::string doctype = "<!DOCTYPE ProductVersion [\n  <!ENTITY a0 \"lol\">\n";
  for (int i = 1; i < 10; ++i) {
    doctype += "  <!ENTITY a" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) doctype += "&a" + std::to_string(i - 1) + ";";
    doctype += "\">\n";
  }
  VersionFields fields;
  fields.codeName = "&a9;";
  const std::string document = VersionDocument(fields);
  const std::size_t afterDeclaration = document.find('\n') + 1;
  return document.substr(0, afterDeclaration) + doctype + "]>\n" +
         document.substr(afterDeclaration);
}

std::string Oversized() {
  const std::string document = VersionDocument(VersionFields());
  return document + "<!--" + std::string(std::size_t{1} << 20, ' ') + "-->\n";
}

std::string WithDoctype() {
  const std::string document = VersionDocument(VersionFields());
  const std::size_t afterDeclaration = document.find('\n') + 1;
  return document.substr(0, afterDeclaration) + "<!DOCTYPE ProductVersion>\n" +
         document.substr(afterDeclaration);
}

std::string NotUtf8() {
  VersionFields fields;
  fields.codeName = "Brannoc \xC0\xFF Design";
  return VersionDocument(fields);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadVersionFileTest,
    ::testing::Values(BadFileCase{"Missing", std::nullopt}, BadFileCase{"Empty", std::string()},
                      BadFileCase{"Malformed",
                                  std::string("<ProductVersion><CodeName>x</ProductVersion>")},
                      BadFileCase{"OtherDocumentElement",
                                  std::string("<Version><CodeName>x</CodeName></Version>")},
                      BadFileCase{"OverOneMiB", Oversized()},
                      BadFileCase{"WithADoctype", WithDoctype()},
                      BadFileCase{"EntityBomb", EntityBomb()}, BadFileCase{"NotUtf8", NotUtf8()}),
    [](const ::testing::TestParamInfo<BadFileCase>& p) { return p.param.name; });

// ---- Short versions that are no plain folder name ---------------------------------------

struct HostileCase {
  const char* name;
  const char* shortVersion;  // as written into the file
};

class HostileShortVersionTest : public BugReportTest,
                                public ::testing::WithParamInterface<HostileCase> {};

// A separator in the short version (also one spelled as a character reference) makes the
// name invalid: no folder is created or named anywhere, and no report-file location is set.
TEST_P(HostileShortVersionTest, NamesNoFolderAndSetsNoReportFileLocation) {
  VersionFields fields;
  fields.shortVersion = GetParam().shortVersion;
  WriteVersionFile(fields);
  const std::set<std::string> before = ListTree(scratch_);
  RunSetUp("loc");
  EXPECT_EQ(ListTree(scratch_), before);
  EXPECT_EQ(VQTesting::BugReportCalls(), kFirstTwoCalls);
  EXPECT_EQ(VQTesting::GetBugReportSettings().reportFileLocation, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileShortVersionTest,
                         ::testing::Values(HostileCase{"Slash", "/"},
                                           HostileCase{"Backslash", "\\"},
                                           HostileCase{"ParentsBySlash", "../.."},
                                           HostileCase{"ParentsByBackslash", "..\\.."},
                                           HostileCase{"RootedEscape", "/../../../escape"},
                                           HostileCase{"ClimbingOut", "x/../../.."},
                                           HostileCase{"SlashAsReference", "27.0&#47;..&#47;.."},
                                           HostileCase{"BackslashAsReference", "&#x5C;.."}),
                         [](const ::testing::TestParamInfo<HostileCase>& p) {
                           return p.param.name;
                         });

// Windows drops the dots that end the last name of a path and keeps them inside one, so a
// folder whose name ends in a dot cannot always be used there: it may go unnamed.
bool MayGoUnnamed(const std::string& name) {
#if defined(_WIN32)
  return !name.empty() && name.back() == '.';
#else
  static_cast<void>(name);
  return false;
#endif
}

// "." and ".." only follow "BugReporting-" here, so they make an ordinary name inside
// Brannoc, never a reference to a parent.
TEST_F(SetupVQBugReportTest, DotsInTheShortVersionStayInsideBrannoc) {
  for (const char* shortVersion : {".", "..", "...", ".27.0."}) {
    VQTesting::ResetBugReport();
    VersionFields fields;
    fields.shortVersion = shortVersion;
    WriteVersionFile(fields);
    const std::set<std::string> before = ListTree(scratch_);
    RunSetUp("loc");
    const std::optional<std::string> reported =
        VQTesting::GetBugReportSettings().reportFileLocation;
    if (reported || !MayGoUnnamed(shortVersion)) {
      EXPECT_TRUE(NamesFolder(reported, ReportFolder(shortVersion))) << shortVersion;
    }
    for (const std::string& entry : ListTree(scratch_)) {
      if (before.count(entry) != 0) continue;
      EXPECT_TRUE(entry == "data" || entry == "data/Brannoc" ||
                  entry.rfind("data/Brannoc/", 0) == 0)
          << shortVersion << ": " << entry;
    }
  }
}

}  // namespace
