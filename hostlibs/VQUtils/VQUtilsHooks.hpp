// Where the library reports to its control surface on its normal path (defined in
// VQUtilsHooks.cpp, on the state VQUtilsControlState.hpp shares with VQUtilsTesting.cpp).
#pragma once

namespace SU::Hooks {

void CountVersionFileRead() noexcept;

}  // namespace SU::Hooks
