// The state the hooks (VQUtilsHooks.cpp, on the library's normal path) and the control
// surface (VQUtilsTesting.cpp, for tests) share. Internal to the library: not installed.
#pragma once

#include <atomic>
#include <cstddef>

#include "VQUtilsTesting.hpp"

namespace SU::Control {

// SU::ProductVersionInfo constructions that opened a version file since the last reset.
extern std::atomic<std::size_t> versionFileReads;
// What the last of them made of its file.
extern std::atomic<SUTesting::VersionFileOutcome> lastVersionFileOutcome;

}  // namespace SU::Control
