// The input as ProductVersion.xml: SU::ProductVersionInfo reading it and the package
// version string composed from it.
//
// The file is written into a scratch folder of this process, and IO_SPECIAL_LOCATION_3
// names a program file beside it, as the module finds the file next to the running
// program. Checked per input: a file that is not a well-formed document (as expat sees
// it on its own, with none of the reader's handlers), holds a NUL, is not UTF-8 or
// declares a document type gives empty texts, numbers 0 and not private; a text has no
// XML white space around it; the package version string is the accessors' values laid
// out as
// "CODENAME TYPE LANGUAGE VERSION BUILD.PROJECTBUILD[ NAME PRIVATEBUILD]"; nothing is
// left in VQ::MemoryManager.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <expat.h>
#include <unistd.h>

#include "FuzzSupport.hpp"
#include "VQRootTesting.hpp"
#include "bug_report/PackageVersionString.hpp"
#include "host/VQUtils.hpp"

namespace {

std::string gFolder;
std::string gFile;

void RemoveScratch() {
  std::remove(gFile.c_str());
  ::rmdir(gFolder.c_str());
}

std::string Narrow(const VQ::UniString& s) { return std::string(s.ToCStr(VQ_CHARCODE_UTF8).text); }

// Well-formed and without a document type declaration.
bool WellFormed(const std::uint8_t* data, std::size_t size) {
  if (size != 0 && std::memchr(data, '\0', size) != nullptr) return false;
  const XML_Parser parser = XML_ParserCreate("UTF-8");
  FUZZ_CHECK(parser != nullptr);
  bool doctype = false;
  XML_SetUserData(parser, &doctype);
  XML_SetStartDoctypeDeclHandler(
      parser, [](void* seen, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        *static_cast<bool*>(seen) = true;
      });
  const bool parsed = XML_Parse(parser, reinterpret_cast<const char*>(data), static_cast<int>(size),
                                XML_TRUE) == XML_STATUS_OK;
  XML_ParserFree(parser);
  return parsed && !doctype;
}

bool HasSpaceAround(const std::string& text) {
  constexpr const char* kSpace = " \t\r\n";
  return !text.empty() && (std::strchr(kSpace, text.front()) != nullptr ||
                           std::strchr(kSpace, text.back()) != nullptr);
}

bool IsValidUtf8(const std::uint8_t* data, std::size_t size) {
  const VQ::UniString text(std::string(reinterpret_cast<const char*>(data), size).c_str(),
                           VQ_CHARCODE_UTF8);
  return Narrow(text) == std::string(reinterpret_cast<const char*>(data), size);
}

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(gFile.c_str(), "wb");
  FUZZ_CHECK(file != nullptr);
  FUZZ_CHECK(size == 0 || std::fwrite(data, 1, size, file) == size);
  FUZZ_CHECK(std::fclose(file) == 0);

  const IO::Location location =
      Interoperability::Revit2023::IOCommon::GetProductVersionFileLocation();
  const SU::ProductVersionInfo version(location);
  const std::string codeName = Narrow(version.GetCodeName());
  const std::string productType = Narrow(version.GetVQProductType());
  const std::string languageCode = Narrow(version.GetVQLanguageCode());
  const std::string shortVersion = Narrow(version.GetShortVersionString());
  const std::string internalName = Narrow(version.GetInternalProjectName());
  const int buildNum = version.GetBuildNum();
  const int projectBuildNum = version.GetProjectBuildNum();
  const bool privateBuild = version.IsPrivateBuild();

  for (const std::string* text :
       {&codeName, &productType, &languageCode, &shortVersion, &internalName}) {
    FUZZ_CHECK(!HasSpaceAround(*text));
  }
  if (!WellFormed(data, size) || !IsValidUtf8(data, size)) {
    FUZZ_CHECK(codeName.empty() && productType.empty() && languageCode.empty());
    FUZZ_CHECK(shortVersion.empty() && internalName.empty());
    FUZZ_CHECK(buildNum == 0 && projectBuildNum == 0 && !privateBuild);
  }

  std::string expected = codeName + " " + productType + " " + languageCode + " " + shortVersion +
                         " " + std::to_string(buildNum) + "." + std::to_string(projectBuildNum);
  if (privateBuild) expected += " " + internalName + " PRIVATEBUILD";
  const std::string package =
      Narrow(Interoperability::Revit2023::IOCommon::GetPackageVersionString());
  FUZZ_CHECK(package == expected);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                        "/fuzz_productversion.XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) FuzzSupport::Fail("cannot make a scratch folder");
  gFolder = pattern;
  gFile = gFolder + "/ProductVersion.xml";
  // Special location 3 is the program file; the version file lies beside it.
  ::setenv("IO_SPECIAL_LOCATION_3", (gFolder + "/program").c_str(), 1);
  std::atexit(RemoveScratch);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::size_t liveBefore = VQTesting::LiveBlockCount();
  FuzzOne(data, size);
  FUZZ_CHECK(VQTesting::LiveBlockCount() == liveBefore);
  return 0;
}
