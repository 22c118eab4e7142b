// The module's global allocation functions. They stay inside the module (the export
// list keeps them local), so memory the module obtains with new comes from, and goes
// back to, the host's memory manager whatever the process's own operator new is.
#include <cstddef>
#include <new>

#include "host/VQRoot.hpp"

void* operator new(std::size_t bytes) {
  return VQ::MemoryManager::Allocate(bytes, VQ::MemoryManager::ThrowOnFailure, true);
}

void* operator new[](std::size_t bytes) { return operator new(bytes); }

void operator delete(void* block) noexcept { VQ::MemoryManager::Free(block); }

void operator delete[](void* block) noexcept { VQ::MemoryManager::Free(block); }

// The size is not needed: the memory manager knows its blocks.
void operator delete(void* block, std::size_t /*bytes*/) noexcept {
  VQ::MemoryManager::Free(block);
}

void operator delete[](void* block, std::size_t /*bytes*/) noexcept {
  VQ::MemoryManager::Free(block);
}

// The non-throwing forms, so that no form of new inside the module can hand out a block
// that the deallocation functions above would give to the wrong allocator.
void* operator new(std::size_t bytes, const std::nothrow_t& /*tag*/) noexcept {
  try {
    return operator new(bytes);
  } catch (...) {
    return nullptr;
  }
}

void* operator new[](std::size_t bytes, const std::nothrow_t& tag) noexcept {
  return operator new(bytes, tag);
}

void operator delete(void* block, const std::nothrow_t& /*tag*/) noexcept {
  VQ::MemoryManager::Free(block);
}

void operator delete[](void* block, const std::nothrow_t& /*tag*/) noexcept {
  VQ::MemoryManager::Free(block);
}
