#include "containers/HashSet.hpp"

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "ContainerTestSupport.hpp"
#include "VQRootTesting.hpp"

namespace {

using ContainerTest::HashSetInvariantsHold;
using ContainerTest::KeysInBucket;
using ContainerTest::MemoryTrace;
using ContainerTest::ProbeKey;
using ContainerTest::Text;
using ContainerTest::Units;
using Set = VQ::HashSet<VQ::UniString>;

// A set with the default factors and 4 buckets, and keys chosen by their bucket.
class FourBuckets : public ::testing::Test {
protected:
  FourBuckets() : set(0.0f, 0.0f) { set.Rehash(4); }
  Set set;
};

TEST_F(FourBuckets, ThreeKeysInOneChainCostExactlyTwoOnAverageAndDoNotGrow) {
  for (const VQ::UniString& key : KeysInBucket(0, 4, 3, "chain")) EXPECT_TRUE(set.Add(key));
  EXPECT_EQ(set.GetTotalLookupCost(), 6u);
  EXPECT_EQ(set.GetAverageLookupCost(), 2.0);
  EXPECT_EQ(set.GetLoadFactor(), 0.75);
  EXPECT_EQ(set.GetBucketCount(), 4u);
  EXPECT_TRUE(HashSetInvariantsHold(set));
}

TEST_F(FourBuckets, AFourthKeyInTheChainGrowsTheTable) {
  const std::vector<VQ::UniString> keys = KeysInBucket(0, 4, 4, "chain");
  for (const VQ::UniString& key : keys) EXPECT_TRUE(set.Add(key));
  // 10 / 4 = 2.5 above 2.0 at load 1.0.
  EXPECT_EQ(set.GetBucketCount(), VQ::GetNextHashCapacity(4));
  EXPECT_TRUE(HashSetInvariantsHold(set));
  for (const VQ::UniString& key : keys) EXPECT_NE(set.FindEntry(key), nullptr);
}

TEST_F(FourBuckets, ThreeKeysInThreeChainsReachTheLoadButNotTheCost) {
  for (std::uint32_t bucket = 0; bucket < 3; ++bucket) {
    EXPECT_TRUE(set.Add(KeysInBucket(bucket, 4, 1, "spread")[0]));
  }
  EXPECT_EQ(set.GetTotalLookupCost(), 3u);
  EXPECT_EQ(set.GetLoadFactor(), 0.75);
  EXPECT_EQ(set.GetBucketCount(), 4u);
}

TEST_F(FourBuckets, AnEqualKeyChangesNothing) {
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

TEST(HashSet, RehashChainsNewestFirstAndRecountsTheCost) {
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

TEST(HashSet, FactorsBelowTheirBoundsAreReplaced) {
  struct Case {
    float maxAverageLookupCost, minRehashLoadFactor;
    float expectedCost, expectedLoad;
  };
  const Case cases[] = {
      {0.0f, 0.0f, 2.0f, 0.75f},     {0.99f, 0.5f, 2.0f, 0.5f},  {1.0f, 0.01f, 1.0f, 0.75f},
      {3.0f, 0.011f, 3.0f, 0.011f},  {-4.0f, -1.0f, 2.0f, 0.75f}, {2.5f, 1.5f, 2.5f, 1.5f},
  };
  for (const Case& c : cases) {
    const Set set(c.maxAverageLookupCost, c.minRehashLoadFactor);
    EXPECT_EQ(set.GetMaxAverageLookupCost(), c.expectedCost) << c.maxAverageLookupCost;
    EXPECT_EQ(set.GetMinRehashLoadFactor(), c.expectedLoad) << c.minRehashLoadFactor;
  }
}

TEST(HashSet, EstimateDividesByTwiceTheCostLessOne) {
  const Set costOne(1.0f, 0.75f);
  const Set defaults(0.0f, 0.0f);
  for (std::uint32_t n : {0u, 1u, 2u, 3u, 5u, 100u, 1000u, 123456u}) {
    EXPECT_EQ(costOne.EstimateBucketCount(n), VQ::GetNextHashCapacity(VQ::GetNextHashCapacity(n)));
    EXPECT_EQ(defaults.EstimateBucketCount(n),
              VQ::GetNextHashCapacity(VQ::GetNextHashCapacity(n / 3)));
  }
}

TEST(HashSet, IgnoreListOfOneKeyIsSizedOnceAndNeverGrows) {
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
TEST(HashSet, ConcurrentLookupsOnASharedSet) {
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

TEST(HashSet, ListWithRepeatsKeepsOneEntryPerKeyAndSizesForTheWholeList) {
  const Set set{Text("alpha"), Text("beta"), Text("alpha"), Text("gamma"), Text("beta"),
                Text("alpha")};
  EXPECT_EQ(set.GetSize(), 3u);
  EXPECT_EQ(set.GetBucketCount(), set.EstimateBucketCount(6));
  EXPECT_TRUE(set.GetEntry(0).key == Text("alpha"));
  EXPECT_TRUE(set.GetEntry(1).key == Text("beta"));
  EXPECT_TRUE(set.GetEntry(2).key == Text("gamma"));
  EXPECT_TRUE(HashSetInvariantsHold(set));
}

TEST(HashSet, EmptyListAllocatesNothingAndFindsWithoutHashing) {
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

TEST(HashSet, ConstantHashMakesOneChainThatStaysConsistent) {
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

TEST(HashSet, EntriesStayWhereTheyWereAdded) {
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
TEST(HashSet, AgreesWithTheStandardSet) {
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
