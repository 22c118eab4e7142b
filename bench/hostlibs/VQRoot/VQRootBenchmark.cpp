// The paths the assertion handler runs on every report: allocation, string building and
// debug output (discarded, so the terminal does not dominate).
#include <benchmark/benchmark.h>

#include <string>

#include "VQRootTesting.hpp"
#include "host/VQRoot.hpp"

namespace {

void AllocateFree(benchmark::State& state) {
  const std::size_t bytes = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    // The block is freed in the same iteration, so live memory stays level however many iterations
    // run, and the figure covers the pair.
    void* const block = VQ::MemoryManager::Allocate(bytes, VQ::MemoryManager::ThrowOnFailure, true);
    benchmark::DoNotOptimize(block);
    VQ::MemoryManager::Free(block);
  }
}
// Thread counts double from 1 to 8, so each size runs with 1, 2, 4 and 8 threads.
BENCHMARK(AllocateFree)->Arg(64)->Arg(4096)->ThreadRange(1, 8);

void StringFromNarrow(benchmark::State& state) {
  const std::string text(static_cast<std::size_t>(state.range(0)), 'p');
  for (auto _ : state) {
    VQ::UniString s(text.c_str(), VQ_CHARCODE_SYSTEM);
    benchmark::DoNotOptimize(VQ::GetData(s));
  }
}
BENCHMARK(StringFromNarrow)->Arg(20)->Arg(200);

void StringFromNonAsciiNarrow(benchmark::State& state) {
  // Each piece is 10 bytes but 7 characters, so 20 rounds give exactly 200 bytes that decode to
  // 140 characters.
  std::string text;
  while (text.size() < 200) text += "caf\xc3\xa9 \xe2\x82\xac ";
  for (auto _ : state) {
    VQ::UniString s(text.c_str(), VQ_CHARCODE_UTF8);
    benchmark::DoNotOptimize(VQ::GetData(s));
  }
}
BENCHMARK(StringFromNonAsciiNarrow);

void ConcatenateThree(benchmark::State& state) {
  const VQ::UniString path("/builds/oda/Kernel/Source/Database/OdDbObject.cpp", VQ_CHARCODE_SYSTEM);
  const VQ::UniString line("1234", VQ_CHARCODE_SYSTEM);
  for (auto _ : state) {
    // The sum is built in two steps, path + line first, and the key's destruction at the end of
    // each iteration is timed too.
    VQ::UniString key = path + line + ":";
    benchmark::DoNotOptimize(VQ::GetData(key));
  }
}
BENCHMARK(ConcatenateThree);

void ToCStrUtf8(benchmark::State& state) {
  const VQ::UniString path("/builds/oda/Kernel/Source/Database/OdDbObject.cpp", VQ_CHARCODE_SYSTEM);
  for (auto _ : state) {
    VQ::UniString::CStr text = path.ToCStr(VQ_CHARCODE_UTF8);
    benchmark::DoNotOptimize(text.text);
  }
}
BENCHMARK(ToCStrUtf8);

void HashValue(benchmark::State& state) {
  // Made once, before the loop, so that only the hashing is timed.
  const VQ::UniString key("/builds/oda/Kernel/Source/Database/OdDbObject.cpp1234",
                          VQ_CHARCODE_SYSTEM);
  for (auto _ : state) benchmark::DoNotOptimize(key.GenerateHashValue());
}
BENCHMARK(HashValue);

void DebugPrintfDiscarded(benchmark::State& state) {
  // The library holds all threads at the loop's start and again at its end, so no thread turns
  // discarding off while another is still printing.
  VQTesting::DiscardDebugOutput(true);
  for (auto _ : state) DBPrintf("File: %s\nLine: %d\n", "/builds/oda/OdDbObject.cpp", 1234);
  VQTesting::DiscardDebugOutput(false);
}
BENCHMARK(DebugPrintfDiscarded)->ThreadRange(1, 8);

}  // namespace

BENCHMARK_MAIN();
