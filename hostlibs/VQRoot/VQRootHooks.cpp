// The hooks (VQRootHooks.hpp): what the library calls on its normal path to consult the
// state the control surface steers (VQRootControlState.hpp). Left alone by tests, each is
// an atomic load or two; the memory hooks also count the live block.
#include "VQRootHooks.hpp"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>

#include "ControlHooks.hpp"
#include "PreferenceRoots.hpp"
#include "VQRootControlState.hpp"

namespace VQ::Control {

Controls& The() noexcept {
  static Controls* const controls = new Controls;
  return *controls;
}

// Constant-initialised, so that they hold before any static constructor runs.
std::atomic<bool> gMemoryWatched{false};
std::mutex gWatchLock;
Shard gShards[kShards];
std::atomic<std::int64_t> gOrphanCount{0};

}  // namespace VQ::Control

namespace {

using VQ::Control::Controls;
using VQ::Control::CopyText;
using VQ::Control::gMemoryWatched;
using VQ::Control::PreferenceStore;
using VQ::Control::Shard;
using VQ::Control::The;

// Set while this thread is inside the memory hooks, so that a process operator new routed
// through the memory manager (growing a log, say) neither recurses into a lock nor
// consumes an injected fault.
thread_local bool tInsideHooks = false;

// ---- Live block count ---------------------------------------------------------------------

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
  for (Shard& shard : VQ::Control::gShards) {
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
    VQ::Control::gOrphanCount.fetch_add(delta, std::memory_order_relaxed);
    return;
  }
  shard->count.store(shard->count.load(std::memory_order_relaxed) + delta,
                     std::memory_order_relaxed);
}

void RecordMemoryEvent(HostLibs::Recording<VQTesting::MemoryEvent>& memory,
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
  if ((!tInsideHooks && controls.allocationFault.Take()) || block == nullptr) return false;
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

void DBBreakCalled(const char* path, unsigned int line, const char* message, const char* expression,
                   const char* extra1, const char* extra2) noexcept {
  try {
    The().dbBreaks.Record([&] {
      return VQTesting::DBBreakCall{CopyText(path),    line,
                                    CopyText(message), CopyText(expression),
                                    CopyText(extra1),  CopyText(extra2)};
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

void EnterReadBool(const char* section, const char* valueName, const bool* value, bool defaultValue,
                   int option) {
  Controls& controls = The();
  controls.readBoolCalls.Record([&] {
    return VQTesting::ReadBoolCall{CopyText(section), CopyText(valueName), value, defaultValue,
                                   option};
  });
  VQTesting::ReadBoolFault fault = VQTesting::ReadBoolFault::None;
  if (!controls.readBoolFault.Take(&fault)) return;
  switch (fault) {
    case VQTesting::ReadBoolFault::None: return;
    case VQTesting::ReadBoolFault::OutOfMemory: throw VQ::OutOfMemoryException();
    case VQTesting::ReadBoolFault::RuntimeError:
      throw std::runtime_error("VQPref::IRoot::ReadBool: injected failure");
  }
}

}  // namespace VQ::Hooks
