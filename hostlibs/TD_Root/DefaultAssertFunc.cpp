#include <cstdio>

#include "AssertRuntime.hpp"

namespace ODA {

void DefaultAssertFunc(const char* expression, const char* fileName, int lineNumber) noexcept {
  // A single call, so that lines of assertions raised on several threads do not mix.
  std::fprintf(stderr, "ODA assertion: %s:%d: %s\n", fileName != nullptr ? fileName : "(null)",
               lineNumber, expression != nullptr ? expression : "(null)");
}

}  // namespace ODA
