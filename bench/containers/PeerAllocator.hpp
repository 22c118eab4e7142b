// The allocator of the timed peer containers: every block from VQ::MemoryManager, asked
// for exactly as the module's global operator new asks (src/module/GlobalAllocation.cpp),
// so a peer pays what a standard container compiled into the module would pay per block,
// and what our containers pay: the same memory manager, the same zero fill, the same
// checks of the stand-in heap. With the plain std::allocator the peers would take the C
// heap's per-thread cache directly, a path the module's memory never takes.
#pragma once

#include <cstddef>
#include <limits>
#include <new>

#include "host/VQRoot.hpp"

namespace PeerMemory {

template <class T>
struct Allocator {
  using value_type = T;
  Allocator() noexcept = default;
  template <class U>
  // NOLINTNEXTLINE(google-explicit-constructor): rebinding
  Allocator(const Allocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(
        VQ::MemoryManager::Allocate(n * sizeof(T), VQ::MemoryManager::ThrowOnFailure, true));
  }
  void deallocate(T* block, std::size_t) noexcept { VQ::MemoryManager::Free(block); }
  template <class U>
  bool operator==(const Allocator<U>&) const noexcept {
    return true;
  }
  template <class U>
  bool operator!=(const Allocator<U>&) const noexcept {
    return false;
  }
};

}  // namespace PeerMemory
