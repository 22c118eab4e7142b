#include "StandardOutput.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string>

#if defined(_WIN32)
#  include <fcntl.h>
#  include <io.h>
#else
#  include <pthread.h>
#  include <signal.h>
#  include <time.h>
#endif

namespace Driver {
namespace {

// A write that would make a file larger than the process's size limit raises SIGXFSZ,
// which ends the process by default. Held back while the object lives, such a write fails
// with EFBIG instead, and the signal it leaves pending is taken back (one that was pending
// before stays).
class FileSizeSignalHeld {
public:
  FileSizeSignalHeld() noexcept {
#if !defined(_WIN32)
    sigemptyset(&signal_);
    sigaddset(&signal_, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &signal_, &previous_);
    pendingBefore_ = sigismember(&previous_, SIGXFSZ) == 1 && Pending();
#endif
  }
  ~FileSizeSignalHeld() {
#if !defined(_WIN32)
    if (!pendingBefore_ && Pending()) {
      const timespec now{0, 0};
      while (sigtimedwait(&signal_, nullptr, &now) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
#endif
  }
  FileSizeSignalHeld(const FileSizeSignalHeld&) = delete;
  FileSizeSignalHeld& operator=(const FileSizeSignalHeld&) = delete;

private:
#if !defined(_WIN32)
  static bool Pending() noexcept {
    sigset_t pending;
    sigemptyset(&pending);
    return sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ) == 1;
  }
  sigset_t signal_;
  sigset_t previous_;
  bool pendingBefore_ = false;
#endif
};

}  // namespace

void UseBinaryStandardStreams() noexcept {
#if defined(_WIN32)
  // A stream with no handle behind it (a program started without one) is left alone, and
  // so is a console as standard input, where Ctrl+Z ends the input only in text mode.
  for (std::FILE* stream : {stdin, stdout, stderr}) {
    const int descriptor = ::_fileno(stream);
    if (descriptor < 0 || (stream == stdin && ::_isatty(descriptor))) continue;
    ::_setmode(descriptor, _O_BINARY);
  }
#endif
}

void WriteStandardOutput(std::string_view text) {
  int error = 0;
  {
    const FileSizeSignalHeld held;
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    // The flush is where a buffered write meets the descriptor: it fails there, or not at
    // all.
    if (written && std::fflush(stdout) == 0 && !std::ferror(stdout)) return;
    error = errno;
  }
  throw std::runtime_error(std::string("cannot write standard output: ") +
                           (error != 0 ? std::strerror(error) : "unknown error"));
}

void WriteStandardError(std::string_view line) noexcept {
  const FileSizeSignalHeld held;
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace Driver
