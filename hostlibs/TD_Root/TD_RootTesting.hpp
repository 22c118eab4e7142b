// Control surface of the TD_Root stand-in, for tests only.
#pragma once

#include <cstdint>

#include "OdAssert.hpp"
#include "host/TD_Root.hpp"

namespace ODATesting {

// The callback odSetAssertFunc installed last, without changing it; null while the
// built-in one is in place.
TD_ROOT_API OdAssertFuncPtr InstalledAssertFunc() noexcept;

// How many times odSetAssertFunc has been called in this process, by anyone; the
// difference across a step tells whether that step exchanged the callback at all.
TD_ROOT_API std::uint64_t SetAssertFuncCallCount() noexcept;

}  // namespace ODATesting
