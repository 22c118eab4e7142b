// The memory manager's test hooks as the allocation path sees them. The default path
// pays two relaxed loads and a write to a per-thread counter: no lock, no shared write.
#pragma once

#include <atomic>
#include <cstddef>

#include "VQRootTesting.hpp"

namespace VQ::Detail {

extern std::atomic<bool> gAllocationFaultArmed;
extern std::atomic<bool> gMemoryRecording;

// The single decision point for injected allocation failures (takes the lock).
bool TakeAllocationFault() noexcept;
// Appends to the recording log if recording is still on (takes the lock).
void RecordMemoryEvent(VQTesting::MemoryEvent::Kind kind, const void* block,
                       std::size_t bytes) noexcept;
// Adds +1 / -1 to the calling thread's share of the live block count.
void CountLiveBlock(int delta) noexcept;

inline bool AllocationShouldFail() noexcept {
  return gAllocationFaultArmed.load(std::memory_order_relaxed) && TakeAllocationFault();
}

inline bool MemoryRecordingOn() noexcept {
  return gMemoryRecording.load(std::memory_order_relaxed);
}

}  // namespace VQ::Detail
