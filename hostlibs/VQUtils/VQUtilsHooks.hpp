// Where the library reports to its control surface (VQUtilsTesting.hpp).
#pragma once

namespace SU {
namespace Hooks {

void CountVersionFileRead() noexcept;

}  // namespace Hooks
}  // namespace SU
