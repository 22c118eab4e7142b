#include "TD_RootTesting.hpp"

#include "AssertRuntime.hpp"

namespace ODATesting {

OdAssertFuncPtr InstalledAssertFunc() noexcept {
  return ODA::AssertFuncSlot().load(std::memory_order_acquire);
}

}  // namespace ODATesting
