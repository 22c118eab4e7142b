// The calls whose instructions scripts/bench counts under valgrind --tool=callgrind, which
// counts exactly where timings vary with the machine's load:
//
//   bench_instructions CASE CALLS
//
// CASE is one of
//   ignored-module     the module's handler, installed as the ODA runtime reaches it, on the
//                      ignored case of bench_assert_filter
//   ignored-reference  the standard-library filter of bench_assert_filter on the same case
//   ignored-limit      the least work that decides that case
//   ignored-ten-rules  the module's handler on that case with the ten assertion rules of
//                      bench_assert_filter that match nothing
//   once-repeat        the module's handler on that case under the rule `once`, after its
//                      first report (made by the warm-up call)
//   ignored-100-rules, ignored-1000-rules, ignored-ten-star-rules
//                      the same with 100 or 1,000 rules that name files exactly, or with ten
//                      that start with '*', all matching nothing: repeats at a known site
//   count-repeat       the same under the rule `count`: every call counted at its site
//   first-ten-rules    the ten rules, each call at a site new to the table (its line)
//   full-ten-rules     the same once the table is full (4,096 sites raised first)
//   hit, miss          VQ::HashSet<VQ::UniString>::FindEntry on a set of 1,000 keys of
//                      bench_containers, probed with its keys shuffled or with keys not there
//   hit-boost, miss-boost
//                      the same with boost::unordered_flat_set, with bench_containers' hash
//                      and equality
//   hit-100k, hit-boost-100k, miss-100k, miss-boost-100k
//                      the same on 100,000 keys (scripts/bench counts these with
//                      callgrind's cache simulation, for the cache misses a lookup takes)
//   build, build-boost
//                      CALLS keys of bench_containers added one by one to an empty set,
//                      ours or boost's, as BM_Build adds them: one call is one key added
//   build-16, build-std-16, build-boost-16
//                      one call builds a set of the first 16 keys, as BM_Build/16 does:
//                      ours, std::unordered_set's or boost's (CALLS sets, destroyed after
//                      the measurement)
//   pushback-16, pushback-deque-16
//                      one call appends the 16 keys' entries to an empty store, as
//                      BM_PushBack/16 does: VQ::PagedArray or std::deque
//   hit-std, miss-std  the lookups with std::unordered_set (and each with -100k)
//   hit-16, hit-std-16, hit-boost-16, miss-16, miss-std-16, miss-boost-16
//                      the lookups on a set of 16 keys, as BM_HitShuffled/16 and
//                      BM_Miss/16 make them
//
// The std peers allocate as bench_containers' timed peers do (see
// containers/PeerAllocator.hpp).
//
// Everything is set up (and called once) first; then MeasuredCalls makes CALLS calls, and
// the script collects costs only inside it (--toggle-collect=MeasuredCalls), so a figure
// divided by CALLS is the cost of one call.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include <boost/unordered/unordered_flat_set.hpp>

#include "AssertFilterCases.hpp"
#include "TD_RootTesting.hpp"
#include "VQRootTesting.hpp"
#include "assert_filter/AssertionRules.hpp"
#include "assert_filter/OverrideODAAssertHandler.hpp"
#include "common/BenchKeys.hpp"
#include "common/FairHash.hpp"
#include "containers/HashSet.hpp"
#include "containers/PagedArray.hpp"
#include "containers/PeerAllocator.hpp"
#include "host/TD_Root.hpp"
#include "host/VQRoot.hpp"

