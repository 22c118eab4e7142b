// Debug output and debugger detection on POSIX systems (Linux's /proc for the latter).
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include "Platform.hpp"

namespace VQ::Platform {

namespace {

#if defined(PIPE_BUF)
constexpr std::size_t kAtomicWrite = PIPE_BUF;
#else
constexpr std::size_t kAtomicWrite = _POSIX_PIPE_BUF;
#endif

// Keeps pieces whole. A write of at most kAtomicWrite bytes to a pipe is atomic, so such
// pieces only share the lock; a longer one may be split by the system (a pipe takes it in
// parts as the reader drains it), and another piece written meanwhile would land inside
// it, so it holds the lock alone until its last byte is out. Writers are preferred where
// the library offers it, so that a stream of short pieces cannot hold a long one back.
class PieceLock {
public:
  PieceLock() noexcept {
    pthread_rwlockattr_t attributes;
    pthread_rwlockattr_init(&attributes);
#if defined(__GLIBC__)
    pthread_rwlockattr_setkind_np(&attributes, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
#endif
    pthread_rwlock_init(&lock_, &attributes);
    pthread_rwlockattr_destroy(&attributes);
  }
  PieceLock(const PieceLock&) = delete;
  PieceLock& operator=(const PieceLock&) = delete;

  void Lock(bool alone) noexcept {
    if (alone) {
      pthread_rwlock_wrlock(&lock_);
    } else {
      pthread_rwlock_rdlock(&lock_);
    }
  }
  void Unlock() noexcept { pthread_rwlock_unlock(&lock_); }

private:
  pthread_rwlock_t lock_;
};

PieceLock& ThePieceLock() noexcept {
  static PieceLock* const lock = new PieceLock;  // never destroyed: output may come at exit
  return *lock;
}

// While alive, SIGPIPE is blocked in the calling thread, so that writing to a pipe whose
// reader has gone fails with EPIPE instead of ending the process. Consume() takes back
// the signal such a write left pending, unless one was pending before (it belongs to
// someone else and stays).
class PipeSignalBlock {
public:
  PipeSignalBlock() noexcept {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
    // Unblocked before, nothing could have been pending for this thread.
    if (sigismember(&previous_, SIGPIPE) == 1) pendingBefore_ = IsPending();
  }
  PipeSignalBlock(const PipeSignalBlock&) = delete;
  PipeSignalBlock& operator=(const PipeSignalBlock&) = delete;
  ~PipeSignalBlock() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

  void Consume() noexcept {
    if (pendingBefore_ || !IsPending()) return;
    const timespec now{0, 0};
    while (sigtimedwait(&pipe_, nullptr, &now) < 0 && errno == EINTR) {
    }
  }

private:
  static bool IsPending() noexcept {
    sigset_t pending;
    sigemptyset(&pending);
    return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
  }

  sigset_t pipe_;
  sigset_t previous_;
  bool pendingBefore_ = false;
};

}  // namespace

void WriteDebugOutput(const char* text, std::size_t bytes) noexcept {
  if (bytes == 0) return;
  const int saved = errno;  // a caller's errno survives its debug output
  PipeSignalBlock signalBlock;
  PieceLock& lock = ThePieceLock();
  lock.Lock(bytes > kAtomicWrite);
  // The loop resumes after a signal or a short write, still holding the lock. A piece
  // that cannot be written (no reader, no room, no standard error) is dropped.
  while (bytes > 0) {
    const ssize_t written = ::write(STDERR_FILENO, text, bytes);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EPIPE) signalBlock.Consume();
      break;
    }
    text += written;
    bytes -= static_cast<std::size_t>(written);
  }
  lock.Unlock();
  errno = saved;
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

namespace {

void IgnoreTrap(int) {}

}  // namespace

void BreakIntoDebugger() noexcept {
  // TracerPid tells that some process traces this one, not that it is a debugger: strace
  // or a profiler hands the signal back to be delivered, and by default SIGTRAP would end
  // the process. A debugger stops at the signal before any handler runs, so a handler
  // that does nothing keeps the stop and removes the ending. The disposition is
  // process-wide: the lock keeps two breaks on different threads from restoring each
  // other's handler.
  static std::mutex* const breakLock = new std::mutex;
  std::lock_guard<std::mutex> guard(*breakLock);
  struct sigaction ignore;
  std::memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = IgnoreTrap;
  sigemptyset(&ignore.sa_mask);
  struct sigaction previous;
  if (sigaction(SIGTRAP, &ignore, &previous) != 0) return;
  std::raise(SIGTRAP);
  sigaction(SIGTRAP, &previous, nullptr);
}

}  // namespace VQ::Platform
