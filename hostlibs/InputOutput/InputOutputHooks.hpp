// Where the library consults its control surface on its normal path (defined in
// InputOutputHooks.cpp, on the state InputOutputControlState.hpp shares with
// InputOutputTesting.cpp). Left alone by tests, each costs a count and an atomic load.
#pragma once

#include <cstdint>

#include "InputOutputTesting.hpp"

namespace IO::Hooks {

// Counts the call; true with *outcome filled when this ToPath call is forced.
bool EnterToPath(IOTesting::ToPathOutcome* outcome) noexcept;
// Counts the folder; true with *status filled when its status is forced.
bool EnterFolder(std::int32_t* status) noexcept;

}  // namespace IO::Hooks
