#include "VersionValues.hpp"

#include "UniStringAccess.hpp"

#include <algorithm>
#include <cstdint>

namespace SU {
namespace {

struct Units {
  const unsigned short* begin;
  const unsigned short* end;
};

// The text's units without the XML white space around them.
Units Trimmed(const VQ::UniString& text) noexcept {
  const auto isSpace = [](unsigned short unit) {
    return unit == ' ' || unit == '\t' || unit == '\r' || unit == '\n';
  };
  Units units{VQ::GetData(text), VQ::GetData(text) + VQ::GetLength(text)};
  while (units.begin != units.end && isSpace(*units.begin)) ++units.begin;
  while (units.end != units.begin && isSpace(units.end[-1])) --units.end;
  return units;
}

}  // namespace

VQ::UniString TrimXmlSpace(VQ::UniString text) {
  const Units units = Trimmed(text);
  const auto start = static_cast<std::uint32_t>(units.begin - VQ::GetData(text));
  const auto length = static_cast<std::uint32_t>(units.end - units.begin);
  if (length == VQ::GetLength(text)) return text;
  return VQ::UniString(text, start, length);
}

int ParseVersionNumber(const VQ::UniString& text) noexcept {
  auto [at, end] = Trimmed(text);
  const bool negative = at != end && *at == '-';
  if (at != end && (*at == '-' || *at == '+')) ++at;
  if (at == end) return 0;

  // The magnitude of INT32_MIN still fits, so both ends of the range are reachable.
  const std::int64_t limit = negative ? std::int64_t{2147483648} : std::int64_t{2147483647};
  std::int64_t magnitude = 0;
  for (; at != end; ++at) {
    if (*at < '0' || *at > '9') return 0;
    magnitude = magnitude * 10 + (*at - '0');
    if (magnitude > limit) return 0;
  }
  return static_cast<int>(negative ? -magnitude : magnitude);
}

bool ParseVersionFlag(const VQ::UniString& text) noexcept {
  const auto [begin, end] = Trimmed(text);
  if (end - begin == 1) return *begin == '1';
  // Setting bit 5 makes an ASCII capital small; no unit but the two cases of a letter
  // becomes that letter.
  static const char kTrue[] = "true";
  return end - begin == 4 && std::equal(begin, end, kTrue, [](unsigned short unit, char wanted) {
           return (unit | 0x20) == wanted;
         });
}

}  // namespace SU
