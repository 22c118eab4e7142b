// The narrow seam between the file-system library and the operating system. Paths
// arrive as UTF-16 text with the platform's separator; every other file of the library
// is portable.
#pragma once

#include <cstdint>

#include "host/VQRoot.hpp"

namespace IO::Platform {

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
// Removes the folder if it is empty, to take back one that CreateFolder made for a set-up
// that then failed; one that is not empty (someone else's files) or not there stays as it
// is.
void RemoveEmptyFolder(const VQ::UniString& path);

// Whether the process may create and open entries in the directory.
bool IsWritableFolder(const VQ::UniString& path);

// What became of a caller's own folders (OpenOwnFolders).
enum class OwnFolders {
  Usable,         // each is there (or was made) as required, and the last one is writable
  Missing,        // one is not there, and it was not to be made
  NotADirectory,  // a file or other non-directory stands at one
  NotOwn,         // one is a symbolic link, another user's, or writable by others
  NotWritable,    // the last one is not writable
  CreateFailed,   // one could not be made
  AccessDenied,   // one cannot be searched
  Error,          // any other failure
};
// Walks `names` (components joined by kSeparator) down from `base`, an existing
// directory reached by the ordinary rules (the working directory when empty), making
// each missing one with owner-only permissions when `create`. On POSIX each is opened
// relative to the one before without following a link, and what was opened must be a
// directory owned by the effective user that neither group nor others may write: so a
// link or another user's folder in a place others can write is never taken as ours.
// On Windows the same path steps as for any folder. When the result is not Usable, the
// folders this call made are removed again (those still empty).
OwnFolders OpenOwnFolders(const VQ::UniString& base, const VQ::UniString& names, bool create);

// What a source of a special location gave.
enum class Source {
  Found,        // the text is in the output
  Missing,      // nothing there (unset, empty, or the system cannot tell)
  Undecodable,  // there, but its text would not come back as the same bytes or units, or
                // the system would read it as another path than it spells
};

// The running program's executable file.
Source ExecutablePath(VQ::UniString* path);
// The user's data folder when no override is set.
Source UserDataFolder(VQ::UniString* path);
// The variable's value; Missing when it is unset or empty.
Source EnvironmentText(const char* name, VQ::UniString* value);

// Whether the path names one place whatever the process's working directory (and on
// Windows its current drive): "/..." on POSIX; "X:\...", "X:/..." or "\\server\..." on
// Windows. "X:" and "X:name" are relative to that drive's working directory, "\name"
// to the current drive.
bool IsAbsolutePath(const VQ::UniString& path) noexcept;

// An absolute path from the system as the system resolves it when it is used, or
// Undecodable when no text names that place component by component. POSIX reads a path
// as it stands. Windows drops a '.' that ends a folder's name inside a path and the dots
// and spaces that end its last name: such a path is taken in the form GetFullPathNameW
// gives, so that every folder on the way is named as the system names it. A path that
// still holds a name the system reads otherwise (a space at the end of a name inside it,
// a device name, a character with a meaning) is Undecodable, as is one that needs that
// form and holds "." or "..". The device forms "\\?\" and "\\.\" reach the system
// unchanged and are kept as they are.
Source ResolveSystemPath(VQ::UniString* path);

// Whether the system reads a path component spelled this way as something else than
// the file its text names. `units` holds `length` > 0 units, none of them a separator or
// NUL, and is not "." or "..". Never on POSIX; on Windows, for the characters it gives a
// meaning, a trailing '.' or ' ' (dropped) and device names.
bool IsReservedName(const unsigned short* units, std::uint32_t length) noexcept;

}  // namespace IO::Platform
