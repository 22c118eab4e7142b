// A growable byte block from VQ::MemoryManager: the version file's content.
#pragma once

#include <cstddef>
#include <cstring>

#include "host/VQRoot.hpp"

namespace SU {

class FileBytes {
public:
  FileBytes() noexcept = default;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  ~FileBytes() { VQ::MemoryManager::Free(data_); }

  // Makes room for `capacity` bytes in all, keeping the ones held.
  void Grow(std::size_t capacity) {
    if (capacity <= capacity_) return;
    char* grown = static_cast<char*>(
        VQ::MemoryManager::Allocate(capacity, VQ::MemoryManager::ThrowOnFailure, true));
    if (size_ != 0) std::memcpy(grown, data_, size_);
    VQ::MemoryManager::Free(data_);
    data_ = grown;
    capacity_ = capacity;
  }

  char* Data() noexcept { return data_; }
  const char* Data() const noexcept { return data_; }
  std::size_t Size() const noexcept { return size_; }
  std::size_t Capacity() const noexcept { return capacity_; }
  // At most Capacity().
  void SetSize(std::size_t size) noexcept { size_ = size; }

private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace SU
