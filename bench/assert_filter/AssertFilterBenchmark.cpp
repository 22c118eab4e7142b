// The module's assertion handler beside what a careful developer would write instead.
//
//   *_Module      FilteringAssertHandler as the ODA runtime reaches it: installed with
//                 OAH::OverrideODAAssertHandler({}) and called through the pointer the
//                 runtime holds.
//   *_Reference   the same filter with the standard library alone: the last component
//                 found with std::string_view, the key built in one std::string, looked
//                 up in a std::unordered_set<std::string> holding the one key, hashed
//                 with the module's XXH3 and compared with one memcmp; a reported case
//                 writes the same eight banner pieces with snprintf.
//   *_Limit       the least work that decides the case: the expression and the last
//                 component compared in place, nothing allocated.
//
// With assertion rules, each through a copy of the module that read them (ModuleCopy.hpp),
// beside BM_Ignored_Module in the same run:
//   BM_Ignored_Module_TenRules  the ignored case under ten rules that match nothing
//                               (ignore:NoSuchFile0.cpp ... ignore:NoSuchFile9.cpp), so
//                               the ignore list, the built-in first rule, decides
//   BM_Once_Module_Repeat       the same assertion again and again under `once`, after
//                               its first report: every call a dropped repeat
//   BM_FullTable_Module_Threads each call at a new site (its own line) under the ten
//                               rules, on a site table filled first: decided from the
//                               rules every time, writing nothing shared; 1 and 2 threads
//   BM_FullTable_Module_Repeat  a repeat at a known site of that full table, with the
//                               counters of what the site table takes under `count`:
//                               table_bytes_first_call (kept after the first call: the
//                               rules and the table), table_bytes_per_site (each new
//                               counted site: its record and its spelling's), and
//                               table_bytes_full (all of it once full)
//
// All three are called through a function pointer the compiler cannot see through, so
// none is inlined into the loop. Debug output goes to VQRoot's discarding sink and the
// reference's banner to one of our own, so the terminal never takes part. The preference
// store is switched off: the show flag is false and reported cases print the banner.
//
// Counter allocs_per_call: heap allocations per call, counted in a pass of their own
// before the timed loop (so counting costs the timing nothing): VQ::MemoryManager
// allocations from VQRoot's recording, plus calls of the process's operator new, which
// this program replaces with a counting one. The module keeps its own operator new
// inside, on the memory manager, so its allocations all show up in the first count.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "AssertFilterCases.hpp"
#include "ModuleCopy.hpp"
#include "TD_RootTesting.hpp"
#include "VQRootTesting.hpp"
#include "assert_filter/OverrideODAAssertHandler.hpp"
#include "host/TD_Root.hpp"
#include "host/VQRoot.hpp"

// ---- Counting operator new --------------------------------------------------------------

namespace {
// Per thread, so that counting adds no shared write to the threaded runs.
thread_local std::size_t tOperatorNewCalls = 0;

void* CountedAllocate(std::size_t bytes) {
  ++tOperatorNewCalls;
  void* const block = std::malloc(bytes == 0 ? 1 : bytes);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}
}  // namespace

