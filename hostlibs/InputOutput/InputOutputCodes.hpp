// Result codes of the file-system library: Folder statuses and ToPath results.
#pragma once

#include <cstdint>

namespace IO {

enum FolderStatus : std::int32_t {
  kFolderUsable = 0,            // an existing directory that the process may write in
  kFolderNotFound = 1,          // missing, and not-found behaviour did not ask to create it
  kFolderNotADirectory = 2,     // a file (or other non-directory) stands at it or at a parent
  kFolderNotWritable = 3,       // an existing directory without write and search permission
  kFolderCreateFailed = 4,      // a missing part could not be created (e.g. read-only parent)
  kFolderAccessDenied = 5,      // a parent cannot be searched, so the folder cannot be looked up
  kFolderUnusableLocation = 6,  // the location is unusable (invalid name appended) or empty
  kFolderParentReference = 7,   // the location holds a ".." component, which is never followed
  kFolderSystemError = 8,       // any other failure of the operating system
  kFolderNotOwn = 9,            // POSIX: a folder the caller appended to the location (its own,
                                // such as Brannoc) is a symbolic link, another user's, or
                                // writable by group or others
};

enum ToPathResult : int {
  kToPathWritten = 0,
  kToPathUnusableLocation = 1,  // an invalid name was appended to the location
  kToPathEmptyLocation = 2,     // no root and no component: nothing to write
  kToPathNoBuffer = 3,          // the buffer pointer is null
  kToPathUnknownCode = 4,       // a character code other than 0 and 99
};

enum LocationResult : int {
  kLocationDone = 0,
  kLocationUnusable = 1,     // the location was already unusable
  kLocationInvalidName = 2,  // the name is not one path component; the location is now unusable
  kLocationNoComponent = 3,  // there is no component to remove or read
  kLocationNoOutput = 4,     // the output pointer is null
};

enum SpecialLocationResult : int {
  kSpecialFound = 0,
  kSpecialUnknownId = 1,     // not a location this library knows; the output is left empty
  kSpecialUnavailable = 2,   // known, but the system cannot tell it (e.g. no home folder)
  kSpecialNoOutput = 3,      // the output pointer is null
  kSpecialUnusablePath = 4,  // the system gave a relative path, or one its text cannot spell
};

}  // namespace IO
