#include <stdexcept>

#include <windows.h>

#include "IOCommonExportNames.hpp"
#include "ModuleLoader.hpp"
#include "WideText_win32.hpp"

namespace Driver {

// MinGW-w64 decorates C++ names by the Itanium ABI, as on Linux; the names come from
// src/module/IOCommon.exports, as the module's export list does.
const char* const kOverrideODAAssertHandlerSymbol = IOCOMMON_EXPORT_OverrideODAAssertHandler;
const char* const kSetupVQBugReportSymbol = IOCOMMON_EXPORT_SetupVQBugReport;

namespace {

// GetProcAddress hands out a generic function pointer; void (*)() converts to any other
// function pointer type without a cast-function-type warning.
template <class Function>
Function Resolve(HMODULE module, const std::string& path, const char* symbol) {
  const FARPROC address = ::GetProcAddress(module, symbol);
  if (address == nullptr) {
    const DWORD error = ::GetLastError();
    throw std::runtime_error("module " + path + " does not export " + symbol + ": " +
                             SystemErrorText(error));
  }
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

}  // namespace

ModuleExports LoadModule(const std::string& path) {
  const std::wstring wide = WideFromUtf8(path);
  // A module that cannot be loaded is reported here, never in a message box.
  DWORD previousMode = 0;
  ::SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode);
  const HMODULE module = ::LoadLibraryW(wide.c_str());
  const DWORD error = ::GetLastError();
  ::SetThreadErrorMode(previousMode, nullptr);
  if (module == nullptr) {
    throw std::runtime_error("cannot load module " + path + ": " + SystemErrorText(error));
  }
  ModuleExports exports;
  exports.overrideODAAssertHandler =
      Resolve<OverrideODAAssertHandlerFn>(module, path, kOverrideODAAssertHandlerSymbol);
  exports.setupVQBugReport = Resolve<SetupVQBugReportFn>(module, path, kSetupVQBugReportSymbol);
  exports.handle = module;
  return exports;
}

void UnloadModule(ModuleExports* module) {
  if (module->handle != nullptr) ::FreeLibrary(static_cast<HMODULE>(module->handle));
  *module = ModuleExports();
}

std::string DefaultModulePath() {
  const std::wstring self = ExecutablePathW();
  const std::size_t folderEnd = self.find_last_of(L"\\/");
  const std::wstring folder = folderEnd == std::wstring::npos ? L"" : self.substr(0, folderEnd + 1);
  return Utf8FromWide(folder + L"IOCommon.dll");
}

}  // namespace Driver
