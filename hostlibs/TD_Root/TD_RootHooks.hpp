// Where the library reports to its control surface on its normal path (defined in
// TD_RootHooks.cpp, on the state TD_RootControlState.hpp shares with TD_RootTesting.cpp).
#pragma once

namespace ODA::Hooks {

// Counts one odSetAssertFunc call.
void SetAssertFuncCalled() noexcept;

}  // namespace ODA::Hooks
