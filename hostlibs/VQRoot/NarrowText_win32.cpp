// The system's narrow encoding on Windows is the ANSI code page (character code 0). When
// that code page is UTF-8 (a system-wide option), the library's own UTF-8 conversion is
// used, so that ill-formed input becomes U+FFFD exactly as with code 99.
#include <limits>
#include <stdexcept>

#include <windows.h>

#include "Platform.hpp"
#include "TextConversion.hpp"

namespace VQ::Platform {

namespace {

bool AnsiIsUtf8() noexcept { return ::GetACP() == CP_UTF8; }

int CheckedLength(std::size_t length) {
  if (length > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throw std::length_error("VQ::UniString: text too long for the ANSI code page conversion");
  }
  return static_cast<int>(length);
}

}  // namespace

std::size_t NarrowSystemToUtf16(const char* text, std::size_t bytes, unsigned short* out) {
  if (AnsiIsUtf8()) return Detail::Utf8ToUtf16(text, bytes, out);
  if (bytes == 0) return 0;
  const int length = CheckedLength(bytes);
  // Without MB_ERR_INVALID_CHARS, bytes the code page cannot map are substituted rather
  // than failing the call. The second call writes exactly what the first one measured.
  const int units = ::MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
  if (units <= 0 || out == nullptr) return units > 0 ? static_cast<std::size_t>(units) : 0;
  static_assert(sizeof(wchar_t) == sizeof(unsigned short), "UTF-16 wchar_t");
  const int written =
      ::MultiByteToWideChar(CP_ACP, 0, text, length, reinterpret_cast<wchar_t*>(out), units);
  return written > 0 ? static_cast<std::size_t>(written) : 0;
}

std::size_t Utf16ToNarrowSystem(const unsigned short* units, std::size_t length, char* out) {
  if (AnsiIsUtf8()) return Detail::Utf16ToUtf8(units, length, out);
  if (length == 0) return 0;
  const int count = CheckedLength(length);
  // No best-fit mapping: a character the code page lacks becomes the default character,
  // never a look-alike (a fullwidth solidus must not turn into a path separator).
  const auto* const wide = reinterpret_cast<const wchar_t*>(units);
  const int bytes =
      ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, count, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0 || out == nullptr) return bytes > 0 ? static_cast<std::size_t>(bytes) : 0;
  const int written = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, count, out, bytes,
                                            nullptr, nullptr);
  return written > 0 ? static_cast<std::size_t>(written) : 0;
}

}  // namespace VQ::Platform
