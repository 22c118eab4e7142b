// The control surface (VQRootTesting.hpp) and the hooks the library calls into it
// (VQRootHooks.hpp). Every forced result is a HostLibs::Forcing, every on/off switch an
// atomic flag and every log a HostLibs::Recording; the allocation fault is a countdown of
// its own.
//
// All state lives in one object made on first use and never destroyed: other libraries
// and the program still allocate, free and print while the process exits.
//
// The live block count is sharded per thread: each thread takes one Shard of a fixed
// table and is its only writer, so counting needs no read-modify-write. A block freed on
// another thread than the one that allocated it leaves one shard positive and another
// negative; only the sum means anything. A thread that ends hands its shard back for
// reuse with its count intact.
#include "VQRootTesting.hpp"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ControlHooks.hpp"
#include "PreferenceRoots.hpp"
#include "VQRootHooks.hpp"

namespace {

using HostLibs::Forcing;
using HostLibs::Recording;

// Set while this thread is inside the memory hooks, so that a process operator new routed
// through the memory manager (growing a log, say) neither recurses into a lock nor
// consumes an injected fault.
thread_local bool tInsideHooks = false;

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
  bool Take() noexcept {
    if (!armed_.load(std::memory_order_relaxed) || tInsideHooks) return false;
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
  Recording<VQTesting::MemoryEvent> memory;

  std::atomic<bool> latin1{false};
  std::atomic<bool> valueToStrFails{false};

  Recording<std::string> debugCapture;
  std::atomic<bool> writeWhileCapturing{false};
  std::atomic<bool> discardDebugOutput{false};
  Recording<VQTesting::DBBreakCall> dbBreaks;

  Recording<const char*> bugReportCalls;

  Forcing<PreferenceStore> preferenceStore;
  Forcing<VQTesting::ReadBoolFault> readBoolFault;
  Recording<VQTesting::ReadBoolCall> readBoolCalls{kMaxLoggedReadBoolCalls};
  std::atomic<std::size_t> opens{0};
  std::atomic<std::size_t> closes{0};

  Controls() { readBoolCalls.Start(); }
};

Controls& The() noexcept {
  static Controls* const controls = new Controls;
  return *controls;
}

// True while an allocation fault may be armed or memory is being recorded: until a test
// does either, the memory hooks only count live blocks and never reach the controls. It
// may stay true after a one-shot fault has fired (the slow path then decides as always);
// it is false only when both are off, which gWatchLock keeps exact against concurrent
// starts and stops. Constant-initialised, so it holds before any static constructor runs.
std::atomic<bool> gMemoryWatched{false};
std::mutex gWatchLock;

// ---- Live block count ---------------------------------------------------------------------

// More threads alive at once than this count in gOrphanCount.
constexpr std::size_t kShards = 256;

struct alignas(64) Shard {
  std::atomic<std::int64_t> count{0};
  std::atomic<bool> taken{false};  // acquired with its count, released at thread exit
};

// Constant-initialised, so that counting works before any static constructor runs.
Shard gShards[kShards];
// Counts from threads that found no free shard or are past their shard's release (frees
// in late thread-exit code): shared, so updated read-modify-write.
std::atomic<std::int64_t> gOrphanCount{0};

// Read on every allocation and release. On ELF the library's thread-locals are otherwise
// reached through a call into the dynamic loader (the model for code that may be loaded
// late); the initial-exec model reads this one pointer straight off the thread pointer.
// A library loaded after start-up gets its few bytes from the loader's reserve for
// exactly this case.
#if defined(__ELF__) && defined(__GNUC__)
__attribute__((tls_model("initial-exec")))
#endif
thread_local Shard* tShard = nullptr;
thread_local bool tWithoutShard = false;

struct ShardRelease {
  ~ShardRelease() {
    if (tShard != nullptr) tShard->taken.store(false, std::memory_order_release);
    tShard = nullptr;
    tWithoutShard = true;
  }
};
thread_local ShardRelease tShardRelease;

// Out of line: inlined into CountLiveBlock, its loop would cost every count a few
// instructions of set-up.
[[gnu::noinline]] Shard* AcquireShard() noexcept {
  for (Shard& shard : gShards) {
    // Looked at before the exchange, which would take the owner's line from it.
    if (!shard.taken.load(std::memory_order_relaxed) &&
        !shard.taken.exchange(true, std::memory_order_acquire)) {
      static_cast<void>(&tShardRelease);  // registers the hand-back at thread exit
      return tShard = &shard;
    }
  }
  tWithoutShard = true;
  return nullptr;
}

inline void CountLiveBlock(int delta) noexcept {
  Shard* shard = tShard;
  // A thread's first count takes a shard.
  if (shard == nullptr && (tWithoutShard || (shard = AcquireShard()) == nullptr)) {
    gOrphanCount.fetch_add(delta, std::memory_order_relaxed);
    return;
  }
  shard->count.store(shard->count.load(std::memory_order_relaxed) + delta,
                     std::memory_order_relaxed);
}

void RecordMemoryEvent(Recording<VQTesting::MemoryEvent>& memory,
                       VQTesting::MemoryEvent::Kind kind, const void* block,
                       std::size_t bytes) noexcept {
  if (!memory.IsActive() || tInsideHooks) return;
  tInsideHooks = true;
  try {
    memory.Record([&] { return VQTesting::MemoryEvent{kind, block, bytes}; });
  } catch (...) {
    // A log that cannot grow loses the event; the allocation itself stands.
  }
  tInsideHooks = false;
}

// The memory hooks while a test watches memory; out of line, so that the unwatched path
// stays a load, a test and the count.
[[gnu::noinline]] bool AllocatedWatched(void* block, std::size_t bytes) noexcept {
  Controls& controls = The();
  if (controls.allocationFault.Take() || block == nullptr) return false;
  CountLiveBlock(+1);
  RecordMemoryEvent(controls.memory, VQTesting::MemoryEvent::Allocate, block, bytes);
  return true;
}

[[gnu::noinline]] void FreeingWatched(const void* block) noexcept {
  // Logged before the block goes back, so that a log never shows the address handed
  // out again ahead of this release.
  RecordMemoryEvent(The().memory, VQTesting::MemoryEvent::Free, block, 0);
  if (block != nullptr) CountLiveBlock(-1);
}

// ---- Preference stores ------------------------------------------------------------------

class FixedRoot final : public VQ::Detail::PreferenceRoot {
public:
  explicit FixedRoot(const PreferenceStore& store) noexcept : store_(store) {}

private:
  int Read(const char*, const char*, bool* value, bool) override {
    if (value != nullptr) *value = store_.value;
    return store_.result;
  }

