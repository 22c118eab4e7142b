#include "PathNormalisation.hpp"

#include <cstring>

namespace IO {
namespace {

// Units of either source kind, compared as code units.
inline unsigned short UnitOf(unsigned short unit) noexcept { return unit; }
inline unsigned short UnitOf(char byte) noexcept {
  return static_cast<unsigned short>(static_cast<unsigned char>(byte));
}

// How a text is spelled: Windows (both '/' and '\\' separate; drive and server roots),
// as paths that callers give are on every platform, or POSIX (only '/' separates, and
// any run of leading separators is the root), as the system's own paths are there.
enum class Spelling { Windows, Posix };

template <Spelling kSpelling, class Unit>
bool IsSeparator(Unit unit) noexcept {
  return UnitOf(unit) == '/' || (kSpelling == Spelling::Windows && UnitOf(unit) == '\\');
}

template <class Unit>
bool IsAsciiLetter(Unit unit) noexcept {
  const unsigned short u = UnitOf(unit);
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

// The top bit of each 16-bit lane of word that holds kInternalSeparator, and no other
// bit. Exact per lane: a lane's sum below stays under 0x10000, so nothing carries over.
inline std::uint64_t SeparatorLanes(std::uint64_t word) noexcept {
  constexpr std::uint64_t kLow = 0x7FFF7FFF7FFF7FFFull;
  constexpr std::uint64_t kSeparators = 0x0001000100010001ull * kInternalSeparator;
  const std::uint64_t x = word ^ kSeparators;
  return ~(((x & kLow) + kLow) | x) & ~kLow;
}

// Appends units to a buffer sized by the caller, which never overruns: the normalised
// form is at most kNormalisedSlack units longer than its source.
class Output {
public:
  explicit Output(unsigned short* units) noexcept : units_(units) {}
  void Put(unsigned short unit) noexcept { units_[length_++] = unit; }
  template <class Unit>
  void Put(const Unit* units, std::uint32_t count) noexcept {
    unsigned short* const out = units_ + length_;
    for (std::uint32_t i = 0; i < count; ++i) out[i] = UnitOf(units[i]);
    length_ += count;
  }
  std::uint32_t Length() const noexcept { return length_; }

private:
  unsigned short* units_;
  std::uint32_t length_ = 0;
};

// The end of the component that starts at `at`: the next separator, or the text's end.
template <Spelling kSpelling, class Unit>
std::uint32_t ComponentEnd(const Unit* text, std::uint32_t at, std::uint32_t length) noexcept {
  while (at < length && !IsSeparator<kSpelling>(text[at])) ++at;
  return at;
}

// Writes the root's normal form to out; returns where the text behind it starts.
template <Spelling kSpelling, class Unit>
std::uint32_t ParseRoot(const Unit* text, std::uint32_t length, Output& out) noexcept {
  const auto separatorAt = [text, length](std::uint32_t i) {
    return i < length && IsSeparator<kSpelling>(text[i]);
  };
  const auto skipSeparators = [separatorAt](std::uint32_t i) {
    while (separatorAt(i)) ++i;
    return i;
  };
  if (kSpelling == Spelling::Windows && length >= 2 && IsAsciiLetter(text[0]) &&
      UnitOf(text[1]) == ':') {
    out.Put(text, 2);
    if (separatorAt(2)) out.Put(kInternalSeparator);
    return skipSeparators(2);
  }
  if (kSpelling == Spelling::Windows && separatorAt(0) && separatorAt(1) && length > 2 &&
      !separatorAt(2)) {
    // Exactly two separators before a name: a server, then (if given) its share.
    out.Put(kInternalSeparator);
    out.Put(kInternalSeparator);
    std::uint32_t at = 2;
    for (int part = 0; part < 2 && at < length; ++part) {
      const std::uint32_t end = ComponentEnd<kSpelling>(text, at, length);
      out.Put(text + at, end - at);
      out.Put(kInternalSeparator);
      at = skipSeparators(end);
    }
    return at;
  }
  // One separator, or three and more (as POSIX reads them), or separators only; on POSIX
  // any number of them.
  if (separatorAt(0)) out.Put(kInternalSeparator);
  return skipSeparators(0);
}

// Copies the text behind the root (which never starts with a separator) to out with
// internal separators, and tells whether the copy is its normal form: whether the text
// differs from it by no more than the spelling of its separators. Seen as "/" + rest +
// "/", it differs when it holds "//" (an empty component, or a separator at its end) or
// "/./" (a "." component). *bits gets all units or-ed together, from which narrow text
// tells whether it is ASCII. One pass; the inside is read in blocks of a fixed number
// of units, each lane folded into its own flags without branches, so that the compiler
// turns a block into vector instructions. The last block overlaps the one before rather
// than leaving a remainder to go unit by unit: a unit seen twice gives the same flags
// and the same copy.
template <Spelling kSpelling, class Unit>
bool CopyIfNormal(const Unit* rest, std::uint32_t count, unsigned short* out, Unit* bits) noexcept {
  *bits = 0;
  if (count == 0) return true;
  // The second unit that separates: '\\' in Windows spelling; '/' again in POSIX spelling,
  // where a '\\' is part of a name like any other unit.
  constexpr Unit kOtherSeparator = static_cast<Unit>(kSpelling == Spelling::Windows ? '\\' : '/');
  // 1 or 0, computed without branches and in the width of a unit, so that the
  // compiler's vector lanes stay as narrow as the text's.
  const auto separator = [rest](std::uint32_t i) -> Unit {
    return static_cast<Unit>((rest[i] == static_cast<Unit>('/')) | (rest[i] == kOtherSeparator));
  };
  const auto dot = [rest](std::uint32_t i) -> Unit {
    return static_cast<Unit>(rest[i] == static_cast<Unit>('.'));
  };
  const auto copy = [rest, out](std::uint32_t i) {
    out[i] = UnitOf(rest[i]) == UnitOf(kOtherSeparator) ? kInternalSeparator : UnitOf(rest[i]);
  };
  // Against the separator behind the end.
  Unit irregular = static_cast<Unit>(
      separator(count - 1) | (dot(count - 1) & (count == 1 ? Unit{1} : separator(count - 2))));
  Unit all = rest[0];
  copy(0);
  if (count >= 2) {
    // Against the separator before the start.
    irregular = static_cast<Unit>(irregular | (separator(1) & dot(0)));
    all = static_cast<Unit>(all | rest[1]);
    copy(1);
  }
  // What a unit at i >= 2 adds to irregular.
  const auto inside = [separator, dot](std::uint32_t i) -> Unit {
    return static_cast<Unit>(separator(i) & (separator(i - 1) | (dot(i - 1) & separator(i - 2))));
  };
  constexpr std::uint32_t kBlock = 16;
  if (count >= 2 + kBlock) {
    // Per lane, all ones where the lane saw an irregularity, and the or of its units.
    Unit laneIrregular[kBlock] = {};
    Unit laneAll[kBlock] = {};
    const auto block = [rest, out, &laneIrregular, &laneAll](std::uint32_t first) {
      // Written to out only once the whole block is read: out may alias narrow text as
      // far as the compiler knows, which would keep it from reading the block at once.
      const Unit* const in = rest + first - 2;
      const auto isSeparator = [](Unit unit) -> Unit {
        return static_cast<Unit>(
            -static_cast<int>((unit == static_cast<Unit>('/')) | (unit == kOtherSeparator)));
      };
      unsigned short copied[kBlock];
      for (std::uint32_t j = 0; j < kBlock; ++j) {
        const Unit unit = in[j + 2];
        const Unit dotBefore =
            static_cast<Unit>(-static_cast<int>(in[j + 1] == static_cast<Unit>('.')));
        laneIrregular[j] = static_cast<Unit>(
            laneIrregular[j] |
            (isSeparator(unit) & (isSeparator(in[j + 1]) | (dotBefore & isSeparator(in[j])))));
        laneAll[j] = static_cast<Unit>(laneAll[j] | unit);
        // '\\' ^ ('\\' ^ '/') is '/'; any other unit is kept.
        const Unit other = static_cast<Unit>(-static_cast<int>(unit == kOtherSeparator));
        const Unit flip = static_cast<Unit>(kOtherSeparator ^ kInternalSeparator);
        copied[j] = UnitOf(static_cast<Unit>(unit ^ (other & flip)));
      }
      std::memcpy(out + first, copied, sizeof copied);
    };
    std::uint32_t first = 2;
    for (; count - first > kBlock; first += kBlock) block(first);
    block(count - kBlock);
    // The lanes folded, a 64-bit word at a time.
    constexpr std::size_t kWords = kBlock * sizeof(Unit) / sizeof(std::uint64_t);
    std::uint64_t irregularWords[kWords];
    std::uint64_t allWords[kWords];
    std::memcpy(irregularWords, laneIrregular, sizeof laneIrregular);
    std::memcpy(allWords, laneAll, sizeof laneAll);
    std::uint64_t irregularOr = 0;
    std::uint64_t allOr = 0;
    for (std::size_t w = 0; w < kWords; ++w) {
      irregularOr |= irregularWords[w];
      allOr |= allWords[w];
    }
    for (std::size_t shift = 32; shift >= 8 * sizeof(Unit); shift /= 2) allOr |= allOr >> shift;
    if (irregularOr != 0) irregular = 1;
    all = static_cast<Unit>(all | static_cast<Unit>(allOr));
  } else {
    for (std::uint32_t i = 2; i < count; ++i) {
      irregular = static_cast<Unit>(irregular | inside(i));
      all = static_cast<Unit>(all | rest[i]);
      copy(i);
    }
  }
  *bits = all;
  return irregular == 0;
}

// The components behind the root, each behind one separator; empty and "." ones dropped.
template <Spelling kSpelling, class Unit>
std::uint32_t NormaliseComponents(const Unit* text, std::uint32_t at, std::uint32_t length,
                                  Output& out, std::uint32_t root) noexcept {
  for (; at < length; ++at) {
    const std::uint32_t end = ComponentEnd<kSpelling>(text, at, length);
    if (end - at > 1 || (end - at == 1 && UnitOf(text[at]) != '.')) {
      if (out.Length() > root) out.Put(kInternalSeparator);
      out.Put(text + at, end - at);
    }
    at = end;
  }
  return out.Length();
}

template <Spelling kSpelling>
std::uint32_t NormaliseUnits(const unsigned short* units, std::uint32_t length, unsigned short* out,
                             std::uint32_t* rootLength) noexcept {
  Output o(out);
  const std::uint32_t start = ParseRoot<kSpelling>(units, length, o);
  const std::uint32_t root = o.Length();
  *rootLength = root;
  // Most paths are already in normal form but for the kind of separator: copied as they
  // stand, in one pass.
  unsigned short bits = 0;
  if (CopyIfNormal<kSpelling>(units + start, length - start, out + root, &bits)) {
    return root + (length - start);
  }
  return NormaliseComponents<kSpelling>(units, start, length, o, root);
}

}  // namespace

std::uint32_t NormalisePath(const unsigned short* units, std::uint32_t length, unsigned short* out,
                            std::uint32_t* rootLength, PathRules rules) noexcept {
#if !defined(_WIN32)
  if (rules == PathRules::System) {
    return NormaliseUnits<Spelling::Posix>(units, length, out, rootLength);
  }
#else
  static_cast<void>(rules);  // the system's own rules are the Windows ones there
#endif
  return NormaliseUnits<Spelling::Windows>(units, length, out, rootLength);
}

std::uint32_t NormaliseNarrowPath(const char* text, std::uint32_t length, unsigned short* out,
                                  std::uint32_t* rootLength) noexcept {
  Output o(out);
  const std::uint32_t start = ParseRoot<Spelling::Windows>(text, length, o);
  const std::uint32_t root = o.Length();
  *rootLength = root;
  for (std::uint32_t i = 0; i < start; ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) return kNotAscii;
  }
  char bits = 0;
  const bool normal =
      CopyIfNormal<Spelling::Windows>(text + start, length - start, out + root, &bits);
  if (static_cast<unsigned char>(bits) >= 0x80) return kNotAscii;
  if (normal) return root + (length - start);
  return NormaliseComponents<Spelling::Windows>(text, start, length, o, root);
}
std::uint32_t ComponentStartBefore(const unsigned short* units, std::uint32_t from,
                                   std::uint32_t end) noexcept {
  // Eight units at a time while none of them is a separator, four to a 64-bit word; the
  // group that holds one is searched unit by unit below.
  constexpr std::uint32_t kGroup = 8;
  while (end - from >= kGroup) {
    std::uint64_t words[2];
    std::memcpy(words, units + end - kGroup, sizeof words);
    if ((SeparatorLanes(words[0]) | SeparatorLanes(words[1])) != 0) break;
    end -= kGroup;
  }
  while (end > from && units[end - 1] != kInternalSeparator) --end;
  return end;
}

bool HasParentReference(const unsigned short* units, std::uint32_t length) noexcept {
  std::uint32_t start = 0;
  for (std::uint32_t i = 0; i <= length; ++i) {
    if (i == length || units[i] == kInternalSeparator) {
      if (i - start == 2 && units[start] == '.' && units[start + 1] == '.') return true;
      start = i + 1;
    }
  }
  return false;
}

}  // namespace IO
