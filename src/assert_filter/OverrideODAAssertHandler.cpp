#include "assert_filter/OverrideODAAssertHandler.hpp"

#include "assert_filter/FilteringAssertHandler.hpp"

namespace OAH {

void OverrideODAAssertHandler(VQ::Optional<OdAssertFuncPtr> callback) {
  OdAssertFuncPtr chosen = callback.HasValue() ? callback.GetValue() : &FilteringAssertHandler;
  static_cast<void>(odSetAssertFunc(chosen));
}

void WithdrawFilteringAssertHandler() noexcept {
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
