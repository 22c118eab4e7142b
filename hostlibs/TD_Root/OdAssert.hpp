// How ODA code raises an assertion in this TD_Root. Not part of the interface the module
// is written against (src/host/TD_Root.hpp), which only installs the callback; tests,
// the driver and the benchmarks raise assertions with it (TD_RootTesting.hpp includes it).
#pragma once

#include "host/TD_Root.hpp"

// Raises an assertion: calls the installed callback.
TD_ROOT_API void OdAssert(const char* expression, const char* fileName, int lineNumber);
