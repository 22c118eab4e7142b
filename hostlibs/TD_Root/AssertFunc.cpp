#include "OdAssert.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "Platform.hpp"
#include "TD_RootControlState.hpp"
#include "TD_RootHooks.hpp"
#include "host/TD_Root.hpp"

namespace ODA {

std::atomic<OdAssertFuncPtr>& AssertFuncSlot() noexcept {
  // Constant-initialised: usable from other libraries' static initialisers.
  static std::atomic<OdAssertFuncPtr> slot{nullptr};
  return slot;
}

namespace {

// The built-in callback: one line on standard error, in a single write, so that lines of
// assertions raised on several threads do not mix.
void DefaultAssertFunc(const char* expression, const char* fileName, int lineNumber) noexcept {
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

}  // namespace
}  // namespace ODA

OdAssertFuncPtr odSetAssertFunc(OdAssertFuncPtr assertFunc) {
  ODA::Hooks::SetAssertFuncCalled();
  return ODA::AssertFuncSlot().exchange(assertFunc, std::memory_order_acq_rel);
}

void OdAssert(const char* expression, const char* fileName, int lineNumber) {
  // One load: a callback replaced meanwhile is either called whole or not at all.
  const OdAssertFuncPtr installed = ODA::AssertFuncSlot().load(std::memory_order_acquire);
  if (installed != nullptr) {
    installed(expression, fileName, lineNumber);
  } else {
    ODA::DefaultAssertFunc(expression, fileName, lineNumber);
  }
}
