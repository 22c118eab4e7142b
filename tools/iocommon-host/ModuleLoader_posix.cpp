/*
 * Opens the module with dlopen, looks up its two exports with dlsym and casts the addresses to
 * their function types. The handle travels in the same struct, so UnloadModule can close what
 * LoadModule opened. Failures become exceptions that carry dlerror's text.
 */
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <stdexcept>

#include "IOCommonExportNames.hpp"
#include "ModuleLoader.hpp"

namespace Driver {

// The names come from src/module/IOCommon.exports, as the module's export list does.
const char* const kOverrideODAAssertHandlerSymbol = IOCOMMON_EXPORT_OverrideODAAssertHandler;
const char* const kSetupVQBugReportSymbol = IOCOMMON_EXPORT_SetupVQBugReport;

namespace {

std::string LoaderError() {
  const char* reason = dlerror();
  return reason != nullptr ? reason : "unknown reason";
}

void* Resolve(void* module, const std::string& path, const char* symbol) {
  // Clears any older error, so that LoaderError below can only report this lookup's.
  dlerror();
  void* address = dlsym(module, symbol);
  if (address == nullptr) {
    throw std::runtime_error("module " + path + " does not export " + symbol + ": " +
                             LoaderError());
  }
  return address;
}

}  // namespace

ModuleExports LoadModule(const std::string& path) {
  // RTLD_NOW binds every function at once: an unresolved one fails here with a reason, not at its
  // first call.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    throw std::runtime_error("cannot load module " + path + ": " + LoaderError());
  }
  ModuleExports exports;
  exports.overrideODAAssertHandler = reinterpret_cast<OverrideODAAssertHandlerFn>(
      Resolve(module, path, kOverrideODAAssertHandlerSymbol));
  exports.setupVQBugReport =
      reinterpret_cast<SetupVQBugReportFn>(Resolve(module, path, kSetupVQBugReportSymbol));
  exports.handle = module;
  return exports;
}

void UnloadModule(ModuleExports* module) {
  if (module->handle != nullptr) dlclose(module->handle);
  *module = ModuleExports();
}

std::string DefaultModulePath() {
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return "libIOCommon.so";
  // readlink writes no terminating NUL, so the length it returns bounds the text.
  std::string folder(self, static_cast<std::size_t>(length));
  // Keeps the slash: "/opt/x/bin/host" becomes "/opt/x/bin/", ready for a relative path.
  folder.erase(folder.find_last_of('/') + 1);
  return folder + IOCOMMON_HOST_DEFAULT_MODULE;
}

}  // namespace Driver
