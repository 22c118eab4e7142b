// Loads the IOCommon module with the platform's loader and resolves its two exports by
// their decorated names.
#pragma once

#include <string>

#include "host/TD_Root.hpp"
#include "host/VQRoot.hpp"

namespace Driver {

using OverrideODAAssertHandlerFn = void (*)(VQ::Optional<OdAssertFuncPtr>);
using SetupVQBugReportFn = void (*)(const VQ::UniString&);

struct ModuleExports {
  OverrideODAAssertHandlerFn overrideODAAssertHandler = nullptr;
  SetupVQBugReportFn setupVQBugReport = nullptr;
  void* handle = nullptr;  // the loader's, for UnloadModule
};

// The module stays loaded until UnloadModule, or for the rest of the process. Throws
// std::runtime_error naming the path and the loader's reason.
ModuleExports LoadModule(const std::string& path);

// Unloads the module as a host does (dlclose, FreeLibrary), which runs its unload: the
// exports are gone afterwards.
void UnloadModule(ModuleExports* module);

// The module file beside the driver: in the libraries' folder of the layout the driver
// was built for, relative to its own folder (../lib/libIOCommon.so for the usual one), or
// IOCommon.dll in the driver's own folder on Windows.
std::string DefaultModulePath();

// The decorated names of the exports.
extern const char* const kOverrideODAAssertHandlerSymbol;
extern const char* const kSetupVQBugReportSymbol;

}  // namespace Driver
