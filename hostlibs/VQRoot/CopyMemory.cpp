// BNCopyMemory and BMKillPtr: the host's raw block helpers.
#include <cstring>

#include "host/VQRoot.hpp"

void BNCopyMemory(void* destination, const void* source, int bytes) {
  if (bytes > 0) std::memcpy(destination, source, static_cast<std::size_t>(bytes));
}

void BMKillPtr(char** pointer) {
  if (pointer == nullptr) return;
  VQ::MemoryManager::Free(*pointer);
  *pointer = nullptr;
}
