// The module's one reading of UTF-8. An ill-formed sequence is taken as its maximal
// subpart, the longest start of a well-formed sequence there, or else the one byte, and
// stands for one U+FFFD: the practice the host's own conversion follows, so that a text
// that is not UTF-8 shows alike wherever the module or the driver prints it.
//
// It depends on nothing of the host, so that the driver's JSON text can share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Utf8 {

inline constexpr std::uint32_t kReplacementCharacter = 0xFFFD;
inline constexpr char kReplacementText[] = "\xef\xbf\xbd";

struct Character {
  std::uint32_t code;  // kReplacementCharacter for an ill-formed sequence
  std::size_t length;  // the bytes it takes, at least 1
  bool wellFormed;     // no overlong form, no surrogate, nothing beyond U+10FFFF
};

// The character that starts at text[at]; at < text.size().
constexpr Character DecodeAt(std::string_view text, std::size_t at) noexcept {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return Character{lead, 1, true};
  std::size_t length = 0;
  std::uint32_t code = 0;
  // The range of the second byte, narrowed for the leads whose full range would allow an
  // overlong form, a surrogate or a code point beyond U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return Character{kReplacementCharacter, 1, false};
  }
  std::size_t taken = 1;
  for (; taken < length && at + taken < text.size(); ++taken) {
    const auto next = static_cast<unsigned char>(text[at + taken]);
    if (next < (taken == 1 ? low : 0x80) || next > (taken == 1 ? high : 0xBF)) break;
    code = (code << 6) | (next & 0x3Fu);
  }
  if (taken < length) return Character{kReplacementCharacter, taken, false};
  return Character{code, length, true};
}

constexpr bool IsWellFormed(std::string_view text) noexcept {
  for (std::size_t at = 0; at < text.size();) {
    const Character character = DecodeAt(text, at);
    if (!character.wellFormed) return false;
    at += character.length;
  }
  return true;
}

// Appends `text` to *out with each ill-formed sequence replaced by U+FFFD.
template <class String>
void AppendWellFormed(String* out, std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const Character character = DecodeAt(text, at);
    if (character.wellFormed) {
      out->append(text.data() + at, character.length);
    } else {
      out->append(kReplacementText, sizeof kReplacementText - 1);
    }
    at += character.length;
  }
}

}  // namespace Utf8
