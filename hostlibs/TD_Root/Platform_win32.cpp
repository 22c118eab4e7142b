/*
 * Writes through the C runtime's stderr stream, then flushes it before returning.
 */
#include <cstdio>

#include "Platform.hpp"

namespace ODA::Platform {

void WriteStandardError(const char* text, std::size_t bytes) noexcept {
  std::fwrite(text, 1, bytes, stderr);
  std::fflush(stderr);
}

}  // namespace ODA::Platform
