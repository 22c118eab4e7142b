// The module's file where the build puts it, and the platform's loader as the add-on calls
// it: load the file, find a function by name, unload. For the programs of this folder,
// built with IOCOMMON_MODULE_FILE and IOCOMMON_LIBDIR_FROM_BINDIR.
#pragma once

#include <cstddef>
#include <string>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#  include <limits.h>
#  include <unistd.h>
#endif

#include "host/TD_Root.hpp"
#include "host/VQRoot.hpp"

namespace ModuleFile {

using OverrideFn = void (*)(VQ::Optional<OdAssertFuncPtr>);

// MinGW-w64 decorates C++ names by the Itanium ABI, as on Linux.
inline constexpr char kOverrideSymbol[] =
    "_ZN3OAH24OverrideODAAssertHandlerEN2VQ8OptionalIPFvPKcS3_iEEE";

using AnyFunction = void (*)();

#if defined(_WIN32)

inline std::wstring ModulePath() {
  wchar_t self[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self, length);
  path.erase(path.find_last_of(L"\\/") + 1);
  const std::string file = IOCOMMON_MODULE_FILE;
  return path + std::wstring(file.begin(), file.end());
}

inline bool ModuleIsLoaded() { return ::GetModuleHandleW(ModulePath().c_str()) != nullptr; }

using ModuleHandle = HMODULE;
inline ModuleHandle LoadModule() { return ::LoadLibraryW(ModulePath().c_str()); }
inline AnyFunction FindFunction(ModuleHandle module, const char* name) {
  return reinterpret_cast<AnyFunction>(::GetProcAddress(module, name));
}
inline void UnloadModule(ModuleHandle module) { ::FreeLibrary(module); }

#else

inline std::string ModulePath() {
  char self[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path(self, length > 0 ? static_cast<std::size_t>(length) : 0);
  path.erase(path.find_last_of('/') + 1);
  return path + IOCOMMON_LIBDIR_FROM_BINDIR "/" IOCOMMON_MODULE_FILE;
}

inline bool ModuleIsLoaded() {
  void* const handle = ::dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  ::dlclose(handle);
  return true;
}

using ModuleHandle = void*;
inline ModuleHandle LoadModule() { return ::dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_LOCAL); }
inline AnyFunction FindFunction(ModuleHandle module, const char* name) {
  return reinterpret_cast<AnyFunction>(::dlsym(module, name));
}
inline void UnloadModule(ModuleHandle module) { ::dlclose(module); }

#endif

}  // namespace ModuleFile