namespace {

using Set = VQ::HashSet<VQ::UniString>;
using BoostSet =
    boost::unordered_flat_set<std::u16string, FairHash::UnitsHash, FairHash::UnitsEqual>;

// What MeasuredCalls calls: a handler, a lookup of probe i in a table, or the addition
// of key i to a set.
struct Work {
  OdAssertFuncPtr handler = nullptr;
  bool newSites = false;  // each call of the handler at a line not raised before
  bool (*lookup)(const void* table, std::size_t probe) = nullptr;
  void (*add)(void* table, std::size_t key) = nullptr;
  const void* table = nullptr;
  void* growing = nullptr;
  std::size_t probes = 0;
};

// A set and the keys a case probes it with or adds to it, made before the measurement as
// bench_containers makes them.
template <class Container, class Key>
struct Table {
  Container set;
  std::vector<Key> keys;
};

using OursTable = Table<Set, VQ::UniString>;
using BoostTable = Table<BoostSet, std::u16string>;
using StdSet = std::unordered_set<std::u16string, FairHash::UnitsHash, FairHash::UnitsEqual>;
using StdTable = Table<StdSet, std::u16string>;

// Kept out of line, so that their cost shows as the lookup's own. boost's hash is inlined
// into its lookup, as in any program that uses it.
__attribute__((noinline)) bool LookupOurs(const void* table, std::size_t probe) {
  const auto& t = *static_cast<const OursTable*>(table);
  return t.set.FindEntry(t.keys[probe]) != nullptr;
}

__attribute__((noinline)) bool LookupBoost(const void* table, std::size_t probe) {
  const auto& t = *static_cast<const BoostTable*>(table);
  return t.set.find(t.keys[probe]) != t.set.end();
}

__attribute__((noinline)) bool LookupStd(const void* table, std::size_t probe) {
  const auto& t = *static_cast<const StdTable*>(table);
  return t.set.find(t.keys[probe]) != t.set.end();
}

__attribute__((noinline)) void AddOurs(void* table, std::size_t key) {
  auto& t = *static_cast<OursTable*>(table);
  t.set.Add(t.keys[key]);
}

__attribute__((noinline)) void AddBoost(void* table, std::size_t key) {
  auto& t = *static_cast<BoostTable*>(table);
  t.set.insert(t.keys[key]);
}

std::vector<std::string> TextsFrom(std::uint32_t first, std::uint32_t count, bool shuffled) {
  std::vector<std::string> texts;
  texts.reserve(count);
  for (std::uint32_t number : BenchKeys::Numbers(first, count, shuffled))
    texts.push_back(BenchKeys::MakeKey(number));
  return texts;
}

void Fill(OursTable& table, std::uint32_t keys, bool hit) {
  for (const std::string& text : TextsFrom(0, keys, false)) {
    table.set.Add(VQ::UniString(text.c_str(), static_cast<VQCharCode>(0)));
  }
  for (const std::string& text : TextsFrom(hit ? 0 : keys, keys, true)) {
    table.keys.emplace_back(text.c_str(), static_cast<VQCharCode>(0));
  }
}

template <class PeerTable>
void Fill(PeerTable& table, std::uint32_t keys, bool hit) {
  for (const std::string& text : TextsFrom(0, keys, false))
    table.set.emplace(text.begin(), text.end());
  for (const std::string& text : TextsFrom(hit ? 0 : keys, keys, true))
    table.keys.emplace_back(text.begin(), text.end());
}

// ---- 16 keys, as bench_containers' smallest size -------------------------------------------

constexpr std::uint32_t kSmall = 16;

using PeerText =
    std::basic_string<char16_t, std::char_traits<char16_t>, PeerMemory::TextAllocator<char16_t>>;
using SmallStd = std::unordered_set<PeerText, FairHash::UnitsHash, FairHash::UnitsEqual,
                                    PeerMemory::Allocator<PeerText>>;
using SmallBoost = boost::unordered_flat_set<PeerText, FairHash::UnitsHash, FairHash::UnitsEqual,
                                             PeerMemory::Allocator<PeerText>>;
using Entry = Set::HashEntry;
using SmallDeque = std::deque<Entry, PeerMemory::Allocator<Entry>>;

// One container per call, made and filled by the call (a std::deque allocates as it is
// made), all destroyed after the measurement, as bench_containers destroys its batches
// with the timer paused.
template <class Container, class Key>
struct Small {
  explicit Small(long calls) : made(static_cast<std::size_t>(calls)) {}
  std::vector<std::optional<Container>> made;
  std::vector<Key> keys;
};

template <class Container>
Container& Make(std::optional<Container>& slot) {
  if constexpr (std::is_same_v<Container, Set>) {
    return slot.emplace(0.0f, 0.0f);
  } else {
    return slot.emplace();
  }
}

void Insert(Set& set, const VQ::UniString& key) { set.Add(key); }
template <class Container, class Key>
void Insert(Container& set, const Key& key) {
  set.insert(key);
}

template <class Container, class Key>
__attribute__((noinline)) void BuildSmall(void* table, std::size_t call) {
  auto& t = *static_cast<Small<Container, Key>*>(table);
  Container& set = Make(t.made[call]);
  for (const Key& key : t.keys) Insert(set, key);
}

// VQ::PagedArray and std::deque of the set's entries, each entry linked to the one before,
// as BM_PushBack links them.
void Append(VQ::PagedArray<Entry>& store, const VQ::UniString& key, Entry*& previous) {
  previous = &store.PushBack(key, previous);
}
void Append(SmallDeque& store, const VQ::UniString& key, Entry*& previous) {
  previous = &store.emplace_back(key, previous);
}

template <class Store>
__attribute__((noinline)) void PushSmall(void* table, std::size_t call) {
  auto& t = *static_cast<Small<Store, VQ::UniString>*>(table);
  Store& store = Make(t.made[call]);
  Entry* previous = nullptr;
  for (const VQ::UniString& key : t.keys) Append(store, key, previous);
}

template <class Container, class Key>
void MakeKeys(Small<Container, Key>& small) {
  for (const std::string& text : TextsFrom(0, kSmall, false)) {
    if constexpr (std::is_same_v<Key, VQ::UniString>) {
      small.keys.emplace_back(text.c_str(), static_cast<VQCharCode>(0));
    } else {
      small.keys.emplace_back(text.begin(), text.end());
    }
  }
}

inline std::size_t Calls(const Work* work, long calls) {
  std::size_t found = 0;
  if (work->add != nullptr) {
    for (long i = 0; i < calls; ++i) work->add(work->growing, static_cast<std::size_t>(i));
    return 0;
  }
  if (work->handler != nullptr) {
    static int nextLine = AssertFilterCases::kLine + 1;
    for (long i = 0; i < calls; ++i) {
      OdAssertFuncPtr handler = work->handler;
      benchmark::DoNotOptimize(handler);
      handler(AssertFilterCases::kExpression, AssertFilterCases::kPath,
              work->newSites ? nextLine++ : AssertFilterCases::kLine);
    }
    return 0;
  }
  std::size_t next = 0;
  for (long i = 0; i < calls; ++i) {
    found += work->lookup(work->table, next) ? 1u : 0u;
    if (++next == work->probes) next = 0;
  }
  return found;
}

// Outside the collection: the first call reads the preference, binds the shared objects'
// functions and makes what is made on first use.
__attribute__((noinline)) std::size_t WarmUpCalls(const Work* work) { return Calls(work, 1); }

}  // namespace

