// The control surface (InputOutputTesting.hpp): what tests call to steer and read the
// state the library's hooks consult (InputOutputControlState.hpp).
#include "InputOutputTesting.hpp"

#include "InputOutputControlState.hpp"

namespace IOTesting {

using IO::Control::folderForcing;
using IO::Control::folders;
using IO::Control::toPathCalls;
using IO::Control::toPathForcing;

void ForceToPath(const ToPathOutcome& outcome, bool persistent) {
  toPathForcing.Arm(outcome, persistent);
}
void ClearForcedToPath() noexcept { toPathForcing.Clear(); }
void ForceFolderStatus(std::int32_t status, bool persistent) {
  folderForcing.Arm(status, persistent);
}
void ClearForcedFolderStatus() noexcept { folderForcing.Clear(); }

std::size_t ToPathCallCount() noexcept { return toPathCalls.load(); }
std::size_t FolderCount() noexcept { return folders.load(); }
void ResetCounts() noexcept {
  toPathCalls.store(0);
  folders.store(0);
}

}  // namespace IOTesting
