/*
 * Pins down how the paged store gets and returns memory, by recording allocator events around each
 * operation and comparing them with exact expected lists. Taking the events also serves to
 * separate phases: a test takes and drops what its setup produced before running the step it
 * checks. Entries are addressed by index and by pointer throughout, because the store must never
 * move an entry once it is constructed. The last test swaps the hash entries for an element that
 * can refuse construction, to check the count and the order of destruction.
 */
#include "containers/PagedArray.hpp"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ContainerTestSupport.hpp"
#include "VQRootTesting.hpp"
#include "containers/HashSet.hpp"

namespace {

using ContainerTest::CountAllocations;
using ContainerTest::MemoryTrace;
using ContainerTest::Minus;
using ContainerTest::Plus;
using ContainerTest::Text;
using Entry = VQ::HashSet<VQ::UniString>::HashEntry;
using Store = VQ::PagedArray<Entry>;
using Strings = std::vector<std::string>;

// A page holds eight entries, so capacities in these tests are multiples of 8 and block sizes are
// multiples of this value.
constexpr std::size_t kPage = 8 * sizeof(Entry);
constexpr std::size_t kPointer = sizeof(Entry*);

// Short keys stay inside the string object, so the store's own blocks are all the
// traffic; long ones take a block of their own.
std::string ShortKey(std::uint32_t i) { return "e" + std::to_string(i); }
std::string LongKey(std::uint32_t i) {
  return "BimRv/Elements/TrackingImpl-" + std::to_string(i) + ".cpp:localIds";
}

// Block n has n pages, so capacity runs 8, 24, 48, 80, 120. At the 25th push the 24 slots are
// full: a three-page block makes six pages, which rounds up to a table of 8 pointers, and the old
// table of 4 is returned. At the 81st, 15 pages still fit the table of 16, so only a block is
// allocated.
TEST(PagedArrayTest, BlocksGrowByOnePageAndTheTableByPowersOfTwo) {
  struct Growth {
    std::uint32_t push;  // 1-based number of the PushBack that grows the store
    std::uint32_t blockPages;
    Strings events;
    std::uint32_t capacity;
    std::uint32_t previousBlockStart;
    std::uint32_t tableLength;
  };
  // The old table goes back after the new blocks; the inline table never does.
  const std::vector<Growth> growths = {
      {1, 1, {Plus(kPage), "-null"}, 8, 0, 1},
      {9, 2, {Plus(4 * kPointer), Plus(2 * kPage)}, 24, 0, 4},
      {25, 3, {Plus(8 * kPointer), Plus(3 * kPage), Minus(4 * kPointer)}, 48, 8, 8},
      {49, 4, {Plus(16 * kPointer), Plus(4 * kPage), Minus(8 * kPointer)}, 80, 24, 16},
      {81, 5, {Plus(5 * kPage)}, 120, 48, 16},
  };

  MemoryTrace trace;
  Store store;
  std::vector<Entry*> addresses;
  std::vector<const void*> blocks;
  std::size_t next = 0;
  for (std::uint32_t push = 1; push <= 120; ++push) {
    // Each entry links to the one before it, so the final loop can detect a moved entry through
    // the stored pointers as well.
    store.PushBack(Text(ShortKey(push)), addresses.empty() ? nullptr : addresses.back());
    // Taken straight after the push, so the events belong to this push alone.
    const Strings events = trace.Take();
    addresses.push_back(&store[push - 1]);
    if (next < growths.size() && growths[next].push == push) {
      const Growth& growth = growths[next++];
      SCOPED_TRACE("PushBack number " + std::to_string(push));
      EXPECT_EQ(events, growth.events);
      EXPECT_EQ(store.GetCapacity(), growth.capacity);
      EXPECT_EQ(store.GetPreviousBlockStart(), growth.previousBlockStart);
      EXPECT_EQ(store.GetPageTableLength(), growth.tableLength);
      // The new entry opens the new block.
      const std::vector<const void*> allocated = trace.Allocated();
      ASSERT_FALSE(allocated.empty());
      EXPECT_EQ(static_cast<const void*>(addresses.back()), allocated.back());
      blocks.push_back(allocated.back());
    } else {
      EXPECT_EQ(events, Strings{}) << "PushBack number " << push;
    }
  }

  // Pages of one block are consecutive; every entry is where it was constructed.
  const std::uint32_t blockStart[] = {0, 8, 24, 48, 80};
  // Block b has b + 1 pages. For b = 2 the pages start at entries 24, 32 and 40, which must lie 0,
  // 8 and 16 entries into that block.
  for (std::uint32_t b = 0; b < 5; ++b) {
    for (std::uint32_t page = 0; page <= b; ++page) {
      EXPECT_EQ(&store[blockStart[b] + 8 * page], static_cast<const Entry*>(blocks[b]) + 8 * page);
    }
  }
  for (std::uint32_t i = 0; i < 120; ++i) {
    EXPECT_EQ(&store[i], addresses[i]);
    EXPECT_TRUE(store[i].key == Text(ShortKey(i + 1)));
    EXPECT_EQ(store[i].next, i == 0 ? nullptr : addresses[i - 1]);
  }
}

TEST(PagedArrayTest, ReserveObtainsSeveralBlocksInOneCall) {
  MemoryTrace trace;
  Store store;
  // Four blocks give only 80 entries, so a fifth is needed and capacity ends at 120, not 100. The
  // table is sized once for all 15 pages, before any block is obtained.
  store.Reserve(100);
  EXPECT_EQ(trace.Take(), (Strings{Plus(16 * kPointer), Plus(kPage), Plus(2 * kPage),
                                   Plus(3 * kPage), Plus(4 * kPage), Plus(5 * kPage), "-null"}));
  EXPECT_EQ(store.GetCapacity(), 120u);
  EXPECT_EQ(store.GetPreviousBlockStart(), 48u);
  EXPECT_EQ(store.GetPageTableLength(), 16u);
  EXPECT_EQ(store.GetSize(), 0u);

  // A request at or below the present capacity neither allocates nor shrinks.
  store.Reserve(120);
  store.Reserve(7);
  EXPECT_EQ(trace.Take(), Strings{});
  EXPECT_EQ(store.GetCapacity(), 120u);
}

TEST(PagedArrayTest, ClearDestroysKeysInOrderThenBlocksLastFirstThenTheTable) {
  MemoryTrace trace;
  Store store;
  // 81 is the smallest count that needs the fifth block, so each block will hold at least one
  // entry.
  store.Reserve(81);
  trace.Take();
  const std::vector<const void*> reserved = trace.Allocated();
  ASSERT_EQ(reserved.size(), 6u);  // the table, then five blocks
  for (std::uint32_t i = 0; i < 81; ++i) store.PushBack(Text(LongKey(i)), nullptr);

  std::vector<const void*> expected;
  // The addresses must be collected before Clear, while the entries still exist.
  for (std::uint32_t i = 0; i < 81; ++i) expected.push_back(VQ::GetData(store[i].key));
  // The first entry of a block sits at the block's own address, so these indexes stand for the
  // five blocks, newest first.
  for (std::uint32_t first : {80u, 48u, 24u, 8u, 0u}) expected.push_back(&store[first]);
  expected.push_back(reserved[0]);
  trace.Take();

  store.Clear(false);
  trace.Take();
  EXPECT_EQ(trace.Freed(), expected);
  EXPECT_EQ(CountAllocations(trace.Events()), 0u);
  EXPECT_EQ(store.GetSize(), 0u);
  EXPECT_EQ(store.GetCapacity(), 0u);
  EXPECT_EQ(store.GetPreviousBlockStart(), 0u);
  EXPECT_EQ(store.GetPageTableLength(), 0u);
}

TEST(PagedArrayTest, ClearKeepingCapacityReusesThePages) {
  MemoryTrace trace;
  Store store;
  for (std::uint32_t i = 0; i < 30; ++i) store.PushBack(Text(LongKey(i)), nullptr);
  const Entry* first = &store[0];
  std::vector<const void*> keys;
  for (std::uint32_t i = 0; i < 30; ++i) keys.push_back(VQ::GetData(store[i].key));
  trace.Take();

  // Thirty entries need three blocks. The exact match with the key addresses shows that neither a
  // block nor the table is released.
  store.Clear(true);
  trace.Take();
  EXPECT_EQ(trace.Freed(), keys);
  EXPECT_EQ(store.GetSize(), 0u);
  EXPECT_EQ(store.GetCapacity(), 48u);

  // A short key causes no traffic of its own, so any event here would mean the store had grown
  // again.
  store.PushBack(Text(ShortKey(1)), nullptr);
  EXPECT_EQ(trace.Take(), Strings{});
  EXPECT_EQ(&store[0], first);
}

TEST(PagedArrayTest, DroppedStoreGivesEverythingBack) {
  const std::size_t live = VQTesting::LiveBlockCount();
  {
    Store store;
    // Fifty entries reach into the fourth block, so the destructor has long keys, several blocks
    // and a separate table to release.
    for (std::uint32_t i = 0; i < 50; ++i) store.PushBack(Text(LongKey(i)), nullptr);
    EXPECT_GT(VQTesting::LiveBlockCount(), live);
  }
  EXPECT_EQ(VQTesting::LiveBlockCount(), live);
}

TEST(PagedArrayTest, CeilToPowerOf2) {
  // Zero stays zero and exact powers are unchanged. The last case gives 2^31, the largest power of
  // two that 32 bits can hold.
  const std::uint32_t cases[][2] = {{0, 0},
                                    {1, 1},
                                    {2, 2},
                                    {3, 4},
                                    {4, 4},
                                    {5, 8},
                                    {10, 16},
                                    {15, 16},
                                    {16, 16},
                                    {17, 32},
                                    {1000, 1024},
                                    {1u << 30, 1u << 30},
                                    {(1u << 30) + 1, 1u << 31}};
  for (const auto& c : cases) EXPECT_EQ(Store::CeilToPowerOf2(c[0]), c[1]) << c[0];
}

// An element whose construction fails on demand and whose destruction is logged.
struct Fussy {
  explicit Fussy(int v) : value(v) {
    if (v < 0) throw std::runtime_error("refused");
  }
  // With no copying, the store has to construct the element in its slot from the forwarded
  // argument.
  Fussy(const Fussy&) = delete;
  // A constructor that throws gets no matching destructor call, so a refused value can appear here
  // only if the store wrongly destroys its slot.
  ~Fussy() { destroyed.push_back(value); }

  int value;
  // Shared by all instances, so it has to be emptied before a check that compares the whole log.
  static inline std::vector<int> destroyed;
};

TEST(PagedArrayTest, ElementWhoseConstructorThrowsIsNotCounted) {
  VQ::PagedArray<Fussy> store;
  EXPECT_THROW(store.PushBack(-1), std::runtime_error);
  EXPECT_EQ(store.GetSize(), 0u);
  EXPECT_EQ(store.GetCapacity(), 8u);  // the page it reserved stays

  store.PushBack(1);
  store.PushBack(2);
  const Fussy* first = &store[0];
  // A failure in a partly filled page must leave the two earlier elements in place and the count
  // at 2.
  EXPECT_THROW(store.PushBack(-2), std::runtime_error);
  EXPECT_EQ(store.GetSize(), 2u);
  EXPECT_EQ(&store[0], first);
  EXPECT_EQ(store[1].value, 2);

  store.PushBack(3);
  // The next element takes the very slot the refused one would have had, leaving no gap.
  EXPECT_EQ(&store[2], first + 2);
  Fussy::destroyed.clear();
  store.Clear(false);
  EXPECT_EQ(Fussy::destroyed, (std::vector<int>{1, 2, 3}));
}

}  // namespace
