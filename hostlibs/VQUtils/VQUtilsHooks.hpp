// Where the library reports to its control surface on its normal path (defined in
// VQUtilsHooks.cpp, on the state VQUtilsControlState.hpp shares with VQUtilsTesting.cpp).
#pragma once

#include "VQUtilsTesting.hpp"

namespace SU::Hooks {

// A construction that opened its version file (or found it locked), and then what it made
// of the file.
void CountVersionFileRead() noexcept;
void VersionFileOutcome(SUTesting::VersionFileOutcome outcome) noexcept;

}  // namespace SU::Hooks
