// Where the library consults its control surface (InputOutputTesting.hpp).
#pragma once

#include <cstdint>

#include "InputOutputTesting.hpp"

namespace IO {
namespace Hooks {

// Counts the call; true with *outcome filled when this ToPath call is forced.
bool EnterToPath(IOTesting::ToPathOutcome* outcome) noexcept;
// Counts the folder; true with *status filled when its status is forced.
bool EnterFolder(std::int32_t* status) noexcept;

}  // namespace Hooks
}  // namespace IO
