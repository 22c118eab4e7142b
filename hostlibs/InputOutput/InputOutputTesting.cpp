#include "InputOutputTesting.hpp"

#include <atomic>
#include <mutex>

#include "InputOutputHooks.hpp"

namespace {

// A forced outcome: armed once (consumed by the next call) or persistently.
template <class T>
class Forcing {
public:
  void Arm(const T& value, bool persistent) {
    const std::lock_guard<std::mutex> lock(mutex_);
    value_ = value;
    persistent_ = persistent;
    armed_.store(true, std::memory_order_release);
  }
  void Clear() noexcept {
    const std::lock_guard<std::mutex> lock(mutex_);
    armed_.store(false, std::memory_order_release);
  }
  bool Take(T* out) noexcept {
    // The unforced path takes no lock.
    if (!armed_.load(std::memory_order_acquire)) return false;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!armed_.load(std::memory_order_relaxed)) return false;
    *out = value_;
    if (!persistent_) armed_.store(false, std::memory_order_relaxed);
    return true;
  }

private:
  std::mutex mutex_;
  std::atomic<bool> armed_{false};
  T value_{};
  bool persistent_ = false;
};

Forcing<IOTesting::ToPathOutcome> toPathForcing;
Forcing<std::int32_t> folderForcing;
std::atomic<std::size_t> toPathCalls{0};
std::atomic<std::size_t> folders{0};
std::atomic<std::size_t> specialLocationCalls{0};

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
std::size_t SpecialLocationCallCount() noexcept { return specialLocationCalls.load(); }
void ResetCounts() noexcept {
  toPathCalls.store(0);
  folders.store(0);
  specialLocationCalls.store(0);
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
void EnterSpecialLocation() noexcept {
  specialLocationCalls.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace Hooks
}  // namespace IO