// The one function callgrind collects in. extern "C", so that its name needs no demangling.
extern "C" __attribute__((noinline)) std::size_t MeasuredCalls(const Work* work, long calls) {
  return Calls(work, calls);
}

namespace {

// The warm-up builds a container of its own, so that the measured ones all start empty.
template <class Container, class Key>
int MeasureSmall(void (*make)(void*, std::size_t), long calls) {
  Small<Container, Key> warmUp(1);
  Small<Container, Key> measured(calls);
  MakeKeys(warmUp);
  MakeKeys(measured);
  Work work;
  work.add = make;
  work.growing = &warmUp;
  static_cast<void>(WarmUpCalls(&work));
  work.growing = &measured;
  static_cast<void>(MeasuredCalls(&work, calls));
  for (const std::optional<Container>& made : measured.made) {
    std::size_t held = 0;
    if constexpr (std::is_same_v<Container, Set>) {
      held = made->GetSize();
    } else if constexpr (std::is_same_v<Container, VQ::PagedArray<Entry>>) {
      held = made->GetSize();
    } else {
      held = made->size();
    }
    if (held != kSmall) {
      std::fprintf(stderr, "bench_instructions: a container holds %zu of %u keys\n", held, kSmall);
      return 1;
    }
  }
  return 0;
}

int RunSmall(const std::string& which, long calls) {
  if (which == "build-16")
    return MeasureSmall<Set, VQ::UniString>(&BuildSmall<Set, VQ::UniString>, calls);
  if (which == "build-std-16")
    return MeasureSmall<SmallStd, PeerText>(&BuildSmall<SmallStd, PeerText>, calls);
  if (which == "build-boost-16")
    return MeasureSmall<SmallBoost, PeerText>(&BuildSmall<SmallBoost, PeerText>, calls);
  if (which == "pushback-16")
    return MeasureSmall<VQ::PagedArray<Entry>, VQ::UniString>(&PushSmall<VQ::PagedArray<Entry>>,
                                                              calls);
  return MeasureSmall<SmallDeque, VQ::UniString>(&PushSmall<SmallDeque>, calls);
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t expected = 0;
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf(
        "usage: bench_instructions CASE CALLS\n"
        "CASE: ignored-module, ignored-reference, ignored-limit, ignored-ten-rules,\n"
        "  ignored-100-rules, ignored-1000-rules, ignored-ten-star-rules, once-repeat,\n"
        "  count-repeat, first-ten-rules, full-ten-rules (CALLS at most 4,000), or a lookup:\n"
        "  hit, miss, hit-boost, miss-boost, hit-std, miss-std, and each with\n"
        "  -100k or -16\n"
        "or a build of CALLS keys: build, build-boost\n"
        "or CALLS builds of 16 keys: build-16, build-std-16, build-boost-16,\n"
        "  pushback-16, pushback-deque-16\n");
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "bench_instructions: usage: bench_instructions CASE CALLS\n");
    return 2;
  }
  const std::string which = argv[1];
  char* end = nullptr;
  const long calls = std::strtol(argv[2], &end, 10);
  if (end == argv[2] || *end != '\0' || calls <= 0) {
    std::fprintf(stderr, "bench_instructions: CALLS must be a positive number, not '%s'\n",
                 argv[2]);
    return 2;
  }

  VQTesting::UseMissingPreferenceStore();
  VQTesting::DiscardDebugOutput(true);
  Work work;
  OursTable ours{Set(0.0f, 0.0f), {}};
  BoostTable boost;
  StdTable stdTable;
  OursTable oursGrowing{Set(0.0f, 0.0f), {}};
  BoostTable boostGrowing;
  // A build's warm-up adds to a set of its own, so that the measured one starts empty.
  OursTable oursWarmUp{Set(0.0f, 0.0f), {}};
  BoostTable boostWarmUp;
  if (which == "build" || which == "build-boost") {
    const std::vector<std::string> texts = TextsFrom(0, static_cast<std::uint32_t>(calls), false);
    const bool peer = which == "build-boost";
    for (const std::string& text : texts) {
      if (peer) {
        boostGrowing.keys.emplace_back(text.begin(), text.end());
      } else {
        oursGrowing.keys.emplace_back(text.c_str(), static_cast<VQCharCode>(0));
      }
    }
    work.add = peer ? &AddBoost : &AddOurs;
    if (peer) {
      boostWarmUp.keys.push_back(boostGrowing.keys.front());
    } else {
      oursWarmUp.keys.push_back(oursGrowing.keys.front());
    }
    work.growing = peer ? static_cast<void*>(&boostWarmUp) : static_cast<void*>(&oursWarmUp);
    static_cast<void>(WarmUpCalls(&work));
    work.growing = peer ? static_cast<void*>(&boostGrowing) : static_cast<void*>(&oursGrowing);
    static_cast<void>(MeasuredCalls(&work, calls));
    const std::size_t held = peer ? boostGrowing.set.size() : oursGrowing.set.GetSize();
    if (held != static_cast<std::size_t>(calls)) {
      std::fprintf(stderr, "bench_instructions: the set holds %zu of %ld keys\n", held, calls);
      return 1;
    }
    return 0;
  }
  if (which == "build-16" || which == "build-std-16" || which == "build-boost-16" ||
      which == "pushback-16" || which == "pushback-deque-16") {
    return RunSmall(which, calls);
  }
  const std::string ruleCases[][2] = {
      {"ignored-ten-rules", AssertFilterCases::kTenRules},
      {"ignored-100-rules", AssertFilterCases::RulesNamingNoFile(100)},
      {"ignored-1000-rules", AssertFilterCases::RulesNamingNoFile(1000)},
      {"ignored-ten-star-rules", AssertFilterCases::RulesNamingNoFile(10, true)},
      {"once-repeat", "once"},
      {"count-repeat", "count"},
      {"first-ten-rules", AssertFilterCases::kTenRules},
      {"full-ten-rules", AssertFilterCases::kTenRules}};
  const std::string* rules = nullptr;
  for (const auto& ruleCase : ruleCases) {
    if (which == ruleCase[0]) rules = &ruleCase[1];
  }
  if (which == "ignored-module" || rules != nullptr) {
    // Read at the handler's first call, the warm-up.
    if (rules == nullptr) {
      ::unsetenv(OAH::kAssertionRulesVariable);
    } else {
      ::setenv(OAH::kAssertionRulesVariable, rules->c_str(), 1);
    }
    OAH::OverrideODAAssertHandler({});
    work.handler = ODATesting::InstalledAssertFunc();
    if (work.handler == nullptr) {
      std::fprintf(stderr, "bench_instructions: the module installed no handler\n");
      return 1;
    }
    work.newSites = which == "first-ten-rules" || which == "full-ten-rules";
    if (work.newSites && calls > 4000) {
      std::fprintf(stderr, "bench_instructions: %s takes at most 4,000 calls\n", which.c_str());
      return 2;
    }
    if (which == "full-ten-rules") {
      // The warm-up's site and 4,095 more fill the table; the measured calls come after.
      static_cast<void>(WarmUpCalls(&work));
      for (int i = 0; i < 4095; ++i) static_cast<void>(WarmUpCalls(&work));
    }
  } else if (which == "ignored-reference") {
    work.handler = &AssertFilterCases::ReferenceHandler;
  } else if (which == "ignored-limit") {
    work.handler = &AssertFilterCases::LimitHandler;
  } else {
    // hit|miss, then -boost for the peer, then -100k for 100,000 keys instead of 1,000.
    std::string rest = which;
    const bool hit = rest.rfind("hit", 0) == 0;
    if (!hit && rest.rfind("miss", 0) != 0) {
      std::fprintf(stderr, "bench_instructions: unknown case '%s'\n", which.c_str());
      return 2;
    }
    rest.erase(0, hit ? 3 : 4);
    const bool peer = rest.rfind("-boost", 0) == 0;
    if (peer) rest.erase(0, 6);
    const bool stdPeer = !peer && rest.rfind("-std", 0) == 0;
    if (stdPeer) rest.erase(0, 4);
    std::uint32_t keys = 1000;
    if (rest == "-100k") {
      keys = 100000;
    } else if (rest == "-16") {
      keys = kSmall;
    } else if (!rest.empty()) {
      std::fprintf(stderr, "bench_instructions: unknown case '%s'\n", which.c_str());
      return 2;
    }
    if (peer) {
      Fill(boost, keys, hit);
      work.lookup = &LookupBoost;
      work.table = &boost;
    } else if (stdPeer) {
      Fill(stdTable, keys, hit);
      work.lookup = &LookupStd;
      work.table = &stdTable;
    } else {
      Fill(ours, keys, hit);
      work.lookup = &LookupOurs;
      work.table = &ours;
    }
    work.probes = keys;
    expected = hit ? static_cast<std::size_t>(calls) : 0;
  }
  static_cast<void>(WarmUpCalls(&work));
  const std::size_t found = MeasuredCalls(&work, calls);
  if (work.handler == nullptr && found != expected) {
    std::fprintf(stderr, "bench_instructions: %zu of %ld lookups found their key, expected %zu\n",
                 found, calls, expected);
    return 1;
  }
  return 0;
}