  PreferenceStore store_;
};

}  // namespace

// ---- Hooks ------------------------------------------------------------------------------

namespace VQ::Hooks {

bool Allocated(void* block, std::size_t bytes) noexcept {
  if (gMemoryWatched.load(std::memory_order_acquire)) return AllocatedWatched(block, bytes);
  if (block == nullptr) return false;
  CountLiveBlock(+1);
  return true;
}

void Freeing(const void* block) noexcept {
  if (gMemoryWatched.load(std::memory_order_acquire)) {
    FreeingWatched(block);
    return;
  }
  if (block != nullptr) CountLiveBlock(-1);
}

bool ConvertSystemText(const char* text, std::size_t bytes, unsigned short* out,
                       std::size_t* count) noexcept {
  if (!The().latin1.load(std::memory_order_relaxed)) return false;
  if (out != nullptr) {
    for (std::size_t i = 0; i < bytes; ++i) out[i] = static_cast<unsigned char>(text[i]);
  }
  *count = bytes;
  return true;
}

bool ConvertToSystemText(const unsigned short* units, std::size_t length, char* out,
                         std::size_t* count) noexcept {
  if (!The().latin1.load(std::memory_order_relaxed)) return false;
  // What Latin-1 lacks becomes '?', one for a surrogate pair, as a code page's default
  // character does.
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned short unit = units[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      ++i;
    }
    if (out != nullptr) out[bytes] = unit <= 0xFF ? static_cast<char>(unit) : '?';
    ++bytes;
  }
  *count = bytes;
  return true;
}

bool ValueToStrFails() noexcept { return The().valueToStrFails.load(std::memory_order_relaxed); }

bool DebugPiece(const char* text, std::size_t bytes) noexcept {
  Controls& controls = The();
  bool write = !controls.discardDebugOutput.load(std::memory_order_relaxed);
  bool captured = false;
  try {
    captured = controls.debugCapture.Record([&] { return std::string(text, bytes); });
  } catch (...) {
    captured = true;  // a capture that cannot grow loses the piece; the output goes on
  }
  if (captured) write = write && controls.writeWhileCapturing.load(std::memory_order_relaxed);
  return write;
}

void DBBreakCalled(const char* path, unsigned int line, const char* message,
                   const char* expression, const char* extra1, const char* extra2) noexcept {
  try {
    The().dbBreaks.Record([&] {
      return VQTesting::DBBreakCall{CopyText(path),       line,           CopyText(message),
                                    CopyText(expression), CopyText(extra1), CopyText(extra2)};
    });
  } catch (...) {
    // Lost from the test log only.
  }
}

void BugReportCall(const char* function) {
  The().bugReportCalls.Record([function] { return function; });
}

bool EnterOpenRootKey(bool userDomain, VQPref::IRoot** root) {
  Controls& controls = The();
  controls.opens.fetch_add(1, std::memory_order_relaxed);
  PreferenceStore store;
  if (!userDomain || !controls.preferenceStore.Take(&store)) return false;
  *root = store.missing ? nullptr : VQ::Detail::NewRoot<FixedRoot>(store);
  return true;
}

void EnterCloseRootKey() noexcept { The().closes.fetch_add(1, std::memory_order_relaxed); }

