#include "Arguments.hpp"

#include <windows.h>

#include <shellapi.h>

#include "WideText_win32.hpp"

namespace Driver {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** const wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) {
    // Without the wide form the ANSI one is all there is.
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  }
  std::vector<std::string> arguments;
  try {
    for (int i = 1; i < count; ++i) arguments.push_back(Utf8FromWide(std::wstring(wide[i])));
  } catch (...) {
    ::LocalFree(wide);
    throw;
  }
  ::LocalFree(wide);
  return arguments;
}

namespace {

// The UTF-16 code units of `wide` in the ANSI code page, without best-fit mapping; *lost
// tells whether one had to become the code page's default character. Nothing is lost in
// UTF-8, where the system does not say.
std::string AnsiText(const wchar_t* wide, int units, bool* lost) {
  *lost = false;
  if (units == 0) return std::string();
  const bool utf8 = ::GetACP() == CP_UTF8;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  BOOL* const used = utf8 ? nullptr : &usedDefault;
  const int bytes = ::WideCharToMultiByte(CP_ACP, flags, wide, units, nullptr, 0, nullptr, used);
  if (bytes <= 0) {
    *lost = true;
    return std::string();
  }
  std::string text(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_ACP, flags, wide, units, &text[0], bytes, nullptr, nullptr);
  *lost = usedDefault != FALSE;
  return text;
}

}  // namespace

std::string SystemText(const std::string& utf8) {
  const std::wstring wide = WideFromUtf8(utf8);
  bool lost = false;
  return AnsiText(wide.data(), static_cast<int>(wide.size()), &lost);
}

bool SystemTextHolds(const std::string& utf8) {
  const std::wstring wide = WideFromUtf8(utf8);
  bool lost = false;
  AnsiText(wide.data(), static_cast<int>(wide.size()), &lost);
  return !lost;
}

std::string SystemEncodingName() {
  const UINT codePage = ::GetACP();
  return codePage == CP_UTF8 ? std::string("UTF-8") : "the code page " + std::to_string(codePage);
}

std::string ShownSystemText(const std::string& system, const std::string& given) {
  // One character at a time, so that each one the code page lacks is known.
  const std::wstring wide = WideFromUtf8(given);
  std::string expected;
  std::string shown;
  for (std::size_t at = 0; at < wide.size();) {
    const bool pair = at + 1 < wide.size() && IS_HIGH_SURROGATE(wide[at]) &&
                      IS_LOW_SURROGATE(wide[at + 1]);
    const std::size_t units = pair ? 2 : 1;
    bool lost = false;
    expected += AnsiText(wide.data() + at, static_cast<int>(units), &lost);
    shown += lost ? std::string("\xEF\xBF\xBD") : Utf8FromWide(wide.data() + at, units);
    at += units;
  }
  if (system == expected) return shown;
  // Not what the text given would become: shown as the system reads it.
  return Utf8FromWide(WideFromNarrow(system, CP_ACP));
}

}  // namespace Driver
