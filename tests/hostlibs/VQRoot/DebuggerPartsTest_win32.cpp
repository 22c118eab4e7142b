// Debug output reaches a debugger through OutputDebugStringA in parts of at most 1023
// bytes: each part ends where a character of the ANSI code page ends, and standard error
// still gets each piece whole.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "DebuggerParts_win32.hpp"
#include "LeakCheckedTest.hpp"
#include "StderrToFile.hpp"
#include "VQRootTesting.hpp"
#include "host/VQRoot.hpp"

namespace {

constexpr std::size_t kRoom = 1023;

std::string Repeat(const std::string& text, std::size_t times) {
  std::string repeated;
  for (std::size_t i = 0; i < times; ++i) repeated += text;
  return repeated;
}

// The lengths of the parts a text is cut into.
std::vector<std::size_t> Parts(const std::string& text, unsigned int codePage) {
  std::vector<std::size_t> parts;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t part =
        VQ::Detail::DebuggerPartLength(text.data() + at, text.size() - at, kRoom, codePage);
    if (part == 0) break;
    parts.push_back(part);
    at += part;
  }
  return parts;
}

TEST(DebuggerPartsTest, PartsEndWhereACharacterOfTheCodePageEnds) {
  const std::string a1022(1022, 'a');
  const struct {
    const char* what;
    unsigned int codePage;
    std::string text;
    std::vector<std::size_t> parts;
  } cases[] = {
      // 0x95 0x5C is one character; cut after the lead byte, the debugger would show a
      // stray byte and then a backslash.
      {"932, a lead byte at the last place", 932, a1022 + "\x95\x5c" + "b", {1022, 3}},
      {"932, a character right up to it",
       932,
       std::string(1021, 'a') + "\x95\x5c" + "b",
       {1023, 1}},
      // 0x81 0x81: the trail byte is a lead byte too; only counting from the start tells
      // that the byte at the last place starts the next character.
      {"932, trail bytes that look like lead bytes",
       932,
       std::string(1021, 'a') + Repeat("\x81\x81", 3),
       {1023, 4}},
      {"932, characters only", 932, Repeat("\x95\x5c", 1000), {1022, 978}},
      // Half-width katakana are single bytes.
      {"932, single bytes above 0x7F", 932, std::string(1500, '\xb1'), {1023, 477}},
      {"936, a lead byte at the last place", 936, a1022 + "\xb0\xa1", {1022, 2}},
      {"UTF-8, two bytes", CP_UTF8, a1022 + "\xc3\xa9", {1022, 2}},
      {"UTF-8, three bytes", CP_UTF8, std::string(1021, 'a') + "\xe6\x97\xa5", {1021, 3}},
      {"UTF-8, four bytes", CP_UTF8, std::string(1020, 'a') + "\xf0\x9f\x98\x80" + "b", {1020, 5}},
      {"UTF-8, a character right up to it",
       CP_UTF8,
       std::string(1020, 'a') + "\xe6\x97\xa5" + "b",
       {1023, 1}},
      // No character ends near the last place: cut there.
      {"UTF-8, continuation bytes only", CP_UTF8, std::string(1500, '\x80'), {1023, 477}},
      {"1252, every byte a character", 1252, std::string(1500, '\xe9'), {1023, 477}},
      {"short enough for one part", 932, std::string(1022, 'a') + "\x95", {1023}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Parts(c.text, c.codePage), c.parts);
  }
}

// What OutputDebugStringA hands a debugger: the exception it raises for one, seen by a
// first handler before the system's own.
std::vector<std::string>* gDebuggerParts = nullptr;

LONG CALLBACK CaptureDebuggerPart(EXCEPTION_POINTERS* exception) {
  const EXCEPTION_RECORD* const record = exception->ExceptionRecord;
  if (gDebuggerParts != nullptr && record->ExceptionCode == DBG_PRINTEXCEPTION_C &&
      record->NumberParameters >= 2 && record->ExceptionInformation[0] > 0) {
    gDebuggerParts->emplace_back(reinterpret_cast<const char*>(record->ExceptionInformation[1]),
                                 record->ExceptionInformation[0] - 1);
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

// Captures the parts while alive.
class DebuggerParts {
public:
  DebuggerParts() : handler_(::AddVectoredExceptionHandler(1, CaptureDebuggerPart)) {
    gDebuggerParts = &parts_;
  }
  ~DebuggerParts() {
    gDebuggerParts = nullptr;
    if (handler_ != nullptr) ::RemoveVectoredExceptionHandler(handler_);
  }
  DebuggerParts(const DebuggerParts&) = delete;
  DebuggerParts& operator=(const DebuggerParts&) = delete;

  bool Capturing() const { return handler_ != nullptr; }
  std::vector<std::string> Stop() {
    gDebuggerParts = nullptr;
    return parts_;
  }

private:
  PVOID handler_;
  std::vector<std::string> parts_;
};

std::wstring Wide(const std::string& text) {
  const int length = static_cast<int>(text.size());
  const int units = ::MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  if (units > 0) ::MultiByteToWideChar(CP_ACP, 0, text.data(), length, &wide[0], units);
  return wide;
}

using DebuggerOutputTest = Tests::LeakCheckedTest;

TEST_F(DebuggerOutputTest, ALongPieceReachesTheDebuggerInWholeCharacters) {
  if (::IsDebuggerPresent()) GTEST_SKIP() << "a debugger takes the parts itself";
  // A run meant for another code page (ctest VQRootTests.cp932) checks that it has it.
  if (const char* const expected = std::getenv("IOCOMMON_TEST_ANSI_CODE_PAGE")) {
    ASSERT_EQ(std::to_string(::GetACP()), expected);
  }
  // Letters beyond ASCII in the ANSI code page behind one to four ASCII letters: with a
  // multi-byte code page, for one of those shifts at least a part's last place falls
  // inside a character.
  const std::wstring letters = L"\u65e5\u672c\u00e9\u00fc";
  const int bytes =
      ::WideCharToMultiByte(CP_ACP, 0, letters.c_str(), -1, nullptr, 0, nullptr, nullptr);
  ASSERT_GT(bytes, 1);
  std::string ansi(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, letters.c_str(), -1, &ansi[0], bytes, nullptr, nullptr);
  ansi.resize(ansi.size() - 1);
  for (std::size_t shift = 1; shift <= 4; ++shift) {
    SCOPED_TRACE(shift);
    const std::string text = std::string(shift, 'x') + Repeat(ansi, 3000 / ansi.size());
    StderrToFile redirect;
    DebuggerParts capture;
    ASSERT_TRUE(capture.Capturing());
    DBPrintf("%s", text.c_str());
    const std::vector<std::string> parts = capture.Stop();

    EXPECT_EQ(redirect.Text(), text);
    ASSERT_GE(parts.size(), 3u);
    std::string joined;
    std::wstring joinedWide;
    for (const std::string& part : parts) {
      EXPECT_LE(part.size(), kRoom);
      joined += part;
      joinedWide += Wide(part);
    }
    EXPECT_EQ(joined, text);
    // Each part converts on its own to what it holds of the whole: no character is split.
    EXPECT_EQ(joinedWide, Wide(text)) << "code page " << ::GetACP();
  }
}

}  // namespace
