// How this VQRoot lays out a VQ::UniString (and a join) inside the object, in the unit
// storage InputOutput keeps a location's path in as well, and what our other host
// libraries and the tests may do with a string beyond the host interface: read its code
// units, make one from units and a length. Not part of the interface the module is
// written against (src/host/VQRoot.hpp): the target VQRootAccess gives it to
// InputOutput, VQUtils and, through the control surface, to tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/VQRoot.hpp"

namespace VQ {
namespace Detail {

// A heap text block for `capacity` units, from VQ::MemoryManager. Not zeroed: a text
// only ever reads the units below its length, all written first (and a zeroed block
// would cost the C heap's slower calloc path).
inline unsigned short* AllocateUnits(std::uint32_t capacity) {
  return static_cast<unsigned short*>(MemoryManager::Allocate(
      std::size_t{capacity} * sizeof(unsigned short), MemoryManager::ThrowOnFailure, false));
}

// Copies count units between ranges that do not overlap.
inline void CopyUnits(unsigned short* to, const unsigned short* from,
                      std::uint32_t count) noexcept {
  if (count != 0) std::memcpy(to, from, std::size_t{count} * sizeof(unsigned short));
}

// A text of UTF-16 code units, a UniString's or a location's path: up to InlineUnits
// of them inside the object, longer texts in one block from VQ::MemoryManager; not
// zero-terminated. What a length may be and how the text grows are its owner's rules.
// Invariant: capacity_ == InlineUnits and the text is in inline_, or capacity_ >
// InlineUnits and heap_ is a block of capacity_ units. length_ <= capacity_; the owner
// writes units below capacity_ and sets length_ itself. Whatever may allocate does so
// before it changes the object, so a failure leaves it as it was. A moved-from storage
// is empty.
template <std::uint32_t InlineUnits>
struct UnitStorage {
  std::uint32_t length_;
  std::uint32_t capacity_;
  union {
    unsigned short inline_[InlineUnits];
    unsigned short* heap_;
  };

  UnitStorage() noexcept : length_(0), capacity_(InlineUnits) {}
  UnitStorage(const UnitStorage& other) : UnitStorage() {
    if (other.IsOnHeap()) {
      Assign(other.heap_, other.length_);
    } else {
      CopyInline(other);
      length_ = other.length_;
    }
  }
  UnitStorage(UnitStorage&& other) noexcept : UnitStorage() { Steal(other); }
  UnitStorage& operator=(const UnitStorage& other) {
    if (this != &other) Assign(other.GetData(), other.length_);
    return *this;
  }
  UnitStorage& operator=(UnitStorage&& other) noexcept {
    if (this != &other) {
      if (IsOnHeap()) MemoryManager::Free(heap_);
      Steal(other);
    }
    return *this;
  }
  ~UnitStorage() {
    if (IsOnHeap()) MemoryManager::Free(heap_);
  }

  bool IsOnHeap() const noexcept { return capacity_ > InlineUnits; }
  const unsigned short* GetData() const noexcept { return IsOnHeap() ? heap_ : inline_; }
  unsigned short* MutableData() noexcept { return IsOnHeap() ? heap_ : inline_; }

  // Grows the room to at least `capacity` units, keeping the text.
  void Reserve(std::uint32_t capacity) {
    if (capacity <= capacity_) return;
    unsigned short* const block = AllocateUnits(capacity);
    CopyUnits(block, GetData(), length_);
    TakeBlock(block, capacity);
  }

  // Replaces the text by `length` units that lie outside it. The room is kept when
  // they fit, else exactly theirs is taken: the old text is not copied over.
  void Assign(const unsigned short* units, std::uint32_t length) {
    if (length > capacity_) TakeBlock(AllocateUnits(length), length);
    CopyUnits(MutableData(), units, length);
    length_ = length;
  }

private:
  // An inline text is moved or copied whole, buffer and all: a copy of fixed size needs
  // no call, and the units behind the length are never read as text.
  void CopyInline(const UnitStorage& from) noexcept {
    std::memcpy(inline_, from.inline_, sizeof inline_);
  }

  // Takes over from's text into this storage, whose own block is gone; from is left empty.
  void Steal(UnitStorage& from) noexcept {
    length_ = from.length_;
    capacity_ = from.capacity_;
    if (from.IsOnHeap()) {
      heap_ = from.heap_;
      from.capacity_ = InlineUnits;
    } else {
      CopyInline(from);
    }
    from.length_ = 0;
  }

  // Swaps in a block of `capacity` units that already holds whatever text is kept.
  void TakeBlock(unsigned short* block, std::uint32_t capacity) noexcept {
    if (IsOnHeap()) MemoryManager::Free(heap_);
    heap_ = block;
    capacity_ = capacity;
  }
};

}  // namespace Detail

// Texts of up to this many units live inside the object; longer ones in one block from
// VQ::MemoryManager.
constexpr std::uint32_t kUniStringInlineCapacity = 28;

namespace Detail {

using UniStringRep = UnitStorage<kUniStringInlineCapacity>;

static_assert(sizeof(UniStringRep) == sizeof(UniString) &&
                  alignof(UniStringRep) == alignof(UniString),
              "a UniString's storage holds exactly its representation");

// Each constructor of UniString makes the representation in the object's storage (at the
// object's address: a UniString is standard-layout with the storage as its only member);
// these reach it. Not through std::launder: GCC keeps nothing it knows about the object
// across it, which costs the assertion handler's ignored path about a tenth of its time
// (bench_assert_filter), and these are the only ways to the representation.
inline UniStringRep& Rep(UniString& string) noexcept {
  return *reinterpret_cast<UniStringRep*>(&string);
}
inline const UniStringRep& Rep(const UniString& string) noexcept {
  return *reinterpret_cast<const UniStringRep*>(&string);
}

}  // namespace Detail

// The range that means "the whole string".
constexpr std::uint32_t kWholeRange = 0xFFFFFFFFu;

inline std::uint32_t GetLength(const UniString& string) noexcept {
  return Detail::Rep(string).length_;
}
inline bool IsEmpty(const UniString& string) noexcept { return GetLength(string) == 0; }
// The code units; not zero-terminated.
inline const unsigned short* GetData(const UniString& string) noexcept {
  return Detail::Rep(string).GetData();
}

// A string of `length` units copied from `units` (null: empty).
VQROOT_API UniString UniStringFromUnits(const unsigned short* units, std::uint32_t length);

// Extends a join by a string (the interface extends joins by narrow text only). Throws
// std::length_error beyond 8 parts.
VQROOT_API UniString::Concatenation operator+(const UniString::Concatenation& left,
                                              const UniString& right);

inline bool operator!=(const UniString& left, const UniString& right) noexcept {
  return !(left == right);
}

}  // namespace VQ
