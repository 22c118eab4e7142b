#include "LocationAccess.hpp"
#include "UniStringAccess.hpp"
#include "host/VQUtils.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include <utf8.h>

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
  Read,       // the bytes hold the whole content, at most kMaxVersionFileBytes
};

struct FreeBlock {
  void operator()(char* block) const noexcept { VQ::MemoryManager::Free(block); }
};
using Block = std::unique_ptr<char[], FreeBlock>;

Block Allocate(std::size_t bytes) {
  return Block(static_cast<char*>(
      VQ::MemoryManager::Allocate(bytes, VQ::MemoryManager::ThrowOnFailure, true)));
}

// The version file's content, in a block from VQ::MemoryManager.
struct FileBytes {
  Block data;
  std::size_t size = 0;
};

FileRead ReadVersionFile(const VQ::UniString& path, FileBytes* bytes) {
  Platform::File file(path);
  if (!file.IsOpen()) return FileRead::NotOpened;
  std::uint64_t size = 0;
  if (!file.GetRegularSize(&size) || size > kMaxVersionFileBytes) return FileRead::Refused;

  // The size is only a hint: the file may grow meanwhile, and some file systems report
  // 0. Reading stops when the block reaches one byte beyond the limit, which tells that
  // there is too much, so whatever was read in full fits the limit.
  const std::size_t limit = kMaxVersionFileBytes + 1;
  std::size_t capacity = static_cast<std::size_t>(size) + 1;
  bytes->data = Allocate(capacity);
  for (;;) {
    if (bytes->size == capacity) {
      if (capacity >= limit) return FileRead::Refused;
      capacity = std::min(capacity * 2, limit);
      Block grown = Allocate(capacity);
      std::memcpy(grown.get(), bytes->data.get(), bytes->size);
      bytes->data = std::move(grown);
    }
    const std::ptrdiff_t got = file.Read(bytes->data.get() + bytes->size, capacity - bytes->size);
    if (got < 0) return FileRead::Refused;
    if (got == 0) return FileRead::Read;
    bytes->size += static_cast<std::size_t>(got);
  }
}

// XML forbids NUL; a text that is not UTF-8 is not the file it claims to be.
bool IsUsableText(const FileBytes& bytes) {
  const char* const text = bytes.data.get();
  return std::memchr(text, '\0', bytes.size) == nullptr && utf8::is_valid(text, text + bytes.size);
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

// Every way of failing below gives the empty values: the caller is never told.
VersionInfoRep ReadVersionInfo(const IO::Location& file) {
  VersionInfoRep values;
  const VQ::UniString path = IO::GetPathText(file);
  if (VQ::IsEmpty(path)) return values;

  FileBytes bytes;
  const FileRead read = ReadVersionFile(path, &bytes);
  if (read != FileRead::NotOpened) Hooks::CountVersionFileRead();
  if (read != FileRead::Read || !IsUsableText(bytes)) return values;

  Platform::VersionTexts texts;
  if (!Platform::ReadVersionXml(bytes.data.get(), bytes.size, &texts)) return values;

  using Texts = Platform::VersionTexts;
  values.buildNum_ = ParseVersionNumber(texts.text[Texts::kBuildNum]);
  values.projectBuildNum_ = ParseVersionNumber(texts.text[Texts::kProjectBuildNum]);
  values.privateBuild_ = ParseVersionFlag(texts.text[Texts::kPrivateBuild]);
  values.codeName_ = TrimXmlSpace(std::move(texts.text[Texts::kCodeName]));
  values.productType_ = TrimXmlSpace(std::move(texts.text[Texts::kProductType]));
  values.languageCode_ = TrimXmlSpace(std::move(texts.text[Texts::kLanguageCode]));
  values.shortVersion_ = TrimXmlSpace(std::move(texts.text[Texts::kShortVersionString]));
  values.internalProjectName_ = TrimXmlSpace(std::move(texts.text[Texts::kInternalProjectName]));
  return values;
}

}  // namespace

// Made in one step from values read in full: a read that throws leaves nothing to undo.
ProductVersionInfo::ProductVersionInfo(const IO::Location& file) {
  new (storage_) VersionInfoRep(ReadVersionInfo(file));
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
