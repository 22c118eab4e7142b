// Control surface of the VQUtils stand-in, for tests only.
#pragma once

#include <cstddef>

#include "LocationAccess.hpp"
#include "host/VQUtils.hpp"

namespace SUTesting {

// SU::ProductVersionInfo constructions that opened a version file (whether or not its
// content could be used) since the last reset.
VQUTILS_API std::size_t VersionFileReadCount() noexcept;
// Sets that count to zero.
VQUTILS_API void ResetVersionFileReadCount() noexcept;

}  // namespace SUTesting
