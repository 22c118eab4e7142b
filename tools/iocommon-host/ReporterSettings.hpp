// The bug reporter's three settings, read back from the host library.
#pragma once

#include <optional>
#include <string>

namespace Driver {

struct ReporterSettings {
  std::optional<std::string> packageVersion;
  std::optional<std::string> reportLocation;
  std::optional<std::string> reportFileLocation;
};

ReporterSettings ReadReporterSettings();

}  // namespace Driver
