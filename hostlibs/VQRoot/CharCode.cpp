// Character codes as the library understands them: 0 is the system's narrow encoding
// (decided by the platform layer), 99 is UTF-8 everywhere.
#include <atomic>
#include <stdexcept>

#include "Platform.hpp"
#include "TextConversion.hpp"
#include "VQRootTesting.hpp"

namespace {

// Set by tests only: code 0 as ISO-8859-1, so that a test tells it from UTF-8 on a
// system whose narrow encoding is UTF-8 itself.
std::atomic<bool> gSystemTextIsLatin1{false};

std::size_t Latin1ToUtf16(const char* text, std::size_t bytes, unsigned short* out) noexcept {
  if (out != nullptr) {
    for (std::size_t i = 0; i < bytes; ++i) out[i] = static_cast<unsigned char>(text[i]);
  }
  return bytes;
}

// What Latin-1 lacks becomes '?', one for a surrogate pair, as a code page's default
// character does.
std::size_t Utf16ToLatin1(const unsigned short* units, std::size_t length, char* out) noexcept {
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned short unit = units[i];
    const bool pair = unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length &&
                      units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF;
    if (pair) ++i;
    if (out != nullptr) out[bytes] = unit <= 0xFF ? static_cast<char>(unit) : '?';
    ++bytes;
  }
  return bytes;
}

}  // namespace

namespace VQ::Detail {

std::size_t NarrowToUtf16(VQCharCode code, const char* text, std::size_t bytes,
                          unsigned short* out) {
  switch (code) {
    case VQ_CHARCODE_SYSTEM:
      if (gSystemTextIsLatin1.load(std::memory_order_relaxed)) return Latin1ToUtf16(text, bytes, out);
      return Platform::NarrowSystemToUtf16(text, bytes, out);
    case VQ_CHARCODE_UTF8:
      return Utf8ToUtf16(text, bytes, out);
  }
  throw std::invalid_argument("VQ::UniString: unknown character code");
}

std::size_t Utf16ToNarrow(VQCharCode code, const unsigned short* units, std::size_t length,
                          char* out) {
  switch (code) {
    case VQ_CHARCODE_SYSTEM:
      if (gSystemTextIsLatin1.load(std::memory_order_relaxed)) return Utf16ToLatin1(units, length, out);
      return Platform::Utf16ToNarrowSystem(units, length, out);
    case VQ_CHARCODE_UTF8:
      return Utf16ToUtf8(units, length, out);
  }
  throw std::invalid_argument("VQ::UniString: unknown character code");
}

}  // namespace VQ::Detail

namespace VQTesting {

void UseLatin1AsSystemText(bool latin1) { gSystemTextIsLatin1.store(latin1, std::memory_order_relaxed); }

}  // namespace VQTesting
