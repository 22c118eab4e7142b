// VQ::MemoryManager: blocks straight from the C heap, so they have malloc's alignment
// and carry no header. BMKillPtr frees through it; BNCopyMemory is the host's raw copy.
#include <cstdlib>
#include <cstring>

#include "VQRootHooks.hpp"
#include "host/VQRoot.hpp"

namespace VQ {

const char* OutOfMemoryException::what() const noexcept { return "VQ::OutOfMemoryException"; }

void* MemoryManager::Allocate(std::size_t bytes, ExceptionBehaviour, bool zeroFill) {
  // A zero-byte request still gets a distinct block, so that it can be told from failure.
  const std::size_t size = bytes == 0 ? 1 : bytes;
  void* const block = zeroFill ? std::calloc(1, size) : std::malloc(size);
  // Every behaviour reports failure by throwing: the interface never hands out null.
  if (!Hooks::Allocated(block, bytes)) {
    std::free(block);
    throw OutOfMemoryException();
  }
  return block;
}

void MemoryManager::Free(void* block) noexcept {
  Hooks::Freeing(block);
  std::free(block);
}

}  // namespace VQ

void BMKillPtr(char** pointer) {
  if (pointer == nullptr) return;
  VQ::MemoryManager::Free(*pointer);
  *pointer = nullptr;
}

void BNCopyMemory(void* destination, const void* source, int bytes) {
  if (bytes > 0) std::memcpy(destination, source, static_cast<std::size_t>(bytes));
}
