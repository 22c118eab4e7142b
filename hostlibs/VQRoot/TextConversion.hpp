// Conversions between narrow text and UTF-16 code units. Each function measures when its
// output pointer is null, so that callers can size one block and convert into it.
// Ill-formed input never fails: it becomes U+FFFD (for UTF-8, one per maximal subpart).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/VQRoot.hpp"

namespace VQ::Detail {

// Bytes before the first one above 0x7F. Every narrow encoding the library knows maps
// those bytes to the code units of the same value.
std::size_t AsciiPrefixLength(const char* text, std::size_t bytes) noexcept;
// out[i] = text[i] for ASCII text.
void WidenAscii(const char* text, std::size_t bytes, unsigned short* out) noexcept;
// Widens the `Block` bytes at text into out.
template <std::size_t Block>
void WidenBlock(const char* text, unsigned short* out) noexcept {
  unsigned char bytes[Block];
  std::memcpy(bytes, text, Block);
  unsigned short units[Block];
  for (std::size_t i = 0; i < Block; ++i) units[i] = bytes[i];
  std::memcpy(out, units, sizeof units);
}

// The top bit of each byte of a word: set in a word of text where a byte is not ASCII.
constexpr std::uint64_t kHighBits = 0x8080808080808080u;

// The `Word`-sized piece of text at `at`, as an unsigned integer.
template <class Word>
Word LoadWord(const char* at) noexcept {
  Word word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Widens every byte of a short text (at most kMaxShortWiden bytes) into out and tells
// whether the text was ASCII (else out holds nothing of use). Fixed-size blocks, the
// second overlapping the first's end, instead of a loop of the text's length: a short
// text is widened in a few wide moves, and checked a word at a time, with no loop set-up
// and no tail.
constexpr std::size_t kMaxShortWiden = 32;
inline bool WidenShortIfAscii(const char* text, std::size_t bytes, unsigned short* out) noexcept {
  std::uint64_t seen = 0;
  if (bytes >= 16) {
    WidenBlock<16>(text, out);
    WidenBlock<16>(text + bytes - 16, out + bytes - 16);
    seen = LoadWord<std::uint64_t>(text) | LoadWord<std::uint64_t>(text + 8) |
           LoadWord<std::uint64_t>(text + bytes - 16) | LoadWord<std::uint64_t>(text + bytes - 8);
  } else if (bytes >= 8) {
    WidenBlock<8>(text, out);
    WidenBlock<8>(text + bytes - 8, out + bytes - 8);
    seen = LoadWord<std::uint64_t>(text) | LoadWord<std::uint64_t>(text + bytes - 8);
  } else if (bytes >= 4) {
    WidenBlock<4>(text, out);
    WidenBlock<4>(text + bytes - 4, out + bytes - 4);
    seen = LoadWord<std::uint32_t>(text) | LoadWord<std::uint32_t>(text + bytes - 4);
  } else {
    for (std::size_t i = 0; i < bytes; ++i) {
      const unsigned char byte = static_cast<unsigned char>(text[i]);
      out[i] = byte;
      seen |= byte;
    }
  }
  return (seen & kHighBits) == 0;
}

std::size_t Utf8ToUtf16(const char* text, std::size_t bytes, unsigned short* out);
// Unpaired surrogates become U+FFFD's UTF-8 form.
std::size_t Utf16ToUtf8(const unsigned short* units, std::size_t length, char* out);

// Dispatch on the character code; codes other than 0 and 99 throw std::invalid_argument.
std::size_t NarrowToUtf16(VQCharCode code, const char* text, std::size_t bytes,
                          unsigned short* out);
std::size_t Utf16ToNarrow(VQCharCode code, const unsigned short* units, std::size_t length,
                          char* out);

}  // namespace VQ::Detail
