// The entry point of each of our host DLLs (the link names it): the runtime's own, but for
// DLL_PROCESS_DETACH with a non-null reserved argument, when the process is terminating.
// Then the runtime's clean-up (the exit handlers, which free what the library's statics
// hold) is not run: another thread may have been ended holding the heap's lock, and
// freeing would wait for it for ever. The process's memory goes with it.
#include <windows.h>

extern "C" BOOL WINAPI DllMainCRTStartup(HANDLE module, DWORD reason, LPVOID reserved);

extern "C" BOOL WINAPI IOCommonHostEntry(HANDLE module, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_DETACH && reserved != nullptr) return TRUE;
  return DllMainCRTStartup(module, reason, reserved);
}
