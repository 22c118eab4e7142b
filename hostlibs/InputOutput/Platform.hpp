// The narrow seam between the file-system library and the operating system. Paths
// arrive as UTF-16 text with the platform's separator; every other file of the library
// is portable.
#pragma once

#include "host/VQRoot.hpp"

namespace IO {
namespace Platform {

#if defined(_WIN32)
constexpr unsigned short kSeparator = '\\';
#else
constexpr unsigned short kSeparator = '/';
#endif

enum class Entry {
  Missing,       // nothing there
  Directory,     // a directory (links followed)
  Other,         // something that is not a directory, there or at a parent
  AccessDenied,  // a parent cannot be searched
  Error,         // any other failure
};
Entry Probe(const VQ::UniString& path);

enum class Creation { Created, AlreadyExists, Failed };
// One folder, its parent already existing, with owner-only permissions.
Creation CreateFolder(const VQ::UniString& path);

// Whether the process may create and open entries in the directory.
bool IsWritableFolder(const VQ::UniString& path);

// The running program's executable file. False when the system cannot tell.
bool ExecutablePath(VQ::UniString* path);
// The user's data folder when no override is set. False when it cannot be found.
bool UserDataFolder(VQ::UniString* path);
// The variable's value; false when it is unset or empty.
bool EnvironmentText(const char* name, VQ::UniString* value);

}  // namespace Platform
}  // namespace IO
