#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "VQRootTesting.hpp"
#include "host/VQRoot.hpp"

namespace {

// Sends standard error to a scratch file while alive; Text() reads what arrived.
class StderrToFile {
public:
  StderrToFile() : path_(std::string(std::getenv("IOCOMMON_TEST_TMP")) + "/stderr.txt") {
    const int file = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    saved_ = ::dup(STDERR_FILENO);
    ::dup2(file, STDERR_FILENO);
    ::close(file);
  }
  ~StderrToFile() { Restore(); }
  StderrToFile(const StderrToFile&) = delete;
  StderrToFile& operator=(const StderrToFile&) = delete;

  std::string Text() {
    Restore();
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

private:
  void Restore() {
    if (saved_ >= 0) {
      ::dup2(saved_, STDERR_FILENO);
      ::close(saved_);
      saved_ = -1;
    }
  }
  std::string path_;
  int saved_ = -1;
};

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

TEST(DBBreakTest, PrintsOneLineAndRecordsAllArguments) {
  StderrToFile redirect;
  VQTesting::StartDBBreakRecording();
  DBBreak("src/Od/File.cpp", 42, nullptr, "pObj != 0", nullptr, nullptr);
  DBBreak(nullptr, 7, "message", nullptr, "e1", "e2");
  const std::vector<VQTesting::DBBreakCall> calls = VQTesting::StopDBBreakRecording();
  EXPECT_EQ(redirect.Text(), "DBBreak: src/Od/File.cpp:42: pObj != 0\n"
                             "DBBreak: (null):7: (null)\n");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].path, "src/Od/File.cpp");
  EXPECT_EQ(calls[0].line, 42u);
  EXPECT_FALSE(calls[0].message.has_value());
  EXPECT_EQ(calls[0].expression, "pObj != 0");
  EXPECT_FALSE(calls[0].extra1.has_value());
  EXPECT_FALSE(calls[0].extra2.has_value());
  EXPECT_FALSE(calls[1].path.has_value());
  EXPECT_EQ(calls[1].message, "message");
  EXPECT_FALSE(calls[1].expression.has_value());
  EXPECT_EQ(calls[1].extra1, "e1");
  EXPECT_EQ(calls[1].extra2, "e2");

  // The line is one debug piece, so capture sees it too; recording has stopped.
  VQTesting::StartDebugCapture();
  DBBreak("p", 1, nullptr, "e", nullptr, nullptr);
  EXPECT_EQ(VQTesting::StopDebugCapture(), std::vector<std::string>{"DBBreak: p:1: e\n"});
  VQTesting::StartDBBreakRecording();
  EXPECT_TRUE(VQTesting::StopDBBreakRecording().empty());
}

}  // namespace
