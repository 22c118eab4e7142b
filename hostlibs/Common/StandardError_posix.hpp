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
// that cannot be written (no reader, no room, a file-size limit, no standard error) are
// dropped. The signals a failed write raises at the writer, SIGPIPE (a pipe whose reader
// has gone) and SIGXFSZ (a file grown to the process's size limit), end the process by
// default: they are blocked in this thread meanwhile, so that the write fails with EPIPE
// or EFBIG instead. A signal such a write leaves pending is taken back, unless one was
// pending before (it belongs to someone else and stays); unblocked before, nothing could
// have been pending for this thread.
inline void WriteStandardError(const char* text, std::size_t bytes) noexcept {
  static constexpr struct {
    int signal;
    int error;  // what the write that raised it fails with
  } kRaised[] = {{SIGPIPE, EPIPE}, {SIGXFSZ, EFBIG}};
  constexpr std::size_t kCount = sizeof kRaised / sizeof kRaised[0];
  const auto isPending = [](int signal) {
    sigset_t pending;
    sigemptyset(&pending);
    return sigpending(&pending) == 0 && sigismember(&pending, signal) == 1;
  };
  sigset_t held;
  sigset_t previous;
  sigemptyset(&held);
  for (const auto& raised : kRaised) sigaddset(&held, raised.signal);
  pthread_sigmask(SIG_BLOCK, &held, &previous);
  bool pendingBefore[kCount];
  for (std::size_t i = 0; i < kCount; ++i) {
    const int signal = kRaised[i].signal;
    pendingBefore[i] = sigismember(&previous, signal) == 1 && isPending(signal);
  }
  while (bytes > 0) {
    const ssize_t written = ::write(STDERR_FILENO, text, bytes);
    if (written < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      for (std::size_t i = 0; i < kCount; ++i) {
        const int signal = kRaised[i].signal;
        if (error != kRaised[i].error || pendingBefore[i] || !isPending(signal)) continue;
        sigset_t own;
        sigemptyset(&own);
        sigaddset(&own, signal);
        const timespec now{0, 0};
        while (sigtimedwait(&own, nullptr, &now) < 0 && errno == EINTR) {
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
