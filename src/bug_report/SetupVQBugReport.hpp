// The exported bug-reporter set-up.
#pragma once

// Installed: includes its peers by paths relative to its own folder (see
// OverrideODAAssertHandler.hpp).
#include "../host/VQRoot.hpp"
#include "../module/Export.hpp"

namespace Interoperability::Revit2023::IOCommon {

// Hands the bug reporter the package version string, reportLocation and, when the
// bug-report folder can be used, its path. Lets every host exception through.
IOCOMMON_API void SetupVQBugReport(const VQ::UniString& reportLocation);

}  // namespace Interoperability::Revit2023::IOCommon
