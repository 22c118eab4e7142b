// DBPrintf. Each call formats its piece on the stack (or in a malloc block when long:
// never the memory manager, whose accounting tests watch) and hands it to the platform
// writer in one call, which keeps pieces from concurrent threads whole. Formatting takes
// no lock; only test capture and the platform writer do.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "Platform.hpp"
#include "VQRootHooks.hpp"
#include "host/VQRoot.hpp"

namespace {

// Pieces are formatted into a stack buffer of this size first.
constexpr std::size_t kStackPiece = 1024;

void Emit(const char* text, std::size_t bytes) noexcept {
  if (VQ::Hooks::DebugPiece(text, bytes)) VQ::Platform::WriteDebugOutput(text, bytes);
}

// A piece of `length` bytes that did not fit: formatted again, with its arguments started
// afresh, into a block of its size.
#if defined(__GNUC__)
__attribute__((format(printf, 3, 0)))
#endif
void EmitLongPiece(const char* stack, int length, const char* format,
                   std::va_list arguments) noexcept {
  const std::size_t bytes = static_cast<std::size_t>(length);
  char* const heap = static_cast<char*>(std::malloc(bytes + 1));
  if (heap == nullptr) {
    // Out of memory: the truncated piece is better than none.
    Emit(stack, kStackPiece - 1);
    return;
  }
  std::vsnprintf(heap, bytes + 1, format, arguments);
  Emit(heap, bytes);
  std::free(heap);
}

}  // namespace

// Written out rather than forwarded to a va_list helper: taking a copy of a va_list
// costs a stall on every piece (its fields were just stored one by one), and the
// arguments can simply be started afresh for the rare second pass.
void DBPrintf(const char* format, ...) {
  if (format == nullptr) return;
  char stack[kStackPiece];
  std::va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(stack, sizeof stack, format, arguments);
  va_end(arguments);
  if (length < 0) return;  // a format the C library refused: nothing to emit
  if (static_cast<std::size_t>(length) < kStackPiece) {
    Emit(stack, static_cast<std::size_t>(length));
    return;
  }
  va_start(arguments, format);
  EmitLongPiece(stack, length, format, arguments);
  va_end(arguments);
}
