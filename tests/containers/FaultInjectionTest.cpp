// Every allocation of a growth sequence fails once, in turn. A fault-free run first
// counts the allocations of each step; with allocation k failing, the steps before the
// one that makes it behave as in that run, so the test knows which step must fail (or,
// for a shrink, absorb the failure). The sequence then goes on with allocations
// working again, and ends with the invariants and a leak check.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ContainerTestSupport.hpp"
#include "VQRootTesting.hpp"
#include "containers/Array.hpp"
#include "containers/HashSet.hpp"
#include "containers/PagedArray.hpp"

namespace {

using ContainerTest::CountAllocations;
using ContainerTest::HashSetInvariantsHold;
using ContainerTest::MemoryTrace;
using ContainerTest::Text;
using Set = VQ::HashSet<VQ::UniString>;
using Entry = Set::HashEntry;

// Where allocation number k (0-based) of a fault-free run happens.
struct Position {
  std::size_t step;
  std::size_t offset;  // among that step's allocations
};

class AllocationPlan {
public:
  void Add(std::size_t allocations) { perStep_.push_back(allocations); }
  std::size_t Total() const {
    std::size_t total = 0;
    for (std::size_t n : perStep_) total += n;
    return total;
  }
  std::size_t InStep(std::size_t step) const { return perStep_[step]; }
  Position Locate(std::size_t k) const {
    for (std::size_t step = 0; step < perStep_.size(); ++step) {
      if (k < perStep_[step]) return {step, k};
      k -= perStep_[step];
    }
    return {perStep_.size(), 0};
  }

private:
  std::vector<std::size_t> perStep_;
};

// Disarms injection however a test leaves.
struct FaultGuard {
  ~FaultGuard() { VQTesting::NeverFailAllocations(); }
};

// The plan of a fault-free run: `step(container, i)` for i = 0 .. steps - 1 on a fresh
// Container made from `args`, and the allocations each step made.
template <class Container, class Step, class... Args>
AllocationPlan PlanOf(std::size_t steps, Step step, const Args&... args) {
  AllocationPlan plan;
  MemoryTrace trace;
  Container container(args...);
  for (std::size_t i = 0; i < steps; ++i) {
    step(container, i);
    trace.Take();
    plan.Add(CountAllocations(trace.Events()));
  }
  return plan;
}

// Runs `attempt(failing)` with allocation k failing, for every k of the plan and once past
// them all, with injection armed before the attempt makes its container. After each
// attempt no block but those alive when the test began (`live`) may be left.
template <class Attempt>
void ForEachFailingAllocation(const AllocationPlan& plan, std::size_t live, Attempt attempt) {
  FaultGuard guard;
  for (std::size_t k = 0; k <= plan.Total(); ++k) {
    SCOPED_TRACE("allocation " + std::to_string(k) + " fails");
    VQTesting::FailAllocationAfter(k);
    attempt(plan.Locate(k));
    VQTesting::NeverFailAllocations();
    EXPECT_EQ(VQTesting::LiveBlockCount(), live);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

std::vector<VQ::UniString> Keys(std::uint32_t count, std::string (*key)(std::uint32_t)) {
  std::vector<VQ::UniString> keys;
  for (std::uint32_t i = 0; i < count; ++i) keys.push_back(Text(key(i)));
  return keys;
}

// ---------------------------------------------------------------------------------
// ArrayFB: growth and shrink through SetSize and SetCapacity, as the hash set drives it.

struct ArrayStep {
  bool setCapacity;  // else SetSize
  std::uint32_t n;
};

const std::vector<ArrayStep> kArraySteps = {
    {false, 1},  {false, 2},   {false, 3},  {false, 5},   {false, 8},  {false, 13},
    {false, 40}, {false, 100}, {true, 150}, {false, 160}, {false, 60}, {false, 30},
    {false, 26}, {false, 12},  {true, 12},  {false, 3},   {false, 1},  {false, 0},
    {true, 7},   {false, 7},   {true, 7},   {false, 2},   {false, 0},  {true, 11},
    {false, 11}, {true, 11},   {true, 3},   {false, 3},   {true, 3},   {false, 0}};

int cells[512];

void Apply(VQ::ArrayFB<int*, 1>& array, const ArrayStep& step) {
  if (step.setCapacity) {
    array.SetCapacity(step.n);
  } else {
    array.SetSize(step.n);
  }
}

// Gives every element a value of this step, so the next reallocation has to carry it.
void Restamp(VQ::ArrayFB<int*, 1>& array, std::vector<int*>& model, std::size_t step) {
  for (std::uint32_t i = 0; i < array.GetSize(); ++i) {
    array[i] = model[i] = &cells[(step * 31 + i) % 512];
  }
}

::testing::AssertionResult Matches(const VQ::ArrayFB<int*, 1>& array,
                                   const std::vector<int*>& model) {
  if (array.GetSize() != model.size())
    return ::testing::AssertionFailure() << "size " << array.GetSize();
  if (array.GetCapacity() < array.GetSize())
    return ::testing::AssertionFailure() << "capacity below size";
  if (array.IsInline() != (array.GetCapacity() == 1)) {
    return ::testing::AssertionFailure() << "inline at capacity " << array.GetCapacity();
  }
  for (std::uint32_t i = 0; i < array.GetSize(); ++i) {
    if (array[i] != model[i]) return ::testing::AssertionFailure() << "element " << i;
  }
  return ::testing::AssertionSuccess();
}

struct ArrayOutcome {
  std::uint32_t capacityBefore;
  std::uint32_t capacityAfter;
};

TEST(FaultInjectionTest, ArrayFBGrowthPropagatesAndShrinkIsAbsorbed) {
  using Array = VQ::ArrayFB<int*, 1>;
  const std::size_t live = VQTesting::LiveBlockCount();
  std::vector<ArrayOutcome> outcomes;
  const AllocationPlan plan = PlanOf<Array>(kArraySteps.size(), [&](Array& array, std::size_t s) {
    const std::uint32_t before = array.GetCapacity();
    Apply(array, kArraySteps[s]);
    outcomes.push_back({before, array.GetCapacity()});
  });
  ASSERT_GT(plan.Total(), 10u);

  ForEachFailingAllocation(plan, live, [&](const Position& failing) {
    Array array;
    std::vector<int*> model;
    for (std::size_t s = 0; s < kArraySteps.size(); ++s) {
      const auto* data = array.GetData();
      const std::uint32_t capacity = array.GetCapacity();
      const std::uint32_t size = array.GetSize();
      bool threw = false;
      try {
        Apply(array, kArraySteps[s]);
      } catch (const VQ::OutOfMemoryException&) {
        threw = true;
      }
      if (s == failing.step && outcomes[s].capacityAfter > outcomes[s].capacityBefore) {
        ASSERT_TRUE(threw) << "step " << s;
        EXPECT_EQ(array.GetData(), data);
        EXPECT_EQ(array.GetCapacity(), capacity);
        EXPECT_EQ(array.GetSize(), size);
      } else {
        ASSERT_FALSE(threw) << "step " << s;
        if (s == failing.step) {  // a shrink keeps its buffer
          EXPECT_EQ(array.GetData(), data) << "step " << s;
          EXPECT_EQ(array.GetCapacity(), capacity) << "step " << s;
        }
        model.resize(array.GetSize(), nullptr);
      }
      ASSERT_TRUE(Matches(array, model)) << "after step " << s;
      Restamp(array, model, s);
    }
  });
}

// ---------------------------------------------------------------------------------
// PagedArray: 100 PushBacks; every third key is long enough to need a block of its own,
// so failures hit the table, the blocks and the key copy.

std::string StoreKey(std::uint32_t i) {
  return i % 3 == 0 ? "Revit/Families/Structural/Column-" + std::to_string(i) + ".rfa"
                    : "k" + std::to_string(i);
}

// The store's fields describe blocks of 1, 2, ... B pages and a table of the right length.
::testing::AssertionResult StoreInvariantsHold(const VQ::PagedArray<Entry>& store) {
  const std::uint32_t capacity = store.GetCapacity();
  if (store.GetSize() > capacity || capacity % 8 != 0) {
    return ::testing::AssertionFailure() << store.GetSize() << " of " << capacity;
  }
  const std::uint32_t pages = capacity / 8;
  const std::uint32_t blocks = ((capacity - store.GetPreviousBlockStart()) / 8 + 1) / 2;
  if (blocks * (blocks + 1) / 2 != pages) {
    return ::testing::AssertionFailure() << pages << " pages, last block " << blocks;
  }
  if (store.GetPageTableLength() != VQ::PagedArray<Entry>::CeilToPowerOf2(pages)) {
    return ::testing::AssertionFailure() << "table of " << store.GetPageTableLength();
  }
  return ::testing::AssertionSuccess();
}

struct PushOutcome {
  std::uint32_t capacity;
  std::uint32_t previousBlockStart;
  std::uint32_t tableLength;
};

// A failure in Reserve leaves the store exactly as it was; a failure while copying the
// key (the last allocation of a PushBack with a long key) comes after a successful
// Reserve, whose pages the store keeps, and adds no entry.
TEST(FaultInjectionTest, PagedArrayPushBackLeavesTheStoreAsItWas) {
  using Store = VQ::PagedArray<Entry>;
  constexpr std::uint32_t kPushes = 100;
  const std::vector<VQ::UniString> keys = Keys(kPushes, StoreKey);
  const std::size_t live = VQTesting::LiveBlockCount();

  std::vector<PushOutcome> outcomes;
  const AllocationPlan plan = PlanOf<Store>(kPushes, [&](Store& store, std::size_t i) {
    store.PushBack(keys[i], nullptr);
    outcomes.push_back(
        {store.GetCapacity(), store.GetPreviousBlockStart(), store.GetPageTableLength()});
  });

  ForEachFailingAllocation(plan, live, [&](const Position& failing) {
    const bool failsInKeyCopy = failing.step < kPushes &&
                                VQ::GetLength(keys[failing.step]) > VQ::kUniStringInlineCapacity &&
                                failing.offset + 1 == plan.InStep(failing.step);
    Store store;
    std::vector<Entry*> addresses;
    std::vector<std::uint32_t> added;  // key numbers, in store order
    for (std::uint32_t i = 0; i < kPushes; ++i) {
      const std::uint32_t count = store.GetSize();
      const PushOutcome before{store.GetCapacity(), store.GetPreviousBlockStart(),
                               store.GetPageTableLength()};
      const std::size_t liveBefore = VQTesting::LiveBlockCount();
      Entry* const next = addresses.empty() ? nullptr : addresses.back();
      try {
        Entry& entry = store.PushBack(keys[i], next);
        ASSERT_NE(i, failing.step) << "PushBack " << i << " should have failed";
        addresses.push_back(&entry);
        added.push_back(i);
      } catch (const VQ::OutOfMemoryException&) {
        ASSERT_EQ(i, failing.step) << "PushBack " << i << " failed";
        EXPECT_EQ(store.GetSize(), count);
        const PushOutcome& expected = failsInKeyCopy ? outcomes[i] : before;
        EXPECT_EQ(store.GetCapacity(), expected.capacity);
        EXPECT_EQ(store.GetPreviousBlockStart(), expected.previousBlockStart);
        EXPECT_EQ(store.GetPageTableLength(), expected.tableLength);
        if (!failsInKeyCopy) {
          EXPECT_EQ(VQTesting::LiveBlockCount(), liveBefore);
        }
        EXPECT_TRUE(StoreInvariantsHold(store));
        for (std::uint32_t e = 0; e < store.GetSize(); ++e) {
          ASSERT_EQ(&store[e], addresses[e]);
          ASSERT_TRUE(store[e].key == keys[added[e]]);
        }
      }
    }
    VQTesting::NeverFailAllocations();
    EXPECT_TRUE(StoreInvariantsHold(store));
    ASSERT_EQ(store.GetSize(), added.size());
    for (std::uint32_t e = 0; e < store.GetSize(); ++e) {
      ASSERT_EQ(&store[e], addresses[e]);
      ASSERT_TRUE(store[e].key == keys[added[e]]);
      ASSERT_EQ(store[e].next, e == 0 ? nullptr : addresses[e - 1]);
    }
    store.Clear(false);
  });
}

// ---------------------------------------------------------------------------------
// HashSet: 200 Adds from empty, through the first bucket set-up and several rehashes.

std::string SetKey(std::uint32_t i) {
  return i % 4 == 0 ? "(pElem->ownerId() == id) && !isErased()#" + std::to_string(i)
                    : "Wall" + std::to_string(i) + ".cpp";
}

// One bucket fits the inline slot.
const std::size_t kFirstBucketAllocations = VQ::GetNextHashCapacity(0) > 1 ? 1 : 0;

struct AddOutcome {
  std::uint32_t bucketsBefore;
  std::uint32_t bucketsAfter;
};

TEST(FaultInjectionTest, HashSetAddFailsCleanlyAtEveryAllocation) {
  constexpr std::uint32_t kAdds = 200;
  const std::vector<VQ::UniString> keys = Keys(kAdds, SetKey);
  const std::size_t live = VQTesting::LiveBlockCount();

  std::vector<AddOutcome> outcomes;
  const AllocationPlan plan = PlanOf<Set>(
      kAdds,
      [&](Set& set, std::size_t i) {
        const std::uint32_t before = set.GetBucketCount();
        ASSERT_TRUE(set.Add(keys[i]));
        outcomes.push_back({before, set.GetBucketCount()});
      },
      0.0f, 0.0f);
  ASSERT_FALSE(HasFailure());

  ForEachFailingAllocation(plan, live, [&](const Position& failing) {
    // The growth rehash makes the last allocation of an Add that grows.
    const bool failsInGrowth = failing.step < kAdds && outcomes[failing.step].bucketsBefore != 0 &&
                               outcomes[failing.step].bucketsAfter !=
                                   outcomes[failing.step].bucketsBefore &&
                               failing.offset + 1 == plan.InStep(failing.step);
    Set set(0.0f, 0.0f);
    std::vector<std::pair<std::uint32_t, const Entry*>> present;  // key number, entry
    for (std::uint32_t i = 0; i < kAdds; ++i) {
      const std::uint32_t size = set.GetSize();
      const std::uint32_t buckets = set.GetBucketCount();
      try {
        ASSERT_TRUE(set.Add(keys[i]));
        ASSERT_NE(i, failing.step) << "Add " << i << " should have failed";
        present.emplace_back(i, set.FindEntry(keys[i]));
      } catch (const VQ::OutOfMemoryException&) {
        ASSERT_EQ(i, failing.step) << "Add " << i << " failed";
        // The first Add keeps the buckets it set up when its PushBack fails.
        const bool firstBucketsMade = buckets == 0 && failing.offset >= kFirstBucketAllocations;
        EXPECT_EQ(set.GetBucketCount(), firstBucketsMade ? VQ::GetNextHashCapacity(0) : buckets);
        if (failsInGrowth) {
          EXPECT_EQ(set.GetSize(), size + 1);
          const Entry* entry = set.FindEntry(keys[i]);
          ASSERT_NE(entry, nullptr);
          present.emplace_back(i, entry);
        } else {
          EXPECT_EQ(set.GetSize(), size);
          EXPECT_EQ(set.FindEntry(keys[i]), nullptr);
        }
        ASSERT_TRUE(HashSetInvariantsHold(set));
        for (const auto& [number, entry] : present) {
          ASSERT_EQ(set.FindEntry(keys[number]), entry);
          ASSERT_TRUE(entry->key == keys[number]);
        }
      }
    }
    VQTesting::NeverFailAllocations();
    EXPECT_TRUE(HashSetInvariantsHold(set));
    ASSERT_EQ(set.GetSize(), present.size());
    for (const auto& [number, entry] : present) ASSERT_EQ(set.FindEntry(keys[number]), entry);
  });
}

TEST(FaultInjectionTest, ListConstructorGivesBackAPartlyBuiltSet) {
  std::vector<std::string> texts;
  for (std::uint32_t i = 0; i < 40; ++i) texts.push_back(SetKey(i % 30));  // with repeats
  std::vector<VQ::UniString> keys;
  for (const std::string& text : texts) keys.push_back(Text(text));
  const std::initializer_list<VQ::UniString> list = {
      keys[0],  keys[1],  keys[2],  keys[3],  keys[4],  keys[5],  keys[6],  keys[7],
      keys[8],  keys[9],  keys[10], keys[11], keys[12], keys[13], keys[14], keys[15],
      keys[16], keys[17], keys[18], keys[19], keys[20], keys[21], keys[22], keys[23],
      keys[24], keys[25], keys[26], keys[27], keys[28], keys[29], keys[30], keys[31],
      keys[32], keys[33], keys[34], keys[35], keys[36], keys[37], keys[38], keys[39]};
  const std::size_t live = VQTesting::LiveBlockCount();

  std::size_t allocations = 0;
  {
    MemoryTrace trace;
    {
      const Set set(list);
      EXPECT_EQ(set.GetSize(), 30u);
      EXPECT_TRUE(HashSetInvariantsHold(set));
    }
    trace.Take();
    allocations = CountAllocations(trace.Events());
  }

  FaultGuard guard;
  for (std::size_t k = 0; k < allocations; ++k) {
    SCOPED_TRACE("allocation " + std::to_string(k) + " fails");
    VQTesting::FailAllocationAfter(k);
    EXPECT_THROW({ const Set set(list); }, VQ::OutOfMemoryException);
    VQTesting::NeverFailAllocations();
    EXPECT_EQ(VQTesting::LiveBlockCount(), live);
  }
}

}  // namespace
