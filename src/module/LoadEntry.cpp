// The load/unload entry: success for every reason, and nothing else. The ignore list is
// built and destroyed by the runtime's own module-wide initialisation and clean-up.
#if defined(_WIN32)
#  include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
#endif
