// BNCopyMemory: the host's raw block copy.
#include <cstring>

#include "host/VQRoot.hpp"

void BNCopyMemory(void* destination, const void* source, int bytes) {
  if (bytes > 0) std::memcpy(destination, source, static_cast<std::size_t>(bytes));
}
