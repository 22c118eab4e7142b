// Control surface of the VQRoot stand-in, for tests only. Nothing here changes what the
// library does while it is left alone: every hook is off until a test turns it on.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/VQRoot.hpp"

namespace VQTesting {

// ---- Memory manager ----------------------------------------------------------------

struct MemoryEvent {
  enum Kind { Allocate, Free } kind;
  const void* block;
  std::size_t bytes;  // requested size for Allocate; 0 for Free (blocks carry no header)
};

// Clears the process-wide log of VQ::MemoryManager calls and starts recording.
VQROOT_API void StartMemoryRecording();
// Stops recording and hands back the log; Free(nullptr) is logged with block == nullptr.
VQROOT_API std::vector<MemoryEvent> StopMemoryRecording();
// The next `successes` allocations succeed, the one after throws; persistent: every later one throws too.
VQROOT_API void FailAllocationAfter(std::size_t successes, bool persistent = false);
// Disarms FailAllocationAfter.
VQROOT_API void NeverFailAllocations();
// Blocks allocated through VQ::MemoryManager and not yet freed, over all threads.
VQROOT_API std::size_t LiveBlockCount();

}  // namespace VQTesting
