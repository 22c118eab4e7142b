// The containers against their standard counterparts, on the same keys and the same hash:
// VQ::HashSet<VQ::UniString> vs std::unordered_set<std::u16string> (build from empty,
// lookups that hit, lookups that miss) and VQ::PagedArray vs std::deque (appends).
//
// Keys are file names and assertion expressions of 10 to 60 characters, made
// deterministically; key i is the same text at every size. Counter bytes_per_key is the
// memory a filled container holds per key, measured once outside the timed loop: for our
// containers every live VQ::MemoryManager block (entries, tables, key texts), for the
// standard ones every block their allocator holds plus the key texts' own buffers. Both
// include the container object itself. heap_per_key counts the same blocks as the C heap
// spends them (header and rounding), which is what one block per key really costs.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <benchmark/benchmark.h>
#if defined(__GLIBC__)
#  include <malloc.h>
#endif
#include <xxhash.h>

#include "VQRootTesting.hpp"
#include "containers/HashSet.hpp"
#include "containers/PagedArray.hpp"
#include "host/VQRoot.hpp"

namespace {

using Set = VQ::HashSet<VQ::UniString>;
using Entry = Set::HashEntry;

// ---- Keys ---------------------------------------------------------------------------

std::uint64_t Mix(std::uint64_t x) {  // splitmix64
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

template <std::size_t N>
const char* Pick(const char* const (&words)[N], std::uint64_t& state) {
  state = Mix(state);
  return words[state % N];
}

// Key number i: unique through its number, 10 to 60 characters.
std::string MakeKey(std::uint32_t i) {
  static const char* const folders[] = {"", "BimRv/", "Ge/", "DbRoot/", "Gs/", "Rx/",
                                        "Import/Revit/", "Families/Structural/Columns/",
                                        "Views/3D/"};
  static const char* const names[] = {"ElemSetTrackingImpl", "BmObject", "OdDbObjectId",
                                      "GeCurve3d", "WallType", "LevelHead", "RoofFootprint",
                                      "StairsRun", "ParamElem", "Sketch"};
  static const char* const extensions[] = {".cpp", ".h", ".inl", ".rvt", ".rfa"};
  static const char* const operands[] = {"idx", "pElem", "localIds.size()", "m_nRefCount",
                                         "pDb->isValid()", "nCount", "id.isNull()",
                                         "pObj->isA()", "pElem->ownerId()"};
  static const char* const operators[] = {" < ", " != ", " == ", " >= ", " && "};
  std::uint64_t state = i;
  std::string key;
  if (Mix(state) % 2 == 0) {
    key = std::string(Pick(folders, state)) + Pick(names, state) + "_" + std::to_string(i) +
          Pick(extensions, state);
  } else {
    key = std::string(Pick(operands, state)) + Pick(operators, state) + Pick(operands, state) +
          " #" + std::to_string(i);
  }
  return key;
}

struct Keys {
  std::vector<VQ::UniString> ours;
  std::vector<std::u16string> std;
};

// Keys [first, first + count), in number order or shuffled (fixed seed).
Keys MakeKeys(std::uint32_t first, std::uint32_t count, bool shuffled) {
  std::vector<std::uint32_t> numbers(count);
  for (std::uint32_t i = 0; i < count; ++i) numbers[i] = first + i;
  if (shuffled) {
    std::uint64_t state = 0x5EED;
    for (std::uint32_t i = count; i > 1; --i) {
      state = Mix(state);
      std::swap(numbers[i - 1], numbers[state % i]);
    }
  }
  Keys keys;
  keys.ours.reserve(count);
  keys.std.reserve(count);
  for (std::uint32_t number : numbers) {
    const std::string text = MakeKey(number);
    if (text.size() < 10 || text.size() > 60) throw std::logic_error("key length " + text);
    keys.ours.emplace_back(text.c_str(), static_cast<VQCharCode>(0));
    keys.std.emplace_back(text.begin(), text.end());
  }
  return keys;
}

// The keys a set of n holds (in adding order), and probes: the same keys shuffled, and as
// many keys that are not in it.
struct KeyData {
  Keys added;
  Keys hits;
  Keys misses;
};

const KeyData& DataFor(std::uint32_t n) {
  static std::map<std::uint32_t, std::unique_ptr<KeyData>> cache;
  std::unique_ptr<KeyData>& data = cache[n];
  if (!data) {
    data = std::make_unique<KeyData>();
    data->added = MakeKeys(0, n, false);
    data->hits = MakeKeys(0, n, true);
    data->misses = MakeKeys(n, n, true);
  }
  return *data;
}

// ---- The standard side ---------------------------------------------------------------

// The hash of VQ::UniString::GenerateHashValue, over the same code units. Not noexcept on
// purpose: libstdc++ then keeps each node's hash, as it does with std::hash of a string,
// instead of hashing the next node's key again at every step of a chain walk.
struct UnitsHash {
  std::size_t operator()(const std::u16string& text) const {
    const XXH64_hash_t hash = XXH3_64bits(text.data(), text.size() * sizeof(char16_t));
    return static_cast<unsigned int>(hash ^ (hash >> 32));
  }
};

// Memory held, as requested and as the C heap spends it (glibc on x86-64: 8 bytes of
// header, 16-byte granules, 32 bytes at least), since one block per key costs more than
// its size.
struct Footprint {
  std::int64_t requested = 0;
  std::int64_t heap = 0;

  static std::int64_t Chunk(std::size_t bytes) {
    const std::size_t chunk = (bytes + 8 + 15) & ~std::size_t{15};
    return static_cast<std::int64_t>(chunk < 32 ? 32 : chunk);
  }
  void Add(std::size_t bytes) {
    requested += static_cast<std::int64_t>(bytes);
    heap += Chunk(bytes);
  }
  void Remove(std::size_t bytes) {
    requested -= static_cast<std::int64_t>(bytes);
    heap -= Chunk(bytes);
  }
  Footprint operator-(const Footprint& other) const {
    return {requested - other.requested, heap - other.heap};
  }
};

Footprint gStdHeld;

template <class T>
struct CountingAllocator {
  using value_type = T;
  CountingAllocator() noexcept = default;
  template <class U>
  CountingAllocator(const CountingAllocator<U>&) noexcept {}  // NOLINT: rebinding
  T* allocate(std::size_t n) {
    gStdHeld.Add(n * sizeof(T));
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* block, std::size_t n) noexcept {
    gStdHeld.Remove(n * sizeof(T));
    std::allocator<T>().deallocate(block, n);
  }
  template <class U>
  bool operator==(const CountingAllocator<U>&) const noexcept { return true; }
  template <class U>
  bool operator!=(const CountingAllocator<U>&) const noexcept { return false; }
};

using StdSet = std::unordered_set<std::u16string, UnitsHash, std::equal_to<std::u16string>,
                                  CountingAllocator<std::u16string>>;
using StdDeque = std::deque<Entry, CountingAllocator<Entry>>;

// Bytes of a string's own buffer, when it is not held inside the object.
std::size_t OutOfLineBytes(const std::u16string& text) {
  const char* const object = reinterpret_cast<const char*>(&text);
  const char* const data = reinterpret_cast<const char*>(text.data());
  const bool inside = data >= object && data < object + sizeof(text);
  return inside ? 0 : (text.capacity() + 1) * sizeof(char16_t);
}

// ---- Measuring memory ----------------------------------------------------------------

// The VQ::MemoryManager blocks obtained and still held by `build`.
template <class Build>
Footprint ManagerBlocksHeldBy(Build&& build) {
  VQTesting::StartMemoryRecording();
  build();
  const std::vector<VQTesting::MemoryEvent> events = VQTesting::StopMemoryRecording();
  std::unordered_map<const void*, std::size_t> live;
  for (const VQTesting::MemoryEvent& event : events) {
    if (event.kind == VQTesting::MemoryEvent::Allocate) {
      live[event.block] = event.bytes;
    } else {
      live.erase(event.block);
    }
  }
  Footprint held;
  for (const auto& block : live) held.Add(block.second);
  return held;
}

// The container object itself counts as requested bytes, without heap overhead.
void SetBytesPerKey(benchmark::State& state, Footprint held, std::size_t object, std::size_t keys) {
  const double n = static_cast<double>(keys);
  state.counters["bytes_per_key"] =
      benchmark::Counter(static_cast<double>(held.requested + static_cast<std::int64_t>(object)) / n);
  state.counters["heap_per_key"] =
      benchmark::Counter(static_cast<double>(held.heap + static_cast<std::int64_t>(object)) / n);
}

std::uint32_t SizeArg(const benchmark::State& state) {
  return static_cast<std::uint32_t>(state.range(0));
}

// Small containers are built many to one timed iteration, so that pausing the timer
// around their destruction costs little.
std::size_t BatchFor(std::uint32_t n) { return std::max<std::size_t>(1, 4096 / n); }

// Storage for a batch of containers that can be neither copied nor moved.
template <class T>
class Batch {
public:
  explicit Batch(std::size_t count) : storage_(count) {}
  template <class... Args>
  T& Make(std::size_t i, Args&&... args) {
    return *::new (static_cast<void*>(&storage_[i])) T(std::forward<Args>(args)...);
  }
  void Destroy(std::size_t i) { std::launder(reinterpret_cast<T*>(&storage_[i]))->~T(); }

private:
  struct alignas(T) Slot {
    unsigned char bytes[sizeof(T)];
  };
  std::vector<Slot> storage_;
};

// ---- Build ----------------------------------------------------------------------------

void BuildOurs(Set& set, const Keys& keys) {
  for (const VQ::UniString& key : keys.ours) set.Add(key);
}

void BuildStd(StdSet& set, const Keys& keys) {
  for (const std::u16string& key : keys.std) set.insert(key);
}

void BM_Build_HashSet(benchmark::State& state) {
  const std::uint32_t n = SizeArg(state);
  const KeyData& data = DataFor(n);
  const std::size_t batch = BatchFor(n);
  Batch<Set> sets(batch);
  for (auto _ : state) {
    for (std::size_t i = 0; i < batch; ++i) BuildOurs(sets.Make(i, 0.0f, 0.0f), data.added);
    state.PauseTiming();
    for (std::size_t i = 0; i < batch; ++i) sets.Destroy(i);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(batch * n));
  std::unique_ptr<Set> set;
  const Footprint held = ManagerBlocksHeldBy([&] {
    set = std::make_unique<Set>(0.0f, 0.0f);
    BuildOurs(*set, data.added);
  });
  state.counters["buckets"] = benchmark::Counter(set->GetBucketCount());
  SetBytesPerKey(state, held, sizeof(Set), n);
}

void BM_Build_StdUnorderedSet(benchmark::State& state) {
  const std::uint32_t n = SizeArg(state);
  const KeyData& data = DataFor(n);
  const std::size_t batch = BatchFor(n);
  Batch<StdSet> sets(batch);
  for (auto _ : state) {
    for (std::size_t i = 0; i < batch; ++i) BuildStd(sets.Make(i), data.added);
    state.PauseTiming();
    for (std::size_t i = 0; i < batch; ++i) sets.Destroy(i);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(batch * n));
  const Footprint before = gStdHeld;
  StdSet set;
  BuildStd(set, data.added);
  Footprint held = gStdHeld - before;
  for (const std::u16string& key : set) {
    if (OutOfLineBytes(key) != 0) held.Add(OutOfLineBytes(key));
  }
  state.counters["buckets"] = benchmark::Counter(static_cast<double>(set.bucket_count()));
  SetBytesPerKey(state, held, sizeof(StdSet), n);
}

// ---- Lookups --------------------------------------------------------------------------

void FindOurs(benchmark::State& state, bool hit) {
  const std::uint32_t n = SizeArg(state);
  const KeyData& data = DataFor(n);
  Set set(0.0f, 0.0f);
  BuildOurs(set, data.added);
  const std::vector<VQ::UniString>& probes = hit ? data.hits.ours : data.misses.ours;
  std::size_t i = 0;
  std::size_t found = 0;
  for (auto _ : state) {
    const Entry* entry = set.FindEntry(probes[i]);
    benchmark::DoNotOptimize(entry);
    found += entry != nullptr ? 1u : 0u;
    if (++i == probes.size()) i = 0;
  }
  if (found != (hit ? static_cast<std::size_t>(state.iterations()) : 0)) {
    state.SkipWithError("lookups found the wrong keys");
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void FindStd(benchmark::State& state, bool hit) {
  const std::uint32_t n = SizeArg(state);
  const KeyData& data = DataFor(n);
  StdSet set;
  BuildStd(set, data.added);
  const std::vector<std::u16string>& probes = hit ? data.hits.std : data.misses.std;
  std::size_t i = 0;
  std::size_t found = 0;
  for (auto _ : state) {
    const auto position = set.find(probes[i]);
    benchmark::DoNotOptimize(position);
    found += position != set.end() ? 1u : 0u;
    if (++i == probes.size()) i = 0;
  }
  if (found != (hit ? static_cast<std::size_t>(state.iterations()) : 0)) {
    state.SkipWithError("lookups found the wrong keys");
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_FindHit_HashSet(benchmark::State& state) { FindOurs(state, true); }
void BM_FindHit_StdUnorderedSet(benchmark::State& state) { FindStd(state, true); }
void BM_FindMiss_HashSet(benchmark::State& state) { FindOurs(state, false); }
void BM_FindMiss_StdUnorderedSet(benchmark::State& state) { FindStd(state, false); }

// ---- Appends --------------------------------------------------------------------------

void PushOurs(VQ::PagedArray<Entry>& store, const Keys& keys) {
  Entry* previous = nullptr;
  for (const VQ::UniString& key : keys.ours) previous = &store.PushBack(key, previous);
}

void PushStd(StdDeque& store, const Keys& keys) {
  Entry* previous = nullptr;
  for (const VQ::UniString& key : keys.ours) previous = &store.emplace_back(key, previous);
}

void BM_PushBack_PagedArray(benchmark::State& state) {
  const std::uint32_t n = SizeArg(state);
  const KeyData& data = DataFor(n);
  const std::size_t batch = BatchFor(n);
  Batch<VQ::PagedArray<Entry>> stores(batch);
  for (auto _ : state) {
    for (std::size_t i = 0; i < batch; ++i) PushOurs(stores.Make(i), data.added);
    state.PauseTiming();
    for (std::size_t i = 0; i < batch; ++i) stores.Destroy(i);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(batch * n));
  std::unique_ptr<VQ::PagedArray<Entry>> store;
  const Footprint held = ManagerBlocksHeldBy([&] {
    store = std::make_unique<VQ::PagedArray<Entry>>();
    PushOurs(*store, data.added);
  });
  SetBytesPerKey(state, held, sizeof(VQ::PagedArray<Entry>), n);
}

void BM_PushBack_StdDeque(benchmark::State& state) {
  const std::uint32_t n = SizeArg(state);
  const KeyData& data = DataFor(n);
  const std::size_t batch = BatchFor(n);
  Batch<StdDeque> stores(batch);
  for (auto _ : state) {
    for (std::size_t i = 0; i < batch; ++i) PushStd(stores.Make(i), data.added);
    state.PauseTiming();
    for (std::size_t i = 0; i < batch; ++i) stores.Destroy(i);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(batch * n));
  const Footprint before = gStdHeld;
  std::unique_ptr<StdDeque> store;
  const Footprint keys = ManagerBlocksHeldBy([&] {
    store = std::make_unique<StdDeque>();
    PushStd(*store, data.added);
  });
  const Footprint deque = gStdHeld - before;
  SetBytesPerKey(state, {deque.requested + keys.requested, deque.heap + keys.heap},
                 sizeof(StdDeque), n);
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(16)->Arg(1000)->Arg(100000)->Arg(1000000);
}

BENCHMARK(BM_Build_HashSet)->Apply(Sizes);
BENCHMARK(BM_Build_StdUnorderedSet)->Apply(Sizes);
BENCHMARK(BM_FindHit_HashSet)->Apply(Sizes);
BENCHMARK(BM_FindHit_StdUnorderedSet)->Apply(Sizes);
BENCHMARK(BM_FindMiss_HashSet)->Apply(Sizes);
BENCHMARK(BM_FindMiss_StdUnorderedSet)->Apply(Sizes);
BENCHMARK(BM_PushBack_PagedArray)->Apply(Sizes);
BENCHMARK(BM_PushBack_StdDeque)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // Containers are released outside the timed region; without this, the C heap hands
  // the freed memory back to the system and the next timed build pays the page faults.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
