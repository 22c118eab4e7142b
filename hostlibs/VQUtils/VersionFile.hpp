// The seam through which the version file's bytes are read from the operating system.
#pragma once

#include <cstddef>

#include "FileBytes.hpp"
#include "host/VQRoot.hpp"

namespace SU {

// Larger files are refused unread: the file is small, and the reader must not be made
// to hold an arbitrary amount of memory.
constexpr std::size_t kMaxVersionFileBytes = std::size_t{1} << 20;

enum class FileRead {
  NotOpened,  // missing, or not openable for reading
  Refused,    // opened, but not a regular file, too large, or a read failed
  Read,       // *bytes holds the whole content, at most kMaxVersionFileBytes
};

// `path` uses the platform's separator. Reads in binary, without any conversion.
FileRead ReadVersionFile(const VQ::UniString& path, FileBytes* bytes);

}  // namespace SU
