#include "Platform.hpp"
#include "StandardError_posix.hpp"

namespace ODA {
namespace Platform {

void WriteStandardError(const char* text, std::size_t bytes) noexcept {
  HostLibs::WriteStandardError(text, bytes);
}

}  // namespace Platform
}  // namespace ODA
