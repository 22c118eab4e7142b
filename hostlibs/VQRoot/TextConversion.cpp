// What TextConversion.hpp declares. Character code 0 is the system's narrow encoding
// (decided by the platform layer), 99 is UTF-8 everywhere.
//
// UTF-8 <-> UTF-16 through utfcpp. A leading ASCII run (all of it, for the paths and
// messages the module handles) is found eight bytes at a time and widened in a loop the
// compiler vectorises; the rest goes through the library, on text it has first checked,
// or repaired with U+FFFD.
#include <cstdint>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>

#include <utf8.h>

#include "Platform.hpp"
#include "TextConversion.hpp"
#include "VQRootHooks.hpp"

namespace VQ::Detail {

namespace {

// Output iterator that only counts what is written through it.
class Counter {
public:
  explicit Counter(std::size_t* count) noexcept : count_(count) {}
  Counter& operator*() noexcept { return *this; }
  Counter& operator++() noexcept { return *this; }
  Counter operator++(int) noexcept { return *this; }
  template <class T>
  Counter& operator=(T) noexcept {
    ++*count_;
    return *this;
  }

private:
  std::size_t* count_;
};

// Text from its first non-ASCII byte on.
template <class Output>
Output ConvertNonAscii(const char* rest, const char* end, Output out) {
  if (utf8::find_invalid(rest, end) == end) return utf8::unchecked::utf8to16(rest, end, out);
  std::string repaired;
  utf8::replace_invalid(rest, end, std::back_inserter(repaired));
  return utf8::unchecked::utf8to16(repaired.begin(), repaired.end(), out);
}

// An unpaired surrogate becomes U+FFFD.
template <class Output>
Output ConvertUtf16(const unsigned short* units, std::size_t length, Output out) {
  for (std::size_t i = 0; i < length; ++i) {
    std::uint32_t point = units[i];
    if (point >= 0xD800 && point <= 0xDFFF) {
      const bool paired = point <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 &&
                          units[i + 1] <= 0xDFFF;
      point = paired ? 0x10000u + ((point - 0xD800u) << 10) + (units[++i] - 0xDC00u) : 0xFFFDu;
    }
    out = utf8::unchecked::append(point, out);
  }
  return out;
}

}  // namespace

std::size_t AsciiPrefixLength(const char* text, std::size_t bytes) noexcept {
  std::size_t i = 0;
  for (; bytes - i >= sizeof(std::uint64_t); i += sizeof(std::uint64_t)) {
    if ((LoadWord<std::uint64_t>(text + i) & kHighBits) != 0) break;
  }
  while (i < bytes && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  return i;
}

void WidenAscii(const char* text, std::size_t bytes, unsigned short* out) noexcept {
  for (std::size_t i = 0; i < bytes; ++i) {
    out[i] = static_cast<unsigned short>(static_cast<unsigned char>(text[i]));
  }
}

std::size_t Utf8ToUtf16(const char* text, std::size_t bytes, unsigned short* out) {
  const std::size_t ascii = AsciiPrefixLength(text, bytes);
  if (out == nullptr) {
    if (ascii == bytes) return bytes;
    std::size_t count = ascii;
    ConvertNonAscii(text + ascii, text + bytes, Counter(&count));
    return count;
  }
  WidenAscii(text, ascii, out);
  if (ascii == bytes) return bytes;
  return static_cast<std::size_t>(ConvertNonAscii(text + ascii, text + bytes, out + ascii) - out);
}

std::size_t Utf16ToUtf8(const unsigned short* units, std::size_t length, char* out) {
  if (out != nullptr) return static_cast<std::size_t>(ConvertUtf16(units, length, out) - out);
  std::size_t count = 0;
  ConvertUtf16(units, length, Counter(&count));
  return count;
}

std::size_t NarrowToUtf16(VQCharCode code, const char* text, std::size_t bytes,
                          unsigned short* out) {
  switch (code) {
    case VQ_CHARCODE_SYSTEM: {
      std::size_t units = 0;
      if (Hooks::ConvertSystemText(text, bytes, out, &units)) return units;
      return Platform::NarrowSystemToUtf16(text, bytes, out);
    }
    case VQ_CHARCODE_UTF8:
      return Utf8ToUtf16(text, bytes, out);
  }
  throw std::invalid_argument("VQ::UniString: unknown character code");
}

std::size_t Utf16ToNarrow(VQCharCode code, const unsigned short* units, std::size_t length,
                          char* out) {
  switch (code) {
    case VQ_CHARCODE_SYSTEM: {
      std::size_t bytes = 0;
      if (Hooks::ConvertToSystemText(units, length, out, &bytes)) return bytes;
      return Platform::Utf16ToNarrowSystem(units, length, out);
    }
    case VQ_CHARCODE_UTF8:
      return Utf16ToUtf8(units, length, out);
  }
  throw std::invalid_argument("VQ::UniString: unknown character code");
}

}  // namespace VQ::Detail
