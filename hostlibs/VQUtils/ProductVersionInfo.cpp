#include "host/VQUtils.hpp"

#include <cstring>
#include <utility>

#include <utf8.h>

#include "FileBytes.hpp"
#include "VQUtilsHooks.hpp"
#include "VersionFile.hpp"
#include "VersionValues.hpp"
#include "VersionXml.hpp"

namespace SU {
namespace {

// XML forbids NUL; a text that is not UTF-8 is not the file it claims to be.
bool IsUsableText(const FileBytes& bytes) {
  const char* begin = bytes.Data();
  const char* end = begin + bytes.Size();
  if (bytes.Size() != 0 && std::memchr(begin, '\0', bytes.Size()) != nullptr) return false;
  return utf8::is_valid(begin, end);
}

}  // namespace

ProductVersionInfo::ProductVersionInfo(const IO::Location& file)
    : buildNum_(0), projectBuildNum_(0), privateBuild_(false) {
  // Every way of failing below leaves the empty values: the caller is never told.
  const VQ::UniString path = file.GetPathText();
  if (path.IsEmpty()) return;

  FileBytes bytes;
  const FileRead read = ReadVersionFile(path, &bytes);
  if (read != FileRead::NotOpened) Hooks::CountVersionFileRead();
  if (read != FileRead::Read || !IsUsableText(bytes)) return;

  VersionTexts texts;
  if (!ReadVersionXml(bytes.Data(), bytes.Size(), &texts)) return;

  buildNum_ = ParseVersionNumber(texts.buildNum);
  projectBuildNum_ = ParseVersionNumber(texts.projectBuildNum);
  privateBuild_ = ParseVersionFlag(texts.privateBuild);
  codeName_ = std::move(texts.codeName);
  productType_ = std::move(texts.productType);
  languageCode_ = std::move(texts.languageCode);
  shortVersion_ = std::move(texts.shortVersionString);
  internalProjectName_ = std::move(texts.internalProjectName);
}

ProductVersionInfo::~ProductVersionInfo() = default;

VQ::UniString ProductVersionInfo::GetCodeName() const { return codeName_; }
VQ::UniString ProductVersionInfo::GetVQProductType() const { return productType_; }
VQ::UniString ProductVersionInfo::GetVQLanguageCode() const { return languageCode_; }
VQ::UniString ProductVersionInfo::GetShortVersionString() const { return shortVersion_; }
int ProductVersionInfo::GetBuildNum() const { return buildNum_; }
int ProductVersionInfo::GetProjectBuildNum() const { return projectBuildNum_; }
bool ProductVersionInfo::IsPrivateBuild() const { return privateBuild_; }
VQ::UniString ProductVersionInfo::GetInternalProjectName() const { return internalProjectName_; }

}  // namespace SU
