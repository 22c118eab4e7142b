// The range the module passes wherever a host string operation takes a start and a range.
// From start 0 it covers the whole string, whatever its length: the host clamps the end
// of [start, start + range) to the length. The module passes no other range.
#pragma once

#include <cstdint>

namespace VQ {

inline constexpr std::uint32_t kWholeStringRange = 0xFFFFFFFFu;

}  // namespace VQ
