#include "LocationAccess.hpp"
#include "UniStringAccess.hpp"
#include "host/VQUtils.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include <utf8.h>

#include "FileBytes.hpp"
#include "Platform.hpp"
#include "VQUtilsHooks.hpp"
#include "VersionValues.hpp"

namespace SU {
namespace {

// Larger files are refused unread: the file is small, and the reader must not be made
// to hold an arbitrary amount of memory.
constexpr std::size_t kMaxVersionFileBytes = std::size_t{1} << 20;

enum class FileRead {
  NotOpened,  // missing, or not openable for reading
  Refused,    // opened, but not a regular file, too large, or a read failed
  Read,       // *bytes holds the whole content, at most kMaxVersionFileBytes
};

FileRead ReadVersionFile(const VQ::UniString& path, FileBytes* bytes) {
  Platform::File file(path);
  if (!file.IsOpen()) return FileRead::NotOpened;
  std::uint64_t size = 0;
  if (!file.GetRegularSize(&size) || size > kMaxVersionFileBytes) return FileRead::Refused;

  // The size is only a hint: the file may grow meanwhile, and some file systems report
  // 0. One byte beyond the limit tells that there is too much.
  const std::size_t limit = kMaxVersionFileBytes + 1;
  bytes->Grow(static_cast<std::size_t>(size) + 1);
  for (;;) {
    if (bytes->Size() == bytes->Capacity()) {
      if (bytes->Capacity() >= limit) return FileRead::Refused;
      bytes->Grow(std::min(bytes->Capacity() * 2, limit));
    }
    const std::ptrdiff_t got = file.Read(bytes->Data() + bytes->Size(), bytes->Capacity() - bytes->Size());
    if (got < 0) return FileRead::Refused;
    if (got == 0) break;
    bytes->SetSize(bytes->Size() + static_cast<std::size_t>(got));
  }
  return bytes->Size() <= kMaxVersionFileBytes ? FileRead::Read : FileRead::Refused;
}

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

  Platform::VersionTexts texts;
  if (!Platform::ReadVersionXml(bytes.Data(), bytes.Size(), &texts)) return;

  using Texts = Platform::VersionTexts;
  values->buildNum_ = ParseVersionNumber(texts.text[Texts::kBuildNum]);
  values->projectBuildNum_ = ParseVersionNumber(texts.text[Texts::kProjectBuildNum]);
  values->privateBuild_ = ParseVersionFlag(texts.text[Texts::kPrivateBuild]);
  values->codeName_ = std::move(texts.text[Texts::kCodeName]);
  values->productType_ = std::move(texts.text[Texts::kProductType]);
  values->languageCode_ = std::move(texts.text[Texts::kLanguageCode]);
  values->shortVersion_ = std::move(texts.text[Texts::kShortVersionString]);
  values->internalProjectName_ = std::move(texts.text[Texts::kInternalProjectName]);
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
