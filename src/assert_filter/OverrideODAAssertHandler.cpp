#include "assert_filter/OverrideODAAssertHandler.hpp"

#include "assert_filter/FilteringAssertHandler.hpp"

namespace OAH {

void OverrideODAAssertHandler(VQ::Optional<OdAssertFuncPtr> callback) {
  OdAssertFuncPtr chosen = callback.HasValue() ? callback.GetValue() : &FilteringAssertHandler;
  static_cast<void>(odSetAssertFunc(chosen));
}

}  // namespace OAH
