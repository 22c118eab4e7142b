/*
 * Checks how VQ::Array and VQ::ArrayFB, its variant with inline slots, choose capacities, keep
 * their elements and use the memory manager. Each test drives an array through SetCapacity,
 * SetSize, Reallocate or Fill and, nearly throughout, compares the events a MemoryTrace saw with
 * an exact list, so both the number and the order of allocations and releases matter. Take()
 * starts a new stretch of events, which is why set-up steps end in a Take() whose result is
 * dropped. Elements are pointers into one static array, so a lost or misplaced element shows as a
 * wrong address.
 */
#include "containers/Array.hpp"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ContainerTestSupport.hpp"
#include "VQRootTesting.hpp"

namespace {

using ContainerTest::MemoryTrace;
using ContainerTest::Minus;
using ContainerTest::Plus;
using Strings = std::vector<std::string>;
using Buckets = VQ::ArrayFB<int*, 1>;

// Expected byte counts are multiples of the pointer size, so they hold for 32-bit and 64-bit
// builds alike: seven slots read "+56" where a pointer has 8 bytes.
constexpr std::size_t kSlot = sizeof(int*);
// Only the addresses matter; the values are not read. Indexes wrap at 256, so a test array with
// more elements than that would hold repeats and could hide a misplaced one.
int cells[256];

// Distinct non-null element values.
int* Cell(std::uint32_t i) { return &cells[i % 256]; }

void FillDistinct(VQ::Array<int*>& array) {
  for (std::uint32_t i = 0; i < array.GetSize(); ++i) array[i] = Cell(i);
}

// The count is passed apart from the array's size, so that after growth only the old elements are
// compared and the new ones can be checked for null separately.
void ExpectDistinct(const VQ::Array<int*>& array, std::uint32_t upTo) {
  for (std::uint32_t i = 0; i < upTo; ++i) EXPECT_EQ(array[i], Cell(i)) << "element " << i;
}

TEST(ArrayFBTest, OneElementNeedsNoAllocation) {
  Buckets buckets;
  MemoryTrace trace;
  buckets.SetSize(1);
  buckets.Fill(nullptr);
  EXPECT_EQ(trace.Take(), Strings{});
  EXPECT_TRUE(buckets.IsInline());
  EXPECT_EQ(buckets.GetCapacity(), 1u);
  EXPECT_EQ(buckets.GetSize(), 1u);
  EXPECT_EQ(buckets[0], nullptr);
}

TEST(ArrayFBTest, SetCapacitySevenThenSetSizeSevenAllocatesOnce) {
  Buckets buckets;
  MemoryTrace trace;
  buckets.SetCapacity(7);
  EXPECT_EQ(trace.Take(), Strings{Plus(7 * kSlot)});  // nothing to free: it was inline
  EXPECT_EQ(buckets.GetCapacity(), 7u);
  EXPECT_EQ(buckets.GetSize(), 0u);
  EXPECT_FALSE(buckets.IsInline());

  buckets.SetSize(7);
  EXPECT_EQ(trace.Take(), Strings{});
  for (std::uint32_t i = 0; i < 7; ++i) EXPECT_EQ(buckets[i], nullptr);
}

// One SetSize step: the state to start from, the size asked for, and the capacity and memory
// events that must follow.
struct SizeChange {
  const char* name;
  std::uint32_t startCapacity;  // reached with SetCapacity, then SetSize(startSize)
  std::uint32_t startSize;
  std::uint32_t newSize;
  std::uint32_t expectedCapacity;
  Strings expectedEvents;
};

class ArrayFBSizeChangeTest : public ::testing::TestWithParam<SizeChange> {};

TEST_P(ArrayFBSizeChangeTest, FollowsTheCapacityRule) {
  const SizeChange& change = GetParam();
  MemoryTrace trace;  // from the start, so that releases show their block's size
  Buckets buckets;
  // Capacity 1 is the inline slot a new object already has, so those rows skip the call.
  if (change.startCapacity > 1) buckets.SetCapacity(change.startCapacity);
  buckets.SetSize(change.startSize);
  FillDistinct(buckets);
  // The expected events depend on this starting capacity, so a wrong one ends the test here.
  ASSERT_EQ(buckets.GetCapacity(), change.startCapacity);
  trace.Take();

  buckets.SetSize(change.newSize);
  EXPECT_EQ(trace.Take(), change.expectedEvents);
  EXPECT_EQ(buckets.GetCapacity(), change.expectedCapacity);
  EXPECT_EQ(buckets.GetSize(), change.newSize);
  EXPECT_EQ(buckets.IsInline(), change.expectedCapacity == 1);
  // The smaller of the two sizes survives. For 3 to 4 that is 3 elements, leaving index 3 to be
  // null; for 100 to 25 it is 25, with none left to check.
  const std::uint32_t kept = change.newSize < change.startSize ? change.newSize : change.startSize;
  ExpectDistinct(buckets, kept);
  for (std::uint32_t i = kept; i < change.newSize; ++i) EXPECT_EQ(buckets[i], nullptr);
}

// Growth past the capacity takes the larger of the new size and twice the old size: 0 to 7 gives
// 7, 3 to 4 gives 6. Shrinking to a quarter of the capacity or less leaves room for twice the new
// size: 25 of 100 gives 50 and 1 of 40 gives 2, while 26 of 100 changes nothing. Where both events
// occur, the allocation comes first, as the old buffer must outlive the copying.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArrayFBSizeChangeTest,
    ::testing::Values(
        SizeChange{"NewToSeven", 1, 0, 7, 7, {Plus(7 * kSlot)}},
        SizeChange{"ThreeToFourDoublesOldSize", 3, 3, 4, 6, {Plus(6 * kSlot), Minus(3 * kSlot)}},
        SizeChange{"HundredTo25Halves", 100, 100, 25, 50, {Plus(50 * kSlot), Minus(100 * kSlot)}},
        SizeChange{"HundredTo26Keeps", 100, 100, 26, 100, {}},
        SizeChange{"DynamicToZeroGoesInline", 40, 40, 0, 1, {Minus(40 * kSlot)}},
        SizeChange{"DynamicToOneKeepsTwo", 40, 40, 1, 2, {Plus(2 * kSlot), Minus(40 * kSlot)}},
        SizeChange{"InlineToZeroStays", 1, 1, 0, 1, {}}),
    [](const ::testing::TestParamInfo<SizeChange>& param) {
      return std::string(param.param.name);
    });

