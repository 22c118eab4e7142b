// VQRoot on POSIX systems (Linux's /proc for debugger detection): what Platform.hpp
// declares.
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "IniParser.hpp"
#include "Platform.hpp"
#include "PreferenceRoots.hpp"
#include "StandardError_posix.hpp"
#include "TextConversion.hpp"

namespace VQ::Platform {

// ---- Narrow text ----------------------------------------------------------------------
// The system's narrow encoding is taken to be UTF-8, whatever the locale says: paths and
// messages the module handles are UTF-8 here.

std::size_t NarrowSystemToUtf16(const char* text, std::size_t bytes, unsigned short* out) {
  return Detail::Utf8ToUtf16(text, bytes, out);
}

std::size_t Utf16ToNarrowSystem(const unsigned short* units, std::size_t length, char* out) {
  return Detail::Utf16ToUtf8(units, length, out);
}

// ---- Debug output and the debugger ----------------------------------------------------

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
// Initialised statically and never destroyed: output may come at exit.
#if defined(__GLIBC__)
#  define VQ_PIECE_LOCK_INITIALIZER PTHREAD_RWLOCK_WRITER_NONRECURSIVE_INITIALIZER_NP
#else
#  define VQ_PIECE_LOCK_INITIALIZER PTHREAD_RWLOCK_INITIALIZER
#endif
pthread_rwlock_t gPieceLock = VQ_PIECE_LOCK_INITIALIZER;

// How this thread holds gPieceLock.
enum PieceHold : int { kNotHeld, kHeldShared, kHeldAlone };

// The pieces this thread is writing now, and how its outermost one holds the lock. More
// than one is a piece written from a signal handler that came during a write of this
// thread, which must not wait for the lock: its own outer piece holds it, and the lock
// (read holders have no owner) cannot tell. Read straight off the thread pointer (the
// initial-exec model): no call into the loader, which a handler must not make.
#if defined(__ELF__) && defined(__GNUC__)
#  define VQ_INITIAL_EXEC __attribute__((tls_model("initial-exec")))
#else
#  define VQ_INITIAL_EXEC
#endif
VQ_INITIAL_EXEC thread_local int tPiecesWriting = 0;
VQ_INITIAL_EXEC thread_local PieceHold tPieceHold = kNotHeld;

// In a child the lock is in whatever state fork found it, held perhaps by threads the
// child does not have. Unlocking it there would not help: the library tells a write
// unlock from a read unlock by the calling thread, which is new in the child. So the
// child starts it afresh, taken again as its one thread held it when that thread forked
// from inside a write (a handler of a signal that came during one), so that the write
// releases what it holds when it ends. Nothing is taken before the fork (no prepare
// handler): a fork from inside a write has nothing to wait for.
void RenewPieceLockInChild() noexcept {
  const pthread_rwlock_t fresh = VQ_PIECE_LOCK_INITIALIZER;
  gPieceLock = fresh;
  int taken = 0;
  if (tPieceHold == kHeldAlone) taken = pthread_rwlock_wrlock(&gPieceLock);
  if (tPieceHold == kHeldShared) taken = pthread_rwlock_rdlock(&gPieceLock);
  if (taken != 0) tPieceHold = kNotHeld;
}

// Registered when the library loads; unloading it takes the handler off again.
const int gPieceLockForkHandler = pthread_atfork(nullptr, nullptr, RenewPieceLockInChild);

// The regular file at path, opened for reading, or -1 (also for anything else in its
// place). Opened without blocking and checked after opening: a FIFO, a terminal or a link
// to standard input there would otherwise wait for input that may never come, and the
// first assertion of the process (and every thread behind it) with it.
int OpenRegularFile(const char* path) noexcept {
  int fd = -1;
  do {
    fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  struct stat info;
  if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads up to `capacity` bytes (fewer at the end of the file) and closes the file; -1 on
// a read error.
std::ptrdiff_t ReadAndClose(int fd, char* buffer, std::size_t capacity) noexcept {
  std::size_t size = 0;
  bool failed = false;
  while (size < capacity) {
    const ssize_t got = ::read(fd, buffer + size, capacity - size);
    if (got < 0 && errno == EINTR) continue;
    failed = got < 0;
    if (got <= 0) break;
    size += static_cast<std::size_t>(got);
  }
  ::close(fd);
  return failed ? -1 : static_cast<std::ptrdiff_t>(size);
}

}  // namespace

void WriteDebugOutput(const char* text, std::size_t bytes) noexcept {
  if (bytes == 0) return;
  const int saved = errno;  // a caller's errno survives its debug output
  // The compiler may not move the count across the calls: a signal handler reads it.
  ++tPiecesWriting;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (tPiecesWriting == 1) {
    // A lock call that fails (too many readers, a lock this thread holds already) leaves
    // the piece to go out without it: nothing is unlocked that this piece did not take.
    const PieceHold wanted = bytes > kAtomicWrite ? kHeldAlone : kHeldShared;
    const int taken = wanted == kHeldAlone ? pthread_rwlock_wrlock(&gPieceLock)
                                           : pthread_rwlock_rdlock(&gPieceLock);
    if (taken == 0) tPieceHold = wanted;
    std::atomic_signal_fence(std::memory_order_seq_cst);
  }
  // Held until the whole piece is written or dropped. A nested piece goes out at once,
  // inside the outer one, rather than waiting for ever.
  HostLibs::WriteStandardError(text, bytes);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (tPiecesWriting == 1 && tPieceHold != kNotHeld) {
    // Nothing more can be done about a failed unlock; the hold ends either way.
    static_cast<void>(pthread_rwlock_unlock(&gPieceLock));
    tPieceHold = kNotHeld;
  }
  std::atomic_signal_fence(std::memory_order_seq_cst);
  --tPiecesWriting;
  errno = saved;
}

bool IsDebuggerAttached() noexcept {
  const int fd = OpenRegularFile("/proc/self/status");
  char status[4096];
  const std::ptrdiff_t size = fd < 0 ? -1 : ReadAndClose(fd, status, sizeof status - 1);
  if (size < 0) return false;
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
  struct sigaction ignore {};
  ignore.sa_handler = IgnoreTrap;
  sigemptyset(&ignore.sa_mask);
  struct sigaction previous;
  if (sigaction(SIGTRAP, &ignore, &previous) != 0) return;
  std::raise(SIGTRAP);
  sigaction(SIGTRAP, &previous, nullptr);
}

void StopProcess() noexcept { std::abort(); }

// ---- Preferences ------------------------------------------------------------------------
// The user's store is an INI file in the XDG configuration folder,
// $XDG_CONFIG_HOME/Brannoc/Preferences.ini, or ~/.config when that variable is unset,
// empty or relative (as the XDG rules require). A HOME that is unset, empty or relative
// gives no store: a relative one would name a file wherever the process runs, which the
// data folder refuses for the same HOME.

namespace {

// Files larger than this are an empty store rather than read.
constexpr std::size_t kMaxPreferenceFileBytes = 1u << 20;

// A root over the text of the INI file (IniParser.hpp), read once when the root opens.
// A file that is missing, unreadable, too large or not a regular file gives an empty
// text: an empty store, in which every value reads as absent.
class IniFileRoot final : public Detail::PreferenceRoot {
public:
  explicit IniFileRoot(std::string text) : text_(std::move(text)) {}

private:
  int Read(const char* section, const char* valueName, bool* value, bool defaultValue) override {
    std::optional<bool> found;
    if (section != nullptr && valueName != nullptr) {
      if (const std::optional<std::string_view> text =
              Detail::FindIniValue(text_, section, valueName)) {
        found = Detail::ParseIniBool(*text);
      }
    }
    if (value != nullptr) *value = found.value_or(defaultValue);
    return found ? 0 : 1;
  }

  std::string text_;
};

std::string ReadStoreFile(const std::string& path) {
  std::string text;
  const int fd = OpenRegularFile(path.c_str());
  if (fd < 0) return text;
  // One byte beyond the cap tells a file at the cap from a larger one.
  text.resize(kMaxPreferenceFileBytes + 1);
  const std::ptrdiff_t size = ReadAndClose(fd, &text[0], text.size());
  const bool usable = size >= 0 && static_cast<std::size_t>(size) <= kMaxPreferenceFileBytes;
  text.resize(usable ? static_cast<std::size_t>(size) : 0);
  return text;
}

}  // namespace

VQPref::IRoot* OpenUserPreferences() {
  std::string folder;
  const char* const config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') {
    folder = config;
  } else {
    const char* const home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return nullptr;
    folder = std::string(home) + "/.config";
  }
  return Detail::NewRoot<IniFileRoot>(ReadStoreFile(folder + "/Brannoc/Preferences.ini"));
}

}  // namespace VQ::Platform
