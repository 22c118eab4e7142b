// A host that ends the process while other threads raise assertions: the program loads
// the module by file, installs its handler under assertion rules, starts six threads that
// raise without end (dropped, reported, counted and `once` assertions, new sites among
// them) and, once each has raised, ends the process: exit() natively, and under Windows
// ExitProcess as well (argument "exitprocess"). The module must leave its state as it is
// then, so the process ends at once, and no thread still inside the handler finds freed
// state (the sanitizers watch natively). Exit status 0 from exit; 3 when set-up failed.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#if defined(_WIN32)
#  include <windows.h>
#endif

#include "ModuleFile.hpp"
#include "TD_RootTesting.hpp"
#include "VQRootTesting.hpp"
#include "host/TD_Root.hpp"

namespace {

const char kRules[] = "ignore:Ignored.cpp;count:Counted.cpp;once:Once.cpp";

ModuleFile::OverrideFn LoadOverride() {
  const ModuleFile::ModuleHandle module = ModuleFile::LoadModule();
  if (module == nullptr) return nullptr;
  return reinterpret_cast<ModuleFile::OverrideFn>(
      ModuleFile::FindFunction(module, ModuleFile::kOverrideSymbol));
}

constexpr int kThreads = 6;
std::atomic<int> raising{0};

// Natively the threads keep bringing new sites too, so that some are in the handler's
// first-call path (location, rules, allocation) when the process exits. Under Windows
// they raise the sites the main thread raised first: a thread ended while it holds the
// heap's lock (as one allocating there would) makes Wine's own shutdown wait for ever,
// whatever the DLLs do, so there only the module's part is tried.
#if defined(_WIN32)
constexpr unsigned int kLines = 8;
#else
constexpr unsigned int kLines = 5000;
#endif

void RaiseOne(unsigned int i, int thread) {
  const char* const paths[] = {"C:\\ODA\\Ignored.cpp", "C:\\ODA\\Reported.cpp", "/oda/Counted.cpp",
                               "C:\\ODA\\Once.cpp"};
  // Long enough that a key joined from one of them and its file name takes a heap block.
  static const char* const expressions[] = {
      "pElementTrackingData != nullptr && pElementTrackingData->IsValid() && "
      "pElementTrackingData->GetOwner() == this",
      "localIndex < trackedElementIds.size() && trackedElementIds[localIndex] != kInvalidId "
      "&& !IsErased(localIndex)"};
  OdAssert(expressions[i % 2], paths[(i + static_cast<unsigned>(thread)) % 4],
           static_cast<int>(i % kLines));
}

[[noreturn]] void Raise(int thread) {
  for (unsigned int i = 0;; ++i) {
    RaiseOne(i, thread);
    if (i == 200) raising.fetch_add(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool exitProcess = argc > 1 && std::strcmp(argv[1], "exitprocess") == 0;
  VQTesting::UseMissingPreferenceStore();
  VQTesting::DiscardDebugOutput(true);
#if defined(_WIN32)
  ::SetEnvironmentVariableA("IOCOMMON_ODA_ASSERTS", kRules);
#else
  ::setenv("IOCOMMON_ODA_ASSERTS", kRules, 1);
#endif
  const ModuleFile::OverrideFn install = LoadOverride();
  if (install == nullptr) {
    std::fprintf(stderr, "ExitWhileRaising: cannot load the module\n");
    return 3;
  }
  install({});
  // Every site the threads raise under Windows, once.
  for (int thread = 0; thread < 4; ++thread) {
    for (unsigned int i = 0; i < 8; ++i) RaiseOne(i, thread);
  }
  for (int thread = 0; thread < kThreads; ++thread) std::thread(Raise, thread).detach();
  while (raising.load() < kThreads) std::this_thread::yield();
#if defined(_WIN32)
  if (exitProcess) ::ExitProcess(0);
#else
  static_cast<void>(exitProcess);
#endif
  std::exit(0);
}
