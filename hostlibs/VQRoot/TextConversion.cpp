// What TextConversion.hpp declares. Character code 0 is the system's narrow encoding
// (decided by the platform layer), 99 is UTF-8 everywhere.
//
// UTF-8 to UTF-16: a leading ASCII run (all of it, for the paths and messages the module
// handles) is found eight bytes at a time and widened in a loop the compiler vectorises;
// the rest is decoded here, by the ranges of well-formed sequences in the Unicode
// standard (chapter 3, table 3-7). Ill-formed input becomes U+FFFD by its "maximal
// subpart" practice, as Python's and WHATWG's decoders do: the longest start of a
// sequence that could still have become well-formed is one U+FFFD, any other byte one of
// its own, and the byte that ended it begins afresh, so a character after a broken one is
// never lost. UTF-16 to UTF-8 through utfcpp.
#include <cstdint>
#include <cstring>
#include <stdexcept>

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
  const auto* at = reinterpret_cast<const unsigned char*>(rest);
  const auto* const stop = reinterpret_cast<const unsigned char*>(end);
  while (at != stop) {
    const unsigned char lead = *at;
    if (lead < 0x80) {
      *out++ = lead;
      ++at;
      continue;
    }
    // The sequence's length, the bits its lead carries, and the range of its second byte,
    // narrower after some leads: no overlong forms, no surrogates, nothing above U+10FFFF.
    std::size_t length = 0;
    std::uint32_t point = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      point = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      point = lead & 0x0Fu;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      point = lead & 0x07u;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      *out++ = 0xFFFD;  // never a lead: a subpart of one byte
      ++at;
      continue;
    }
    std::size_t taken = 1;
    for (; taken < length && at + taken != stop; ++taken) {
      const unsigned char next = at[taken];
      if (next < low || next > high) break;
      point = point << 6 | (next & 0x3Fu);
      low = 0x80;
      high = 0xBF;
    }
    at += taken;
    if (taken != length) {
      *out++ = 0xFFFD;
    } else if (point < 0x10000) {
      *out++ = static_cast<unsigned short>(point);
    } else {
      *out++ = static_cast<unsigned short>(0xD800 + ((point - 0x10000) >> 10));
      *out++ = static_cast<unsigned short>(0xDC00 + (point & 0x3FF));
    }
  }
  return out;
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
    case VQ_CHARCODE_UTF8: return Utf8ToUtf16(text, bytes, out);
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
    case VQ_CHARCODE_UTF8: return Utf16ToUtf8(units, length, out);
  }
  throw std::invalid_argument("VQ::UniString: unknown character code");
}

}  // namespace VQ::Detail
