/*
 * Converts text between code pages and UTF-16 and builds on that to give system error texts and
 * the program's own path as strings. Each conversion calls the system twice, first for the size
 * and then to fill a string of that size.
 */
#include "WideText_win32.hpp"

#include <limits>
#include <stdexcept>

namespace Driver {
namespace {

// The system functions count in int; a longer text would wrap to a wrong or negative length.
int CheckedLength(std::size_t length) {
  if (length > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throw std::length_error("text too long to convert");
  }
  return static_cast<int>(length);
}

}  // namespace

std::wstring WideFromNarrow(const std::string& text, UINT codePage) {
  // The system call treats a length of 0 as an error, so empty text is answered here.
  if (text.empty()) return std::wstring();
  const int bytes = CheckedLength(text.size());
  // With no output buffer the call only returns the units needed: the two UTF-8 bytes of "é" need
  // 1.
  const int units = ::MultiByteToWideChar(codePage, 0, text.data(), bytes, nullptr, 0);
  if (units <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  ::MultiByteToWideChar(codePage, 0, text.data(), bytes, &wide[0], units);
  return wide;
}

std::string Utf8FromWide(const wchar_t* wide, std::size_t length) {
  if (length == 0) return std::string();
  const int units = CheckedLength(length);
  const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide, units, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return std::string();
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, units, &utf8[0], bytes, nullptr, nullptr);
  return utf8;
}

std::string SystemErrorText(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message;
  if (length != 0 && text != nullptr) message = Utf8FromWide(text, length);
  ::LocalFree(text);
  // The system's texts end in a line break (and often a full stop): one line here.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  // Covers a code the system has no text for, and a text that was all trimmed away: code 5 would
  // give "error 5".
  if (message.empty()) message = "error " + std::to_string(error);
  return message;
}

std::wstring ExecutablePathW() {
  // GetModuleFileNameW truncates silently: grow until the name fits with room to spare.
  for (DWORD capacity = MAX_PATH; capacity <= 0x10000u; capacity *= 2) {
    std::wstring buffer(capacity, L'\0');
    const DWORD length = ::GetModuleFileNameW(nullptr, &buffer[0], capacity);
    if (length == 0) break;
    // A truncated name returns the capacity itself, so only a smaller length is complete.
    // Capacities run 260, 520 and so on to 33280; the next doubling, 66560, passes the limit.
    if (length < capacity) {
      buffer.resize(length);
      return buffer;
    }
  }
  throw std::runtime_error("cannot tell the driver's own file: " +
                           SystemErrorText(::GetLastError()));
}

}  // namespace Driver
