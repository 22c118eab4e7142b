// The containers beside their peers, on the same keys, the same hash and the same equality.
//
//   HashSet          VQ::HashSet<VQ::UniString>, as the module holds its ignore list
//   StdUnorderedSet  std::unordered_set<std::u16string>
//   BoostFlatSet     boost::unordered_flat_set<std::u16string>
//   AbslFlatHashSet  absl::flat_hash_set<std::u16string>
//   AbslNodeHashSet  absl::node_hash_set<std::u16string>
//   PagedArray       VQ::PagedArray of the set's entries, beside std::deque of the same
//
// (the peers' u16string is a std::basic_string<char16_t> on the memory manager: PeerText)
//
// Every peer hashes with FairHash::UnitsHash (XXH3 over the UTF-16 units, folded to 32 bits
// exactly as VQ::UniString::GenerateHashValue does) and compares with FairHash::UnitsEqual
// (length, then one memcmp): see common/FairHash.hpp.
//
// Operations, at 16, 1,000, 100,000 and 1,000,000 keys:
//   Build         insert every key into an empty container (no reserve), timed per key
//   HitOrdered    look up the keys in the order they were added
//   HitShuffled   look up the same keys shuffled
//   Miss          look up as many keys that are not there, shuffled
//   PushBack      append entries to an empty store, timed per entry
//
// Counter keys_per_iteration: the keys (entries) one timed iteration adds, over the batch.
// Counters bytes_per_key and heap_per_key: the memory a filled container holds per key,
// measured once per container and size, outside the timed loops. Ours: every live
// VQ::MemoryManager block from the memory manager's recording (entries, tables, key texts).
// Peers: every block obtained through a counting allocator given to the container and to
// its strings (nodes, slots, groups, key texts). Both add the container object itself.
// bytes_per_key counts bytes asked for; heap_per_key the same blocks as glibc's heap on
// x86-64 spends them (8 bytes of header, 16-byte granules, 32 bytes at least). The timed
// peers allocate through VQ::MemoryManager as ours do, with PeerMemory's allocators (a
// container's blocks zeroed as ours are, key texts not, as VQ::UniString's are not), so
// that both pay the same heap; counting is left to the measured copies and costs the
// timed ones no time.
// Counter fastbin_bytes (Build and PushBack, glibc only): the bytes waiting in glibc's
// fastbins after the last iteration's containers are destroyed; 0 when a run switches the
// fastbins off (GLIBC_TUNABLES=glibc.malloc.mxfast=0), which shows the switch took.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_set.h>
#include <absl/container/node_hash_set.h>
#include <benchmark/benchmark.h>
#include <boost/unordered/unordered_flat_set.hpp>
#if defined(__GLIBC__)
#  include <malloc.h>
#endif

#include "VQRootTesting.hpp"
#include "common/BenchKeys.hpp"
#include "common/FairHash.hpp"
#include "containers/HashSet.hpp"
#include "containers/PagedArray.hpp"
#include "containers/PeerAllocator.hpp"
#include "host/VQRoot.hpp"

namespace {

using Set = VQ::HashSet<VQ::UniString>;
using Entry = Set::HashEntry;

using FairHash::UnitsEqual;
using FairHash::UnitsHash;

// ---- Counting allocator ------------------------------------------------------------------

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
  Footprint operator+(const Footprint& other) const {
    return {requested + other.requested, heap + other.heap};
  }
};

Footprint gCounted;

