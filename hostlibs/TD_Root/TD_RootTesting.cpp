#include "TD_RootTesting.hpp"

#include "AssertRuntime.hpp"

namespace ODATesting {

OdAssertFuncPtr InstalledAssertFunc() noexcept {
  return ODA::AssertFuncSlot().load(std::memory_order_acquire);
}

std::uint64_t SetAssertFuncCallCount() noexcept {
  return ODA::SetAssertFuncCalls().load(std::memory_order_relaxed);
}

}  // namespace ODATesting
