/*
 * Copies the bug reporter's settings from the host library's testing interface into the driver's
 * own struct, field by field.
 */
#include "ReporterSettings.hpp"

#include "VQRootTesting.hpp"

namespace Driver {

ReporterSettings ReadReporterSettings() {
  const VQTesting::BugReportSettings settings = VQTesting::GetBugReportSettings();
  return ReporterSettings{settings.packageVersion, settings.reportLocation,
                          settings.reportFileLocation};
}

}  // namespace Driver
