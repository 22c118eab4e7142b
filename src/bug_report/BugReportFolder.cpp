#include "bug_report/BugReportFolder.hpp"

#include "bug_report/PackageVersionString.hpp"
#include "host/VQUtils.hpp"

namespace Interoperability::Revit2023::IOCommon {

IO::Location GetBugReportFolderLocation() {
  IO::Location location;
  static_cast<void>(IO::fileSystem.GetSpecialLocation(IO::FileSystem::UserDataFolder, &location));
  static_cast<void>(location.AppendToLocal(IO::Name("Brannoc")));

  // A version object of its own: the file is read again, not shared with the package
  // version string. A short version that is not a valid path component makes the
  // location unusable, so no folder outside Brannoc is ever named.
  const SU::ProductVersionInfo version(GetProductVersionFileLocation());
  const VQ::UniString shortVersion = version.GetShortVersionString();
  static_cast<void>(
      location.AppendToLocal(IO::Name(VQ::UniString("BugReporting-" + shortVersion))));
  return location;
}

}  // namespace Interoperability::Revit2023::IOCommon
