// The exported installer of the ODA assertion callback.
#pragma once

// The installed headers include each other by paths relative to their own folder, so that
// no header of the same name earlier on a consumer's include path can stand in for them.
#include "../host/TD_Root.hpp"
#include "../host/VQRoot.hpp"
#include "../module/Export.hpp"

namespace OAH {

// Installs callback's value when it has one (a null pointer too), else the module's
// filtering handler. The previously installed callback is dropped. Installing the
// filtering handler is recorded for unload; nothing else is kept.
IOCOMMON_API void OverrideODAAssertHandler(VQ::Optional<OdAssertFuncPtr> callback);

// Runs as the module unloads: when the ODA runtime still holds the filtering handler,
// puts the runtime's built-in callback back; any other callback stays installed. A module
// that never installed its handler leaves the runtime untouched (no exchange at all).
void WithdrawFilteringAssertHandler() noexcept;

}  // namespace OAH