TEST(ArrayFBTest, ReallocateToCurrentCapacityDoesNothing) {
  Buckets buckets;
  buckets.SetCapacity(5);
  MemoryTrace trace;
  buckets.Reallocate(5);
  EXPECT_EQ(trace.Take(), Strings{});
  EXPECT_EQ(buckets.GetCapacity(), 5u);
}

TEST(ArrayFBTest, ReallocateZeroMeansTheInlineCapacity) {
  MemoryTrace trace;
  Buckets buckets;
  buckets.SetCapacity(5);
  // The size rises from 0 within the capacity, so the five-slot buffer stays and is there for
  // Reallocate(0) to release.
  buckets.SetSize(1);
  buckets[0] = Cell(3);
  // Taken while the buffer is live, since GetData() gives another address once the array is
  // inline. It is only compared, never dereferenced.
  const void* dynamic = buckets.GetData();
  trace.Take();
  buckets.Reallocate(0);
  EXPECT_EQ(trace.Take(), Strings{Minus(5 * kSlot)});
  EXPECT_EQ(trace.Freed(), std::vector<const void*>{dynamic});
  EXPECT_TRUE(buckets.IsInline());
  EXPECT_EQ(buckets.GetCapacity(), 1u);
  EXPECT_EQ(buckets[0], Cell(3));

  buckets.Reallocate(0);
  EXPECT_EQ(trace.Take(), Strings{});
}

// A request below the size would drop elements that are still in use: Reallocate keeps
// them all, as SetCapacity does, in every build, and moves to a buffer of exactly the
// size when that differs from the capacity.
struct ReallocateBelowSize {
  const char* name;
  bool inlineSlot;  // VQ::ArrayFB<int*, 1>, else a plain VQ::Array<int*>
  std::uint32_t startCapacity;
  std::uint32_t startSize;
  std::uint32_t request;
  std::uint32_t expectedCapacity;
  Strings expectedEvents;

  // googletest finds this through argument-dependent lookup and prints the row's name instead of
  // the object's raw bytes.
  friend void PrintTo(const ReallocateBelowSize& row, std::ostream* out) { *out << row.name; }
};

class ArrayReallocateBelowSizeTest : public ::testing::TestWithParam<ReallocateBelowSize> {};

TEST_P(ArrayReallocateBelowSizeTest, KeepsEveryElement) {
  const ReallocateBelowSize& row = GetParam();
  MemoryTrace trace;
  Buckets withSlot;
  VQ::Array<int*> plain;
  // Both arrays exist in every row, and the steps below go through the base type, so one body
  // covers both kinds.
  VQ::Array<int*>& array = row.inlineSlot ? static_cast<VQ::Array<int*>&>(withSlot) : plain;
  array.SetCapacity(row.startCapacity);
  array.SetSize(row.startSize);
  FillDistinct(array);
  ASSERT_EQ(array.GetCapacity(), row.startCapacity);
  trace.Take();

  array.Reallocate(row.request);
  EXPECT_EQ(trace.Take(), row.expectedEvents);
  EXPECT_EQ(array.GetCapacity(), row.expectedCapacity);
  ASSERT_EQ(array.GetSize(), row.startSize);
  ExpectDistinct(array, row.startSize);
}

