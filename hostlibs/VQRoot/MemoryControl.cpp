// Fault injection, the recording log and the live block count behind VQTesting.
//
// Fault injection follows one countdown: `successes` more allocations go through, then
// one fails; a persistent fault keeps failing until disarmed. The armed flag is only a
// hint for the fast path; the countdown itself lives under the lock.
//
// The live block count is sharded per thread: each thread owns one Shard (registered
// once in a global list) and is its only writer, so counting needs no read-modify-write.
// A block freed on another thread than the one that allocated it leaves one shard
// positive and another negative; only the sum means anything. A thread that ends hands
// its shard back for reuse with its count intact.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "MemoryControl.hpp"

namespace VQ::Detail {

std::atomic<bool> gAllocationFaultArmed{false};
std::atomic<bool> gMemoryRecording{false};

namespace {

struct FaultState {
  std::mutex lock;
  std::size_t countdown = 0;
  bool persistent = false;
};

FaultState& Faults() {
  static FaultState* const state = new FaultState;  // never destroyed: used until exit
  return *state;
}

struct RecordingState {
  std::mutex lock;
  std::vector<VQTesting::MemoryEvent> log;
};

RecordingState& Recording() {
  static RecordingState* const state = new RecordingState;
  return *state;
}

// Set while this thread is inside the hooks, so that a process operator new routed
// through the memory manager (growing the log, say) neither recurses into the lock
// nor consumes an injected fault.
thread_local bool tInsideHooks = false;

struct HookScope {
  HookScope() noexcept { tInsideHooks = true; }
  ~HookScope() { tInsideHooks = false; }
  HookScope(const HookScope&) = delete;
  HookScope& operator=(const HookScope&) = delete;
};

struct alignas(64) Shard {
  std::atomic<std::int64_t> count{0};
  Shard* next = nullptr;
  bool inUse = true;  // guarded by gShardLock
};

std::mutex gShardLock;
Shard* gShards = nullptr;  // guarded by gShardLock; shards are never freed
// Counts from threads past their shard's release (frees in late thread-exit code).
std::atomic<std::int64_t> gOrphanCount{0};

thread_local Shard* tShard = nullptr;
thread_local bool tShardReleased = false;

struct ShardRelease {
  ~ShardRelease() {
    if (tShard != nullptr) {
      std::lock_guard<std::mutex> guard(gShardLock);
      tShard->inUse = false;
    }
    tShard = nullptr;
    tShardReleased = true;
  }
};
thread_local ShardRelease tShardRelease;

Shard* AcquireShard() noexcept {
  {
    std::lock_guard<std::mutex> guard(gShardLock);
    for (Shard* shard = gShards; shard != nullptr; shard = shard->next) {
      if (!shard->inUse) {
        shard->inUse = true;
        tShard = shard;
        break;
      }
    }
    if (tShard == nullptr) {
      // Raw C heap, not operator new: this runs inside MemoryManager::Allocate. Padded
      // by hand to the shard's alignment (no aligned_alloc in every C runtime we build for).
      std::size_t space = sizeof(Shard) + alignof(Shard);
      void* raw = std::malloc(space);
      if (raw == nullptr) return nullptr;
      Shard* const shard = new (std::align(alignof(Shard), sizeof(Shard), raw, space)) Shard;
      shard->next = gShards;
      gShards = shard;
      tShard = shard;
    }
  }
  static_cast<void>(&tShardRelease);  // registers the hand-back at thread exit
  return tShard;
}

std::int64_t SumLiveBlocks() {
  std::lock_guard<std::mutex> guard(gShardLock);
  std::int64_t sum = gOrphanCount.load(std::memory_order_relaxed);
  for (Shard* shard = gShards; shard != nullptr; shard = shard->next) {
    sum += shard->count.load(std::memory_order_relaxed);
  }
  return sum;
}

}  // namespace

bool TakeAllocationFault() noexcept {
  if (tInsideHooks) return false;
  FaultState& faults = Faults();
  std::lock_guard<std::mutex> guard(faults.lock);
  if (!gAllocationFaultArmed.load(std::memory_order_relaxed)) return false;
  if (faults.countdown > 0) {
    --faults.countdown;
    return false;
  }
  if (!faults.persistent) gAllocationFaultArmed.store(false, std::memory_order_relaxed);
  return true;
}

void RecordMemoryEvent(VQTesting::MemoryEvent::Kind kind, const void* block,
                       std::size_t bytes) noexcept {
  if (tInsideHooks) return;
  HookScope scope;
  RecordingState& recording = Recording();
  std::lock_guard<std::mutex> guard(recording.lock);
  if (!gMemoryRecording.load(std::memory_order_relaxed)) return;
  try {
    recording.log.push_back(VQTesting::MemoryEvent{kind, block, bytes});
  } catch (...) {
    // A log that cannot grow loses the event; the allocation itself stands.
  }
}

void CountLiveBlock(int delta) noexcept {
  Shard* shard = tShard;
  if (shard == nullptr) {
    shard = tShardReleased ? nullptr : AcquireShard();
    if (shard == nullptr) {
      gOrphanCount.fetch_add(delta, std::memory_order_relaxed);
      return;
    }
  }
  shard->count.store(shard->count.load(std::memory_order_relaxed) + delta,
                     std::memory_order_relaxed);
}

}  // namespace VQ::Detail

namespace VQTesting {

void StartMemoryRecording() {
  VQ::Detail::RecordingState& recording = VQ::Detail::Recording();
  std::lock_guard<std::mutex> guard(recording.lock);
  recording.log.clear();
  VQ::Detail::gMemoryRecording.store(true, std::memory_order_relaxed);
}

std::vector<MemoryEvent> StopMemoryRecording() {
  VQ::Detail::RecordingState& recording = VQ::Detail::Recording();
  std::vector<MemoryEvent> log;
  std::lock_guard<std::mutex> guard(recording.lock);
  VQ::Detail::gMemoryRecording.store(false, std::memory_order_relaxed);
  log.swap(recording.log);
  return log;
}

void FailAllocationAfter(std::size_t successes, bool persistent) {
  VQ::Detail::FaultState& faults = VQ::Detail::Faults();
  std::lock_guard<std::mutex> guard(faults.lock);
  faults.countdown = successes;
  faults.persistent = persistent;
  VQ::Detail::gAllocationFaultArmed.store(true, std::memory_order_relaxed);
}

void NeverFailAllocations() {
  VQ::Detail::FaultState& faults = VQ::Detail::Faults();
  std::lock_guard<std::mutex> guard(faults.lock);
  VQ::Detail::gAllocationFaultArmed.store(false, std::memory_order_relaxed);
  faults.countdown = 0;
  faults.persistent = false;
}

std::size_t LiveBlockCount() {
  const std::int64_t sum = VQ::Detail::SumLiveBlocks();
  return sum < 0 ? 0 : static_cast<std::size_t>(sum);
}

}  // namespace VQTesting