// The blocks a memory manager recording leaves live: allocated and not freed again.
Footprint LiveBlocks(const std::vector<VQTesting::MemoryEvent>& events) {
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

template <class T>
struct CountingAllocator {
  using value_type = T;
  CountingAllocator() noexcept = default;
  template <class U>
  // NOLINTNEXTLINE(google-explicit-constructor): rebinding
  CountingAllocator(const CountingAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    gCounted.Add(n * sizeof(T));
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* block, std::size_t n) noexcept {
    gCounted.Remove(n * sizeof(T));
    std::allocator<T>().deallocate(block, n);
  }
  template <class U>
  bool operator==(const CountingAllocator<U>&) const noexcept {
    return true;
  }
  template <class U>
  bool operator!=(const CountingAllocator<U>&) const noexcept {
    return false;
  }
};

// One peer, timed on the memory manager (its blocks as a container's, its key texts as
// texts) and measured with the counting allocator.
template <template <class, class, class, class> class Container>
struct Peer {
  template <template <class> class TextAllocator, template <class> class BlockAllocator>
  using With =
      Container<std::basic_string<char16_t, std::char_traits<char16_t>, TextAllocator<char16_t>>,
                UnitsHash, UnitsEqual,
                BlockAllocator<std::basic_string<char16_t, std::char_traits<char16_t>,
                                                 TextAllocator<char16_t>>>>;
  using Timed = With<PeerMemory::TextAllocator, PeerMemory::Allocator>;
  using Counted = With<CountingAllocator, CountingAllocator>;
};

template <class K, class H, class E, class A>
using StdUnorderedSet = std::unordered_set<K, H, E, A>;
template <class K, class H, class E, class A>
using BoostFlatSet = boost::unordered_flat_set<K, H, E, A>;
template <class K, class H, class E, class A>
using AbslFlatHashSet = absl::flat_hash_set<K, H, E, A>;
template <class K, class H, class E, class A>
using AbslNodeHashSet = absl::node_hash_set<K, H, E, A>;

// ---- Keys --------------------------------------------------------------------------------

// The peers' keys and probes are texts of the timed peers' own key type, on the memory
// manager too, so that a lookup converts nothing.
using PeerText =
    std::basic_string<char16_t, std::char_traits<char16_t>, PeerMemory::TextAllocator<char16_t>>;

struct Keys {
  std::vector<VQ::UniString> ours;
  std::vector<PeerText> peers;
};

Keys MakeKeys(std::uint32_t first, std::uint32_t count, bool shuffled) {
  Keys keys;
  keys.ours.reserve(count);
  keys.peers.reserve(count);
  for (std::uint32_t number : BenchKeys::Numbers(first, count, shuffled)) {
    const std::string text = BenchKeys::MakeKey(number);
    if (text.size() < 10 || text.size() > 60) throw std::logic_error("key length " + text);
    keys.ours.emplace_back(text.c_str(), static_cast<VQCharCode>(0));
    keys.peers.emplace_back(text.begin(), text.end());
  }
  return keys;
}

// The keys a container of n holds, in adding order, and the probes.
struct KeyData {
  Keys added;
  Keys shuffled;  // the same keys shuffled
  Keys misses;    // n keys that are not there, shuffled
};

const KeyData& DataFor(std::uint32_t n) {
  static std::map<std::uint32_t, std::unique_ptr<KeyData>> cache;
  std::unique_ptr<KeyData>& data = cache[n];
  if (!data) {
    data = std::make_unique<KeyData>();
    data->added = MakeKeys(0, n, false);
    data->shuffled = MakeKeys(0, n, true);
    data->misses = MakeKeys(n, n, true);
  }
  return *data;
}

// ---- The containers behind one interface ---------------------------------------------------

struct Ours {
  using Timed = Set;
  static const std::vector<VQ::UniString>& KeysOf(const Keys& keys) { return keys.ours; }
  static Set* Construct(void* where) { return ::new (where) Set(0.0f, 0.0f); }
  static void Build(Set& set, const std::vector<VQ::UniString>& keys) {
    for (const VQ::UniString& key : keys) set.Add(key);
  }
  static bool Contains(const Set& set, const VQ::UniString& key) {
    return set.FindEntry(key) != nullptr;
  }

  // Every memory manager block the filled set holds. An empty set holds none, so the set
  // itself is made before the recording starts.
  static Footprint Held(const std::vector<VQ::UniString>& keys) {
    Set set(0.0f, 0.0f);
    VQTesting::StartMemoryRecording();
    Build(set, keys);
    const std::vector<VQTesting::MemoryEvent> events = VQTesting::StopMemoryRecording();
    return LiveBlocks(events);
  }
};

template <class P>
struct PeerSet {
  using Timed = typename P::Timed;
  using Counted = typename P::Counted;
  static const std::vector<PeerText>& KeysOf(const Keys& keys) { return keys.peers; }
  static Timed* Construct(void* where) { return ::new (where) Timed(); }
  static void Build(Timed& set, const std::vector<PeerText>& keys) {
    for (const PeerText& key : keys) set.insert(key);
  }
  static bool Contains(const Timed& set, const PeerText& key) { return set.find(key) != set.end(); }

  // Every block the filled container and its key copies hold. The keys to copy are made
  // first, so that only the container's own blocks fall between the two readings.
  static Footprint Held(const std::vector<PeerText>& keys) {
    using Text = typename Counted::key_type;
    std::vector<Text> source;
    source.reserve(keys.size());
    for (const PeerText& key : keys) source.emplace_back(key.begin(), key.end());
    Counted set;
    const Footprint before = gCounted;
    for (const Text& key : source) set.insert(key);
    return gCounted - before;
  }
};

using Std = PeerSet<Peer<StdUnorderedSet>>;
using Boost = PeerSet<Peer<BoostFlatSet>>;
using AbslFlat = PeerSet<Peer<AbslFlatHashSet>>;
using AbslNode = PeerSet<Peer<AbslNodeHashSet>>;

// Measured once per container and size: the repetitions would only measure it again.
template <class C>
void SetBytesPerKey(benchmark::State& state, std::uint32_t n) {
  static std::map<std::uint32_t, Footprint> cache;
  auto found = cache.find(n);
  if (found == cache.end()) found = cache.emplace(n, C::Held(C::KeysOf(DataFor(n).added))).first;
  const auto object = static_cast<std::int64_t>(sizeof(typename C::Timed));
  const double keys = static_cast<double>(n);
  state.counters["bytes_per_key"] = static_cast<double>(found->second.requested + object) / keys;
  state.counters["heap_per_key"] = static_cast<double>(found->second.heap + object) / keys;
}

void SetFastbinBytes(benchmark::State& state) {
#if defined(__GLIBC__)
  state.counters["fastbin_bytes"] = static_cast<double>(mallinfo2().fsmblks);
#else
  static_cast<void>(state);
#endif
}

std::uint32_t SizeArg(const benchmark::State& state) {
  return static_cast<std::uint32_t>(state.range(0));
}

// Small containers are built many to one timed iteration, so that pausing the timer
// around their destruction costs little.
std::size_t BatchFor(std::uint32_t n) { return std::max<std::size_t>(1, 4096 / n); }

// Storage for a batch of containers, made and destroyed in place.
template <class T>
class Batch {
public:
  explicit Batch(std::size_t count) : storage_(count) {}
  void* At(std::size_t i) { return &storage_[i]; }
  void Destroy(std::size_t i) { std::launder(reinterpret_cast<T*>(&storage_[i]))->~T(); }

private:
  struct alignas(T) Slot {
    unsigned char bytes[sizeof(T)];
  };
  std::vector<Slot> storage_;
};

// ---- Build -------------------------------------------------------------------------------

template <class C>
void BM_Build(benchmark::State& state) {
  const std::uint32_t n = SizeArg(state);
  const auto& keys = C::KeysOf(DataFor(n).added);
  const std::size_t batch = BatchFor(n);
  Batch<typename C::Timed> sets(batch);
  for (auto _ : state) {
    for (std::size_t i = 0; i < batch; ++i) C::Build(*C::Construct(sets.At(i)), keys);
    state.PauseTiming();
    for (std::size_t i = 0; i < batch; ++i) sets.Destroy(i);
    state.ResumeTiming();
  }
  SetFastbinBytes(state);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(batch * n));
  state.counters["keys_per_iteration"] = static_cast<double>(batch * n);
  SetBytesPerKey<C>(state, n);
}

