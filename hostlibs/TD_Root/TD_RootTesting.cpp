// The control surface (TD_RootTesting.hpp): what tests call to read the callback slot and
// the hooks' count (TD_RootControlState.hpp).
#include "TD_RootTesting.hpp"

#include "TD_RootControlState.hpp"

namespace ODATesting {

OdAssertFuncPtr InstalledAssertFunc() noexcept {
  return ODA::AssertFuncSlot().load(std::memory_order_acquire);
}

std::uint64_t SetAssertFuncCallCount() noexcept {
  return ODA::Control::SetAssertFuncCalls().load(std::memory_order_relaxed);
}

}  // namespace ODATesting
