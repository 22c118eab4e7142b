// Internals of the assertion runtime: the callback slot and the built-in callback.
#pragma once

#include <atomic>

#include "host/TD_Root.hpp"

namespace ODA {

// Null means the built-in callback.
std::atomic<OdAssertFuncPtr>& AssertFuncSlot() noexcept;

// The built-in callback: one line on standard error.
void DefaultAssertFunc(const char* expression, const char* fileName, int lineNumber) noexcept;

}  // namespace ODA
