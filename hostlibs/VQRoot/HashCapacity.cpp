// VQ::GetNextHashCapacity: bucket counts for hash tables, primes each the smallest above
// twice the one before plus one, ending with the largest prime below 2^32.
#include <algorithm>
#include <iterator>
#include <limits>

#include "host/VQRoot.hpp"

namespace VQ {

namespace {

constexpr unsigned int kCapacities[] = {
    3u,        7u,         17u,        37u,        79u,         163u,        331u,        673u,
    1361u,     2729u,      5471u,      10949u,     21911u,      43853u,      87719u,      175447u,
    350899u,   701819u,    1403641u,   2807303u,   5614657u,    11229331u,   22458671u,   44917381u,
    89834777u, 179669557u, 359339171u, 718678369u, 1437356741u, 2874713497u, 4294967291u,
};

}  // namespace

unsigned int GetNextHashCapacity(unsigned int n) noexcept {
  const unsigned int* const next =
      std::upper_bound(std::begin(kCapacities), std::end(kCapacities), n);
  if (next != std::end(kCapacities)) return *next;
  // No larger prime fits in 32 bits: an odd count no smaller than n is the best left.
  if (n == std::numeric_limits<unsigned int>::max()) return n;
  return (n & 1u) != 0 ? n : n + 1;
}

}  // namespace VQ
