// The exported bug-reporter set-up.
#pragma once

#include "host/VQRoot.hpp"
#include "module/Export.hpp"

namespace Interoperability {
namespace Revit2023 {
namespace IOCommon {

// Hands the bug reporter the package version string, reportLocation and, when the
// bug-report folder can be used, its path. Lets every host exception through.
IOCOMMON_API void SetupVQBugReport(const VQ::UniString& reportLocation);

}  // namespace IOCommon
}  // namespace Revit2023
}  // namespace Interoperability
