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

std::string SystemText(const std::string& utf8) {
  const std::wstring wide = WideFromUtf8(utf8);
  if (wide.empty()) return std::string();
  const int units = static_cast<int>(wide.size());
  // No best-fit mapping: a character the code page lacks never turns into a look-alike.
  const int bytes = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), units, nullptr,
                                          0, nullptr, nullptr);
  if (bytes <= 0) return std::string();
  std::string text(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), units, &text[0], bytes, nullptr,
                        nullptr);
  return text;
}

}  // namespace Driver
