// Helpers shared by the UniString sources.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/VQRoot.hpp"

namespace VQ::Detail {

// Longest text a UniString holds. Well below kWholeRange, so that lengths, capacities
// and their doubling never wrap.
constexpr std::uint32_t kMaxStringLength = 0x7FFFFFFFu;

// Checked narrowing of a text length; throws std::length_error above kMaxStringLength.
std::uint32_t StringLength(std::size_t length);
// Sum of two lengths, with the same check.
std::uint32_t StringLength(std::uint32_t a, std::size_t b);

// A heap text block for `capacity` units, from VQ::MemoryManager.
inline unsigned short* AllocateUnits(std::uint32_t capacity) {
  return static_cast<unsigned short*>(MemoryManager::Allocate(
      std::size_t{capacity} * sizeof(unsigned short), MemoryManager::ThrowOnFailure, true));
}

// Clamps [start, start + range) to a text of `length` units; returns the clamped range.
inline std::uint32_t ClampRange(std::uint32_t length, std::uint32_t* start,
                                std::uint32_t range) noexcept {
  if (*start > length) *start = length;
  const std::uint32_t available = length - *start;
  return range < available ? range : available;
}

}  // namespace VQ::Detail
