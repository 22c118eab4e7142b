// The module's global allocation functions. They stay inside the module (the export
// list keeps them local), so memory the module obtains with new comes from, and goes
// back to, the host's memory manager whatever the process's own operator new is.
#include <cstddef>
#include <new>

#include "host/VQRoot.hpp"

void* operator new(std::size_t bytes) {
  return VQ::MemoryManager::Allocate(bytes, static_cast<VQ::MemoryManager::ExceptionBehaviour>(0),
                                     true);
}

void* operator new[](std::size_t bytes) { return operator new(bytes); }

void operator delete(void* block) noexcept { VQ::MemoryManager::Free(block); }

void operator delete[](void* block) noexcept { VQ::MemoryManager::Free(block); }

// The size is not needed: the memory manager knows its blocks.
void operator delete(void* block, std::size_t) noexcept { VQ::MemoryManager::Free(block); }

void operator delete[](void* block, std::size_t) noexcept { VQ::MemoryManager::Free(block); }
