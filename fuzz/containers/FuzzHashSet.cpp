// VQ::HashSet<VQ::UniString> driven by operation sequences decoded from the input and
// checked against std::unordered_set<std::u16string>.
//
// Input: one byte of construction choices (factors, list constructor), then operations
// of one or two bytes each:
//   Add / FindEntry of a short key from a four-unit alphabet (so duplicates are common),
//   Add of a long key (held outside the string object, so copying it allocates),
//   Rehash to a non-zero count, and Add or Rehash with an allocation failure armed.
// After every step: the keys and their order of adding match the model; every entry is in
// the chain of its hash, once; chains list entries newest first; totalLookupCost is the
// sum of 1-based chain positions; an Add grew the table exactly when the growth rule says
// so. At the end no VQ::MemoryManager block is left.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "FuzzSupport.hpp"
#include "VQRootTesting.hpp"
#include "containers/HashSet.hpp"
#include "host/VQRoot.hpp"

namespace {

using VQ::UniString;
using Set = VQ::HashSet<UniString>;

constexpr unsigned short kAlphabet[4] = {u'a', u'b', 0x00E9, 0xD800};
constexpr std::size_t kMaxSteps = 300;
constexpr std::uint32_t kMaxRehash = 400;

std::u16string UnitsOf(const UniString& s) {
  return std::u16string(reinterpret_cast<const char16_t*>(VQ::GetData(s)), VQ::GetLength(s));
}

UniString FromUnits(const std::u16string& units) {
  return VQ::UniStringFromUnits(reinterpret_cast<const unsigned short*>(units.data()),
                                static_cast<std::uint32_t>(units.size()));
}

// Length 0 to 3 from the low two bits, then two bits per unit.
std::u16string ShortKey(std::uint8_t code) {
  std::u16string key;
  const unsigned length = code & 3u;
  for (unsigned i = 0; i < length; ++i)
    key += static_cast<char16_t>(kAlphabet[(code >> (2 + 2 * i)) & 3u]);
  return key;
}

std::u16string LongKey(std::uint8_t code) {
  return std::u16string(VQ::kUniStringInlineCapacity + 1 + (code >> 2),
                        static_cast<char16_t>(kAlphabet[code & 3u]));
}

struct Model {
  std::vector<std::u16string> order;  // keys in the order of adding
  std::unordered_set<std::u16string> keys;
  // Where each entry was when it was added: entries never move.
  std::vector<const Set::HashEntry*> placed;
  std::unordered_map<const Set::HashEntry*, std::uint32_t> indexOf;
  std::vector<unsigned> hashes;  // of each key, taken when it was added
};

std::uint32_t BucketOf(const UniString& key, std::uint32_t bucketCount) {
  return key.GenerateHashValue() % bucketCount;
}

// The checker's own loops and comparisons would only feed the fuzzer noise.
#define FUZZ_CHECKER __attribute__((no_sanitize("coverage")))

FUZZ_CHECKER void CheckInvariants(const Set& set, const Model& model) {
  const std::uint32_t n = set.GetSize();
  const std::uint32_t bucketCount = set.GetBucketCount();
  FUZZ_CHECK(n == model.order.size());
  FUZZ_CHECK(bucketCount != 0 || n == 0);

  for (std::uint32_t i = 0; i < n; ++i) {
    const Set::HashEntry& entry = set.GetEntry(i);
    FUZZ_CHECK(&entry == model.placed[i]);
    FUZZ_CHECK(UnitsOf(entry.key) == model.order[i]);
  }
  const auto& indexOf = model.indexOf;
  std::vector<bool> seen(n, false);
  std::uint64_t cost = 0;
  std::uint32_t linked = 0;
  for (std::uint32_t b = 0; b < bucketCount; ++b) {
    std::uint32_t position = 0;
    std::uint32_t previousIndex = n;
    for (const Set::HashEntry* entry = set.GetBucketHead(b); entry != nullptr;
         entry = entry->next) {
      const auto found = indexOf.find(entry);
      FUZZ_CHECK(found != indexOf.end());
      const std::uint32_t index = found->second;
      FUZZ_CHECK(!seen[index]);
      seen[index] = true;
      FUZZ_CHECK(model.hashes[index] % bucketCount == b);
      FUZZ_CHECK(index < previousIndex);  // newest first
      previousIndex = index;
      cost += ++position;
      ++linked;
    }
  }
  FUZZ_CHECK(linked == n);
  FUZZ_CHECK(cost == set.GetTotalLookupCost());
}

void CheckFind(const Set& set, const Model& model, const std::u16string& units) {
  const UniString key = FromUnits(units);
  const Set::HashEntry* entry = set.FindEntry(key);
  FUZZ_CHECK((entry != nullptr) == (model.keys.count(units) != 0));
  if (entry != nullptr) FUZZ_CHECK(entry->key == key);
}

struct Prediction {
  std::uint32_t firstBuckets;  // bucket count once the first set-up is done
  bool grows;
};

// What Add(key) of a new key does to the bucket count, from the state before it.
FUZZ_CHECKER Prediction PredictAdd(const Set& set, const UniString& key) {
  Prediction p{set.GetBucketCount(), false};
  std::uint32_t chainLength = 0;
  if (p.firstBuckets == 0) {
    p.firstBuckets = VQ::GetNextHashCapacity(0);
  } else {
    for (const Set::HashEntry* e = set.GetBucketHead(BucketOf(key, p.firstBuckets)); e != nullptr;
         e = e->next) {
      ++chainLength;
    }
  }
  const double keys = static_cast<double>(set.GetSize()) + 1.0;
  const double cost = static_cast<double>(set.GetTotalLookupCost()) + chainLength + 1.0;
  p.grows = keys / p.firstBuckets >= static_cast<double>(set.GetMinRehashLoadFactor()) &&
            cost / keys > static_cast<double>(set.GetMaxAverageLookupCost());
  return p;
}

// Records the key the set has just added as its newest entry.
void Added(const Set& set, Model* model, const std::u16string& units) {
  FUZZ_CHECK(set.GetSize() == model->order.size() + 1);
  const Set::HashEntry* entry = &set.GetEntry(set.GetSize() - 1);
  model->order.push_back(units);
  model->keys.insert(units);
  model->placed.push_back(entry);
  model->indexOf.emplace(entry, static_cast<std::uint32_t>(model->placed.size() - 1));
  model->hashes.push_back(entry->key.GenerateHashValue());
}

void DoAdd(Set* set, Model* model, const std::u16string& units, std::size_t failAfter,
           bool armFault) {
  const UniString key = FromUnits(units);
  const bool present = model->keys.count(units) != 0;
  const std::uint32_t bucketsBefore = set->GetBucketCount();
  const std::uint32_t costBefore = set->GetTotalLookupCost();
  const Prediction p = PredictAdd(*set, key);
  if (armFault) VQTesting::FailAllocationAfter(failAfter);
  bool added = false;
  bool failed = false;
  try {
    added = set->Add(key);
  } catch (const VQ::OutOfMemoryException&) {
    failed = true;
  }
  VQTesting::NeverFailAllocations();

  if (present) {
    FUZZ_CHECK(!failed && !added);
    FUZZ_CHECK(set->GetBucketCount() == bucketsBefore && set->GetTotalLookupCost() == costBefore);
    return;
  }
  if (!failed) {
    FUZZ_CHECK(added);
    Added(*set, model, units);
    FUZZ_CHECK(set->GetBucketCount() ==
               (p.grows ? VQ::GetNextHashCapacity(p.firstBuckets) : p.firstBuckets));
    return;
  }
  // A failure before the entry exists adds nothing; one in the growth leaves the key
  // added over the table as it was.
  if (set->GetSize() == model->order.size()) {
    FUZZ_CHECK(set->GetBucketCount() == bucketsBefore || set->GetBucketCount() == p.firstBuckets);
    FUZZ_CHECK(set->GetTotalLookupCost() == costBefore);
  } else {
    Added(*set, model, units);
    FUZZ_CHECK(p.grows);
    FUZZ_CHECK(set->GetBucketCount() == p.firstBuckets);
  }
}

void DoRehash(Set* set, std::uint32_t bucketCount, std::size_t failAfter, bool armFault) {
  const std::uint32_t before = set->GetBucketCount();
  if (armFault) VQTesting::FailAllocationAfter(failAfter);
  bool failed = false;
  try {
    set->Rehash(bucketCount);
  } catch (const VQ::OutOfMemoryException&) {
    failed = true;
  }
  VQTesting::NeverFailAllocations();
  FUZZ_CHECK(set->GetBucketCount() == (failed ? before : bucketCount));
}

void Run(FuzzedDataProvider& in) {
  static constexpr float kCosts[] = {0.0f, 1.0f, 1.5f, 2.0f, 3.0f, 0.5f, 8.0f, 1.25f};
  static constexpr float kLoads[] = {0.0f, 0.01f, 0.25f, 0.75f, 1.0f, 2.0f, 0.5f, 0.009f};
  const std::uint8_t setup = in.ConsumeIntegral<std::uint8_t>();
  const float cost = kCosts[setup & 7u];
  const float load = kLoads[(setup >> 3) & 7u];
  const unsigned listLength = setup >> 6;

  Model model;
  std::u16string listed[3];
  for (unsigned i = 0; i < listLength; ++i)
    listed[i] = ShortKey(in.ConsumeIntegral<std::uint8_t>());
  const UniString a = FromUnits(listed[0]);
  const UniString b = FromUnits(listed[1]);
  const UniString c = FromUnits(listed[2]);
  Set* set = nullptr;
  switch (listLength) {
    case 0: set = new Set(cost, load); break;
    case 1: set = new Set{a}; break;
    case 2: set = new Set{a, b}; break;
    default: set = new Set{a, b, c}; break;
  }
  if (listLength == 0) {
    FUZZ_CHECK(set->GetMaxAverageLookupCost() == (cost < 1.0f ? 2.0f : cost));
    FUZZ_CHECK(set->GetMinRehashLoadFactor() == (static_cast<double>(load) < 0.01 ? 0.75f : load));
    FUZZ_CHECK(set->GetBucketCount() == 0);
  }
  for (unsigned i = 0; i < listLength; ++i) {
    if (model.keys.count(listed[i]) != 0) continue;
    model.order.push_back(listed[i]);
    model.keys.insert(listed[i]);
    model.placed.push_back(&set->GetEntry(static_cast<std::uint32_t>(model.placed.size())));
    model.indexOf.emplace(model.placed.back(), static_cast<std::uint32_t>(model.placed.size() - 1));
    model.hashes.push_back(model.placed.back()->key.GenerateHashValue());
  }
  FUZZ_CHECK(set->GetSize() == model.order.size());
  CheckInvariants(*set, model);

  for (std::size_t step = 0; step < kMaxSteps && in.remaining_bytes() != 0; ++step) {
    const std::uint8_t op = in.ConsumeIntegral<std::uint8_t>();
    const std::uint8_t arg = in.ConsumeIntegral<std::uint8_t>();
    switch (op & 7u) {
      case 0:
      case 1:
      case 2: DoAdd(set, &model, ShortKey(arg), 0, false); break;
      case 3: CheckFind(*set, model, ShortKey(arg)); break;
      case 4: {
        const std::uint32_t count = 1u + (op >> 3) * 23u + arg % 23u;
        DoRehash(set, count < kMaxRehash ? count : kMaxRehash, 0, false);
        break;
      }
      case 5: DoAdd(set, &model, ShortKey(arg), op >> 5, true); break;
      case 6: DoAdd(set, &model, LongKey(arg), op >> 5, (op & 8u) != 0); break;
      default: DoRehash(set, 1u + arg, op >> 5, true); break;
    }
    CheckInvariants(*set, model);
    if ((op & 7u) != 3) CheckFind(*set, model, ShortKey(arg));
  }
  for (const std::u16string& key : model.order) CheckFind(*set, model, key);
  delete set;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::size_t liveBefore = VQTesting::LiveBlockCount();
  FuzzedDataProvider in(data, size);
  Run(in);
  FUZZ_CHECK(VQTesting::LiveBlockCount() == liveBefore);
  return 0;
}
