#include <cstdio>
#include <cstdlib>

#include "AssertRuntime.hpp"
#include "Platform.hpp"

namespace ODA {

void DefaultAssertFunc(const char* expression, const char* fileName, int lineNumber) noexcept {
  // A single write, so that lines of assertions raised on several threads do not mix.
  static const char kFormat[] = "ODA assertion: %s:%d: %s\n";
  const char* const file = fileName != nullptr ? fileName : "(null)";
  const char* const text = expression != nullptr ? expression : "(null)";
  char stack[1024];
  const int length = std::snprintf(stack, sizeof stack, kFormat, file, lineNumber, text);
  if (length < 0) return;
  const std::size_t bytes = static_cast<std::size_t>(length);
  if (bytes < sizeof stack) {
    Platform::WriteStandardError(stack, bytes);
    return;
  }
  char* const heap = static_cast<char*>(std::malloc(bytes + 1));
  if (heap == nullptr) {
    // Out of memory: the cut line is better than none.
    Platform::WriteStandardError(stack, sizeof stack - 1);
    return;
  }
  std::snprintf(heap, bytes + 1, kFormat, file, lineNumber, text);
  Platform::WriteStandardError(heap, bytes);
  std::free(heap);
}

}  // namespace ODA
