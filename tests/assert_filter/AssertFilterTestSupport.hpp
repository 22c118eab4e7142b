// Helpers shared by the assertion filter's test programs: watching the host's debug
// output, the banner as it must arrive, the user's preference file in the scratch folder,
// the record of a program's first assertion, and the fixture every handler program uses.
#pragma once

#include <array>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#if defined(_WIN32)
#  include <windows.h>
#endif

#include "LeakCheckedTest.hpp"
#include "TD_RootTesting.hpp"
#include "VQRootTesting.hpp"
#include "assert_filter/IgnoredAssertions.hpp"
#include "assert_filter/SiteTable.hpp"
#if defined(IOCOMMON_LINKED_IN)
#  include "assert_filter/HandlerState.hpp"
#endif
#include "assert_filter/OverrideODAAssertHandler.hpp"
#include "host/TD_Root.hpp"

namespace AssertTests {

// The first assertion the module drops, and a path of its file as ODA builds report it,
// made from the list's row at compile time so that the fixtures' constant tables hold it.
inline constexpr const char* kListedExpression = OAH::kIgnoredAssertions[0].expression;

template <std::size_t N>
constexpr std::array<char, N> JoinedText(std::string_view first, std::string_view second) {
  std::array<char, N> joined{};  // zero-filled: the terminator is there
  for (std::size_t i = 0; i < first.size(); ++i) joined[i] = first[i];
  for (std::size_t i = 0; i < second.size(); ++i) joined[first.size() + i] = second[i];
  return joined;
}

inline constexpr std::string_view kListedFolder = "C:\\ODA\\BimRv\\";
inline constexpr std::string_view kListedFile = OAH::kIgnoredAssertions[0].fileName;
inline constexpr auto kListedPathText =
    JoinedText<kListedFolder.size() + kListedFile.size() + 1>(kListedFolder, kListedFile);
inline constexpr const char* kListedPath = kListedPathText.data();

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

// One assertion as OdAssert receives it.
struct Assertion {
  const char* expression;
  const char* path;
  int line;
};

// Sets IOCOMMON_ODA_ASSERTS to UTF-8 `rules` for this process, as the module reads it (on
// Windows as UTF-16); std::nullopt unsets it. The module reads it once, at its handler's
// first call.
inline void SetAssertionRules(const std::optional<std::string>& rules) {
#if defined(_WIN32)
  if (!rules) {
    ASSERT_TRUE(::SetEnvironmentVariableW(L"IOCOMMON_ODA_ASSERTS", nullptr));
    return;
  }
  const int units =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, rules->c_str(), -1, nullptr, 0);
  ASSERT_GT(units, 0);
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, rules->c_str(), -1, &wide[0], units);
  ASSERT_TRUE(::SetEnvironmentVariableW(L"IOCOMMON_ODA_ASSERTS", wide.c_str()));
#else
  if (!rules) {
    ASSERT_EQ(::unsetenv("IOCOMMON_ODA_ASSERTS"), 0);
  } else {
    ASSERT_EQ(::setenv("IOCOMMON_ODA_ASSERTS", rules->c_str(), 1), 0);
  }
#endif
}

// UTF-8 text in the system's narrow encoding (character code 0), the form the ODA runtime
// passes its texts in: itself on Linux, the ANSI code page on Windows ('?' for what it lacks).
inline std::string SystemText(const std::string& utf8) {
  const VQ::UniString text(utf8.c_str(), VQ_CHARCODE_UTF8);
  const VQ::UniString::CStr narrow =
      text.ToCStr(0, 0xFFFFFFFFu, VQ_CHARCODE_SYSTEM, VQ::UniString::ReplaceInvalid);
  return narrow.text;
}

// The handler's site table, once made; only a program with the module's code linked in
// can ask (for one that loads the module, null).
inline const OAH::SiteTable* HandlerSites() {
#if defined(IOCOMMON_LINKED_IN)
  const OAH::AssertionRuleSet* const rules = OAH::HandlerRulesIfMade();
  return rules != nullptr ? rules->Sites() : nullptr;
#else
  return nullptr;
#endif
}

// The blocks the handler's site table holds for its records, which it keeps for the
// process.
inline std::size_t SiteRecords() {
  const OAH::SiteTable* const sites = HandlerSites();
  return sites != nullptr ? sites->BlockCount() : 0;
}

// The fixture of the handler's test programs. The show flag is read once per process, so
// each program is about one preference store (and one set of assertion rules, also read
// once), described by `Store`:
//   static void Use();    sets up the store (and the rules) the process's first assertion
//                         will read
//   static constexpr std::optional<Assertion> kFirstAssertion;
//                         made by the fixture before any test, when the program's tests
//                         look at what it did (TheFirstCall()); std::nullopt when the
//                         test makes the first assertion itself
// Every test starts with the handler installed and ends with no block left behind but those
// it keeps (KeepBlocks) and the records the site table made meanwhile; where the fixture
// made the first assertion, the store was opened by it alone.
template <class Store>
class HandlerTest : public Tests::LeakCheckedTest {
protected:
  static const FirstCall& TheFirstCall() {
    static const FirstCall call = [] {
      UseStore();
      constexpr Assertion first = *Store::kFirstAssertion;
      return RecordFirstCall(first.expression, first.path, first.line);
    }();
    return call;
  }

  void SetUp() override {
    if constexpr (Store::kFirstAssertion.has_value()) {
      static_cast<void>(TheFirstCall());
    } else {
      UseStore();
    }
    OAH::OverrideODAAssertHandler({});
    siteRecordsAtStart_ = SiteRecords();
    LeakCheckedTest::SetUp();
  }

  void TearDown() override {
    OAH::OverrideODAAssertHandler({});
    if constexpr (Store::kFirstAssertion.has_value()) {
      // The flag is read once per process, whatever the tests did afterwards.
      EXPECT_EQ(VQTesting::OpenRootKeyCount(), 1u);
    }
    KeepBlocks(SiteRecords() - siteRecordsAtStart_);
    LeakCheckedTest::TearDown();
  }

private:
  std::size_t siteRecordsAtStart_ = 0;

  // Once per process, with the preference counters reset just before, so that they count
  // what the handler did from its first assertion on.
  static void UseStore() {
    static const bool used = [] {
      VQTesting::ResetPreferenceControl();
      Store::Use();
      OAH::OverrideODAAssertHandler({});
      return true;
    }();
    static_cast<void>(used);
  }
};

}  // namespace AssertTests
