// Writing to standard error on POSIX systems, shared by the libraries that print there.
#pragma once

#include <cerrno>
#include <cstddef>
#include <ctime>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace HostLibs {

// Writes all the bytes to standard error, resuming after a signal or a short write; bytes
// that cannot be written (no reader, no room, no standard error) are dropped. SIGPIPE is
// blocked in this thread meanwhile, so that writing to a pipe whose reader has gone fails
// with EPIPE instead of ending the process. The signal such a write leaves pending is
// taken back, unless one was pending before (it belongs to someone else and stays);
// unblocked before, nothing could have been pending for this thread.
inline void WriteStandardError(const char* text, std::size_t bytes) noexcept {
  const auto pipeSignalPending = [] {
    sigset_t pending;
    sigemptyset(&pending);
    return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
  };
  sigset_t pipe;
  sigset_t previous;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, &previous);
  const bool pendingBefore = sigismember(&previous, SIGPIPE) == 1 && pipeSignalPending();
  while (bytes > 0) {
    const ssize_t written = ::write(STDERR_FILENO, text, bytes);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EPIPE && !pendingBefore && pipeSignalPending()) {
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

}  // namespace HostLibs
