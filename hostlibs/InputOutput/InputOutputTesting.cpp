#include "InputOutputTesting.hpp"

#include <atomic>

#include "ControlHooks.hpp"
#include "InputOutputHooks.hpp"

namespace {

HostLibs::Forcing<IOTesting::ToPathOutcome> toPathForcing;
HostLibs::Forcing<std::int32_t> folderForcing;
std::atomic<std::size_t> toPathCalls{0};
std::atomic<std::size_t> folders{0};

}  // namespace

namespace IOTesting {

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

namespace IO {
namespace Hooks {

bool EnterToPath(IOTesting::ToPathOutcome* outcome) noexcept {
  toPathCalls.fetch_add(1, std::memory_order_relaxed);
  return toPathForcing.Take(outcome);
}
bool EnterFolder(std::int32_t* status) noexcept {
  folders.fetch_add(1, std::memory_order_relaxed);
  return folderForcing.Take(status);
}

}  // namespace Hooks
}  // namespace IO
