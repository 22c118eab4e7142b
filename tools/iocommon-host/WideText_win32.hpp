// UTF-8 and UTF-16 on Windows, for the driver's calls of the wide system functions.
#pragma once

#include <string>

#include <windows.h>

namespace Driver {

// Text in a code page (CP_UTF8, CP_ACP) as UTF-16. Ill-formed input becomes U+FFFD;
// neither conversion throws for it.
std::wstring WideFromNarrow(const std::string& text, UINT codePage);
inline std::wstring WideFromUtf8(const std::string& utf8) { return WideFromNarrow(utf8, CP_UTF8); }
std::string Utf8FromWide(const wchar_t* wide, std::size_t length);
inline std::string Utf8FromWide(const std::wstring& wide) {
  return Utf8FromWide(wide.data(), wide.size());
}

// The system's one-line text for an error code, as UTF-8.
std::string SystemErrorText(DWORD error);

// The running program's file.
std::wstring ExecutablePathW();

}  // namespace Driver
