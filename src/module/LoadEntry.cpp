// The load/unload entry. What the handler uses is torn down in one place,
// OAH::TearDownHandlerState, and only when the module is unloaded (dlclose, FreeLibrary):
// not when the process terminates with the module loaded, when other threads may still
// be inside the handler, or (on Windows) were ended wherever they stood, maybe holding
// the heap's lock. Then the module leaves its state as it is, for the process to end.
#include "assert_filter/HandlerState.hpp"

#if defined(_WIN32)
#  include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE /*module*/, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) OAH::TearDownHandlerState();
  return TRUE;
}

// The module's entry point (the link names it): the runtime's own, but for
// DLL_PROCESS_DETACH with a non-null reserved argument, when the process is terminating.
// Then the runtime's clean-up (its exit handlers, which free what the C and C++ runtimes
// hold) is not run either: another thread may have been ended holding the heap's lock,
// and freeing would wait for it for ever. The process's memory goes with it.
extern "C" BOOL WINAPI DllMainCRTStartup(HANDLE module, DWORD reason, LPVOID reserved);
extern "C" BOOL WINAPI IOCommonEntry(HANDLE module, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_DETACH && reserved != nullptr) return TRUE;
  return DllMainCRTStartup(module, reason, reserved);
}

#else

namespace {

// exit() runs the exit handlers, the static destructors among them, while other threads
// still run, and the modules' finalisers after them; dlclose runs the module's
// finalisers, and its static destructors last (from the runtime's own finaliser, the
// last of the list). So this destructor has run before the finaliser below when the
// process exits, and after it when the module is unloaded.
bool processExiting = false;
struct ExitWatch {
  ExitWatch() = default;
  ExitWatch(const ExitWatch&) = delete;
  ExitWatch& operator=(const ExitWatch&) = delete;
  ~ExitWatch() { processExiting = true; }
};
const ExitWatch exitWatch;

__attribute__((destructor)) void UnloadHandlerState() {
  if (!processExiting) OAH::TearDownHandlerState();
}

}  // namespace

#endif