void* operator new(std::size_t bytes) { return CountedAllocate(bytes); }
void* operator new[](std::size_t bytes) { return CountedAllocate(bytes); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace {

// NOLINTNEXTLINE(google-build-using-namespace): the case and the handlers it is measured against
using namespace AssertFilterCases;

// ---- Harness ---------------------------------------------------------------------------------

OdAssertFuncPtr gModuleHandler = nullptr;
OdAssertFuncPtr gTenRulesHandler = nullptr;
OdAssertFuncPtr gOnceHandler = nullptr;
OdAssertFuncPtr gFullHandler = nullptr;

struct TableBytes {
  double firstCall = 0;
  double perSite = 0;
  double full = 0;
} gTableBytes;

void Call(OdAssertFuncPtr handler, const char* expression, int line = kLine) {
  benchmark::DoNotOptimize(handler);
  benchmark::DoNotOptimize(expression);
  handler(expression, kPath, line);
}

// Heap allocations per call: the memory manager's, from its recording, then the
// process's operator new's, in a second pass (the recording log grows with operator new).
double AllocationsPerCall(OdAssertFuncPtr handler, const char* expression) {
  constexpr int kCalls = 256;
  VQTesting::StartMemoryRecording();
  for (int i = 0; i < kCalls; ++i) Call(handler, expression);
  const std::vector<VQTesting::MemoryEvent> events = VQTesting::StopMemoryRecording();
  const std::size_t managed = static_cast<std::size_t>(
      std::count_if(events.begin(), events.end(), [](const VQTesting::MemoryEvent& event) {
        return event.kind == VQTesting::MemoryEvent::Allocate;
      }));
  const std::size_t newBefore = tOperatorNewCalls;
  for (int i = 0; i < kCalls; ++i) Call(handler, expression);
  const std::size_t viaNew = tOperatorNewCalls - newBefore;
  return static_cast<double>(managed + viaNew) / kCalls;
}

void Run(benchmark::State& state, OdAssertFuncPtr handler, const char* expression) {
  // Counted by the first thread alone, before the threads meet at the loop's start, so
  // no other thread's calls reach the count; thread counters are summed, so the others
  // leave theirs unset.
  if (state.thread_index() == 0) {
    state.counters["allocs_per_call"] = AllocationsPerCall(handler, expression);
  }
  for (auto _ : state) Call(handler, expression);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// 1, 2, 4, ... below N, then N: the cores, at most 16.
void ThreadCounts(benchmark::internal::Benchmark* benchmark) {
  const unsigned cores = std::max(1u, std::min(16u, std::thread::hardware_concurrency()));
  for (unsigned k = 1; k < cores; k *= 2) benchmark->Threads(static_cast<int>(k));
  benchmark->Threads(static_cast<int>(cores));
}

void BM_Ignored_Module(benchmark::State& state) { Run(state, gModuleHandler, kExpression); }
void BM_Ignored_Reference(benchmark::State& state) { Run(state, &ReferenceHandler, kExpression); }
void BM_Ignored_Limit(benchmark::State& state) { Run(state, &LimitHandler, kExpression); }
void BM_Reported_Module(benchmark::State& state) {
  Run(state, gModuleHandler, kReportedExpression);
}
void BM_Reported_Reference(benchmark::State& state) {
  Run(state, &ReferenceHandler, kReportedExpression);
}
void BM_Ignored_Module_TenRules(benchmark::State& state) {
  Run(state, gTenRulesHandler, kExpression);
}
void BM_Once_Module_Repeat(benchmark::State& state) { Run(state, gOnceHandler, kExpression); }
void BM_Ignored_Module_Threads(benchmark::State& state) { Run(state, gModuleHandler, kExpression); }

// Lines no call raised before, apart for each thread.
void BM_FullTable_Module_Threads(benchmark::State& state) {
  int line = 1000000 * (1 + state.thread_index());
  for (auto _ : state) {
    OdAssertFuncPtr handler = gFullHandler;
    benchmark::DoNotOptimize(handler);
    handler(kExpression, kPath, line++);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_FullTable_Module_Repeat(benchmark::State& state) {
  state.counters["table_bytes_first_call"] = gTableBytes.firstCall;
  state.counters["table_bytes_per_site"] = gTableBytes.perSite;
  state.counters["table_bytes_full"] = gTableBytes.full;
  Run(state, gFullHandler, kExpression);
}

// Bytes of the memory manager's blocks made and not freed while the recording ran.
double KeptBytes(const std::vector<VQTesting::MemoryEvent>& events) {
  std::map<const void*, std::size_t> live;
  for (const VQTesting::MemoryEvent& event : events) {
    if (event.kind == VQTesting::MemoryEvent::Allocate) {
      live[event.block] = event.bytes;
    } else {
      live.erase(event.block);
    }
  }
  double bytes = 0;
  for (const auto& block : live) bytes += static_cast<double>(block.second);
  return bytes;
}

// What the site table takes under `count` in a copy of its own: after the first call,
// per new site, and full (beyond the 4,096 sites, where nothing more is kept).
bool MeasureTableBytes() {
  VQTesting::StartMemoryRecording();
  const OdAssertFuncPtr counting = LoadHandlerWithRules("count", kExpression, kPath, kLine);
  if (counting == nullptr) return false;
  gTableBytes.firstCall = KeptBytes(VQTesting::StopMemoryRecording());
  constexpr int kSites = 1000;
  VQTesting::StartMemoryRecording();
  for (int line = 1; line <= kSites; ++line) counting(kExpression, kPath, kLine + line);
  gTableBytes.perSite = KeptBytes(VQTesting::StopMemoryRecording()) / kSites;
  VQTesting::StartMemoryRecording();
  for (int line = kSites + 1; line <= 5000; ++line) counting(kExpression, kPath, kLine + line);
  gTableBytes.full = gTableBytes.firstCall + gTableBytes.perSite * kSites +
                     KeptBytes(VQTesting::StopMemoryRecording());
  return true;
}
void BM_Ignored_Reference_Threads(benchmark::State& state) {
  Run(state, &ReferenceHandler, kExpression);
}

BENCHMARK(BM_Ignored_Module);
BENCHMARK(BM_Ignored_Reference);
BENCHMARK(BM_Ignored_Limit);
BENCHMARK(BM_Reported_Module);
BENCHMARK(BM_Reported_Reference);
BENCHMARK(BM_Ignored_Module_TenRules);
BENCHMARK(BM_Once_Module_Repeat);
BENCHMARK(BM_Ignored_Module_Threads)->Apply(ThreadCounts)->UseRealTime();
BENCHMARK(BM_FullTable_Module_Threads)->Threads(1)->Threads(2)->UseRealTime();
BENCHMARK(BM_FullTable_Module_Repeat);
BENCHMARK(BM_Ignored_Reference_Threads)->Apply(ThreadCounts)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  VQTesting::UseMissingPreferenceStore();
  VQTesting::DiscardDebugOutput(true);
  // The linked module measures the handler without rules, whatever the caller's
  // environment holds.
  ::unsetenv(OAH::kAssertionRulesVariable);
  OAH::OverrideODAAssertHandler({});
  gModuleHandler = ODATesting::InstalledAssertFunc();
  if (gModuleHandler == nullptr) {
    std::fprintf(stderr, "bench_assert_filter: the module installed no handler\n");
    return 1;
  }
  // The first call reads the preference; the runs measure the calls after it.
  Call(gModuleHandler, kExpression);
  // The first call of a copy reads its rules; under `once` it is the first report, and
  // the runs measure the repeats.
  gTenRulesHandler = LoadHandlerWithRules(kTenRules, kExpression, kPath, kLine);
  gOnceHandler = LoadHandlerWithRules("once", kExpression, kPath, kLine);
  // A copy under the ten rules whose site table is full: 4,096 sites raised.
  gFullHandler = LoadHandlerWithRules(kTenRules, kExpression, kPath, kLine);
  if (gTenRulesHandler == nullptr || gOnceHandler == nullptr || gFullHandler == nullptr ||
      !MeasureTableBytes()) {
    return 1;
  }
  for (int line = 1; line < 4096; ++line) Call(gFullHandler, kExpression, kLine + line);
  OAH::OverrideODAAssertHandler({});
  static_cast<void>(ReferenceIgnoreList());

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
