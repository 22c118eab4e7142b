// A scratch array whose memory comes from VQ::MemoryManager, so that injected
// allocation failures reach the operations that need one.
#pragma once

#include <cstddef>

#include "host/VQRoot.hpp"

namespace IO {

template <class T>
class ManagedArray {
public:
  explicit ManagedArray(std::size_t count)
      : data_(static_cast<T*>(VQ::MemoryManager::Allocate(
            (count == 0 ? 1 : count) * sizeof(T), VQ::MemoryManager::ThrowOnFailure, true))) {}
  ManagedArray(const ManagedArray&) = delete;
  ManagedArray& operator=(const ManagedArray&) = delete;
  ~ManagedArray() { VQ::MemoryManager::Free(data_); }

  T* Get() const noexcept { return data_; }

private:
  T* data_;
};

}  // namespace IO
