// Conversions between narrow text and UTF-16 code units. Each function measures when its
// output pointer is null, so that callers can size one block and convert into it.
// Ill-formed input never fails: it becomes U+FFFD.
#pragma once

#include <cstddef>

#include "host/VQRoot.hpp"

namespace VQ::Detail {

// Bytes before the first one above 0x7F. Every narrow encoding the library knows maps
// those bytes to the code units of the same value.
std::size_t AsciiPrefixLength(const char* text, std::size_t bytes) noexcept;
// out[i] = text[i] for ASCII text.
void WidenAscii(const char* text, std::size_t bytes, unsigned short* out) noexcept;
// Widens every byte into out and tells whether the text was ASCII (else out holds
// nothing of use).
bool WidenIfAscii(const char* text, std::size_t bytes, unsigned short* out) noexcept;

std::size_t Utf8ToUtf16(const char* text, std::size_t bytes, unsigned short* out);
// Unpaired surrogates become U+FFFD's UTF-8 form.
std::size_t Utf16ToUtf8(const unsigned short* units, std::size_t length, char* out);

// Dispatch on the character code; codes other than 0 and 99 throw std::invalid_argument.
std::size_t NarrowToUtf16(VQCharCode code, const char* text, std::size_t bytes,
                          unsigned short* out);
std::size_t Utf16ToNarrow(VQCharCode code, const unsigned short* units, std::size_t length,
                          char* out);

}  // namespace VQ::Detail
