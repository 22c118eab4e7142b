// Equality and hashing of VQ::UniString: both look at the exact code units, so equal
// strings always hash alike. Comparison does not fold case.
#include <cstring>

#include <xxhash.h>

// x86-64 always has SSE2; elsewhere memcmp does the comparing.
#if defined(__SSE2__) || defined(_M_X64)
#  include <emmintrin.h>
#  define VQ_HASH_SSE2 1
#endif

#include "UniStringAccess.hpp"
#include "host/VQRoot.hpp"

namespace VQ {

unsigned int UniString::GenerateHashValue() const noexcept {
  const XXH64_hash_t hash = XXH3_64bits(GetData(*this), std::size_t{GetLength(*this)} * sizeof(unsigned short));
  return static_cast<unsigned int>(hash ^ (hash >> 32));
}

bool operator==(const UniString& left, const UniString& right) noexcept {
  const std::uint32_t length = GetLength(left);
  if (length != GetLength(right)) return false;
  const unsigned short* const a = GetData(left);
  const unsigned short* const b = GetData(right);
#if defined(VQ_HASH_SSE2)
  // Eight units at a time, the last group ending at the end (an overlap compares units
  // twice). Loads no wider than the stores that just wrote a new string, so that they
  // are served from those stores rather than waiting for them.
  if (length >= 8) {
    const auto same = [a, b](std::uint32_t at) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at));
      const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at));
      return _mm_movemask_epi8(_mm_cmpeq_epi16(x, y)) == 0xFFFF;
    };
    for (std::uint32_t at = 0; length - at > 8; at += 8) {
      if (!same(at)) return false;
    }
    return same(length - 8);
  }
#endif
  return length == 0 || std::memcmp(a, b, std::size_t{length} * sizeof(unsigned short)) == 0;
}

}  // namespace VQ
