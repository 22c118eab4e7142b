// The length rules of a UniString, shared by its sources (a location holds no longer a text).
#pragma once

#include <cstddef>
#include <cstdint>

#include "UniStringAccess.hpp"
#include "host/VQRoot.hpp"

namespace VQ::Detail {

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

// Clamps [start, start + range) to a text of `length` units; returns the clamped range.
inline std::uint32_t ClampRange(std::uint32_t length, std::uint32_t* start,
                                std::uint32_t range) noexcept {
  if (*start > length) *start = length;
  const std::uint32_t available = length - *start;
  return range < available ? range : available;
}

}  // namespace VQ::Detail