// ---- Lookups -----------------------------------------------------------------------------

// One filled container per kind and size, kept for all its lookup benchmarks.
template <class C>
const typename C::Timed& FilledSet(std::uint32_t n) {
  struct Holder {
    explicit Holder(std::uint32_t keys) {
      C::Construct(&storage);
      C::Build(Get(), C::KeysOf(DataFor(keys).added));
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    ~Holder() {
      using T = typename C::Timed;
      Get().~T();
    }
    typename C::Timed& Get() {
      return *std::launder(reinterpret_cast<typename C::Timed*>(&storage));
    }
    alignas(typename C::Timed) unsigned char storage[sizeof(typename C::Timed)];
  };
  static std::map<std::uint32_t, std::unique_ptr<Holder>> cache;
  std::unique_ptr<Holder>& holder = cache[n];
  if (!holder) holder = std::make_unique<Holder>(n);
  return holder->Get();
}

enum class Probes { Ordered, Shuffled, Missing };

template <class C, Probes kind>
void BM_Find(benchmark::State& state) {
  const std::uint32_t n = SizeArg(state);
  const KeyData& data = DataFor(n);
  const auto& set = FilledSet<C>(n);
  const auto& probes = C::KeysOf(kind == Probes::Ordered    ? data.added
                                 : kind == Probes::Shuffled ? data.shuffled
                                                            : data.misses);
  std::size_t i = 0;
  std::size_t found = 0;
  for (auto _ : state) {
    const bool contains = C::Contains(set, probes[i]);
    benchmark::DoNotOptimize(contains);
    found += contains ? 1u : 0u;
    if (++i == probes.size()) i = 0;
  }
  const std::size_t expected =
      kind == Probes::Missing ? 0 : static_cast<std::size_t>(state.iterations());
  if (found != expected) state.SkipWithError("lookups found the wrong keys");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// ---- Appends -----------------------------------------------------------------------------

template <class Store>
void Push(Store& store, const std::vector<VQ::UniString>& keys) {
  Entry* previous = nullptr;
  for (const VQ::UniString& key : keys) previous = &store.emplace_back(key, previous);
}

// VQ::PagedArray under the name std::deque uses, so that one Push serves both.
struct Paged : VQ::PagedArray<Entry> {
  Entry& emplace_back(const VQ::UniString& key, Entry* previous) { return PushBack(key, previous); }
};

template <class Store>
Footprint HeldByStore(const std::vector<VQ::UniString>& keys) {
  // The entries' key texts come from the memory manager, the deque's blocks from the
  // counting allocator (the paged store's from the memory manager too).
  const Footprint before = gCounted;
  Store store;
  VQTesting::StartMemoryRecording();
  Push(store, keys);
  const std::vector<VQTesting::MemoryEvent> events = VQTesting::StopMemoryRecording();
  return (gCounted - before) + LiveBlocks(events);
}

template <class Store, class CountedStore>
void BM_PushBack(benchmark::State& state) {
  const std::uint32_t n = SizeArg(state);
  const auto& keys = DataFor(n).added.ours;
  const std::size_t batch = BatchFor(n);
  Batch<Store> stores(batch);
  for (auto _ : state) {
    for (std::size_t i = 0; i < batch; ++i) Push(*::new (stores.At(i)) Store(), keys);
    state.PauseTiming();
    for (std::size_t i = 0; i < batch; ++i) stores.Destroy(i);
    state.ResumeTiming();
  }
  SetFastbinBytes(state);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(batch * n));
  state.counters["keys_per_iteration"] = static_cast<double>(batch * n);
  static std::map<std::uint32_t, Footprint> cache;
  auto found = cache.find(n);
  if (found == cache.end()) found = cache.emplace(n, HeldByStore<CountedStore>(keys)).first;
  const auto object = static_cast<std::int64_t>(sizeof(Store));
  state.counters["bytes_per_key"] = static_cast<double>(found->second.requested + object) / n;
  state.counters["heap_per_key"] = static_cast<double>(found->second.heap + object) / n;
}

using StdDeque = std::deque<Entry, PeerMemory::Allocator<Entry>>;
using CountedStdDeque = std::deque<Entry, CountingAllocator<Entry>>;

// ---- Registration ------------------------------------------------------------------------

// scripts/bench runs the 1,000,000-key cases on their own with fewer repetitions.
void Sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(16)->Arg(1000)->Arg(100000)->Arg(1000000);
}

