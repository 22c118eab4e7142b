// Control surface of the TD_Root stand-in, for tests only.
#pragma once

#include "OdAssert.hpp"
#include "host/TD_Root.hpp"

namespace ODATesting {

// The callback odSetAssertFunc installed last, without changing it; null while the
// built-in one is in place.
TD_ROOT_API OdAssertFuncPtr InstalledAssertFunc() noexcept;

}  // namespace ODATesting
