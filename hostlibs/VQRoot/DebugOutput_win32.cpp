// Debug output and debugger detection on Windows. Each piece goes to standard error (the
// process's STD_ERROR_HANDLE, which the C runtime also sets when descriptor 2 is
// redirected) and to the debugger's output through OutputDebugStringA.
#include <cstring>

#include <windows.h>

#include "Platform.hpp"

namespace VQ::Platform {

namespace {

void WriteToStandardError(const char* text, std::size_t bytes) noexcept {
  // None in a process without a console or redirection (a GUI host): nothing to write.
  const HANDLE handle = ::GetStdHandle(STD_ERROR_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  // One WriteFile per piece: a piece from another thread never lands inside this one.
  // Bytes go out unchanged, without the C runtime's text-mode newline translation.
  while (bytes > 0) {
    const DWORD chunk = bytes > 0x40000000u ? 0x40000000u : static_cast<DWORD>(bytes);
    DWORD written = 0;
    if (!::WriteFile(handle, text, chunk, &written, nullptr) || written == 0) return;
    text += written;
    bytes -= written;
  }
}

void WriteToDebugger(const char* text, std::size_t bytes) noexcept {
  // OutputDebugStringA takes zero-terminated text; longer pieces go in parts.
  char part[1024];
  while (bytes > 0) {
    const std::size_t size = bytes < sizeof part - 1 ? bytes : sizeof part - 1;
    std::memcpy(part, text, size);
    part[size] = '\0';
    ::OutputDebugStringA(part);
    text += size;
    bytes -= size;
  }
}

// Windows promises no size up to which a write to a pipe or console stays whole, and a
// long piece reaches the debugger in parts: each piece holds the lock until both streams
// have all of it.
SRWLOCK gPieceLock = SRWLOCK_INIT;

}  // namespace

void WriteDebugOutput(const char* text, std::size_t bytes) noexcept {
  ::AcquireSRWLockExclusive(&gPieceLock);
  WriteToStandardError(text, bytes);
  WriteToDebugger(text, bytes);
  ::ReleaseSRWLockExclusive(&gPieceLock);
}

bool IsDebuggerAttached() noexcept { return ::IsDebuggerPresent() != FALSE; }

void BreakIntoDebugger() noexcept { ::DebugBreak(); }

}  // namespace VQ::Platform
