#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <pthread.h>
#  include <signal.h>
#  include <sys/resource.h>
#  include <sys/wait.h>
#endif

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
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
    ASSERT_EQ(line, "<" + std::to_string(t) + ":" + std::string(300, static_cast<char>('a' + t)) + ">");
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
      while (::ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got > 0) text_.append(buffer, got);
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

// Runs `body` in a child process and returns how it ended: its exit code, or 1000 plus
// the signal that ended it. The child's standard error goes nowhere.
template <class Body>
int ChildOutcome(Body body) {
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    ::_exit(body());
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
  return WIFSIGNALED(status) ? 1000 + WTERMSIG(status) : WEXITSTATUS(status);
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
  std::ifstream written(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "shor");
}

#endif

}  // namespace
