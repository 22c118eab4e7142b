// Debug output and debugger detection on POSIX systems (Linux's /proc for the latter).
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "Platform.hpp"

namespace VQ::Platform {

void WriteDebugOutput(const char* text, std::size_t bytes) noexcept {
  // One write per piece; the loop only resumes after a signal or a short write to a pipe.
  while (bytes > 0) {
    const ssize_t written = ::write(STDERR_FILENO, text, bytes);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text += written;
    bytes -= static_cast<std::size_t>(written);
  }
}

bool IsDebuggerAttached() noexcept {
  const int file = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  char status[4096];
  std::size_t size = 0;
  while (size < sizeof status - 1) {
    const ssize_t got = ::read(file, status + size, sizeof status - 1 - size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    size += static_cast<std::size_t>(got);
  }
  ::close(file);
  status[size] = '\0';
  const char* const field = std::strstr(status, "\nTracerPid:");
  if (field == nullptr) return false;
  return std::strtol(field + std::strlen("\nTracerPid:"), nullptr, 10) != 0;
}

void BreakIntoDebugger() noexcept { std::raise(SIGTRAP); }

}  // namespace VQ::Platform
