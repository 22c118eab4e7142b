// Standard containers and strings whose memory comes from, and goes back to, the host's
// memory manager.
//
// libstdc++ builds std::string's allocating members out of line in its own shared
// library, where they call the process's operator new, while the destructor inlined into
// the module frees through the module's operator delete: a string of std::allocator would
// hand the host blocks it never gave out. A string of this allocator is instantiated
// wholly inside whatever includes it, so both halves take one path: VQ::MemoryManager.
// CONTRIBUTING.md ("Memory") has the rule and the check that keeps it.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "host/VQRoot.hpp"

namespace HostMemory {

template <class T>
class Allocator {
public:
  using value_type = T;

  Allocator() noexcept = default;
  template <class U>
  Allocator(const Allocator<U>& /*other*/) noexcept {}  // NOLINT(google-explicit-constructor)

  // A failure throws VQ::OutOfMemoryException, a std::bad_alloc, as operator new would.
  T* allocate(std::size_t count) {
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) {
      throw VQ::OutOfMemoryException();
    }
    return static_cast<T*>(
        VQ::MemoryManager::Allocate(count * sizeof(T), VQ::MemoryManager::ThrowOnFailure, false));
  }

  void deallocate(T* block, std::size_t /*count*/) noexcept { VQ::MemoryManager::Free(block); }

  template <class U>
  bool operator==(const Allocator<U>& /*other*/) const noexcept {
    return true;
  }
  template <class U>
  bool operator!=(const Allocator<U>& /*other*/) const noexcept {
    return false;
  }
};

using String = std::basic_string<char, std::char_traits<char>, Allocator<char>>;
using WideString = std::basic_string<wchar_t, std::char_traits<wchar_t>, Allocator<wchar_t>>;
template <class T>
using Vector = std::vector<T, Allocator<T>>;

// `value` in decimal, '-' before a negative one: std::to_string makes a std::string.
inline void AppendDecimal(String* text, long long value) {
  char digits[24];
  std::size_t at = sizeof digits;
  unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                           : static_cast<unsigned long long>(value);
  do {
    digits[--at] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[--at] = '-';
  text->append(digits + at, sizeof digits - at);
}

}  // namespace HostMemory
