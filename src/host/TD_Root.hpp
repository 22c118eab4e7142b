// TD_Root: the ODA runtime's assertion callback.
#pragma once

#if defined(_WIN32)
#  if defined(TD_ROOT_BUILDING)
#    define TD_ROOT_API __declspec(dllexport)
#  else
#    define TD_ROOT_API __declspec(dllimport)
#  endif
#else
#  define TD_ROOT_API __attribute__((visibility("default")))
#endif

// Called for every failed assertion: expression text, source path, line.
typedef void (*OdAssertFuncPtr)(const char* expression, const char* fileName, int lineNumber);

// Installs the process-wide callback (null restores the built-in one, which prints the
// assertion on standard error) and returns the one installed before.
TD_ROOT_API OdAssertFuncPtr odSetAssertFunc(OdAssertFuncPtr assertFunc);

// Raises an assertion: calls the installed callback.
TD_ROOT_API void OdAssert(const char* expression, const char* fileName, int lineNumber);