template <class C>
void Register(const char* name) {
  const std::string suffix = std::string("_") + name;
  benchmark::RegisterBenchmark(("BM_Build" + suffix).c_str(), &BM_Build<C>)->Apply(Sizes);
  benchmark::RegisterBenchmark(("BM_HitOrdered" + suffix).c_str(), &BM_Find<C, Probes::Ordered>)
      ->Apply(Sizes);
  benchmark::RegisterBenchmark(("BM_HitShuffled" + suffix).c_str(), &BM_Find<C, Probes::Shuffled>)
      ->Apply(Sizes);
  benchmark::RegisterBenchmark(("BM_Miss" + suffix).c_str(), &BM_Find<C, Probes::Missing>)
      ->Apply(Sizes);
}

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // Containers are released outside the timed region; without this, the C heap hands
  // the freed memory back to the system and the next timed build pays the page faults.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
#endif
  Register<Ours>("HashSet");
  Register<Std>("StdUnorderedSet");
  Register<Boost>("BoostFlatSet");
  Register<AbslFlat>("AbslFlatHashSet");
  Register<AbslNode>("AbslNodeHashSet");
  benchmark::RegisterBenchmark("BM_PushBack_PagedArray", &BM_PushBack<Paged, Paged>)->Apply(Sizes);
  benchmark::RegisterBenchmark("BM_PushBack_StdDeque", &BM_PushBack<StdDeque, CountedStdDeque>)
      ->Apply(Sizes);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
