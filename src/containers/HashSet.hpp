// VQ::HashSet<K>: a set of keys with separate chaining, written for VQ::UniString keys
// (the module's ignore list is a VQ::HashSet<VQ::UniString>).
//
// Layout:
//   buckets               ArrayFB<HashEntry*, 1>: bucket count = its size (0 until first
//                         use, so an empty set holds no allocation); element i is the
//                         head of chain i or null
//   entries               PagedArray<HashEntry>: every entry in the order of adding; entries
//                         never move, so chains link them by pointer
//   maxAverageLookupCost  average chain position above which a loaded table grows
//   minRehashLoadFactor   keys per bucket below which the table never grows
//   totalLookupCost       sum over all entries of their 1-based chain positions
//
// Invariants (after every completed Add and Rehash, also when one failed):
//   every entry is in exactly one chain, the one of GenerateHashValue() % bucket count;
//   each chain lists its entries newest first;
//   totalLookupCost equals the sum of chain positions (a chain of L adds L(L+1)/2);
//   bucket count 0 implies no keys.
//
// Growth: after an Add, the table grows to VQ::GetNextHashCapacity(bucket count) when the
// load factor is at least minRehashLoadFactor and the average lookup cost is above
// maxAverageLookupCost, both compared in double. There is no removal and no shrinking.
// An entry keeps no hash value, so a rehash hashes every key again; it copies, moves and
// compares none.
//
// Threads: FindEntry writes nothing, so any number of threads may call it on a set that
// nobody changes. Everything else needs exclusive use.
//
// K must offer what VQ::UniString does here: `unsigned GenerateHashValue() const` that
// agrees with `operator==`, and the range constructor K(const K&, start, range).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "containers/Array.hpp"
#include "containers/ContainerAssert.hpp"
#include "containers/PagedArray.hpp"
#include "host/VQRoot.hpp"
#include "module/WholeStringRange.hpp"

namespace VQ {

template <class K>
class HashSet {
public:
  struct HashEntry {
    HashEntry(const K& source, HashEntry* nextEntry)
        : key(source, 0, kWholeStringRange), next(nextEntry) {}

    K key;
    HashEntry* next;  // next older entry of the same chain, null at its end
  };

  // A first factor below 1.0 becomes 2.0; a second one below 0.01 (a double bound, so
  // 0.01f itself is below it) becomes 0.75. NaN is out of range for both: no comparison
  // holds for it, so a NaN factor would grow the table on every Add.
  HashSet(float maxAverageCost, float minLoadFactor) noexcept
      : maxAverageLookupCost(maxAverageCost >= 1.0f ? maxAverageCost : 2.0f),
        minRehashLoadFactor(static_cast<double>(minLoadFactor) >= 0.01 ? minLoadFactor : 0.75f),
        totalLookupCost(0) {}

  // Sized for the whole list first (repeats counted), then every key added in list
  // order. Delegating keeps the destructor in charge if sizing or an Add throws.
  HashSet(std::initializer_list<K> keys) : HashSet(0.0f, 0.0f) {
    const std::uint32_t n = static_cast<std::uint32_t>(keys.size());
    if (n > GetSize()) {
      const std::uint32_t bucketCount = EstimateBucketCount(n);
      if (bucketCount > GetBucketCount()) Rehash(bucketCount);
    }
    for (const K& key : keys) Add(key);
  }

  HashSet(const HashSet&) = delete;
  HashSet& operator=(const HashSet&) = delete;

  // Keys are destroyed in the order of adding, the blocks given back last first, then
  // the bucket table.
  ~HashSet() { entries.Clear(false); }

  // False, with nothing changed, when an equal key is present. On
  // VQ::OutOfMemoryException: from the first bucket set-up or the entry store, the key
  // is not added; from the growth that follows, the key is added and linked and the
  // table keeps its bucket count.
  bool Add(const K& key) {
    if (buckets.GetSize() == 0) {
      const std::uint32_t bucketCount = GetNextHashCapacity(0);
      buckets.SetCapacity(bucketCount);
      buckets.SetSize(bucketCount);
      buckets.Fill(nullptr);
    }
    VQ_CONTAINER_ASSERT(buckets.GetSize() != 0);  // the host's capacities are never 0
    const std::uint32_t bucket = BucketOf(key, buckets.GetSize());
    std::uint32_t chainLength = 0;
    for (const HashEntry* entry = buckets[bucket]; entry != nullptr; entry = entry->next) {
      if (entry->key == key) return false;
      ++chainLength;
    }
    HashEntry& added = entries.PushBack(key, buckets[bucket]);
    buckets[bucket] = &added;
    // Counted only once the entry exists, so a failed PushBack leaves the sum true. The
    // new entry is first in its chain and each of the others moved one place back.
    totalLookupCost += chainLength + 1;
    VQ_CONTAINER_ASSERT(entries.GetSize() != 0 && buckets.GetSize() != 0);
    RehashIfNeeded();
    return true;
  }

