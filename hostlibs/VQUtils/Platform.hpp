// The narrow seam between VQUtils and the operating system: the version file's bytes,
// and its XML (expat on POSIX, XmlLite on Windows). Every other file of the library is
// portable.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/VQRoot.hpp"

namespace SU::Platform {

// A file opened for reading in binary, without any conversion, from its start.
class File {
public:
  // `path` uses the platform's separator. Opening never waits for a writer (a FIFO in
  // the file's place on POSIX) and lets others go on reading, writing and renaming the
  // file (on Windows). Throws VQ::OutOfMemoryException when the name cannot be spelled
  // for the system.
  explicit File(const VQ::UniString& path);
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  bool IsOpen() const noexcept { return handle_ != -1; }
  // Not open because another process holds the file open without sharing it for reading
  // (Windows only), still after a short, bounded wait for it to let go.
  bool IsLocked() const noexcept { return locked_; }
  // For an open file: whether it is a regular file (on Windows, one on a disk, not a
  // pipe, console or device), with the size it has now in *size.
  bool GetRegularSize(std::uint64_t* size) const noexcept;
  // Reads up to `capacity` bytes (below 2^31): how many were read, 0 at the end, -1
  // when the read failed. An interrupted read is retried.
  std::ptrdiff_t Read(char* into, std::size_t capacity) noexcept;

private:
  std::intptr_t handle_;  // a descriptor on POSIX, a HANDLE on Windows; -1: not open
  bool locked_ = false;
};

// The element texts, as they stand, of the eight elements under <ProductVersion>.
struct VersionTexts {
  enum Field {
    kCodeName,
    kProductType,
    kLanguageCode,
    kShortVersionString,
    kBuildNum,
    kProjectBuildNum,
    kPrivateBuild,
    kInternalProjectName,
    kFieldCount
  };
  VQ::UniString text[kFieldCount];
  bool seen[kFieldCount] = {};

  // The text that a child of <ProductVersion> named by the `length` characters at `name`
  // fills; null for an unknown name, and for a repeated one after its first.
  template <class Char>
  VQ::UniString* Claim(const Char* name, std::size_t length) noexcept {
    static const char* const kNames[kFieldCount] = {
        "CodeName", "ProductType",     "LanguageCode", "ShortVersionString",
        "BuildNum", "ProjectBuildNum", "PrivateBuild", "InternalProjectName"};
    for (int field = 0; field < kFieldCount; ++field) {
      if (seen[field] || std::strlen(kNames[field]) != length ||
          !std::equal(name, name + length, kNames[field])) {
        continue;
      }
      seen[field] = true;
      return &text[field];
    }
    return nullptr;
  }
};

// `bytes` is valid UTF-8 without NUL. False for anything but one well-formed XML 1.0
// document whose root is <ProductVersion>. A document with a document type declaration
// of any kind is refused as well, although it may be well-formed, so no DTD and no entity
// beyond the predefined ones is ever processed (no entity expansion, no external entity).
// Each child element of <ProductVersion> is claimed in document order, and the text
// directly inside a claimed one (text and CDATA, not comments or child elements) is
// appended to its field. `texts` starts empty; after false, what it holds means nothing.
// Throws VQ::OutOfMemoryException when the parser runs out of memory.
bool ReadVersionXml(const char* bytes, std::size_t size, VersionTexts* texts);

}  // namespace SU::Platform
