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

// What reading the file gave: None when it is missing or cannot be opened for reading
// (nothing found); Read when the bytes hold its whole content, at most
// kMaxVersionFileBytes; otherwise why it was refused.
using Outcome = SUTesting::VersionFileOutcome;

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

Outcome ReadVersionFile(const VQ::UniString& path, FileBytes* bytes) {
  Platform::File file(path);
  if (!file.IsOpen()) return file.IsLocked() ? Outcome::Locked : Outcome::None;
  std::uint64_t size = 0;
  if (!file.GetRegularSize(&size)) return Outcome::NotRegularFile;
  if (size > kMaxVersionFileBytes) return Outcome::TooLarge;

  // The size is only a hint: the file may grow meanwhile, and some file systems report
  // 0. Reading stops when the block reaches one byte beyond the limit, which tells that
  // there is too much, so whatever was read in full fits the limit.
  const std::size_t limit = kMaxVersionFileBytes + 1;
  std::size_t capacity = static_cast<std::size_t>(size) + 1;
  bytes->data = Allocate(capacity);
  for (;;) {
    if (bytes->size == capacity) {
      if (capacity >= limit) return Outcome::TooLarge;
      capacity = std::min(capacity * 2, limit);
      Block grown = Allocate(capacity);
      std::memcpy(grown.get(), bytes->data.get(), bytes->size);
      bytes->data = std::move(grown);
    }
    const std::ptrdiff_t got = file.Read(bytes->data.get() + bytes->size, capacity - bytes->size);
    if (got < 0) return Outcome::ReadFailed;
    if (got == 0) return Outcome::Read;
    bytes->size += static_cast<std::size_t>(got);
  }
}

// XML forbids NUL; a text that is not UTF-8 is not the file it claims to be. A UTF-16
// byte order mark tells the usual way of getting there: a file saved as UTF-16.
Outcome TextOutcome(const FileBytes& bytes) {
  const char* const text = bytes.data.get();
  if (std::memchr(text, '\0', bytes.size) == nullptr && utf8::is_valid(text, text + bytes.size)) {
    return Outcome::Read;
  }
  const bool utf16 = bytes.size >= 2 && (std::memcmp(text, "\xFF\xFE", 2) == 0 ||
                                         std::memcmp(text, "\xFE\xFF", 2) == 0);
  return utf16 ? Outcome::Utf16 : Outcome::NotUtf8;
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
  Outcome outcome = ReadVersionFile(path, &bytes);
  if (outcome == Outcome::None) return values;
  Hooks::CountVersionFileRead();
  if (outcome == Outcome::Read) outcome = TextOutcome(bytes);
  Platform::VersionTexts texts;
  if (outcome == Outcome::Read && !Platform::ReadVersionXml(bytes.data.get(), bytes.size, &texts)) {
    outcome = Outcome::NotWellFormed;
  }
  Hooks::VersionFileOutcome(outcome);
  if (outcome != Outcome::Read) return values;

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
