// The hash and equality every peer container is given: XXH3 over the UTF-16 units, folded
// to 32 bits exactly as VQ::UniString::GenerateHashValue does, and length then one memcmp,
// as our string compares. std::equal_to<std::u16string> would walk char16_t one unit at a
// time in libstdc++, a handicap our string's equality does not have.
#pragma once

#include <cstddef>
#include <cstring>

#include <xxhash.h>

namespace FairHash {

// Not noexcept on purpose: libstdc++ then keeps each node's hash, as it does for
// std::hash of a string, instead of hashing a chain's keys again at every step.
struct UnitsHash {
  template <class Text>
  std::size_t operator()(const Text& text) const {
    const XXH64_hash_t hash = XXH3_64bits(text.data(), text.size() * sizeof(char16_t));
    return static_cast<unsigned int>(hash ^ (hash >> 32));
  }
};

struct UnitsEqual {
  template <class Text>
  bool operator()(const Text& left, const Text& right) const noexcept {
    return left.size() == right.size() &&
           std::memcmp(left.data(), right.data(), left.size() * sizeof(char16_t)) == 0;
  }
};

}  // namespace FairHash
