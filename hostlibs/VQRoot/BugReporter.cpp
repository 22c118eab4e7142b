// The bug reporter's settings. Texts are copied into std::string (not the memory
// manager) so that reading them back never shows up in a test's block accounting.
// Only the settings are kept on the default path: a host configures the reporter again
// and again over a long run, so the log of calls exists only while a test records it.
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "VQRootTesting.hpp"
#include "host/VQRoot.hpp"

namespace {

enum class Call { PackageVersion, ReportLocation, ReportFileLocation };

const char* NameOf(Call call) noexcept {
  switch (call) {
    case Call::PackageVersion: return "BugRep_SetPackageVersionString";
    case Call::ReportLocation: return "BugRep_SetVQReportLocation";
    case Call::ReportFileLocation: return "BugRep_SetReportFileLocation";
  }
  return "";
}

std::atomic<bool> gRecording{false};

struct Reporter {
  std::mutex lock;
  VQTesting::BugReportSettings settings;
  std::vector<Call> calls;
};

Reporter& TheReporter() {
  static Reporter* const reporter = new Reporter;
  return *reporter;
}

std::optional<std::string> Copy(const char* text) {
  if (text == nullptr) return std::nullopt;
  return std::string(text);
}

void Set(Call call, std::optional<std::string> VQTesting::BugReportSettings::*field,
         const char* text, const int* flags = nullptr) {
  std::optional<std::string> copy = Copy(text);  // before the lock: may throw
  Reporter& reporter = TheReporter();
  std::lock_guard<std::mutex> guard(reporter.lock);
  // The log grows first, so that a failure there leaves the settings as they were.
  if (gRecording.load(std::memory_order_relaxed)) reporter.calls.push_back(call);
  reporter.settings.*field = std::move(copy);
  if (flags != nullptr) reporter.settings.reportFileFlags = *flags;
}

}  // namespace

int BugRep_SetPackageVersionString(const char* text) {
  Set(Call::PackageVersion, &VQTesting::BugReportSettings::packageVersion, text);
  return 0;
}

int BugRep_SetVQReportLocation(const char* text) {
  Set(Call::ReportLocation, &VQTesting::BugReportSettings::reportLocation, text);
  return 0;
}

int BugRep_SetReportFileLocation(const char* path, int flags) {
  Set(Call::ReportFileLocation, &VQTesting::BugReportSettings::reportFileLocation, path, &flags);
  return 0;
}

namespace VQTesting {

BugReportSettings GetBugReportSettings() {
  Reporter& reporter = TheReporter();
  std::lock_guard<std::mutex> guard(reporter.lock);
  return reporter.settings;
}

void StartBugReportRecording() {
  Reporter& reporter = TheReporter();
  std::lock_guard<std::mutex> guard(reporter.lock);
  reporter.calls.clear();
  gRecording.store(true, std::memory_order_relaxed);
}

void StopBugReportRecording() {
  Reporter& reporter = TheReporter();
  std::lock_guard<std::mutex> guard(reporter.lock);
  gRecording.store(false, std::memory_order_relaxed);
  reporter.calls.clear();
  reporter.calls.shrink_to_fit();
}

std::vector<std::string> BugReportCalls() {
  Reporter& reporter = TheReporter();
  std::lock_guard<std::mutex> guard(reporter.lock);
  std::vector<std::string> names;
  names.reserve(reporter.calls.size());
  for (const Call call : reporter.calls) names.emplace_back(NameOf(call));
  return names;
}

void ResetBugReport() {
  Reporter& reporter = TheReporter();
  std::lock_guard<std::mutex> guard(reporter.lock);
  reporter.settings = BugReportSettings{};
  reporter.calls.clear();
}

}  // namespace VQTesting
