#include <cerrno>
#include <ctime>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include "Platform.hpp"

namespace ODA {
namespace Platform {

// One write, with SIGPIPE blocked in this thread: standard error a pipe whose reader has
// gone must not end the process. The signal that such a write leaves pending is taken
// back, unless one was pending (and blocked) before.
void WriteStandardError(const char* text, std::size_t bytes) noexcept {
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

}  // namespace Platform
}  // namespace ODA
