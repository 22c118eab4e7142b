#include "LocationAccess.hpp"
#include "UniStringAccess.hpp"
#include "host/VQUtils.hpp"

#include <cstring>
#include <new>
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

// What a ProductVersionInfo holds in its storage.
struct VersionInfoRep {
  VQ::UniString codeName_;
  VQ::UniString productType_;
  VQ::UniString languageCode_;
  VQ::UniString shortVersion_;
  VQ::UniString internalProjectName_;
  int buildNum_ = 0;
  int projectBuildNum_ = 0;
  bool privateBuild_ = false;
};

static_assert(sizeof(VersionInfoRep) == sizeof(ProductVersionInfo) &&
                  alignof(VersionInfoRep) == alignof(ProductVersionInfo),
              "a ProductVersionInfo's storage holds exactly its values");

const VersionInfoRep& Rep(const ProductVersionInfo& info) noexcept {
  return *reinterpret_cast<const VersionInfoRep*>(&info);
}

// Every way of failing below leaves the empty values: the caller is never told.
void ReadInto(const IO::Location& file, VersionInfoRep* values) {
  const VQ::UniString path = IO::GetPathText(file);
  if (VQ::IsEmpty(path)) return;

  FileBytes bytes;
  const FileRead read = ReadVersionFile(path, &bytes);
  if (read != FileRead::NotOpened) Hooks::CountVersionFileRead();
  if (read != FileRead::Read || !IsUsableText(bytes)) return;

  VersionTexts texts;
  if (!ReadVersionXml(bytes.Data(), bytes.Size(), &texts)) return;

  values->buildNum_ = ParseVersionNumber(texts.buildNum);
  values->projectBuildNum_ = ParseVersionNumber(texts.projectBuildNum);
  values->privateBuild_ = ParseVersionFlag(texts.privateBuild);
  values->codeName_ = std::move(texts.codeName);
  values->productType_ = std::move(texts.productType);
  values->languageCode_ = std::move(texts.languageCode);
  values->shortVersion_ = std::move(texts.shortVersionString);
  values->internalProjectName_ = std::move(texts.internalProjectName);
}

}  // namespace

ProductVersionInfo::ProductVersionInfo(const IO::Location& file) {
  VersionInfoRep* const values = new (storage_) VersionInfoRep();
  try {
    ReadInto(file, values);
  } catch (...) {
    // No destructor runs for an object whose constructor throws.
    values->~VersionInfoRep();
    throw;
  }
}

ProductVersionInfo::~ProductVersionInfo() {
  reinterpret_cast<VersionInfoRep*>(storage_)->~VersionInfoRep();
}

VQ::UniString ProductVersionInfo::GetCodeName() const { return Rep(*this).codeName_; }
VQ::UniString ProductVersionInfo::GetVQProductType() const { return Rep(*this).productType_; }
VQ::UniString ProductVersionInfo::GetVQLanguageCode() const { return Rep(*this).languageCode_; }
VQ::UniString ProductVersionInfo::GetShortVersionString() const { return Rep(*this).shortVersion_; }
int ProductVersionInfo::GetBuildNum() const { return Rep(*this).buildNum_; }
int ProductVersionInfo::GetProjectBuildNum() const { return Rep(*this).projectBuildNum_; }
bool ProductVersionInfo::IsPrivateBuild() const { return Rep(*this).privateBuild_; }
VQ::UniString ProductVersionInfo::GetInternalProjectName() const {
  return Rep(*this).internalProjectName_;
}

}  // namespace SU
