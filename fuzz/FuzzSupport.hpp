// Helpers shared by the fuzz targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace FuzzSupport {

// Stops the run with a message libFuzzer shows beside the crashing input.
[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

#define FUZZ_CHECK(condition) ((condition) ? static_cast<void>(0) : ::FuzzSupport::Fail(#condition))

// The input cut at its first `parts - 1` NUL bytes; the last part keeps whatever follows
// (NULs included). Fewer NULs give fewer parts; the missing ones are empty.
inline std::vector<std::string> SplitOnNul(const std::uint8_t* data, std::size_t size,
                                           std::size_t parts) {
  std::vector<std::string> result;
  const char* text = reinterpret_cast<const char*>(data);
  std::size_t start = 0;
  for (std::size_t i = 0; i < size && result.size() + 1 < parts; ++i) {
    if (text[i] == '\0') {
      result.emplace_back(text + start, i - start);
      start = i + 1;
    }
  }
  result.emplace_back(text + start, size - start);
  while (result.size() < parts) result.emplace_back();
  return result;
}

}  // namespace FuzzSupport
