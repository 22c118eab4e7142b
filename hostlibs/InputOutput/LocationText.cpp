// IO::Detail::LocationText: the units of a location's normalised path.
//
// Invariant: capacity_ == kInlineUnits and the text is in inline_, or capacity_ >
// kInlineUnits and heap_ is a block of capacity_ units from VQ::MemoryManager.
// length_ <= capacity_. Whatever may allocate does so before it changes the object.
#include <cstring>
#include <stdexcept>

#include "LocationAccess.hpp"

namespace IO::Detail {
namespace {

// Longest text a location holds, as for VQ::UniString: lengths and their sums never wrap.
constexpr std::uint32_t kMaxUnits = 0x7FFFFFFFu;

void CopyUnits(unsigned short* to, const unsigned short* from, std::uint32_t count) noexcept {
  if (count != 0) std::memcpy(to, from, std::size_t{count} * sizeof(unsigned short));
}

// Not zeroed: only units below the length are ever read, and all of them are written.
unsigned short* AllocateUnits(std::uint32_t count) {
  return static_cast<unsigned short*>(VQ::MemoryManager::Allocate(
      std::size_t{count} * sizeof(unsigned short), VQ::MemoryManager::ThrowOnFailure, false));
}

}  // namespace

LocationText::LocationText(const LocationText& other) : LocationText() {
  if (other.length_ > kInlineUnits) {
    heap_ = AllocateUnits(other.length_);
    capacity_ = other.length_;
  }
  CopyUnits(capacity_ <= kInlineUnits ? inline_ : heap_, other.GetData(), other.length_);
  length_ = other.length_;
}

LocationText::LocationText(LocationText&& other) noexcept : length_(other.length_), capacity_(other.capacity_) {
  if (other.capacity_ > kInlineUnits) {
    heap_ = other.heap_;
  } else {
    CopyUnits(inline_, other.inline_, other.length_);
  }
  other.length_ = 0;
  other.capacity_ = kInlineUnits;
}

LocationText& LocationText::operator=(const LocationText& other) {
  if (this == &other) return *this;
  if (other.length_ <= capacity_) {
    CopyUnits(capacity_ <= kInlineUnits ? inline_ : heap_, other.GetData(), other.length_);
  } else {
    unsigned short* const block = AllocateUnits(other.length_);
    CopyUnits(block, other.GetData(), other.length_);
    if (capacity_ > kInlineUnits) VQ::MemoryManager::Free(heap_);
    heap_ = block;
    capacity_ = other.length_;
  }
  length_ = other.length_;
  return *this;
}

LocationText& LocationText::operator=(LocationText&& other) noexcept {
  if (this == &other) return *this;
  if (capacity_ > kInlineUnits) VQ::MemoryManager::Free(heap_);
  length_ = other.length_;
  capacity_ = other.capacity_;
  if (other.capacity_ > kInlineUnits) {
    heap_ = other.heap_;
  } else {
    CopyUnits(inline_, other.inline_, other.length_);
  }
  other.length_ = 0;
  other.capacity_ = kInlineUnits;
  return *this;
}

LocationText::~LocationText() {
  if (capacity_ > kInlineUnits) VQ::MemoryManager::Free(heap_);
}

unsigned short* LocationText::Extend(std::uint32_t count) {
  if (count > kMaxUnits - length_) throw std::length_error("IO::Location: path too long");
  const std::uint32_t length = length_ + count;
  if (length > capacity_) {
    // Exactly the room asked for: a location grows by a component at a time, rarely.
    unsigned short* const block = AllocateUnits(length);
    CopyUnits(block, GetData(), length_);
    if (capacity_ > kInlineUnits) VQ::MemoryManager::Free(heap_);
    heap_ = block;
    capacity_ = length;
  }
  unsigned short* const added = (capacity_ <= kInlineUnits ? inline_ : heap_) + length_;
  length_ = length;
  return added;
}

}  // namespace IO::Detail
