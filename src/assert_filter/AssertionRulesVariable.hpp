// The value of IOCOMMON_ODA_ASSERTS, as UTF-8. Compiled into the driver too, so that
// `iocommon-host rules` reads the variable as the module does.
#pragma once

#include "module/HostAllocator.hpp"

namespace OAH {

// Empty when the variable is unset (or empty); then nothing but the environment is
// consulted. On Windows the variable is read as UTF-16, whatever the ANSI code page
// holds, and an unpaired surrogate becomes U+FFFD.
HostMemory::String ReadAssertionRulesVariable();

}  // namespace OAH
