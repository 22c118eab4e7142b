/*
 * Works out what became of the product version file by comparing the version library's open count
 * before and after the set-up. The watch stores the count when it is made; Finish compares it,
 * rebuilds the path through the host file system and, if the library read the file, parses it
 * again to see whether it holds any values. The resulting report is then turned into one line of
 * text.
 */
#include "VersionFileReport.hpp"

#include "VQUtilsTesting.hpp"
#include "host/InputOutput.hpp"
#include "host/VQRoot.hpp"
#include "host/VQUtils.hpp"

namespace Driver {
namespace {

// The module's own steps: special location 3, its last component taken off, the file
// name appended.
IO::Location VersionFileLocation() {
  IO::Location location;
  IO::fileSystem.GetSpecialLocation(IO::FileSystem::ExecutableFile, &location);
  location.DeleteLastLocalName();
  location.AppendToLocal(IO::Name("ProductVersion.xml"));
  return location;
}

// Gives the location as UTF-8, or none when it is unusable or the conversion fails. The buffer may
// own a heap block, which each way out after the conversion has to release.
std::optional<std::string> PathText(const IO::Location& location) {
  if (!IO::IsUsable(location)) return std::nullopt;
  IO::CString<256> buffer;
  buffer.inlineBuffer[0] = '\0';
  buffer.heapBlock = nullptr;
  buffer.valid = 1;
  std::optional<std::string> text;
  if (location.ToPath(&buffer, VQ_CHARCODE_UTF8) == 0 && buffer.GetText() != nullptr) {
    try {
      text = std::string(buffer.GetText());
    } catch (...) {
      // Copying into the string can throw, and the release after the block would then be skipped.
      BMKillPtr(&buffer.heapBlock);
      throw;
    }
  }
  BMKillPtr(&buffer.heapBlock);
  return text;
}

// Why the version library did not read a file it found.
std::string OutcomeReason(SUTesting::VersionFileOutcome outcome) {
  using Outcome = SUTesting::VersionFileOutcome;
  switch (outcome) {
    case Outcome::Locked: return "another program holds it open without sharing it";
    case Outcome::NotRegularFile: return "not a regular file";
    case Outcome::TooLarge: return "larger than 1048576 bytes";
    case Outcome::ReadFailed: return "a read of it failed";
    case Outcome::Utf16: return "UTF-16 text, not UTF-8";
    case Outcome::NotUtf8: return "not UTF-8 text";
    case Outcome::NotWellFormed: return "not a well-formed ProductVersion document";
    case Outcome::None:
    case Outcome::Read: break;
  }
  // Reached for Read too, when the document parsed but every value in it was empty or zero.
  return "no version values in it";
}

// A file that could not be used gives the version object's empty values.
bool HasVersionValues(const SU::ProductVersionInfo& version) {
  // One value that is set is enough: a build number of 7 with all texts empty still counts as
  // read.
  return !VQ::IsEmpty(version.GetCodeName()) || !VQ::IsEmpty(version.GetVQProductType()) ||
         !VQ::IsEmpty(version.GetVQLanguageCode()) ||
         !VQ::IsEmpty(version.GetShortVersionString()) ||
         !VQ::IsEmpty(version.GetInternalProjectName()) || version.GetBuildNum() != 0 ||
         version.GetProjectBuildNum() != 0 || version.IsPrivateBuild();
}

}  // namespace

VersionFileWatch::VersionFileWatch() : opened_(SUTesting::VersionFileReadCount()) {}

VersionFileReport VersionFileWatch::Finish() const {
  VersionFileReport report;
  // Only a change counts, so the watch must exist before the set-up: 2 then and 3 now means found,
  // 2 and 2 means not found.
  report.found = SUTesting::VersionFileReadCount() != opened_;
  // Taken before the version object below is built from the same location, so that building it
  // cannot alter the outcome reported.
  const SUTesting::VersionFileOutcome outcome = SUTesting::LastVersionFileOutcome();
  const IO::Location location = VersionFileLocation();
  report.path = PathText(location);
  // Without a newly opened file the last outcome would belong to an earlier one, so no reason is
  // given.
  if (!report.found) return report;
  // A document without a value reads as well as a missing file does: that is no read.
  if (outcome == SUTesting::VersionFileOutcome::Read) {
    const SU::ProductVersionInfo version(location);
    report.read = HasVersionValues(version);
  }
  if (!report.read) report.reason = OutcomeReason(outcome);
  return report;
}

std::string DescribeVersionFile(const VersionFileReport& report) {
  if (!report.path) return "version file: unknown (special location 3 is unusable)";
  const std::string outcome = !report.found ? "not found"
                              : report.read ? "found and read"
                                            : "found, but not read: " + report.reason.value_or("");
  return "version file: " + *report.path + " (" + outcome + ")";
}

}  // namespace Driver
