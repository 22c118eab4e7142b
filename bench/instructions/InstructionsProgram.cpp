// The calls whose instructions scripts/bench --instructions counts under
// valgrind --tool=callgrind, which counts exactly where timings vary with the machine's load:
//
//   bench_instructions CASE CALLS
//
// CASE is one of
//   ignored-module     the module's handler, installed as the ODA runtime reaches it, on the
//                      ignored case of bench_assert_filter
//   ignored-reference  the standard-library filter of bench_assert_filter on the same case
//   ignored-limit      the least work that decides that case
//   hit, miss          VQ::HashSet<VQ::UniString>::FindEntry on a set of 1,000 keys of
//                      bench_containers, probed with its keys shuffled or with keys not there
//
// Everything is set up (and called once) first; then MeasuredCalls makes CALLS calls, and
// the script collects costs only inside it (--toggle-collect=MeasuredCalls), so a figure
// divided by CALLS is the cost of one call.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AssertFilterCases.hpp"
#include "TD_RootTesting.hpp"
#include "VQRootTesting.hpp"
#include "assert_filter/OverrideODAAssertHandler.hpp"
#include "common/BenchKeys.hpp"
#include "containers/HashSet.hpp"
#include "host/TD_Root.hpp"
#include "host/VQRoot.hpp"

namespace {

using Set = VQ::HashSet<VQ::UniString>;

struct Work {
  OdAssertFuncPtr handler = nullptr;
  const Set* set = nullptr;
  const std::vector<VQ::UniString>* probes = nullptr;
};

// Kept out of line so that its cost shows as the lookup's own.
__attribute__((noinline)) bool LookupOnce(const Set& set, const VQ::UniString& key) {
  return set.FindEntry(key) != nullptr;
}

std::vector<VQ::UniString> KeysFrom(std::uint32_t first, std::uint32_t count, bool shuffled) {
  std::vector<VQ::UniString> keys;
  keys.reserve(count);
  for (std::uint32_t number : BenchKeys::Numbers(first, count, shuffled)) {
    keys.emplace_back(BenchKeys::MakeKey(number).c_str(), static_cast<VQCharCode>(0));
  }
  return keys;
}

}  // namespace

namespace {

inline std::size_t Calls(const Work* work, long calls) {
  std::size_t found = 0;
  if (work->handler != nullptr) {
    for (long i = 0; i < calls; ++i) {
      OdAssertFuncPtr handler = work->handler;
      benchmark::DoNotOptimize(handler);
      handler(AssertFilterCases::kExpression, AssertFilterCases::kPath, AssertFilterCases::kLine);
    }
    return 0;
  }
  const std::vector<VQ::UniString>& probes = *work->probes;
  std::size_t next = 0;
  for (long i = 0; i < calls; ++i) {
    found += LookupOnce(*work->set, probes[next]) ? 1u : 0u;
    if (++next == probes.size()) next = 0;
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

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("usage: bench_instructions CASE CALLS\n"
                "CASE: ignored-module, ignored-reference, ignored-limit, hit or miss\n");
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
    std::fprintf(stderr, "bench_instructions: CALLS must be a positive number, not '%s'\n", argv[2]);
    return 2;
  }

  VQTesting::UseMissingPreferenceStore();
  VQTesting::DiscardDebugOutput(true);
  Work work;
  Set set(0.0f, 0.0f);
  std::vector<VQ::UniString> probes;
  std::size_t expected = 0;
  if (which == "ignored-module") {
    OAH::OverrideODAAssertHandler({});
    work.handler = ODATesting::InstalledAssertFunc();
    if (work.handler == nullptr) {
      std::fprintf(stderr, "bench_instructions: the module installed no handler\n");
      return 1;
    }
  } else if (which == "ignored-reference") {
    work.handler = &AssertFilterCases::ReferenceHandler;
  } else if (which == "ignored-limit") {
    work.handler = &AssertFilterCases::LimitHandler;
  } else if (which == "hit" || which == "miss") {
    constexpr std::uint32_t kKeys = 1000;
    for (const VQ::UniString& key : KeysFrom(0, kKeys, false)) set.Add(key);
    probes = which == "hit" ? KeysFrom(0, kKeys, true) : KeysFrom(kKeys, kKeys, true);
    work.set = &set;
    work.probes = &probes;
    expected = which == "hit" ? static_cast<std::size_t>(calls) : 0;
  } else {
    std::fprintf(stderr, "bench_instructions: unknown case '%s'\n", which.c_str());
    return 2;
  }
  static_cast<void>(WarmUpCalls(&work));
  const std::size_t found = MeasuredCalls(&work, calls);
  if (work.handler == nullptr && found != expected) {
    std::fprintf(stderr, "bench_instructions: %zu of %ld lookups found their key, expected %zu\n", found,
                 calls, expected);
    return 1;
  }
  return 0;
}
