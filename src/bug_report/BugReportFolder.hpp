// Where bug reports go: <special location 17>/Brannoc/BugReporting-<short version>.
#pragma once

#include "host/InputOutput.hpp"

namespace Interoperability::Revit2023::IOCommon {

IO::Location GetBugReportFolderLocation();

}  // namespace Interoperability::Revit2023::IOCommon
