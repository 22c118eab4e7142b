// A copy of the module loaded beside the one a benchmark program links, with statics of
// its own: the handler reads its assertion rules once per process and module, so one run
// measures it under several sets of rules side by side only through such copies. Linux
// only; the copy lives in an anonymous memory file, so nothing is written to disk.
#pragma once

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "IOCommonExportNames.hpp"
#include "TD_RootTesting.hpp"
#include "assert_filter/AssertionRules.hpp"
#include "assert_filter/OverrideODAAssertHandler.hpp"

namespace AssertFilterCases {

// The handler of a fresh copy of the linked module, installed and called once with the
// variable set to `rules` (then unset again), so that its rules are read; null, with a
// message, when the copy cannot be made. The copy stays loaded.
inline OdAssertFuncPtr LoadHandlerWithRules(const char* rules, const char* expression,
                                            const char* path, int line) {
  Dl_info linked{};
  if (::dladdr(reinterpret_cast<void*>(&OAH::OverrideODAAssertHandler), &linked) == 0 ||
      linked.dli_fname == nullptr) {
    std::fprintf(stderr, "cannot find the linked module's file\n");
    return nullptr;
  }
  const int original = ::open(linked.dli_fname, O_RDONLY | O_CLOEXEC);
  const int copy = ::memfd_create("IOCommon-copy", MFD_CLOEXEC);
  bool copied = original >= 0 && copy >= 0;
  char buffer[1 << 16];
  for (ssize_t got = 0; copied && (got = ::read(original, buffer, sizeof buffer)) != 0;) {
    copied = got > 0 && ::write(copy, buffer, static_cast<std::size_t>(got)) == got;
  }
  if (original >= 0) ::close(original);
  if (!copied) {
    std::fprintf(stderr, "cannot copy %s\n", linked.dli_fname);
    return nullptr;
  }
  const std::string name = "/proc/self/fd/" + std::to_string(copy);
  void* const module = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  void* const symbol = module != nullptr ? ::dlsym(module, IOCOMMON_EXPORT_OverrideODAAssertHandler)
                                         : nullptr;
  if (symbol == nullptr) {
    std::fprintf(stderr, "cannot load a copy of %s: %s\n", linked.dli_fname, ::dlerror());
    return nullptr;
  }
  const OdAssertFuncPtr before = ODATesting::InstalledAssertFunc();
  reinterpret_cast<void (*)(VQ::Optional<OdAssertFuncPtr>)>(symbol)({});
  const OdAssertFuncPtr handler = ODATesting::InstalledAssertFunc();
  odSetAssertFunc(before);
  ::setenv(OAH::kAssertionRulesVariable, rules, 1);
  handler(expression, path, line);
  ::unsetenv(OAH::kAssertionRulesVariable);
  return handler;
}

}  // namespace AssertFilterCases
