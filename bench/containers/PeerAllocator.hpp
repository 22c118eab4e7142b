// The allocators of the timed peer containers: every block from VQ::MemoryManager, asked
// for as the module asks, so that a peer pays per block what the same code compiled into
// the module would pay, and what ours pay: the same memory manager, the same checks of
// the stand-in heap, and a zero fill exactly where ours has one.
//
//   Allocator      a container's own blocks (nodes, tables, groups, a deque's map and
//                  nodes): zeroed, as the module's global operator new asks
//                  (src/module/GlobalAllocation.cpp) and as our containers' blocks are
//   TextAllocator  a key's text: not zeroed, as VQ::UniString's own text blocks are not
//                  (and as the module's HostMemory strings ask)
//
// With the plain std::allocator the peers would take the C heap's per-thread cache
// directly, a path the module's memory never takes.
#pragma once

#include <cstddef>
#include <limits>
#include <new>

#include "host/VQRoot.hpp"

namespace PeerMemory {

template <class T, bool kZeroFill>
struct BasicAllocator {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = BasicAllocator<U, kZeroFill>;
  };

  BasicAllocator() noexcept = default;
  template <class U>
  // NOLINTNEXTLINE(google-explicit-constructor): rebinding
  BasicAllocator(const BasicAllocator<U, kZeroFill>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(
        VQ::MemoryManager::Allocate(n * sizeof(T), VQ::MemoryManager::ThrowOnFailure, kZeroFill));
  }
  void deallocate(T* block, std::size_t) noexcept { VQ::MemoryManager::Free(block); }

  template <class U>
  bool operator==(const BasicAllocator<U, kZeroFill>&) const noexcept {
    return true;
  }
  template <class U>
  bool operator!=(const BasicAllocator<U, kZeroFill>&) const noexcept {
    return false;
  }
};

template <class T>
using Allocator = BasicAllocator<T, true>;
template <class T>
using TextAllocator = BasicAllocator<T, false>;

}  // namespace PeerMemory
