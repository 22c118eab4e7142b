#include <cstdio>

#include "Platform.hpp"

namespace ODA {
namespace Platform {

void WriteStandardError(const char* text, std::size_t bytes) noexcept {
  std::fwrite(text, 1, bytes, stderr);
  std::fflush(stderr);
}

}  // namespace Platform
}  // namespace ODA
