// Helpers shared by the UniString sources.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "UniStringAccess.hpp"
#include "host/VQRoot.hpp"

namespace VQ::Detail {

constexpr std::uint32_t kInlineCapacity = UniStringRep::kInlineCapacity;

// What the string operations share, on the representation: each that may allocate does
// so before it changes the string, so a failure leaves it as it was.
// Grows the capacity to at least `capacity` units, keeping the text.
void Reserve(UniStringRep& string, std::uint32_t capacity);
// Only for a string that holds no heap block (all constructors start empty inline).
void Assign(UniStringRep& string, const unsigned short* units, std::uint32_t length);
// Gives back a heap block and leaves the string empty.
void Release(UniStringRep& string) noexcept;

// Longest text a UniString holds. Well below kWholeRange, so that lengths, capacities
// and their doubling never wrap.
constexpr std::uint32_t kMaxStringLength = 0x7FFFFFFFu;

[[noreturn]] void ThrowTextTooLong();

// Checked narrowing of a text length; throws std::length_error above kMaxStringLength.
inline std::uint32_t StringLength(std::size_t length) {
  if (length > kMaxStringLength) ThrowTextTooLong();
  return static_cast<std::uint32_t>(length);
}
// Sum of two lengths, with the same check.
inline std::uint32_t StringLength(std::uint32_t a, std::size_t b) {
  if (b > kMaxStringLength - a) ThrowTextTooLong();
  return static_cast<std::uint32_t>(a + b);
}

// A heap text block for `capacity` units, from VQ::MemoryManager. Not zeroed: a string
// only ever reads the units below its length, all written first (and a zeroed block
// would cost the C heap's slower calloc path).
inline unsigned short* AllocateUnits(std::uint32_t capacity) {
  return static_cast<unsigned short*>(MemoryManager::Allocate(
      std::size_t{capacity} * sizeof(unsigned short), MemoryManager::ThrowOnFailure, false));
}

// Copies count units between ranges that do not overlap.
inline void CopyUnits(unsigned short* to, const unsigned short* from, std::uint32_t count) noexcept {
  if (count != 0) std::memcpy(to, from, std::size_t{count} * sizeof(unsigned short));
}

// Clamps [start, start + range) to a text of `length` units; returns the clamped range.
inline std::uint32_t ClampRange(std::uint32_t length, std::uint32_t* start,
                                std::uint32_t range) noexcept {
  if (*start > length) *start = length;
  const std::uint32_t available = length - *start;
  return range < available ? range : available;
}

}  // namespace VQ::Detail
