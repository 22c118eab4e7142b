// The state the hooks (VQRootHooks.cpp, on the library's normal path) and the control
// surface (VQRootTesting.cpp, for tests) share. Internal to the library: not installed,
// and no user of the library sees it. Every forced result is a HostLibs::Forcing, every
// on/off switch an atomic flag and every log a HostLibs::Recording; the allocation fault
// is a countdown of its own.
//
// All of it lives in one object made on first use and never destroyed (The()), or is
// constant-initialised: other libraries and the program still allocate, free and print
// while the process exits, and before static constructors have run.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "ControlHooks.hpp"
#include "VQRootTesting.hpp"

namespace VQ::Control {

// A text as the control surface keeps it: copied, std::nullopt for null.
inline std::optional<std::string> CopyText(const char* text) {
  if (text == nullptr) return std::nullopt;
  return std::string(text);
}

// The one decision for injected allocation failures: `successes` more allocations go
// through, then one fails; a persistent fault keeps failing until disarmed. The armed
// flag is only a hint for the fast path; the countdown itself lives under the lock.
class AllocationFault {
public:
  void Arm(std::size_t successes, bool persistent) {
    const std::lock_guard<std::mutex> lock(mutex_);
    countdown_ = successes;
    persistent_ = persistent;
    armed_.store(true, std::memory_order_relaxed);
  }
  void Disarm() {
    const std::lock_guard<std::mutex> lock(mutex_);
    armed_.store(false, std::memory_order_relaxed);
  }
  // True when this allocation is to fail.
  bool Take() noexcept {
    if (!armed_.load(std::memory_order_relaxed)) return false;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!armed_.load(std::memory_order_relaxed)) return false;
    if (countdown_ > 0) {
      --countdown_;
      return false;
    }
    if (!persistent_) armed_.store(false, std::memory_order_relaxed);
    return true;
  }
  bool IsArmed() const noexcept { return armed_.load(std::memory_order_relaxed); }

private:
  std::mutex mutex_;
  std::atomic<bool> armed_{false};
  std::size_t countdown_ = 0;
  bool persistent_ = false;
};

// What OpenRootKey(-1) gives instead of the user's store.
struct PreferenceStore {
  bool missing = false;  // else a fixed store
  int result = 1;
  bool value = false;
};

// ReadBool calls are logged always, the first ones only, so that an untested process
// never grows the log without bound.
constexpr std::size_t kMaxLoggedReadBoolCalls = 1024;

struct Controls {
  AllocationFault allocationFault;
  HostLibs::Recording<VQTesting::MemoryEvent> memory;

  std::atomic<bool> latin1{false};
  std::atomic<bool> valueToStrFails{false};

  HostLibs::Recording<std::string> debugCapture;
  std::atomic<bool> writeWhileCapturing{false};
  std::atomic<bool> discardDebugOutput{false};
  HostLibs::Recording<VQTesting::DBBreakCall> dbBreaks;

  HostLibs::Recording<const char*> bugReportCalls;

  HostLibs::Forcing<PreferenceStore> preferenceStore;
  HostLibs::Forcing<VQTesting::ReadBoolFault> readBoolFault;
  HostLibs::Recording<VQTesting::ReadBoolCall> readBoolCalls{kMaxLoggedReadBoolCalls};
  std::atomic<std::size_t> opens{0};
  std::atomic<std::size_t> closes{0};

  Controls() { readBoolCalls.Start(); }
};

Controls& The() noexcept;

// True while an allocation fault may be armed or memory is being recorded: until a test
// does either, the memory hooks only count live blocks and never reach the controls. It
// may stay true after a one-shot fault has fired (the slow path then decides as always);
// it is false only when both are off, which gWatchLock keeps exact against concurrent
// starts and stops: every switch of the memory controls sets it under that lock, on
// before a control turns on, off only when the other one is off too.
extern std::atomic<bool> gMemoryWatched;
extern std::mutex gWatchLock;

// The live block count, sharded per thread: each thread takes one Shard of a fixed table
// and is its only writer, so counting needs no read-modify-write. A block freed on
// another thread than the one that allocated it leaves one shard positive and another
// negative; only the sum of the table and gOrphanCount means anything. A thread that
// ends hands its shard back for reuse with its count intact.
constexpr std::size_t kShards = 256;  // more threads alive at once count in gOrphanCount

struct alignas(64) Shard {
  std::atomic<std::int64_t> count{0};
  std::atomic<bool> taken{false};  // acquired with its count, released at thread exit
};

extern Shard gShards[kShards];
// Counts from threads that found no free shard or are past their shard's release (frees
// in late thread-exit code): shared, so updated read-modify-write.
extern std::atomic<std::int64_t> gOrphanCount;

// The bug reporter's settings (BugReporter.cpp), as the control surface reads and resets
// them.
VQTesting::BugReportSettings CurrentBugReportSettings();
void ClearBugReportSettings() noexcept;

}  // namespace VQ::Control
