// Helpers shared by the assertion filter's test programs: watching the host's debug
// output, the banner as it must arrive, the user's preference file in the scratch folder,
// and the record of a program's first assertion.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TD_RootTesting.hpp"
#include "VQRootTesting.hpp"
#include "host/TD_Root.hpp"

namespace AssertTests {

// The one assertion the module drops, and a path of its file as ODA builds report it.
inline constexpr const char kListedExpression[] = "idx < localIds.size()";
inline constexpr const char kListedPath[] = "C:\\ODA\\BimRv\\BmElemSetTrackingImpl.cpp";

// Everything the handler can produce: debug output pieces (a DBBreak call adds its line
// there too) and the DBBreak calls themselves.
struct Output {
  std::vector<std::string> pieces;
  std::vector<VQTesting::DBBreakCall> breaks;

  bool Empty() const { return pieces.empty() && breaks.empty(); }
};

// Captures the output from construction until Stop (or destruction); nothing reaches
// standard error meanwhile.
class OutputRecorder {
public:
  OutputRecorder() {
    VQTesting::StartDebugCapture(false);
    VQTesting::StartDBBreakRecording();
  }
  OutputRecorder(const OutputRecorder&) = delete;
  OutputRecorder& operator=(const OutputRecorder&) = delete;
  ~OutputRecorder() {
    if (!stopped_) static_cast<void>(Stop());
  }

  Output Stop() {
    stopped_ = true;
    Output output;
    output.breaks = VQTesting::StopDBBreakRecording();
    output.pieces = VQTesting::StopDebugCapture();
    return output;
  }

private:
  bool stopped_ = false;
};

template <class Operation>
Output Observe(Operation operation) {
  OutputRecorder recorder;
  operation();
  return recorder.Stop();
}

inline Output Raise(const char* expression, const char* path, int line) {
  return Observe([&] { OdAssert(expression, path, line); });
}

// The eight pieces of the banner for texts as they are to be printed.
inline std::vector<std::string> Banner(const std::string& expression, const std::string& path,
                                       int line) {
  return {"\n######### ODA ASSERTION FAILED #########\n",
          "\n",
          "File: " + path + "\n",
          "Line: " + std::to_string(line) + "\n",
          "\n",
          "Expression: " + expression + "\n",
          "\n",
          "\n###########################################\n"};
}

// The line DBBreak writes for one call.
inline std::string DBBreakLine(const std::string& path, unsigned int line,
                               const std::string& expression) {
  return "DBBreak: " + path + ":" + std::to_string(line) + ": " + expression + "\n";
}

// Writes the user's preference file under XDG_CONFIG_HOME, which the test programs point
// into their scratch folder.
inline void WritePreferences(const std::string& content) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  ASSERT_NE(config, nullptr);
  const std::filesystem::path folder = std::filesystem::path(config) / "Brannoc";
  std::filesystem::create_directories(folder);
  std::ofstream file(folder / "Preferences.ini", std::ios::binary | std::ios::trunc);
  file << content;
  ASSERT_TRUE(file.good());
}

// What the process's first assertion did to the preference store and the output.
struct FirstCall {
  std::size_t opens = 0;
  std::size_t closes = 0;
  std::vector<VQTesting::ReadBoolCall> reads;
  Output output;
};

// Raises the process's first assertion (the preference counters must have been reset
// just before) and records what it did. A program keeps the record in a function-local
// static, made by the fixture of every test, so that its tests may run in any order.
inline FirstCall RecordFirstCall(const char* expression, const char* path, int line) {
  FirstCall call;
  call.output = Raise(expression, path, line);
  call.opens = VQTesting::OpenRootKeyCount();
  call.closes = VQTesting::CloseRootKeyCount();
  call.reads = VQTesting::ReadBoolCalls();
  return call;
}

// The show flag's record must have read this: section, value name, default, option.
inline void ExpectShowFlagRead(const VQTesting::ReadBoolCall& read) {
  EXPECT_EQ(read.section, "RevitInOut");
  EXPECT_EQ(read.valueName, "ShowODAAsserts");
  EXPECT_FALSE(read.defaultValue);
  EXPECT_EQ(read.option, 1);
}

}  // namespace AssertTests
