// Control surface of the VQUtils stand-in, for tests only.
#pragma once

#include <cstddef>

#include "LocationAccess.hpp"
#include "host/VQUtils.hpp"

namespace SUTesting {

// SU::ProductVersionInfo constructions that opened a version file (whether or not its
// content could be used), or found it held open by another process without sharing,
// since the last reset.
VQUTILS_API std::size_t VersionFileReadCount() noexcept;
// Sets that count to zero, and the last outcome to None.
VQUTILS_API void ResetVersionFileReadCount() noexcept;

// What the last of those constructions made of its file.
enum class VersionFileOutcome {
  None,            // no such construction since the last reset
  Read,            // a well-formed version document, read (its values may still be empty)
  Locked,          // held open by another process without sharing, past the wait (Windows)
  NotRegularFile,  // a device, a pipe, a folder
  TooLarge,        // larger than 1 MiB
  ReadFailed,      // a read of its bytes failed
  Utf16,           // starts with a UTF-16 byte order mark
  NotUtf8,         // holds a NUL byte or bytes that are not UTF-8
  NotWellFormed,   // not one well-formed XML document whose root is <ProductVersion>
};
VQUTILS_API VersionFileOutcome LastVersionFileOutcome() noexcept;

}  // namespace SUTesting
