// Where bug reports go: <special location 17>/Brannoc/BugReporting-<short version>.
#pragma once

#include "host/InputOutput.hpp"

namespace Interoperability {
namespace Revit2023 {
namespace IOCommon {

IO::Location GetBugReportFolderLocation();

}  // namespace IOCommon
}  // namespace Revit2023
}  // namespace Interoperability
