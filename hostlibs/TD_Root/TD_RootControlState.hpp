// What the control surface (TD_RootTesting.cpp) reads: the library's callback slot
// (AssertFunc.cpp) and the count the hooks keep (TD_RootHooks.cpp). Internal to the
// library: not installed.
#pragma once

#include <atomic>
#include <cstdint>

#include "host/TD_Root.hpp"

namespace ODA {

// Null means the built-in callback.
std::atomic<OdAssertFuncPtr>& AssertFuncSlot() noexcept;

}  // namespace ODA

namespace ODA::Control {

// Calls of odSetAssertFunc since the library was loaded.
std::atomic<std::uint64_t>& SetAssertFuncCalls() noexcept;

}  // namespace ODA::Control
