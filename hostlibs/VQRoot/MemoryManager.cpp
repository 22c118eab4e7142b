// VQ::MemoryManager: a heap of its own, as the host's is. Blocks come straight from the C
// heap, so they have malloc's alignment (that of std::max_align_t) and carry no header;
// a side table (LiveBlocks.hpp) knows which are live, and giving back anything else stops
// the process, as a host heap that finds itself corrupted would. BMKillPtr frees through
// it; BNCopyMemory is the host's raw copy.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "LiveBlocks.hpp"
#include "Platform.hpp"
#include "VQRootHooks.hpp"
#include "host/VQRoot.hpp"

namespace {

// One line naming the caller and the block, then the end of the process. The line is
// built on the stack: the heap may be what is broken.
[[noreturn, gnu::noinline]] void StopForForeignBlock(const char* caller,
                                                     const void* block) noexcept {
  static constexpr char kDigits[] = "0123456789abcdef";
  static constexpr char kWhat[] =
      " is not a live block of VQ::MemoryManager (never handed out, freed already, or a "
      "pointer into a block)\n";
  char line[256];
  std::size_t length = 0;
  for (const char* c = caller; *c != '\0' && length < 64; ++c) line[length++] = *c;
  line[length++] = ':';
  line[length++] = ' ';
  line[length++] = '0';
  line[length++] = 'x';
  const auto address = reinterpret_cast<std::uintptr_t>(block);
  int shift = static_cast<int>(sizeof address * 8) - 4;
  while (shift > 0 && ((address >> shift) & 0xF) == 0) shift -= 4;
  for (; shift >= 0; shift -= 4) line[length++] = kDigits[(address >> shift) & 0xF];
  std::memcpy(line + length, kWhat, sizeof kWhat - 1);
  length += sizeof kWhat - 1;
  VQ::Platform::WriteDebugOutput(line, length);
  VQ::Platform::StopProcess();
}

void Release(const char* caller, void* block) noexcept {
  if (block != nullptr && !VQ::Detail::RemoveLiveBlock(block)) StopForForeignBlock(caller, block);
  VQ::Hooks::Freeing(block);
  std::free(block);
}

}  // namespace

namespace VQ {

const char* OutOfMemoryException::what() const noexcept { return "VQ::OutOfMemoryException"; }

void* MemoryManager::Allocate(std::size_t bytes, ExceptionBehaviour, bool zeroFill) {
  // A zero-byte request still gets a distinct block, so that it can be told from failure.
  const std::size_t size = bytes == 0 ? 1 : bytes;
  void* block = zeroFill ? std::calloc(1, size) : std::malloc(size);
  // A block the table cannot hold is a failed allocation like any other.
  if (block != nullptr && !Detail::EnterLiveBlock(block)) {
    std::free(block);
    block = nullptr;
  }
  // Every behaviour reports failure by throwing: the interface never hands out null.
  if (!Hooks::Allocated(block, bytes)) {
    if (block != nullptr) {
      Detail::RemoveLiveBlock(block);
      std::free(block);
    }
    throw OutOfMemoryException();
  }
  return block;
}

void MemoryManager::Free(void* block) noexcept { Release("VQ::MemoryManager::Free", block); }

}  // namespace VQ

void BMKillPtr(char** pointer) {
  if (pointer == nullptr) return;
  Release("BMKillPtr", *pointer);
  *pointer = nullptr;
}

void BNCopyMemory(void* destination, const void* source, int bytes) {
  if (bytes > 0) std::memcpy(destination, source, static_cast<std::size_t>(bytes));
}