void EnterReadBool(const char* section, const char* valueName, const bool* value,
                   bool defaultValue, int option) {
  Controls& controls = The();
  controls.readBoolCalls.Record([&] {
    return VQTesting::ReadBoolCall{CopyText(section), CopyText(valueName), value, defaultValue,
                                   option};
  });
  VQTesting::ReadBoolFault fault = VQTesting::ReadBoolFault::None;
  if (!controls.readBoolFault.Take(&fault)) return;
  switch (fault) {
    case VQTesting::ReadBoolFault::None:
      return;
    case VQTesting::ReadBoolFault::OutOfMemory:
      throw VQ::OutOfMemoryException();
    case VQTesting::ReadBoolFault::RuntimeError:
      throw std::runtime_error("VQPref::IRoot::ReadBool: injected failure");
  }
}

}  // namespace VQ::Hooks

// ---- Control surface ------------------------------------------------------------------

namespace VQTesting {

// Each switch of the memory controls also sets the hooks' hint (gMemoryWatched): on
// before a control turns on, off only when the other one is off too.
void StartMemoryRecording() {
  const std::lock_guard<std::mutex> lock(gWatchLock);
  gMemoryWatched.store(true, std::memory_order_release);
  The().memory.Start();
}

std::vector<MemoryEvent> StopMemoryRecording() {
  const std::lock_guard<std::mutex> lock(gWatchLock);
  Controls& controls = The();
  std::vector<MemoryEvent> events = controls.memory.Stop();
  gMemoryWatched.store(controls.allocationFault.IsArmed(), std::memory_order_release);
  return events;
}

void FailAllocationAfter(std::size_t successes, bool persistent) {
  const std::lock_guard<std::mutex> lock(gWatchLock);
  gMemoryWatched.store(true, std::memory_order_release);
  The().allocationFault.Arm(successes, persistent);
}

void NeverFailAllocations() {
  const std::lock_guard<std::mutex> lock(gWatchLock);
  Controls& controls = The();
  controls.allocationFault.Disarm();
  gMemoryWatched.store(controls.memory.IsActive(), std::memory_order_release);
}

std::size_t LiveBlockCount() {
  std::int64_t sum = gOrphanCount.load(std::memory_order_relaxed);
  for (const Shard& shard : gShards) sum += shard.count.load(std::memory_order_relaxed);
  return sum < 0 ? 0 : static_cast<std::size_t>(sum);
}

void UseLatin1AsSystemText(bool latin1) { The().latin1.store(latin1, std::memory_order_relaxed); }

void FailValueToStr(bool fail) { The().valueToStrFails.store(fail, std::memory_order_relaxed); }

void StartDebugCapture(bool alsoWrite) {
  Controls& controls = The();
  controls.writeWhileCapturing.store(alsoWrite, std::memory_order_relaxed);
  controls.debugCapture.Start();
}

std::vector<std::string> StopDebugCapture() { return The().debugCapture.Stop(); }

void DiscardDebugOutput(bool discard) {
  The().discardDebugOutput.store(discard, std::memory_order_relaxed);
}

void StartDBBreakRecording() { The().dbBreaks.Start(); }

std::vector<DBBreakCall> StopDBBreakRecording() { return The().dbBreaks.Stop(); }

void UseRealPreferenceStore() { The().preferenceStore.Clear(); }

void UseMissingPreferenceStore() { The().preferenceStore.Arm(PreferenceStore{true, 1, false}, true); }

void UseFixedPreferenceStore(int result, bool value) {
  The().preferenceStore.Arm(PreferenceStore{false, result, value}, true);
}

void FailReadBool(ReadBoolFault fault, bool always) {
  if (fault == ReadBoolFault::None) {
    The().readBoolFault.Clear();
  } else {
    The().readBoolFault.Arm(fault, always);
  }
}

std::size_t OpenRootKeyCount() { return The().opens.load(std::memory_order_relaxed); }

std::size_t CloseRootKeyCount() { return The().closes.load(std::memory_order_relaxed); }

std::vector<ReadBoolCall> ReadBoolCalls() { return The().readBoolCalls.Events(); }

void ResetPreferenceControl() {
  Controls& controls = The();
  controls.preferenceStore.Clear();
  controls.readBoolFault.Clear();
  controls.readBoolCalls.Clear();
  controls.opens.store(0, std::memory_order_relaxed);
  controls.closes.store(0, std::memory_order_relaxed);
}

BugReportSettings GetBugReportSettings() { return VQ::Detail::CurrentBugReportSettings(); }

void StartBugReportRecording() { The().bugReportCalls.Start(); }

void StopBugReportRecording() { The().bugReportCalls.Stop(); }

std::vector<std::string> BugReportCalls() {
  const std::vector<const char*> calls = The().bugReportCalls.Events();
  return std::vector<std::string>(calls.begin(), calls.end());
}

void ResetBugReport() {
  VQ::Detail::ClearBugReportSettings();
  The().bugReportCalls.Clear();
}

}  // namespace VQTesting
