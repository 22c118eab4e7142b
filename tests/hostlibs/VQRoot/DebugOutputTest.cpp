#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <pthread.h>
#  include <signal.h>
#  include <sys/resource.h>
#  include <sys/syscall.h>
#  include <sys/wait.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "StderrToFile.hpp"
#include "VQRootTesting.hpp"
#include "host/VQRoot.hpp"

namespace {

TEST(DebugOutputTest, DBPrintfWritesFormattedPiecesToStandardError) {
  StderrToFile redirect;
  DBPrintf("%s = %d\n", "answer", 42);
  DBPrintf("%s", std::string(5000, 'L').c_str());  // past the stack buffer
  DBPrintf("|%c|\n", 'z');
  EXPECT_EQ(redirect.Text(), "answer = 42\n" + std::string(5000, 'L') + "|z|\n");
}

// Around the stack buffer a piece is formatted into first: the arguments are read again
// for a piece that did not fit, and every piece comes out whole, as one.
TEST(DebugOutputTest, PiecesAroundTheStackBufferComeOutWhole) {
  VQTesting::StartDebugCapture();
  std::vector<std::string> expected;
  for (const std::size_t length : {1022u, 1023u, 1024u, 1025u, 3000u}) {
    const std::string text(length - 2, 'p');
    DBPrintf("%s%d", text.c_str(), 42);
    expected.push_back(text + "42");
  }
  DBBreak(std::string(2000, 'd').c_str(), 7, nullptr, "x", nullptr, nullptr);
  expected.push_back("DBBreak: " + std::string(2000, 'd') + ":7: x\n");
  EXPECT_EQ(VQTesting::StopDebugCapture(), expected);
}

TEST(DebugOutputTest, CaptureKeepsPiecesAndSuppressesTheWrite) {
  StderrToFile redirect;
  VQTesting::StartDebugCapture();
  DBPrintf("one %d", 1);
  DBPrintf("%s", std::string(3000, 'x').c_str());
  const std::vector<std::string> pieces = VQTesting::StopDebugCapture();
  EXPECT_EQ(pieces, (std::vector<std::string>{"one 1", std::string(3000, 'x')}));

  VQTesting::StartDebugCapture(true);
  DBPrintf("both");
  EXPECT_EQ(VQTesting::StopDebugCapture(), std::vector<std::string>{"both"});
  VQTesting::DiscardDebugOutput(true);
  DBPrintf("nowhere");
  VQTesting::DiscardDebugOutput(false);
  DBPrintf("after");
  EXPECT_EQ(redirect.Text(), "bothafter");
}

TEST(DebugOutputTest, PiecesFromManyThreadsNeverTear) {
  constexpr int kThreads = 8;
  constexpr int kLines = 200;
  StderrToFile redirect;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      const std::string body(300, static_cast<char>('a' + t));
      for (int i = 0; i < kLines; ++i) DBPrintf("<%d:%s>\n", t, body.c_str());
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::istringstream lines(redirect.Text());
  std::vector<int> perThread(kThreads);
  int total = 0;
  for (std::string line; std::getline(lines, line); ++total) {
    ASSERT_EQ(line.size(), 304u) << line.substr(0, 40);
    const int t = line[1] - '0';
    ASSERT_EQ(line,
              "<" + std::to_string(t) + ":" + std::string(300, static_cast<char>('a' + t)) + ">");
    ++perThread[static_cast<std::size_t>(t)];
  }
  EXPECT_EQ(total, kThreads * kLines);
  for (int count : perThread) EXPECT_EQ(count, kLines);
}

// Sends standard error into a pipe while alive, with a thread that drains it; Text()
// gives what came through once standard error is restored (the last writer gone).
class StderrToPipe {
public:
  StderrToPipe() {
#if defined(_WIN32)
    HANDLE read = nullptr;
    EXPECT_TRUE(::CreatePipe(&read, &write_, nullptr, 0));
    saved_ = ::GetStdHandle(STD_ERROR_HANDLE);
    ::SetStdHandle(STD_ERROR_HANDLE, write_);
    reader_ = std::thread([this, read] {
      char buffer[65536];
      DWORD got = 0;
      while (::ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text_.append(buffer, got);
      ::CloseHandle(read);
    });
#else
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    saved_ = ::dup(STDERR_FILENO);
    ::dup2(ends[1], STDERR_FILENO);
    ::close(ends[1]);
    reader_ = std::thread([this, read = ends[0]] {
      char buffer[65536];
      for (;;) {
        const ssize_t got = ::read(read, buffer, sizeof buffer);
        if (got <= 0) break;
        text_.append(buffer, static_cast<std::size_t>(got));
      }
      ::close(read);
    });
#endif
  }
  ~StderrToPipe() { Restore(); }
  StderrToPipe(const StderrToPipe&) = delete;
  StderrToPipe& operator=(const StderrToPipe&) = delete;

  std::string Text() {
    Restore();
    return text_;
  }

private:
  void Restore() {
    if (!reader_.joinable()) return;
#if defined(_WIN32)
    ::SetStdHandle(STD_ERROR_HANDLE, saved_);
    ::CloseHandle(write_);
#else
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
#endif
    reader_.join();
  }
#if defined(_WIN32)
  HANDLE saved_ = nullptr;
  HANDLE write_ = nullptr;
#else
  int saved_ = -1;
#endif
  std::thread reader_;
  std::string text_;
};

// Pieces far above the size a pipe takes in one go, among short ones: each comes out in
// one stretch. A piece is '<', one letter per thread repeated, '>'.
TEST(DebugOutputTest, PiecesOfAnySizeComeThroughAPipeWhole) {
  constexpr int kThreads = 8;
  const std::array<std::size_t, 4> kSizes = {100, 5000, 70000, 3000};
  constexpr int kRounds = 3;
  std::string text;
  {
    StderrToPipe redirect;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([t, &kSizes] {
        for (int round = 0; round < kRounds; ++round) {
          for (const std::size_t size : kSizes) {
            const std::string piece = "<" + std::string(size, static_cast<char>('a' + t)) + ">";
            DBPrintf("%s", piece.c_str());
          }
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    text = redirect.Text();
  }
  std::map<char, std::map<std::size_t, int>> seen;
  std::size_t at = 0;
  int torn = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('>', at);
    ASSERT_NE(end, std::string::npos) << "output ends inside a piece";
    const std::string piece = text.substr(at, end - at);
    at = end + 1;
    if (piece.size() < 2 || piece[0] != '<' ||
        piece.find_first_not_of(piece[1], 1) != std::string::npos) {
      ++torn;
      continue;
    }
    ++seen[piece[1]][piece.size() - 1];
  }
  EXPECT_EQ(torn, 0);
  ASSERT_EQ(seen.size(), std::size_t{kThreads});
  for (const auto& [letter, sizes] : seen) {
    for (const std::size_t size : kSizes) EXPECT_EQ(sizes.at(size), kRounds) << letter << size;
  }
}

#if !defined(_WIN32)

// How a child that did not end in time is reported; it is killed.
constexpr int kChildHung = 2000;

using Clock = std::chrono::steady_clock;

// A generous bound for children that should end at once: one that hangs fails the test
// instead of holding it up.
Clock::time_point ChildDeadline() { return Clock::now() + std::chrono::seconds(30); }

// Runs `body` in a child process whose standard error goes nowhere, in a process group
// of its own, so that what it forks can be stopped with it.
template <class Body>
pid_t StartChild(Body body) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::setpgid(0, 0);
    ::dup2(::open("/dev/null", O_WRONLY), STDERR_FILENO);
    ::_exit(body());
  }
  return child;
}

// How the child ended: its exit code, 1000 plus the signal that ended it, or kChildHung
// when it was still running at the deadline.
int BoundedOutcome(pid_t child, Clock::time_point deadline) {
  if (child < 0) return -1;
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0) return -1;
    if (Clock::now() > deadline) {
      ::kill(-child, SIGKILL);
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return kChildHung;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return WIFSIGNALED(status) ? 1000 + WTERMSIG(status) : WEXITSTATUS(status);
}

template <class Body>
int ChildOutcome(Body body) {
  return BoundedOutcome(StartChild(body), ChildDeadline());
}

bool SignalPending(int signal) {
  sigset_t pending;
  sigemptyset(&pending);
  return sigpending(&pending) == 0 && sigismember(&pending, signal) == 1;
}

bool SignalBlocked(int signal) {
  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  return sigismember(&mask, signal) == 1;
}

// Standard error fails every write, with the signal that ends the process by default: a
// pipe whose reader has gone (SIGPIPE) or a file at the process's size limit (SIGXFSZ).
// Debug output must still never end the process. The signal its own writes raise is taken
// back, a caller's blocked one stays pending, and the mask is as it was.
TEST(DebugOutputTest, AStandardErrorThatFailsEveryWriteNeverEndsTheProcess) {
  const struct {
    const char* name;
    int signal;
    bool blocked;        // the caller blocks the signal
    bool pendingBefore;  // ... and one is pending already
  } cases[] = {{"no reader, unblocked", SIGPIPE, false, false},
               {"no reader, blocked", SIGPIPE, true, false},
               {"no reader, pending", SIGPIPE, true, true},
               {"size limit, unblocked", SIGXFSZ, false, false},
               {"size limit, blocked", SIGXFSZ, true, false},
               {"size limit, pending", SIGXFSZ, true, true}};
  const std::string file = std::string(std::getenv("IOCOMMON_TEST_TMP")) + "/size-limited.txt";
  for (const auto& c : cases) {
    const int outcome = ChildOutcome([&c, &file] {
      ::signal(c.signal, SIG_DFL);
      sigset_t own;
      sigemptyset(&own);
      sigaddset(&own, c.signal);
      if (c.blocked) pthread_sigmask(SIG_BLOCK, &own, nullptr);
      if (c.pendingBefore) ::raise(c.signal);
      if (c.signal == SIGPIPE) {
        int ends[2];
        if (::pipe(ends) != 0) return 90;
        ::close(ends[0]);
        ::dup2(ends[1], STDERR_FILENO);
      } else {
        // Room for part of the first piece: the write that stops short is followed by one
        // that fails.
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const rlimit limit{4, RLIM_INFINITY};
        if (fd < 0 || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 90;
        ::dup2(fd, STDERR_FILENO);
      }
      DBPrintf("%s", "short piece\n");
      DBPrintf("%s", std::string(100000, 'L').c_str());
      DBBreak("p.cpp", 1, nullptr, "e", nullptr, nullptr);
      if (SignalPending(c.signal) != c.pendingBefore) return 1;
      if (SignalBlocked(c.signal) != c.blocked) return 2;
      return 0;
    });
    EXPECT_EQ(outcome, 0) << c.name << (outcome > 1000 ? ": ended by a signal" : "");
  }
  std::ifstream in(file, std::ios::binary);
  std::ostringstream written;
  written << in.rdbuf();
  EXPECT_EQ(written.str(), "shor");
}

// A child forked while other threads print, some of them holding the piece lock, prints
// as it likes: the lock starts afresh in the child. The forks come on top of long pieces
// (held alone) and short ones (shared) going into a pipe. The child's long piece differs
// in size from the printers' pieces: a sanitizer's allocator without fork handlers would
// otherwise hang in the child on a size class another thread held.
TEST(DebugOutputTest, AChildForkedWhileOtherThreadsPrintCanPrint) {
  constexpr int kChildren = 40;
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const int saved = ::dup(STDERR_FILENO);
  ::dup2(ends[1], STDERR_FILENO);
  ::close(ends[1]);
  std::thread drain([read = ends[0]] {
    char buffer[65536];
    while (::read(read, buffer, sizeof buffer) > 0) {
    }
    ::close(read);
  });
  // The control surface makes its state on the first piece; a fork while a thread makes
  // it would leave the child waiting for it, so it is made before the threads start.
  DBPrintf("%s", "");
  std::atomic<bool> stop{false};
  std::vector<std::thread> printers;
  for (int t = 0; t < 4; ++t) {
    printers.emplace_back([t, &stop] {
      const std::string piece(t % 2 == 0 ? 20000 : 100, static_cast<char>('a' + t));
      while (!stop.load(std::memory_order_relaxed)) DBPrintf("%s", piece.c_str());
    });
  }
  const std::string childPiece(6000, 'c');
  std::vector<pid_t> children;
  for (int i = 0; i < kChildren; ++i) {
    children.push_back(StartChild([&childPiece] {
      DBPrintf("short %d\n", 1);
      DBBreak("p.cpp", 1, nullptr, "e", nullptr, nullptr);
      DBPrintf("%s", childPiece.c_str());
      return 0;
    }));
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  const Clock::time_point deadline = ChildDeadline();
  int hung = 0;
  int ended = 0;
  for (const pid_t child : children) {
    const int outcome = BoundedOutcome(child, deadline);
    hung += outcome == kChildHung;
    ended += outcome == 0;
  }
  stop = true;
  for (std::thread& printer : printers) printer.join();
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  drain.join();
  EXPECT_EQ(ended, kChildren) << hung << " children hung";
}

// The state of a thread as /proc tells it: 'S' while it waits in the kernel.
char ThreadState(pid_t thread) {
  std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '?';
}

std::string gNestedPiece;
bool gHandlerForks = false;
volatile sig_atomic_t gForkedChild = 0;  // in the parent: the child; in the child: -1

// Prints the nested piece, or forks a child that goes on from there (and prints it on
// its own standard error, nowhere).
void InterruptWrite(int) {
  const int saved = errno;
  if (gHandlerForks) {
    const pid_t child = ::fork();
    if (child == 0) ::dup2(::open("/dev/null", O_WRONLY), STDERR_FILENO);
    gForkedChild = child == 0 ? -1 : child;
  }
  if (gForkedChild <= 0) DBPrintf("%s", gNestedPiece.c_str());
  errno = saved;
}

// ThreadSanitizer reports a call of malloc in a signal handler, which DBPrintf makes for a
// piece over its stack buffer: there the nested pieces stay below it.
#  if defined(__SANITIZE_THREAD__)
constexpr bool kMayAllocateInHandlers = false;
#  elif defined(__has_feature)
#    if __has_feature(thread_sanitizer)
constexpr bool kMayAllocateInHandlers = false;
#    else
constexpr bool kMayAllocateInHandlers = true;
#    endif
#  else
constexpr bool kMayAllocateInHandlers = true;
#  endif

// A signal handler that came while its thread wrote a piece into a full pipe, holding the
// piece lock alone or shared. A piece it prints goes out at once (inside the outer one)
// rather than waiting for a lock its own thread holds, and the lock is sound afterwards:
// pieces of two threads, long and short, come out whole and the writes end. A child it
// forks there finishes the outer write, releasing what that write holds, and can print
// again. Run in a child, whose hang the bound turns into a failure.
TEST(DebugOutputTest, APieceFromASignalHandlerDuringAWriteNeitherWaitsNorBreaksTheLock) {
  const struct {
    const char* name;
    std::size_t outer;  // above PIPE_BUF: the lock held alone; else shared
    std::size_t nested;
    bool fork;
  } cases[] = {{"long in long", 200000, 5000, false}, {"short in long", 200000, 20, false},
               {"long in short", 100, 5000, false},   {"short in short", 100, 20, false},
               {"fork in long", 200000, 500, true},   {"fork in short", 100, 20, true}};
  for (const auto& c : cases) {
    if (c.nested > 1000 && !kMayAllocateInHandlers) continue;
    const int outcome = ChildOutcome([&c] {
      int ends[2];
      if (::pipe(ends) != 0) return 90;
      ::dup2(ends[1], STDERR_FILENO);
      ::close(ends[1]);
      // A short piece waits only for a pipe without room for it.
      const int capacity = ::fcntl(ends[0], F_GETPIPE_SZ);
      if (c.outer <= PIPE_BUF) {
        const std::string filler(static_cast<std::size_t>(capacity), 'f');
        if (::write(STDERR_FILENO, filler.data(), filler.size()) != capacity) return 91;
      }
      gNestedPiece = "<" + std::string(c.nested, 'n') + ">";
      gHandlerForks = c.fork;
      struct sigaction action {};
      action.sa_handler = InterruptWrite;
      sigemptyset(&action.sa_mask);
      if (::sigaction(SIGUSR1, &action, nullptr) != 0) return 92;

      const pthread_t writer = ::pthread_self();
      const pid_t writerId = static_cast<pid_t>(::syscall(SYS_gettid));
      std::string text;
      std::thread reader([&] {
        // Once the writer waits in its write, the signal; then the pipe is drained.
        while (ThreadState(writerId) != 'S') {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ::pthread_kill(writer, SIGUSR1);
        char buffer[65536];
        for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;) {
          text.append(buffer, static_cast<std::size_t>(got));
        }
      });
      DBPrintf("%s", ("[" + std::string(c.outer, 'o') + "]").c_str());
      if (gForkedChild == -1) {
        // The forked child, alone, its outer write done: both kinds of piece again.
        DBPrintf("%s", std::string(7000, 'z').c_str());
        DBPrintf("%s", "short");
        ::_exit(0);
      }
      std::thread other([] {
        for (int i = 0; i < 20; ++i) DBPrintf("%s", ("<" + std::string(70000, 'x') + ">").c_str());
      });
      for (int i = 0; i < 20; ++i) {
        DBPrintf("%s", ("<" + std::string(70000, 'y') + ">").c_str());
        DBPrintf("<%s>", "short");
      }
      other.join();
      ::dup2(::open("/dev/null", O_WRONLY), STDERR_FILENO);
      reader.join();
      if (c.fork && BoundedOutcome(gForkedChild, ChildDeadline()) != 0) return 5;

      // The handler's piece came out whole; so did every piece after the outer one.
      const std::size_t nested = text.find(gNestedPiece);
      if ((nested == std::string::npos) != c.fork) return 1;
      if (nested != std::string::npos) text.erase(nested, gNestedPiece.size());
      const std::string outer = text.substr(text.find('['));
      const std::size_t close = outer.find(']');
      if (close != c.outer + 1 || outer.find_first_not_of('o', 1) != close) return 2;
      std::map<std::string, int> after;
      for (std::size_t at = close + 1; at < outer.size();) {
        const std::size_t end = outer.find('>', at);
        if (outer[at] != '<' || end == std::string::npos) return 3;
        ++after[outer.substr(at, end + 1 - at)];
        at = end + 1;
      }
      const std::string x = "<" + std::string(70000, 'x') + ">";
      const std::string y = "<" + std::string(70000, 'y') + ">";
      if (after.size() != 3 || after[x] != 20 || after[y] != 20 || after["<short>"] != 20) return 4;
      return 0;
    });
    EXPECT_EQ(outcome, 0) << c.name << (outcome == kChildHung ? ": hung" : "");
  }
}
#endif

}  // namespace
