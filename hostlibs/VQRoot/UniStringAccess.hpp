// How this VQRoot lays out a VQ::UniString (and a join) inside the object, and what our
// other host libraries and the tests may do with a string beyond the host interface:
// read its code units, make one from units and a length. Not part of the interface the
// module is written against (src/host/VQRoot.hpp): the target VQRootAccess gives it to
// InputOutput, VQUtils and, through the control surface, to tests.
#pragma once

#include <cstdint>

#include "host/VQRoot.hpp"

namespace VQ {
namespace Detail {

// Invariant: capacity_ == kInlineCapacity and the text is in inline_, or capacity_ >
// kInlineCapacity and heap_ is a block of capacity_ units from VQ::MemoryManager.
// length_ <= capacity_.
struct UniStringRep {
  static constexpr std::uint32_t kInlineCapacity = 28;

  std::uint32_t length_;
  std::uint32_t capacity_;  // kInlineCapacity or less: the text is in inline_
  union {
    unsigned short inline_[kInlineCapacity];
    unsigned short* heap_;
  };

  const unsigned short* GetData() const noexcept {
    return capacity_ <= kInlineCapacity ? inline_ : heap_;
  }
  unsigned short* MutableData() noexcept { return capacity_ <= kInlineCapacity ? inline_ : heap_; }
};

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

// Texts of up to this many units live inside the object; longer ones in one block from
// VQ::MemoryManager.
constexpr std::uint32_t kUniStringInlineCapacity = Detail::UniStringRep::kInlineCapacity;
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
