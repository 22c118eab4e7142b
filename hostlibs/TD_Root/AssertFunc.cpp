#include "OdAssert.hpp"

#include <atomic>

#include "AssertRuntime.hpp"
#include "host/TD_Root.hpp"

namespace ODA {

std::atomic<OdAssertFuncPtr>& AssertFuncSlot() noexcept {
  // Constant-initialised: usable from other libraries' static initialisers.
  static std::atomic<OdAssertFuncPtr> slot{nullptr};
  return slot;
}

}  // namespace ODA

OdAssertFuncPtr odSetAssertFunc(OdAssertFuncPtr assertFunc) {
  return ODA::AssertFuncSlot().exchange(assertFunc, std::memory_order_acq_rel);
}

void OdAssert(const char* expression, const char* fileName, int lineNumber) {
  // One load: a callback replaced meanwhile is either called whole or not at all.
  const OdAssertFuncPtr installed = ODA::AssertFuncSlot().load(std::memory_order_acquire);
  if (installed != nullptr) {
    installed(expression, fileName, lineNumber);
  } else {
    ODA::DefaultAssertFunc(expression, fileName, lineNumber);
  }
}
