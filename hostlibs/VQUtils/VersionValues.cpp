#include "VersionValues.hpp"

#include "UniStringAccess.hpp"

#include <cstdint>

namespace SU {
namespace {

bool IsSpace(unsigned short unit) noexcept {
  return unit == ' ' || unit == '\t' || unit == '\r' || unit == '\n';
}

// [*begin, *end) of the text without surrounding whitespace.
void Trim(const VQ::UniString& text, std::uint32_t* begin, std::uint32_t* end) noexcept {
  const unsigned short* units = VQ::GetData(text);
  *begin = 0;
  *end = VQ::GetLength(text);
  while (*begin < *end && IsSpace(units[*begin])) ++*begin;
  while (*end > *begin && IsSpace(units[*end - 1])) --*end;
}

}  // namespace

int ParseVersionNumber(const VQ::UniString& text) noexcept {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  Trim(text, &begin, &end);
  const unsigned short* units = VQ::GetData(text);

  bool negative = false;
  if (begin < end && (units[begin] == '-' || units[begin] == '+')) {
    negative = units[begin] == '-';
    ++begin;
  }
  if (begin == end) return 0;

  // The magnitude of INT32_MIN still fits, so both ends of the range are reachable.
  const std::int64_t limit = negative ? std::int64_t{2147483648} : std::int64_t{2147483647};
  std::int64_t magnitude = 0;
  for (std::uint32_t i = begin; i < end; ++i) {
    if (units[i] < '0' || units[i] > '9') return 0;
    magnitude = magnitude * 10 + (units[i] - '0');
    if (magnitude > limit) return 0;
  }
  return static_cast<int>(negative ? -magnitude : magnitude);
}

bool ParseVersionFlag(const VQ::UniString& text) noexcept {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  Trim(text, &begin, &end);
  const unsigned short* units = VQ::GetData(text);
  if (end - begin == 1) return units[begin] == '1';
  if (end - begin != 4) return false;
  static const char kTrue[] = "true";
  for (std::uint32_t i = 0; i < 4; ++i) {
    unsigned short unit = units[begin + i];
    if (unit >= 'A' && unit <= 'Z') unit = static_cast<unsigned short>(unit - 'A' + 'a');
    if (unit != static_cast<unsigned short>(kTrue[i])) return false;
  }
  return true;
}

}  // namespace SU