// The capacity becomes the larger of request and size: request 3 with 6 elements gives 6. With 4
// elements in 4 slots that equals the present capacity, so no event may appear.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArrayReallocateBelowSizeTest,
    ::testing::Values(
        ReallocateBelowSize{
            "ShrinksOnlyToTheSize", true, 8, 6, 3, 6, {Plus(6 * kSlot), Minus(8 * kSlot)}},
        ReallocateBelowSize{
            "ZeroWithElementsMeansTheSize", true, 5, 3, 0, 3, {Plus(3 * kSlot), Minus(5 * kSlot)}},
        ReallocateBelowSize{"FullBufferStays", true, 4, 4, 1, 4, {}},
        ReallocateBelowSize{"PlainArrayKeepsABufferForItsElements",
                            false,
                            4,
                            2,
                            0,
                            2,
                            {Plus(2 * kSlot), Minus(4 * kSlot)}}),
    [](const ::testing::TestParamInfo<ReallocateBelowSize>& param) {
      return std::string(param.param.name);
    });

TEST(ArrayFBTest, WiderInlineStorageComesBackWhenSmallEnough) {
  MemoryTrace trace;
  VQ::ArrayFB<int*, 4> array;
  array.SetSize(4);
  EXPECT_EQ(trace.Take(), Strings{});
  array.SetSize(5);  // max(5, 2 * 4)
  EXPECT_EQ(trace.Take(), Strings{Plus(8 * kSlot)});
  FillDistinct(array);
  array.SetSize(2);  // 2 <= 8 / 4: max(2, 4) lands inline
  EXPECT_EQ(trace.Take(), Strings{Minus(8 * kSlot)});
  EXPECT_TRUE(array.IsInline());
  EXPECT_EQ(array.GetCapacity(), 4u);
  ExpectDistinct(array, 2);
}

// The inline slot is part of the object and did not come from the memory manager, so the base must
// not be left pointing at it. The final "-null" shows that it had nothing to release.
TEST(ArrayFBTest, DestructionFreesItsOwnBufferThenHandsNullToTheBase) {
  MemoryTrace trace;
  {
    Buckets inlineBuckets;
    inlineBuckets.SetSize(1);
  }
  EXPECT_EQ(trace.Take(), Strings{"-null"});
  {
    Buckets dynamic;
    dynamic.SetSize(3);
  }
  EXPECT_EQ(trace.Take(), (Strings{Plus(3 * kSlot), Minus(3 * kSlot), "-null"}));
}

// The trace pairs the object's own block with its release by address, so the last event must be
// that block, after the element buffer has gone.
TEST(ArrayFBTest, DeleteThroughTheBaseReleasesTheObjectWithTheMemoryManager) {
  MemoryTrace trace;
  VQ::Array<int*>* array = new Buckets;
  array->SetSize(3);
  delete array;
  EXPECT_EQ(trace.Take(), (Strings{Plus(sizeof(Buckets)), Plus(3 * kSlot), Minus(3 * kSlot),
                                   "-null", Minus(sizeof(Buckets))}));
}

// Without an inline slot, the first growth releases a null buffer, hence "-null" after the first
// allocation. SetSize(0) then frees the four slots, and the destructor hands over null once more.
TEST(ArrayTest, PlainArrayHasNoBufferAtCapacityZero) {
  MemoryTrace trace;
  {
    VQ::Array<int*> array;
    EXPECT_EQ(array.GetData(), nullptr);
    EXPECT_EQ(array.GetCapacity(), 0u);
    array.SetSize(2);
    FillDistinct(array);
    array.SetSize(3);  // max(3, 2 * 2)
    ExpectDistinct(array, 2);
    EXPECT_EQ(array.GetCapacity(), 4u);
    array.SetSize(0);
    EXPECT_EQ(array.GetData(), nullptr);
    EXPECT_EQ(array.GetCapacity(), 0u);
  }
  // The plain array's FreeBuffer hands over its null buffer too.
  EXPECT_EQ(trace.Take(), (Strings{Plus(2 * kSlot), "-null", Plus(4 * kSlot), Minus(2 * kSlot),
                                   Minus(4 * kSlot), "-null"}));
}

// Nine elements lie well past the single inline slot, so this covers Fill on an allocated buffer.
TEST(ArrayFBTest, FillSetsEveryElementInUse) {
  Buckets buckets;
  buckets.SetSize(9);
  buckets.Fill(Cell(1));
  for (std::uint32_t i = 0; i < 9; ++i) EXPECT_EQ(buckets[i], Cell(1));
}

}  // namespace
