// DBPrintf and DBBreak. Each DBPrintf call formats its piece on the stack (or in a
// malloc block when long: never the memory manager, whose accounting tests watch) and
// hands it to the platform writer in one call, which keeps pieces from concurrent threads
// whole. Formatting takes no lock; only test capture and the platform writer do.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "Platform.hpp"
#include "VQRootHooks.hpp"
#include "host/VQRoot.hpp"

namespace {

// Pieces are formatted into a stack buffer of this size first.
constexpr std::size_t kStackPiece = 1024;

const char* Shown(const char* text) noexcept { return text != nullptr ? text : "(null)"; }

void Emit(const char* text, std::size_t bytes) noexcept {
  if (VQ::Hooks::DebugPiece(text, bytes)) VQ::Platform::WriteDebugOutput(text, bytes);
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
  const std::size_t bytes = static_cast<std::size_t>(length);
  if (bytes < kStackPiece) {
    Emit(stack, bytes);
    return;
  }
  // Formatted again into a block of its size; out of memory, the truncated piece is
  // better than none.
  char* const heap = static_cast<char*>(std::malloc(bytes + 1));
  if (heap == nullptr) {
    Emit(stack, kStackPiece - 1);
    return;
  }
  va_start(arguments, format);
  std::vsnprintf(heap, bytes + 1, format, arguments);
  va_end(arguments);
  Emit(heap, bytes);
  std::free(heap);
}

// One line on the debug output, then a break only when a debugger is there to catch it
// (an unattended process must not die of SIGTRAP).
void DBBreak(const char* path, unsigned int line, const char* message, const char* expression,
             const char* extra1, const char* extra2) {
  VQ::Hooks::DBBreakCalled(path, line, message, expression, extra1, extra2);
  DBPrintf("DBBreak: %s:%u: %s\n", Shown(path), line, Shown(expression));
  if (VQ::Platform::IsDebuggerAttached()) VQ::Platform::BreakIntoDebugger();
}
