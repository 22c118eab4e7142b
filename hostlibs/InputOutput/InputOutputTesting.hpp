// Control surface of the InputOutput stand-in, for tests only. Nothing here changes
// what the library does until a test asks for it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "InputOutputCodes.hpp"
#include "LocationAccess.hpp"
#include "host/InputOutput.hpp"

namespace IOTesting {

// What a forced IO::Location::ToPath does before it returns `result`.
struct ToPathOutcome {
  int result = 0;
  bool writePath = true;   // first write the path as an unforced call would (if it can)
  bool heapBlock = false;  // with writePath: put the text into a heap block even if it fits inline
  bool leaveInvalid = false;  // leave buffer->valid at 0 afterwards
};

// The next ToPath call (or every one, when persistent, until cleared) is forced.
IO_API void ForceToPath(const ToPathOutcome& outcome, bool persistent = false);
// Back to unforced ToPath calls.
IO_API void ClearForcedToPath() noexcept;

// The next IO::Folder constructed (or every one, when persistent, until cleared) gets
// this status without looking at the file system.
IO_API void ForceFolderStatus(std::int32_t status, bool persistent = false);
// Back to folders that look at the file system.
IO_API void ClearForcedFolderStatus() noexcept;

// Calls of IO::Location::ToPath since the last reset, forced ones included.
IO_API std::size_t ToPathCallCount() noexcept;
// IO::Folder objects constructed since the last reset.
IO_API std::size_t FolderCount() noexcept;
// Sets both counts to zero.
IO_API void ResetCounts() noexcept;

}  // namespace IOTesting
