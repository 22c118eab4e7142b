// Hashing of VQ::UniString: over the exact code units, as operator== compares them, so
// equal strings always hash alike.
#include <xxhash.h>

#include "UniStringAccess.hpp"
#include "host/VQRoot.hpp"

namespace VQ {

unsigned int UniString::GenerateHashValue() const noexcept {
  const XXH64_hash_t hash = XXH3_64bits(GetData(*this), std::size_t{GetLength(*this)} * sizeof(unsigned short));
  return static_cast<unsigned int>(hash ^ (hash >> 32));
}

}  // namespace VQ
