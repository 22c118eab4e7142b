// The value of IOCOMMON_ODA_ASSERTS, as UTF-8. Compiled into the driver too, so that
// `iocommon-host rules` reads the variable as the module does.
#pragma once

#include "module/HostAllocator.hpp"

namespace OAH {

// Empty when the variable is unset (or empty); then nothing but the environment is
// consulted. On Windows the variable is read as UTF-16, whatever the ANSI code page
// holds; an unpaired surrogate comes out as bytes that are not UTF-8 (its number encoded
// as if it were a character), so that its rule is skipped as on Linux.
HostMemory::String ReadAssertionRulesVariable();

}  // namespace OAH
