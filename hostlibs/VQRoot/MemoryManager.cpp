// VQ::MemoryManager: blocks straight from the C heap, so they have malloc's alignment
// and carry no header. Test hooks are consulted only when a test has switched them on.
#include <cstdlib>

#include "MemoryControl.hpp"
#include "host/VQRoot.hpp"

namespace VQ {

const char* OutOfMemoryException::what() const noexcept { return "VQ::OutOfMemoryException"; }

void* MemoryManager::Allocate(std::size_t bytes, ExceptionBehaviour, bool zeroFill) {
  // Every behaviour reports failure by throwing: the interface never hands out null.
  if (Detail::AllocationShouldFail()) throw OutOfMemoryException();
  // A zero-byte request still gets a distinct block, so that it can be told from failure.
  const std::size_t size = bytes == 0 ? 1 : bytes;
  void* const block = zeroFill ? std::calloc(1, size) : std::malloc(size);
  if (block == nullptr) throw OutOfMemoryException();
  Detail::CountLiveBlock(+1);
  if (Detail::MemoryRecordingOn()) {
    Detail::RecordMemoryEvent(VQTesting::MemoryEvent::Allocate, block, bytes);
  }
  return block;
}

void MemoryManager::Free(void* block) noexcept {
  // Logged before the block goes back, so that a log never shows the address handed
  // out again ahead of this release.
  if (Detail::MemoryRecordingOn()) {
    Detail::RecordMemoryEvent(VQTesting::MemoryEvent::Free, block, 0);
  }
  if (block == nullptr) return;
  Detail::CountLiveBlock(-1);
  std::free(block);
}

}  // namespace VQ
