// Which product version file the bug-report set-up looked for, and what came of it:
// the package version "    0.0" of a missing file is otherwise a mystery. The module
// tells nothing, so the driver names the file the way the module finds it (the folder
// of special location 3) and watches the version library's count of opened files and
// what it made of the last one.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace Driver {

struct VersionFileReport {
  std::optional<std::string> path;    // UTF-8; none when special location 3 is unusable
  bool found = false;                 // the set-up opened it
  bool read = false;                  // ... and it gave version values
  std::optional<std::string> reason;  // why a file found was not read
};

class VersionFileWatch {
public:
  // Made before the set-up runs.
  VersionFileWatch();
  // After the set-up.
  VersionFileReport Finish() const;

private:
  std::size_t opened_;
};

// "version file: PATH (found and read)", "... (found, but not read: REASON)" and the
// like, one line without a line end.
std::string DescribeVersionFile(const VersionFileReport& report);

}  // namespace Driver
