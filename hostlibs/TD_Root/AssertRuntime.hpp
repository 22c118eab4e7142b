// The assertion callback's slot, which the control surface reads.
#pragma once

#include <atomic>
#include <cstdint>

#include "host/TD_Root.hpp"

namespace ODA {

// Null means the built-in callback.
std::atomic<OdAssertFuncPtr>& AssertFuncSlot() noexcept;

// Calls of odSetAssertFunc since the library was loaded.
std::atomic<std::uint64_t>& SetAssertFuncCalls() noexcept;

}  // namespace ODA
