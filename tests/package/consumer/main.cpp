// Uses the installed module as the host's add-on does: installs the module's assertion
// handler, raises one assertion on its ignore list and one that is not, runs the
// bug-report set-up and prints what the bug reporter was given, in the driver's words.
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include <IOCommon/assert_filter/OverrideODAAssertHandler.hpp>
#include <IOCommon/bug_report/SetupVQBugReport.hpp>
#include <IOCommon/host/TD_Root.hpp>
#include <IOCommon/host/VQRoot.hpp>

#include "TD_RootTesting.hpp"
#include "VQRootTesting.hpp"

namespace {

void PrintSetting(const char* name, const std::optional<std::string>& value) {
  std::printf("%s: %s\n", name, value ? value->c_str() : "(not set)");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: consumer REPORT_LOCATION\n");
    return 2;
  }
  try {
    OAH::OverrideODAAssertHandler(VQ::Optional<OdAssertFuncPtr>());
    OdAssert("idx < localIds.size()", "C:\\ODA\\BimRv\\BmElemSetTrackingImpl.cpp", 12);
    OdAssert("pElem != nullptr", "C:\\ODA\\BimRv\\BmElement.cpp", 40);

    Interoperability::Revit2023::IOCommon::SetupVQBugReport(
        VQ::UniString(argv[1], VQ_CHARCODE_UTF8));
    const VQTesting::BugReportSettings settings = VQTesting::GetBugReportSettings();
    PrintSetting("package version", settings.packageVersion);
    PrintSetting("report location", settings.reportLocation);
    PrintSetting("report file location", settings.reportFileLocation);
    return std::fflush(stdout) == 0 ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "consumer: %s\n", error.what());
    return 1;
  }
}
