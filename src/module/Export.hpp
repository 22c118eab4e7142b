// Marks the module's two exported functions; everything else stays inside the module.
#pragma once

#if defined(_WIN32)
#  if defined(IOCOMMON_BUILDING)
#    define IOCOMMON_API __declspec(dllexport)
#  else
#    define IOCOMMON_API __declspec(dllimport)
#  endif
#else
#  define IOCOMMON_API __attribute__((visibility("default")))
#endif
