// Equality and hashing of VQ::UniString: both look at the exact code units, so equal
// strings always hash alike. Comparison does not fold case.
#include <cstring>

#include <xxhash.h>

#include "host/VQRoot.hpp"

namespace VQ {

unsigned int UniString::GenerateHashValue() const noexcept {
  const XXH64_hash_t hash = XXH3_64bits(GetData(), std::size_t{length_} * sizeof(unsigned short));
  return static_cast<unsigned int>(hash ^ (hash >> 32));
}

bool operator==(const UniString& left, const UniString& right) noexcept {
  const std::uint32_t length = left.GetLength();
  return length == right.GetLength() &&
         (length == 0 ||
          std::memcmp(left.GetData(), right.GetData(), std::size_t{length} * sizeof(unsigned short)) == 0);
}

}  // namespace VQ
