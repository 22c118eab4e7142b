// The include form of 1.0 (the headers' own folder on the include path) still compiles,
// beside the one of 1.1.
#include "assert_filter/OverrideODAAssertHandler.hpp"
#include "bug_report/SetupVQBugReport.hpp"

#include <IOCommon/assert_filter/OverrideODAAssertHandler.hpp>
#include <IOCommon/bug_report/SetupVQBugReport.hpp>

void InstallFilteringHandler() { OAH::OverrideODAAssertHandler(VQ::Optional<OdAssertFuncPtr>()); }
