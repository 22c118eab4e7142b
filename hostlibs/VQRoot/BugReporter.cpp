// The bug reporter's settings. Texts are copied into std::string (not the memory
// manager) so that reading them back never shows up in a test's block accounting.
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "VQRootTesting.hpp"
#include "host/VQRoot.hpp"

namespace {

struct Reporter {
  std::mutex lock;
  VQTesting::BugReportSettings settings;
  std::vector<std::string> calls;
};

Reporter& TheReporter() {
  static Reporter* const reporter = new Reporter;
  return *reporter;
}

std::optional<std::string> Copy(const char* text) {
  if (text == nullptr) return std::nullopt;
  return std::string(text);
}

void Set(const char* call, std::optional<std::string> VQTesting::BugReportSettings::*field,
         const char* text, const int* flags = nullptr) {
  std::optional<std::string> copy = Copy(text);  // before the lock: may throw
  std::string name(call);
  Reporter& reporter = TheReporter();
  std::lock_guard<std::mutex> guard(reporter.lock);
  reporter.calls.reserve(reporter.calls.size() + 1);
  reporter.settings.*field = std::move(copy);
  if (flags != nullptr) reporter.settings.reportFileFlags = *flags;
  reporter.calls.push_back(std::move(name));
}

}  // namespace

int BugRep_SetPackageVersionString(const char* text) {
  Set("BugRep_SetPackageVersionString", &VQTesting::BugReportSettings::packageVersion, text);
  return 0;
}

int BugRep_SetVQReportLocation(const char* text) {
  Set("BugRep_SetVQReportLocation", &VQTesting::BugReportSettings::reportLocation, text);
  return 0;
}

int BugRep_SetReportFileLocation(const char* path, int flags) {
  Set("BugRep_SetReportFileLocation", &VQTesting::BugReportSettings::reportFileLocation, path,
      &flags);
  return 0;
}

namespace VQTesting {

BugReportSettings GetBugReportSettings() {
  Reporter& reporter = TheReporter();
  std::lock_guard<std::mutex> guard(reporter.lock);
  return reporter.settings;
}

std::vector<std::string> BugReportCalls() {
  Reporter& reporter = TheReporter();
  std::lock_guard<std::mutex> guard(reporter.lock);
  return reporter.calls;
}

void ResetBugReport() {
  Reporter& reporter = TheReporter();
  std::lock_guard<std::mutex> guard(reporter.lock);
  reporter.settings = BugReportSettings{};
  reporter.calls.clear();
}

}  // namespace VQTesting
