// IO::Detail::LocationText: the units of a location's normalised path, kept as a
// UniString keeps its units (UniStringStorage.hpp), with more room inside the object.
// Whatever may allocate does so before it changes the object.
#include <stdexcept>
#include <utility>

#include "LocationAccess.hpp"
#include "UniStringStorage.hpp"

namespace IO::Detail {

using VQ::Detail::AllocateUnits;
using VQ::Detail::CopyUnits;

LocationText::LocationText(const LocationText& other) : LocationText() {
  CopyUnits(Extend(other.length_), other.GetData(), other.length_);
}

LocationText::LocationText(LocationText&& other) noexcept : LocationText() {
  *this = std::move(other);
}

LocationText& LocationText::operator=(const LocationText& other) {
  if (other.length_ > capacity_) return *this = LocationText(other);
  if (this != &other) {
    CopyUnits(MutableData(), other.GetData(), other.length_);
    length_ = other.length_;
  }
  return *this;
}

LocationText& LocationText::operator=(LocationText&& other) noexcept {
  if (this == &other) return *this;
  if (IsOnHeap()) VQ::MemoryManager::Free(heap_);
  if (other.IsOnHeap()) {
    heap_ = other.heap_;
  } else {
    CopyUnits(inline_, other.inline_, other.length_);
  }
  length_ = other.length_;
  capacity_ = other.capacity_;
  other.length_ = 0;
  other.capacity_ = kInlineUnits;
  return *this;
}

LocationText::~LocationText() {
  if (IsOnHeap()) VQ::MemoryManager::Free(heap_);
}

unsigned short* LocationText::Extend(std::uint32_t count) {
  if (count > VQ::Detail::kMaxStringLength - length_) throw std::length_error("IO::Location: path too long");
  const std::uint32_t length = length_ + count;
  if (length > capacity_) {
    // Exactly the room asked for: a location grows by a component at a time, rarely.
    unsigned short* const block = AllocateUnits(length);
    CopyUnits(block, GetData(), length_);
    if (IsOnHeap()) VQ::MemoryManager::Free(heap_);
    heap_ = block;
    capacity_ = length;
  }
  unsigned short* const added = MutableData() + length_;
  length_ = length;
  return added;
}

}  // namespace IO::Detail
