/*
 * Hands each standard-error write, pointer and length unchanged, to the HostLibs writer.
 */
#include "Platform.hpp"
#include "StandardError_posix.hpp"

namespace ODA::Platform {

void WriteStandardError(const char* text, std::size_t bytes) noexcept {
  HostLibs::WriteStandardError(text, bytes);
}

}  // namespace ODA::Platform
