// The scene every bug-report test plays in: a scratch folder holding a fake program
// folder (special location 3 names a program file inside it, beside ProductVersion.xml)
// and a data folder (special location 17) that the set-up may create. The control
// surfaces of the host libraries are reset before and after each test, so that no
// forced outcome or reporter setting leaks from one test into the next.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "InputOutputTesting.hpp"
#include "VQRootTesting.hpp"
#include "VQUtilsTesting.hpp"
#include "hostlibs/HostTestSupport.hpp"

namespace BugReportTests {

namespace fs = std::filesystem;

using HostTests::ScopedVariable;

// The fields of ProductVersion.xml; each one left unset is left out of the file.
struct VersionFields {
  std::optional<std::string> codeName = "Brannoc Design";
  std::optional<std::string> productType = "Commercial";
  std::optional<std::string> languageCode = "INT";
  std::optional<std::string> shortVersion = "27.0";
  std::optional<std::string> buildNum = "4021";
  std::optional<std::string> projectBuildNum = "118";
  std::optional<std::string> privateBuild = "false";
  std::optional<std::string> internalProjectName = "Nightjar";
};

// The package version string that the default VersionFields give.
inline const char kDefaultPackageVersion[] = "Brannoc Design Commercial INT 27.0 4021.118";

// Texts go in as they stand: a test that needs markup escaped spells it escaped.
inline std::string VersionDocument(const VersionFields& fields) {
  std::string body;
  const auto element = [&body](const char* name, const std::optional<std::string>& text) {
    if (text) body += std::string("  <") + name + ">" + *text + "</" + name + ">\n";
  };
  element("CodeName", fields.codeName);
  element("ProductType", fields.productType);
  element("LanguageCode", fields.languageCode);
  element("ShortVersionString", fields.shortVersion);
  element("BuildNum", fields.buildNum);
  element("ProjectBuildNum", fields.projectBuildNum);
  element("PrivateBuild", fields.privateBuild);
  element("InternalProjectName", fields.internalProjectName);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ProductVersion>\n" + body +
         "</ProductVersion>\n";
}

inline void ResetControlSurfaces() {
  VQTesting::NeverFailAllocations();
  VQTesting::FailValueToStr(false);
  VQTesting::UseLatin1AsSystemText(false);
  VQTesting::ResetBugReport();
  IOTesting::ClearForcedToPath();
  IOTesting::ClearForcedFolderStatus();
  IOTesting::ResetCounts();
  SUTesting::ResetVersionFileReadCount();
}

using HostTests::ListTree;

class BugReportTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetControlSurfaces();
    VQTesting::StartBugReportRecording();
    scratch_ = HostTests::ScratchFolder();
    fs::create_directories(ProgramFolder());
    programFile_.emplace("IO_SPECIAL_LOCATION_3", (ProgramFolder() / "host.exe").string().c_str());
    dataFolderVariable_.emplace("IO_SPECIAL_LOCATION_17", DataFolder().string().c_str());
  }
  void TearDown() override {
    VQTesting::StopBugReportRecording();
    ResetControlSurfaces();
  }

  fs::path ProgramFolder() const { return scratch_ / "program"; }
  // Not created beforehand: the set-up creates it with the folders below it.
  fs::path DataFolder() const { return scratch_ / "data"; }
  fs::path ReportFolder(const std::string& shortVersion) const {
    return DataFolder() / "Brannoc" / ("BugReporting-" + shortVersion);
  }

  void WriteVersionFile(const std::string& content) const {
    std::ofstream(ProgramFolder() / "ProductVersion.xml", std::ios::binary | std::ios::trunc)
        << content;
  }
  void WriteVersionFile(const VersionFields& fields = VersionFields()) const {
    WriteVersionFile(VersionDocument(fields));
  }

  // Points special location 17 somewhere else for the rest of the test.
  void SetDataFolder(const char* path) {
    dataFolderVariable_.reset();
    dataFolderVariable_.emplace("IO_SPECIAL_LOCATION_17", path);
  }

  fs::path scratch_;

private:
  std::optional<ScopedVariable> programFile_;
  std::optional<ScopedVariable> dataFolderVariable_;
};

inline const std::vector<std::string> kAllThreeCalls = {
    "BugRep_SetPackageVersionString", "BugRep_SetVQReportLocation", "BugRep_SetReportFileLocation"};
inline const std::vector<std::string> kFirstTwoCalls = {"BugRep_SetPackageVersionString",
                                                        "BugRep_SetVQReportLocation"};

// True when the reporter was told `path` as the report-file location (spelled with either
// separator).
inline bool NamesFolder(const std::optional<std::string>& reported, const fs::path& folder) {
  return reported && fs::path(*reported).lexically_normal() == folder.lexically_normal();
}

}  // namespace BugReportTests
