// The assertion callback's slot, which the control surface reads.
#pragma once

#include <atomic>

#include "host/TD_Root.hpp"

namespace ODA {

// Null means the built-in callback.
std::atomic<OdAssertFuncPtr>& AssertFuncSlot() noexcept;

}  // namespace ODA
