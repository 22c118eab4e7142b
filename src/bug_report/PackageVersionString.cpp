/*
 * Turns the product version file into one line of text. GetPackageVersionString loads a single
 * version object, has ComposeVersionFields join its fields, then extends that text for a private
 * build. No state is kept between calls.
 */
#include "bug_report/PackageVersionString.hpp"

#include "host/VQUtils.hpp"
#include "module/WholeStringRange.hpp"

namespace Interoperability::Revit2023::IOCommon {

IO::Location GetProductVersionFileLocation() {
  IO::Location location;
  static_cast<void>(IO::fileSystem.GetSpecialLocation(IO::FileSystem::ExecutableFile, &location));
  // Drops the program's own file name first; after the append, this would remove the XML name
  // instead.
  static_cast<void>(location.DeleteLastLocalName());
  static_cast<void>(location.AppendToLocal(IO::Name("ProductVersion.xml")));
  return location;
}

VQ::UniString IntToUniString(int value) {
  // Ample room: the longest 32-bit int, -2147483648, takes 11 characters and a terminator.
  unsigned short buffer[256];
  if (VQ::valuetostr(value, buffer, 256)) return VQ::UniString(buffer);
  return VQ::UniString();
}

namespace {

// The six fields joined; the field texts are gone when it returns.
VQ::UniString ComposeVersionFields(const SU::ProductVersionInfo& version) {
  const VQ::UniString codeName = version.GetCodeName();
  const VQ::UniString productType = version.GetVQProductType();
  const VQ::UniString languageCode = version.GetVQLanguageCode();
  const VQ::UniString shortVersion = version.GetShortVersionString();
  const VQ::UniString buildNum = IntToUniString(version.GetBuildNum());
  const VQ::UniString projectBuildNum = IntToUniString(version.GetProjectBuildNum());
  // Build 1203 with project build 7 ends the text in "1203.7"; a number that failed to convert
  // leaves its place empty, but the separators stay.
  return VQ::UniString::PrintfFwd("%T %T %T %T %T.%T", codeName.ToPrintf(), productType.ToPrintf(),
                                  languageCode.ToPrintf(), shortVersion.ToPrintf(),
                                  buildNum.ToPrintf(), projectBuildNum.ToPrintf());
}

}  // namespace

VQ::UniString GetPackageVersionString() {
  const SU::ProductVersionInfo version(GetProductVersionFileLocation());

  // Made directly from the formatted text (no empty string assigned to afterwards): the
  // host contract offers no assignment.
  VQ::UniString result = ComposeVersionFields(version);
  // Uses the same version object, so base text and suffix come from one read.
  if (version.IsPrivateBuild()) {
    const VQ::UniString internalName = version.GetInternalProjectName();
    const VQ::UniString suffix(" " + internalName + " PRIVATEBUILD");
    result.Append(suffix, 0, VQ::kWholeStringRange);
  }
  return result;
}

}  // namespace Interoperability::Revit2023::IOCommon
