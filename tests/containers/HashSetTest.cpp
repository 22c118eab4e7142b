#include "containers/HashSet.hpp"

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ContainerTestSupport.hpp"
#include "VQRootTesting.hpp"

namespace {

using ContainerTest::HashSetInvariantsHold;
using ContainerTest::KeysInBucket;
using ContainerTest::MemoryTrace;
using ContainerTest::Minus;
using ContainerTest::Plus;
using ContainerTest::ProbeKey;
using ContainerTest::Text;
using ContainerTest::Units;
using Set = VQ::HashSet<VQ::UniString>;
using Strings = std::vector<std::string>;

// A set with the default factors and 4 buckets, and keys chosen by their bucket.
class FourBucketHashSetTest : public ::testing::Test {
protected:
  FourBucketHashSetTest() : set(0.0f, 0.0f) { set.Rehash(4); }
  Set set;
};

TEST_F(FourBucketHashSetTest, ThreeKeysInOneChainCostExactlyTwoOnAverageAndDoNotGrow) {
  for (const VQ::UniString& key : KeysInBucket(0, 4, 3, "chain")) EXPECT_TRUE(set.Add(key));
  EXPECT_EQ(set.GetTotalLookupCost(), 6u);
  EXPECT_EQ(set.GetAverageLookupCost(), 2.0);
  EXPECT_EQ(set.GetLoadFactor(), 0.75);
  EXPECT_EQ(set.GetBucketCount(), 4u);
  EXPECT_TRUE(HashSetInvariantsHold(set));
}

TEST_F(FourBucketHashSetTest, AFourthKeyInTheChainGrowsTheTable) {
  const std::vector<VQ::UniString> keys = KeysInBucket(0, 4, 4, "chain");
  for (const VQ::UniString& key : keys) EXPECT_TRUE(set.Add(key));
  // 10 / 4 = 2.5 above 2.0 at load 1.0.
  EXPECT_EQ(set.GetBucketCount(), VQ::GetNextHashCapacity(4));
  EXPECT_TRUE(HashSetInvariantsHold(set));
  for (const VQ::UniString& key : keys) EXPECT_NE(set.FindEntry(key), nullptr);
}

TEST_F(FourBucketHashSetTest, ThreeKeysInThreeChainsReachTheLoadButNotTheCost) {
  for (std::uint32_t bucket = 0; bucket < 3; ++bucket) {
    EXPECT_TRUE(set.Add(KeysInBucket(bucket, 4, 1, "spread")[0]));
  }
  EXPECT_EQ(set.GetTotalLookupCost(), 3u);
  EXPECT_EQ(set.GetLoadFactor(), 0.75);
  EXPECT_EQ(set.GetBucketCount(), 4u);
}

TEST_F(FourBucketHashSetTest, AnEqualKeyChangesNothing) {
  const std::vector<VQ::UniString> keys = KeysInBucket(1, 4, 2, "again");
  ASSERT_TRUE(set.Add(keys[0]));
  ASSERT_TRUE(set.Add(keys[1]));
  const VQ::UniString copy(keys[0]);
  MemoryTrace trace;
  EXPECT_FALSE(set.Add(copy));
  EXPECT_EQ(trace.Take(), std::vector<std::string>{});
  EXPECT_EQ(set.GetSize(), 2u);
  EXPECT_EQ(set.GetTotalLookupCost(), 3u);
}

TEST(HashSetTest, RehashChainsNewestFirstAndRecountsTheCost) {
  Set set(2.0f, 0.75f);
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(set.Add(Text("rehash-" + std::to_string(i))));
  for (std::uint32_t buckets : {7u, 3u, 1u, 2u, VQ::GetNextHashCapacity(200)}) {
    set.Rehash(buckets);
    SCOPED_TRACE(buckets);
    EXPECT_EQ(set.GetBucketCount(), buckets);
    EXPECT_TRUE(HashSetInvariantsHold(set));
  }
  set.Rehash(1);  // a single chain of 60: 60 * 61 / 2
  EXPECT_EQ(set.GetTotalLookupCost(), 1830u);
  EXPECT_EQ(set.GetBucketHead(0), &set.GetEntry(59));
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(HashSetTest, FactorsOutOfRangeAreReplaced) {
  struct Case {
    float maxAverageLookupCost, minRehashLoadFactor;
    float expectedCost, expectedLoad;
  };
  const Case cases[] = {
      {0.0f, 0.0f, 2.0f, 0.75f},
      {0.99f, 0.5f, 2.0f, 0.5f},
      {1.0f, 0.01f, 1.0f, 0.75f},
      {3.0f, 0.011f, 3.0f, 0.011f},
      {-4.0f, -1.0f, 2.0f, 0.75f},
      {2.5f, 1.5f, 2.5f, 1.5f},
      // NaN is not below any bound, yet no bound holds for it either.
      {kNaN, kNaN, 2.0f, 0.75f},
      {kNaN, 0.5f, 2.0f, 0.5f},
      {3.0f, -kNaN, 3.0f, 0.75f},
  };
  for (const Case& c : cases) {
    const Set set(c.maxAverageLookupCost, c.minRehashLoadFactor);
    EXPECT_EQ(set.GetMaxAverageLookupCost(), c.expectedCost) << c.maxAverageLookupCost;
    EXPECT_EQ(set.GetMinRehashLoadFactor(), c.expectedLoad) << c.minRehashLoadFactor;
  }
}

TEST(HashSetTest, EstimateDividesByTwiceTheCostLessOne) {
  const Set costOne(1.0f, 0.75f);
  const Set defaults(0.0f, 0.0f);
  for (std::uint32_t n : {0u, 1u, 2u, 3u, 5u, 100u, 1000u, 123456u}) {
    EXPECT_EQ(costOne.EstimateBucketCount(n), VQ::GetNextHashCapacity(VQ::GetNextHashCapacity(n)));
    EXPECT_EQ(defaults.EstimateBucketCount(n),
              VQ::GetNextHashCapacity(VQ::GetNextHashCapacity(n / 3)));
  }
}

// Growth and rehashing, row by row: how the set is made, which keys it gets, then one
// traced step with the bucket count and the memory traffic it must end with. Every key
// has the same hash, so they form one chain whatever the bucket count, and the cost
// after k keys is k(k+1)/2. The bucket counts come from VQ::GetNextHashCapacity:
// 3, 7, 17, 37, 79, ...
using ProbeSet = VQ::HashSet<ProbeKey>;
constexpr std::size_t kBucket = sizeof(ProbeSet::HashEntry*);
constexpr std::size_t kPage = 8 * sizeof(ProbeSet::HashEntry);
constexpr std::uint32_t kOneHash = 12345;

enum class Traced {
  LastAdd,  // the Add of the last key; the others are added first
  List,     // construction from the list, which holds every key
  Rehash,   // Rehash(rehashTo) once every key is in
};

struct GrowthCase {
  const char* name;
  float maxAverageLookupCost, minRehashLoadFactor;  // for a set made from factors
  std::uint32_t listItems;  // not 0: made from a list this long, cycling over the keys
  std::uint32_t presize;    // not 0: Rehash(presize) while still empty
  std::uint32_t keys;
  Traced traced;
  std::uint32_t rehashTo;
  std::uint32_t expectedBuckets;
  Strings expectedTrace;

  friend void PrintTo(const GrowthCase& row, std::ostream* out) { *out << row.name; }
};

// The list constructor takes a braced list, whose length is fixed when compiled; a row
// gives its list as data, expanded here.
template <std::size_t... I>
void EmplaceFromList(std::optional<ProbeSet>& set, const std::vector<ProbeKey>& items,
                     std::index_sequence<I...>) {
  set.emplace(std::initializer_list<ProbeKey>{items[I]...});
}

template <std::size_t N = 16>
void EmplaceFromList(std::optional<ProbeSet>& set, const std::vector<ProbeKey>& items) {
  if constexpr (N > 0) {
    if (items.size() != N) return EmplaceFromList<N - 1>(set, items);
  }
  EmplaceFromList(set, items, std::make_index_sequence<N>());
}

class HashSetGrowthTest : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(HashSetGrowthTest, EndsWithTheBucketCountAndTraffic) {
  const GrowthCase& row = GetParam();
  const std::size_t live = VQTesting::LiveBlockCount();
  {
    MemoryTrace trace;  // from the start, so that releases show their block's size
    std::optional<ProbeSet> set;
    if (row.listItems != 0) {
      std::vector<ProbeKey> items;
      for (std::uint32_t i = 0; i < row.listItems; ++i) {
        items.emplace_back(kOneHash, static_cast<int>(i % row.keys));
      }
      ASSERT_LE(items.size(), 16u);
      trace.Take();
      EmplaceFromList(set, items);
    } else {
      set.emplace(row.maxAverageLookupCost, row.minRehashLoadFactor);
      if (row.presize != 0) set->Rehash(row.presize);
      const std::uint32_t untraced = row.traced == Traced::LastAdd ? row.keys - 1 : row.keys;
      for (std::uint32_t id = 0; id < untraced; ++id) {
        ASSERT_TRUE(set->Add(ProbeKey(kOneHash, static_cast<int>(id))));
      }
      trace.Take();
      if (row.traced == Traced::LastAdd) {
        ASSERT_TRUE(set->Add(ProbeKey(kOneHash, static_cast<int>(row.keys - 1))));
      } else {
        set->Rehash(row.rehashTo);
      }
    }
    EXPECT_EQ(trace.Take(), row.expectedTrace);
    EXPECT_EQ(set->GetBucketCount(), row.expectedBuckets);
    EXPECT_EQ(set->GetSize(), row.keys);
    EXPECT_EQ(set->GetTotalLookupCost(), row.keys * (row.keys + 1) / 2);
    EXPECT_TRUE(HashSetInvariantsHold(*set));
    for (std::uint32_t id = 0; id < row.keys; ++id) {
      EXPECT_NE(set->FindEntry(ProbeKey(kOneHash, static_cast<int>(id))), nullptr) << id;
    }
  }
  EXPECT_EQ(VQTesting::LiveBlockCount(), live);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HashSetGrowthTest,
    ::testing::Values(
        // Default factors: a table grows once its load reaches 0.75 and the average cost
        // is above 2.0, to the capacity after its bucket count.
        GrowthCase{"FourthKeyGrowsThreeToSeven",
                   2.0f,
                   0.75f,
                   0,
                   0,
                   4,
                   Traced::LastAdd,
                   0,
                   7,
                   {Plus(7 * kBucket), Minus(3 * kBucket)}},
        GrowthCase{"SixthKeyGrowsToSeventeen",
                   2.0f,
                   0.75f,
                   0,
                   0,
                   6,
                   Traced::LastAdd,
                   0,
                   17,
                   {Plus(17 * kBucket), Minus(7 * kBucket)}},
        GrowthCase{"TwelfthKeyIsBelowTheLoad", 2.0f, 0.75f, 0, 0, 12, Traced::LastAdd, 0, 17, {}},
        GrowthCase{"ThirteenthKeyGrowsTo37",
                   2.0f,
                   0.75f,
                   0,
                   0,
                   13,
                   Traced::LastAdd,
                   0,
                   37,
                   {Plus(37 * kBucket), Minus(17 * kBucket)}},
        GrowthCase{"TwentyEighthKeyGrowsTo79",
                   2.0f,
                   0.75f,
                   0,
                   0,
                   28,
                   Traced::LastAdd,
                   0,
                   79,
                   {Plus(79 * kBucket), Minus(37 * kBucket)}},
        // NaN factors are out of range like any other: the defaults apply.
        GrowthCase{"NaNFactorsGrowAsTheDefaults",
                   kNaN,
                   kNaN,
                   0,
                   0,
                   4,
                   Traced::LastAdd,
                   0,
                   7,
                   {Plus(7 * kBucket), Minus(3 * kBucket)}},
        // A load equal to the factor is not below it: 3 keys in 3 buckets at 1.0 grow.
        GrowthCase{"LoadAtTheFactorGrows",
                   1.0f,
                   1.0f,
                   0,
                   0,
                   3,
                   Traced::LastAdd,
                   0,
                   7,
                   {Plus(7 * kBucket), Minus(3 * kBucket)}},
        // 3 / 30 in double is below 0.1f widened; in single precision the two are equal.
        GrowthCase{
            "LoadBelowTheFactorInDoubleKeeps", 1.0f, 0.1f, 0, 30, 3, Traced::LastAdd, 0, 30, {}},
        // 9 items estimate 9 / 3 = 3, then capacity after capacity: 7, then 17; the
        // repeats are counted although only 3 keys are kept.
        GrowthCase{"ListSizesForEveryItem",
                   0.0f,
                   0.0f,
                   9,
                   0,
                   3,
                   Traced::List,
                   0,
                   17,
                   {Plus(17 * kBucket), Plus(kPage), "-null"}},
        // A rehash ends at capacity m: shrinking moves to a table of exactly m buckets.
        GrowthCase{"RehashDownMovesToASmallerTable",
                   2.0f,
                   0.75f,
                   0,
                   37,
                   3,
                   Traced::Rehash,
                   10,
                   10,
                   {Plus(10 * kBucket), Minus(37 * kBucket)}},
        // Zero buckets cannot hold keys: the fewest that can is one, the inline slot.
        GrowthCase{"RehashToZeroWithKeysKeepsOneBucket",
                   2.0f,
                   0.75f,
                   0,
                   0,
                   3,
                   Traced::Rehash,
                   0,
                   1,
                   {Minus(3 * kBucket)}},
        GrowthCase{"RehashToZeroWhenEmptyDropsTheBuckets",
                   2.0f,
                   0.75f,
                   0,
                   5,
                   0,
                   Traced::Rehash,
                   0,
                   0,
                   {Minus(5 * kBucket)}}),
    [](const ::testing::TestParamInfo<GrowthCase>& param) {
      return std::string(param.param.name);
    });

TEST(HashSetTest, IgnoreListOfOneKeyIsSizedOnceAndNeverGrows) {
  const VQ::UniString key = Text("idx < localIds.size()BmElemSetTrackingImpl.cpp");
  const std::size_t live = VQTesting::LiveBlockCount();
  {
    Set set{key};
    const std::uint32_t buckets = VQ::GetNextHashCapacity(VQ::GetNextHashCapacity(0));
    EXPECT_EQ(set.GetBucketCount(), buckets);
    EXPECT_EQ(set.GetTotalLookupCost(), 1u);
    EXPECT_EQ(set.GetSize(), 1u);
    EXPECT_NE(set.FindEntry(key), nullptr);
    EXPECT_EQ(set.FindEntry(Text("idx < localIds.size()BmElemSetTracking.cpp")), nullptr);
    EXPECT_TRUE(HashSetInvariantsHold(set));
    set.RehashIfNeeded();  // load 1 / buckets is below 0.75
    EXPECT_EQ(set.GetBucketCount(), buckets);

    set.Rehash(1);  // one bucket: load 1.0, but an average cost of 1.0 is not above 2.0
    set.RehashIfNeeded();
    EXPECT_EQ(set.GetBucketCount(), 1u);
  }
  EXPECT_EQ(VQTesting::LiveBlockCount(), live);
}

// Lookups write nothing, so threads may share a set that nobody changes (the ignore
// list's use; the ThreadSanitizer build checks it).
TEST(HashSetTest, ConcurrentLookupsOnASharedSet) {
  Set set(0.0f, 0.0f);
  std::vector<VQ::UniString> keys;
  for (int i = 0; i < 200; ++i) {
    keys.push_back(Text("thread-shared key number " + std::to_string(i)));
    set.Add(keys.back());
  }
  const VQ::UniString absent = Text("not in the set");
  std::vector<int> wrong(4, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < wrong.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        for (const VQ::UniString& key : keys) {
          if (set.FindEntry(key) == nullptr) ++wrong[t];
        }
        if (set.FindEntry(absent) != nullptr) ++wrong[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

// The estimate counts the repeats. With the stand-in's capacities (3, 7, 17, 37, ...): 9
// strings give 9 / 3 = 3, then the capacities above 3 and above 7, 17 buckets, where the
// 3 distinct keys alone would give 1, 3, 7; 24 strings give 8, 17, 37 (4 distinct: 7).
TEST(HashSetTest, ListWithRepeatsKeepsOneEntryPerKeyAndSizesForTheWholeList) {
  const Set nine{Text("alpha"), Text("beta"),  Text("alpha"), Text("gamma"), Text("beta"),
                 Text("alpha"), Text("gamma"), Text("beta"),  Text("alpha")};
  EXPECT_EQ(nine.GetSize(), 3u);
  EXPECT_EQ(nine.GetBucketCount(), 17u);
  EXPECT_TRUE(nine.GetEntry(0).key == Text("alpha"));
  EXPECT_TRUE(nine.GetEntry(1).key == Text("beta"));
  EXPECT_TRUE(nine.GetEntry(2).key == Text("gamma"));
  EXPECT_TRUE(HashSetInvariantsHold(nine));

  const VQ::UniString a = Text("a"), b = Text("b"), c = Text("c"), d = Text("d");
  const Set twentyFour{a, b, c, d, a, b, c, d, a, b, c, d, a, b, c, d, a, b, c, d, a, b, c, d};
  EXPECT_EQ(twentyFour.GetSize(), 4u);
  EXPECT_EQ(twentyFour.GetBucketCount(), 37u);
  EXPECT_TRUE(HashSetInvariantsHold(twentyFour));
}

TEST(HashSetTest, EmptyListAllocatesNothingAndFindsWithoutHashing) {
  MemoryTrace trace;
  VQ::HashSet<ProbeKey> set{std::initializer_list<ProbeKey>{}};
  EXPECT_EQ(trace.Take(), std::vector<std::string>{});
  EXPECT_EQ(set.GetBucketCount(), 0u);
  ProbeKey::hashCalls = 0;
  EXPECT_EQ(set.FindEntry(ProbeKey(5, 1)), nullptr);
  EXPECT_EQ(ProbeKey::hashCalls, 0);

  EXPECT_TRUE(set.Add(ProbeKey(5, 1)));
  EXPECT_EQ(set.GetBucketCount(), VQ::GetNextHashCapacity(0));
  EXPECT_NE(set.FindEntry(ProbeKey(5, 1)), nullptr);
}

TEST(HashSetTest, ConstantHashMakesOneChainThatStaysConsistent) {
  VQ::HashSet<ProbeKey> set(2.0f, 0.75f);
  for (int id = 0; id < 40; ++id) ASSERT_TRUE(set.Add(ProbeKey(7, id)));
  EXPECT_TRUE(HashSetInvariantsHold(set));
  EXPECT_EQ(set.GetTotalLookupCost(), 40u * 41u / 2u);
  for (int id = 0; id < 40; ++id) {
    ProbeKey::hashCalls = 0;
    const auto* entry = set.FindEntry(ProbeKey(7, id));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->key.id, id);
    EXPECT_EQ(ProbeKey::hashCalls, 1);
  }
  EXPECT_FALSE(set.Add(ProbeKey(7, 39)));
  EXPECT_EQ(set.FindEntry(ProbeKey(7, 40)), nullptr);
}

TEST(HashSetTest, EntriesStayWhereTheyWereAdded) {
  Set set(2.0f, 0.75f);
  std::vector<VQ::UniString> keys;
  std::vector<const Set::HashEntry*> addresses;
  for (int i = 0; i < 300; ++i) {
    keys.push_back(Text("Grid/Level " + std::to_string(i) + "/Wall.rvt"));
    ASSERT_TRUE(set.Add(keys.back()));
    addresses.push_back(set.FindEntry(keys.back()));
  }
  ASSERT_GT(set.GetBucketCount(), VQ::GetNextHashCapacity(0));  // it did grow
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(set.FindEntry(keys[i]), addresses[i]);
}

// Random adds and lookups against the standard set, on a pool of keys of all lengths
// (inline and heap strings, shared prefixes, the empty string).
TEST(HashSetTest, AgreesWithTheStandardSet) {
  std::mt19937 random(20231222u);
  std::vector<VQ::UniString> pool;
  std::vector<std::u16string> units;
  for (int i = 0; i < 700; ++i) {
    std::string text;
    const std::uint32_t length = static_cast<std::uint32_t>(random() % 61);
    for (std::uint32_t c = 0; c < length; ++c) text += static_cast<char>('a' + random() % 6);
    pool.push_back(Text(text));
    units.push_back(Units(pool.back()));
  }

  Set set(2.0f, 0.75f);
  std::unordered_set<std::u16string> reference;
  for (int step = 0; step < 5000; ++step) {
    const std::size_t pick = random() % pool.size();
    if (random() % 5 < 3) {
      ASSERT_EQ(set.Add(pool[pick]), reference.insert(units[pick]).second) << step;
    } else {
      const Set::HashEntry* entry = set.FindEntry(pool[pick]);
      ASSERT_EQ(entry != nullptr, reference.count(units[pick]) == 1) << step;
      if (entry != nullptr) {
        EXPECT_EQ(Units(entry->key), units[pick]);
      }
    }
    ASSERT_EQ(set.GetSize(), reference.size());
  }
  EXPECT_TRUE(HashSetInvariantsHold(set));
  for (std::size_t i = 0; i < pool.size(); ++i) {
    EXPECT_EQ(set.FindEntry(pool[i]) != nullptr, reference.count(units[i]) == 1);
  }
}

}  // namespace