  // Null when no key equals the argument. Hashes nothing while there are no buckets.
  const HashEntry* FindEntry(const K& key) const {
    const std::uint32_t bucketCount = buckets.GetSize();
    if (bucketCount == 0) return nullptr;
    for (const HashEntry* entry = buckets[BucketOf(key, bucketCount)]; entry != nullptr;
         entry = entry->next) {
      if (entry->key == key) return entry;
    }
    return nullptr;
  }

  // Relinks every entry over bucketCount buckets. Zero buckets cannot hold a key, so
  // while there are keys 0 means the fewest that can: one (the inline slot). Can fail
  // only while obtaining the new table, before anything has changed.
  void Rehash(std::uint32_t bucketCount) {
    if (bucketCount == 0 && entries.GetSize() != 0) bucketCount = 1;
    // The table ends with exactly bucketCount slots. Growing, the first SetCapacity
    // obtains them before the size moves (SetSize alone would take twice the old size),
    // and it is the one step that can fail. Shrinking, it cannot go below the old size;
    // the second, once the size is down, trims the capacity to bucketCount (the inline
    // slot for one or none), and a shrink never fails.
    buckets.SetCapacity(bucketCount);
    buckets.SetSize(bucketCount);
    buckets.SetCapacity(bucketCount);
    buckets.Fill(nullptr);

    // Oldest first, each pushed on its chain's head: chains end up newest first.
    const std::uint32_t keyCount = entries.GetSize();
    for (std::uint32_t i = 0; i < keyCount; ++i) {
      HashEntry& entry = entries[i];
      HashEntry*& head = buckets[BucketOf(entry.key, bucketCount)];
      entry.next = head;
      head = &entry;
    }

    totalLookupCost = 0;
    for (std::uint32_t b = 0; b < bucketCount; ++b) {
      std::uint32_t position = 0;
      for (const HashEntry* entry = buckets[b]; entry != nullptr; entry = entry->next) {
        totalLookupCost += ++position;
      }
    }
  }

  void RehashIfNeeded() {
    if (GetLoadFactor() < static_cast<double>(minRehashLoadFactor)) return;
    if (GetAverageLookupCost() <= static_cast<double>(maxAverageLookupCost)) return;
    Rehash(GetNextHashCapacity(buckets.GetSize()));
  }

  double GetLoadFactor() const noexcept {
    const std::uint32_t bucketCount = buckets.GetSize();
    if (bucketCount == 0) return 0.0;
    return static_cast<double>(entries.GetSize()) / static_cast<double>(bucketCount);
  }

  double GetAverageLookupCost() const noexcept {
    const std::uint32_t keyCount = entries.GetSize();
    if (keyCount == 0) return 0.0;
    return static_cast<double>(totalLookupCost) / static_cast<double>(keyCount);
  }

  // Bucket count for a set that is to hold n keys.
  std::uint32_t EstimateBucketCount(std::uint32_t n) const noexcept {
    const double quotient = static_cast<double>(n) /
                            (2.0 * static_cast<double>(maxAverageLookupCost) - 1.0);
    return GetNextHashCapacity(GetNextHashCapacity(static_cast<std::uint32_t>(quotient)));
  }

  std::uint32_t GetSize() const noexcept { return entries.GetSize(); }
  std::uint32_t GetBucketCount() const noexcept { return buckets.GetSize(); }
  std::uint32_t GetTotalLookupCost() const noexcept { return totalLookupCost; }
  float GetMaxAverageLookupCost() const noexcept { return maxAverageLookupCost; }
  float GetMinRehashLoadFactor() const noexcept { return minRehashLoadFactor; }
  // Head of chain `bucket` (below GetBucketCount()), or null.
  const HashEntry* GetBucketHead(std::uint32_t bucket) const noexcept { return buckets[bucket]; }
  // Entry number `index` (below GetSize()) in the order of adding.
  const HashEntry& GetEntry(std::uint32_t index) const noexcept { return entries[index]; }

private:
  static std::uint32_t BucketOf(const K& key, std::uint32_t bucketCount) {
    return static_cast<std::uint32_t>(key.GenerateHashValue()) % bucketCount;
  }

  ArrayFB<HashEntry*, 1> buckets;
  PagedArray<HashEntry> entries;
  float maxAverageLookupCost;
  float minRehashLoadFactor;
  std::uint32_t totalLookupCost;
};

}  // namespace VQ
