#include <cstdio>
#include <cstdlib>

#if !defined(_WIN32)
#  include <cerrno>
#  include <ctime>

#  include <pthread.h>
#  include <signal.h>
#  include <unistd.h>
#endif

#include "AssertRuntime.hpp"

namespace ODA {

namespace {

#if !defined(_WIN32)
// One write, with SIGPIPE blocked in this thread: standard error a pipe whose reader has
// gone must not end the process. The signal that such a write leaves pending is taken
// back, unless one was pending (and blocked) before.
void WriteLine(const char* text, std::size_t bytes) noexcept {
  sigset_t pipe;
  sigset_t previous;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, &previous);
  const auto pending = [] {
    sigset_t set;
    sigemptyset(&set);
    return sigpending(&set) == 0 && sigismember(&set, SIGPIPE) == 1;
  };
  const bool pendingBefore = sigismember(&previous, SIGPIPE) == 1 && pending();
  while (bytes > 0) {
    const ssize_t written = ::write(STDERR_FILENO, text, bytes);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EPIPE && !pendingBefore && pending()) {
        const timespec now{0, 0};
        while (sigtimedwait(&pipe, nullptr, &now) < 0 && errno == EINTR) {
        }
      }
      break;
    }
    text += written;
    bytes -= static_cast<std::size_t>(written);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}
#else
void WriteLine(const char* text, std::size_t bytes) noexcept {
  std::fwrite(text, 1, bytes, stderr);
  std::fflush(stderr);
}
#endif

}  // namespace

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
    WriteLine(stack, bytes);
    return;
  }
  char* const heap = static_cast<char*>(std::malloc(bytes + 1));
  if (heap == nullptr) {
    WriteLine(stack, sizeof stack - 1);  // out of memory: the cut line is better than none
    return;
  }
  std::snprintf(heap, bytes + 1, kFormat, file, lineNumber, text);
  WriteLine(heap, bytes);
  std::free(heap);
}

}  // namespace ODA
