// Marks the module's two exported functions; everything else stays inside the module.
// IOCOMMON_BUILDING is defined while the module's own sources are compiled;
// IOCOMMON_LINKED_IN where they are linked into a program as a static library (tests).
#pragma once

#include "../host/Export.hpp"

#if defined(IOCOMMON_BUILDING)
#  define IOCOMMON_API HOST_SYMBOL_EXPORT
#elif defined(IOCOMMON_LINKED_IN) && defined(_WIN32)
#  define IOCOMMON_API
#else
#  define IOCOMMON_API HOST_SYMBOL_IMPORT
#endif
