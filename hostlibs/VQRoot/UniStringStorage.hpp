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

// Copies count units between ranges that do not overlap. Most copies of strings are
// short, and for them a call into the C library costs more than the copy: up to 32
// units are copied inline, as two overlapping blocks of the largest size that fits.
inline void CopyUnits(unsigned short* to, const unsigned short* from, std::uint32_t count) noexcept {
  const std::size_t bytes = std::size_t{count} * sizeof(unsigned short);
  const auto pair = [to, from, bytes](auto block) {
    decltype(block) head;
    decltype(block) tail;
    std::memcpy(&head, from, sizeof head);
    std::memcpy(&tail, reinterpret_cast<const unsigned char*>(from) + bytes - sizeof tail, sizeof tail);
    std::memcpy(to, &head, sizeof head);
    std::memcpy(reinterpret_cast<unsigned char*>(to) + bytes - sizeof tail, &tail, sizeof tail);
  };
  struct Block32 { unsigned char bytes[32]; };
  struct Block16 { unsigned char bytes[16]; };
  if (bytes > 64) {
    std::memcpy(to, from, bytes);
  } else if (bytes >= 32) {
    pair(Block32{});
  } else if (bytes >= 16) {
    pair(Block16{});
  } else if (bytes >= 8) {
    pair(std::uint64_t{});
  } else if (bytes >= 4) {
    pair(std::uint32_t{});
  } else if (bytes != 0) {
    std::memcpy(to, from, sizeof(unsigned short));
  }
}

// Clamps [start, start + range) to a text of `length` units; returns the clamped range.
inline std::uint32_t ClampRange(std::uint32_t length, std::uint32_t* start,
                                std::uint32_t range) noexcept {
  if (*start > length) *start = length;
  const std::uint32_t available = length - *start;
  return range < available ? range : available;
}

}  // namespace VQ::Detail
