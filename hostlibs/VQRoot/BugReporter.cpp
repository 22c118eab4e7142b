// The bug reporter's settings. Texts are copied into std::string (not the memory
// manager) so that reading them back never shows up in a test's block accounting.
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "VQRootControlState.hpp"
#include "VQRootHooks.hpp"
#include "host/VQRoot.hpp"

namespace {

using Settings = VQTesting::BugReportSettings;

struct Reporter {
  std::mutex lock;
  Settings settings;
};

Reporter& TheReporter() {
  static Reporter* const reporter = new Reporter;  // never destroyed: set until exit
  return *reporter;
}

void Set(const char* function, std::optional<std::string> Settings::*field, const char* text,
         const int* flags = nullptr) {
  std::optional<std::string> copy = VQ::Control::CopyText(text);
  // Logged first, so that a log that cannot grow leaves the settings as they were.
  VQ::Hooks::BugReportCall(function);
  Reporter& reporter = TheReporter();
  std::lock_guard<std::mutex> guard(reporter.lock);
  reporter.settings.*field = std::move(copy);
  if (flags != nullptr) reporter.settings.reportFileFlags = *flags;
}

}  // namespace

int BugRep_SetPackageVersionString(const char* text) {
  Set("BugRep_SetPackageVersionString", &Settings::packageVersion, text);
  return 0;
}

int BugRep_SetVQReportLocation(const char* text) {
  Set("BugRep_SetVQReportLocation", &Settings::reportLocation, text);
  return 0;
}

int BugRep_SetReportFileLocation(const char* path, int flags) {
  Set("BugRep_SetReportFileLocation", &Settings::reportFileLocation, path, &flags);
  return 0;
}

namespace VQ::Control {

Settings CurrentBugReportSettings() {
  Reporter& reporter = TheReporter();
  std::lock_guard<std::mutex> guard(reporter.lock);
  return reporter.settings;
}

void ClearBugReportSettings() noexcept {
  Reporter& reporter = TheReporter();
  std::lock_guard<std::mutex> guard(reporter.lock);
  reporter.settings = Settings{};
}

}  // namespace VQ::Control
