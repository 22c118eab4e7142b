#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#if !defined(_WIN32)
#  include <signal.h>
#  include <sys/ptrace.h>
#  include <sys/wait.h>
#endif

#include <string>
#include <vector>

#include "StderrToFile.hpp"
#include "VQRootTesting.hpp"
#include "host/VQRoot.hpp"

namespace {

TEST(DBBreakTest, PrintsOneLineAndRecordsAllArguments) {
  StderrToFile redirect;
  VQTesting::StartDBBreakRecording();
  DBBreak("src/Od/File.cpp", 42, nullptr, "pObj != 0", nullptr, nullptr);
  DBBreak(nullptr, 7, "message", nullptr, "e1", "e2");
  const std::vector<VQTesting::DBBreakCall> calls = VQTesting::StopDBBreakRecording();
  EXPECT_EQ(redirect.Text(),
            "DBBreak: src/Od/File.cpp:42: pObj != 0\n"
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

#if !defined(_WIN32)

// DBBreak in a child that a tracer follows. A debugger stops at the trap and does not
// deliver it; a tracer that is no debugger (strace, a profiler) delivers every signal it
// sees, which must not end the process. The SIGTRAP disposition is the same afterwards.
TEST(DBBreakTest, TrapsOnlyWhereADebuggerCanCatchItAndNeverEndsTheProcess) {
  enum class Tracer { None, PassesSignalsOn, Debugger };
  const struct {
    const char* name;
    Tracer tracer;
    bool ownHandler;  // the program has its own SIGTRAP handler
    bool trapSeen;
  } cases[] = {
      {"untraced", Tracer::None, false, false},
      {"strace-like", Tracer::PassesSignalsOn, false, true},
      {"strace-like with a handler", Tracer::PassesSignalsOn, true, true},
      {"debugger", Tracer::Debugger, false, true},
  };
  static void (*const ownHandler)(int) = [](int) {};
  for (const auto& c : cases) {
    const pid_t child = ::fork();
    if (child == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDERR_FILENO);
      ::signal(SIGTRAP, c.ownHandler ? ownHandler : SIG_DFL);
      if (c.tracer != Tracer::None) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(77);
        ::raise(SIGSTOP);  // the tracer is in place from here on
      }
      DBBreak("p.cpp", 1, nullptr, "e", nullptr, nullptr);
      struct sigaction now;
      sigaction(SIGTRAP, nullptr, &now);
      ::_exit(now.sa_handler == (c.ownHandler ? ownHandler : SIG_DFL) ? 0 : 3);
    }
    ASSERT_GT(child, 0);
    bool trapSeen = false;
    int status = 0;
    while (::waitpid(child, &status, 0) == child && WIFSTOPPED(status)) {
      int deliver = WSTOPSIG(status);
      if (deliver == SIGSTOP) deliver = 0;
      if (deliver == SIGTRAP) {
        trapSeen = true;
        if (c.tracer == Tracer::Debugger) deliver = 0;
      }
      ::ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver)));
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
      GTEST_SKIP() << "ptrace is not allowed here";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << c.name
        << (WIFSIGNALED(status) ? ": ended by signal " + std::to_string(WTERMSIG(status)) : "");
    EXPECT_EQ(trapSeen, c.trapSeen) << c.name;
  }
}

#endif

}  // namespace
