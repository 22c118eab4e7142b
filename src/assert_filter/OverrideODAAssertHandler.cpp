#include "assert_filter/OverrideODAAssertHandler.hpp"

#include <atomic>

#include "assert_filter/FilteringAssertHandler.hpp"

namespace OAH {
namespace {

// Whether this load of the module ever handed its handler to the runtime: the one piece
// of module state an export writes, so that unload leaves a runtime alone that never held
// the handler. Constant-initialised, so it is false before any initialiser runs. It never
// goes back to false: whoever exchanged the handler out got it back and may put it in again.
std::atomic<bool> handlerEverInstalled{false};

}  // namespace

void OverrideODAAssertHandler(VQ::Optional<OdAssertFuncPtr> callback) {
  // Recorded before the exchange: there is no moment at which the runtime holds the
  // handler and unload would not look.
  if (!callback.HasValue()) handlerEverInstalled.store(true, std::memory_order_release);
  OdAssertFuncPtr chosen = callback.HasValue() ? callback.GetValue() : &FilteringAssertHandler;
  static_cast<void>(odSetAssertFunc(chosen));
}

void WithdrawFilteringAssertHandler() noexcept {
  // Never installed: nothing of the module's can be in the runtime, and looking would
  // displace a caller's callback for a moment.
  if (!handlerEverInstalled.load(std::memory_order_acquire)) return;

  // The runtime offers only an exchange, so the callback cannot be looked at without
  // replacing it. The probe is null, the runtime's built-in callback: the one value that
  // is safe to leave in place whatever is unloaded.
  OdAssertFuncPtr displaced = odSetAssertFunc(nullptr);
  OdAssertFuncPtr left = nullptr;  // what this function last put in place
  // Someone else's callback goes back. When the exchange that puts it back finds
  // something other than what was left, a caller installed that meanwhile: it is the
  // newer one, so it goes back in turn. Ends at the first exchange nobody raced, or when
  // the callback found is this module's handler, which must not stay.
  while (displaced != &FilteringAssertHandler) {
    const OdAssertFuncPtr found = odSetAssertFunc(displaced);
    if (found == left) return;
    left = displaced;
    displaced = found;
  }
}

}  // namespace OAH
