#include "PathParsing.hpp"

#include <cstring>

// x86-64 always has SSE2; elsewhere the portable loops below do the same work.
#if defined(__SSE2__) || defined(_M_X64)
#  include <emmintrin.h>
#  define IO_PATH_SSE2 1
#endif

namespace IO {
namespace {

// Units of either source kind, compared as code units.
inline unsigned short UnitOf(unsigned short unit) noexcept { return unit; }
inline unsigned short UnitOf(char byte) noexcept {
  return static_cast<unsigned short>(static_cast<unsigned char>(byte));
}

template <class Unit>
bool IsSeparator(Unit unit) noexcept {
  return UnitOf(unit) == '/' || UnitOf(unit) == '\\';
}

template <class Unit>
bool IsAsciiLetter(Unit unit) noexcept {
  const unsigned short u = UnitOf(unit);
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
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

template <class Unit>
class Input {
public:
  Input(const Unit* units, std::uint32_t length) noexcept : units_(units), length_(length) {}
  bool AtEnd() const noexcept { return position_ >= length_; }
  bool Has(std::uint32_t offset) const noexcept { return position_ + offset < length_; }
  bool At(std::uint32_t offset, unsigned short unit) const noexcept {
    return Has(offset) && UnitOf(units_[position_ + offset]) == unit;
  }
  bool SeparatorAt(std::uint32_t offset) const noexcept {
    return Has(offset) && IsSeparator(units_[position_ + offset]);
  }
  bool LetterAt(std::uint32_t offset) const noexcept {
    return Has(offset) && IsAsciiLetter(units_[position_ + offset]);
  }
  unsigned short Take() noexcept { return UnitOf(units_[position_++]); }
  std::uint32_t Position() const noexcept { return position_; }
  void SkipSeparators() noexcept {
    while (position_ < length_ && IsSeparator(units_[position_])) ++position_;
  }
  // The units up to the next separator (possibly none); *count receives their number.
  const Unit* TakeComponent(std::uint32_t* count) noexcept {
    const std::uint32_t start = position_;
    while (position_ < length_ && !IsSeparator(units_[position_])) ++position_;
    *count = position_ - start;
    return units_ + start;
  }

private:
  const Unit* units_;
  std::uint32_t length_;
  std::uint32_t position_ = 0;
};

template <class Unit>
void ParseRoot(Input<Unit>& in, Output& out) noexcept {
  if (in.LetterAt(0) && in.At(1, ':')) {
    out.Put(in.Take());
    out.Put(in.Take());
    if (in.SeparatorAt(0)) out.Put(kInternalSeparator);
    in.SkipSeparators();
    return;
  }
  if (in.SeparatorAt(0) && in.SeparatorAt(1) && in.Has(2) && !in.SeparatorAt(2)) {
    // Exactly two separators before a name: a server, then (if given) its share.
    std::uint32_t count = 0;
    in.SkipSeparators();
    out.Put(kInternalSeparator);
    out.Put(kInternalSeparator);
    const Unit* server = in.TakeComponent(&count);
    out.Put(server, count);
    out.Put(kInternalSeparator);
    in.SkipSeparators();
    if (!in.AtEnd()) {
      const Unit* share = in.TakeComponent(&count);
      out.Put(share, count);
      out.Put(kInternalSeparator);
      in.SkipSeparators();
    }
    return;
  }
  if (in.SeparatorAt(0)) {
    // One separator, or three and more (as POSIX reads them), or separators only.
    out.Put(kInternalSeparator);
    in.SkipSeparators();
  }
}

// Whether the text behind the root (which never starts with a separator) differs from
// its normalised form by more than the spelling of its separators. Seen as "/" + rest +
// "/", that is when it holds "//" (an empty component, or a separator at its end) or
// "/./" (a "." component). The loop over the inside is branch-free, so the compiler
// vectorises it.
template <class Unit>
bool NeedsNormalising(const Unit* rest, std::uint32_t count) noexcept {
  if (count == 0) return false;
  // 1 or 0, computed without branches and in the width of a unit, so that the
  // compiler's vector lanes stay as narrow as the text's.
  const auto separator = [rest](std::uint32_t i) -> Unit {
    return static_cast<Unit>((rest[i] == static_cast<Unit>('/')) | (rest[i] == static_cast<Unit>('\\')));
  };
  const auto dot = [rest](std::uint32_t i) -> Unit {
    return static_cast<Unit>(rest[i] == static_cast<Unit>('.'));
  };
  // Against the separator behind the end.
  Unit found = static_cast<Unit>(separator(count - 1) |
                                 (dot(count - 1) & (count == 1 ? Unit{1} : separator(count - 2))));
  // Against the separator before the start: the first unit is never one.
  if (count >= 2) found = static_cast<Unit>(found | (separator(1) & dot(0)));
  for (std::uint32_t i = 2; i < count; ++i) {
    found = static_cast<Unit>(found | (separator(i) & (separator(i - 1) | (dot(i - 1) & separator(i - 2)))));
  }
  return found != 0;
}

template <class Unit>
void CopyWithInternalSeparators(const Unit* units, std::uint32_t count, unsigned short* out) noexcept {
  for (std::uint32_t i = 0; i < count; ++i) {
    out[i] = UnitOf(units[i]) == '\\' ? kInternalSeparator : UnitOf(units[i]);
  }
}

// The components behind the root, each behind one separator; empty and "." ones dropped.
template <class Unit>
std::uint32_t NormaliseComponents(Input<Unit>& in, Output& out, std::uint32_t root) noexcept {
  while (!in.AtEnd()) {
    in.SkipSeparators();
    std::uint32_t count = 0;
    const Unit* component = in.TakeComponent(&count);
    if (count == 0 || (count == 1 && UnitOf(component[0]) == '.')) continue;
    if (out.Length() > root) out.Put(kInternalSeparator);
    out.Put(component, count);
  }
  return out.Length();
}

#if !defined(IO_PATH_SSE2)
bool IsAscii(const char* text, std::size_t bytes) noexcept {
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  std::uint64_t seen = 0;
  std::size_t i = 0;
  for (; bytes - i >= sizeof seen; i += sizeof seen) {
    std::uint64_t word;
    std::memcpy(&word, text + i, sizeof word);
    seen |= word;
  }
  for (; i < bytes; ++i) seen |= static_cast<unsigned char>(text[i]);
  return (seen & kHighBits) == 0;
}
#endif

#if defined(IO_PATH_SSE2)
enum class RestKind { Copied, Irregular, NotAscii };

inline __m128i Separators(__m128i bytes) noexcept {
  return _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('/')),
                      _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\')));
}

// The test of NeedsNormalising and the copy, sixteen bytes at a time; out has room for
// count units. Each byte is tested against the one and the two before it, read as the
// same window one and two bytes earlier (for the first window: shifted in, with the
// separator before the start), so nothing is carried from one window to the next. The
// last window ends at the text's end and may overlap the one before it: testing and
// copying a byte twice changes nothing, and no read passes either end. The separator
// behind the end is tested on its own. Rests shorter than a window take the portable
// loops.
RestKind CopyAsciiRest(const char* rest, std::uint32_t count, unsigned short* out) noexcept {
  if (count < 16) {
    for (std::uint32_t i = 0; i < count; ++i) {
      if (static_cast<unsigned char>(rest[i]) >= 0x80) return RestKind::NotAscii;
    }
    if (NeedsNormalising(rest, count)) return RestKind::Irregular;
    CopyWithInternalSeparators(rest, count, out);
    return RestKind::Copied;
  }
  const __m128i zero = _mm_setzero_si128();
  __m128i irregular = zero;
  __m128i high = zero;
  const auto window = [&](std::uint32_t at, __m128i bytes, __m128i before, __m128i twoBefore) {
    const __m128i dotThenSeparator =
        _mm_and_si128(_mm_cmpeq_epi8(before, _mm_set1_epi8('.')), Separators(twoBefore));
    irregular = _mm_or_si128(
        irregular, _mm_and_si128(Separators(bytes), _mm_or_si128(Separators(before), dotThenSeparator)));
    high = _mm_or_si128(high, bytes);
    // '\\' ^ ('\\' ^ '/') == '/'.
    const __m128i backslashes = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'));
    const __m128i respelled =
        _mm_xor_si128(bytes, _mm_and_si128(backslashes, _mm_set1_epi8('\\' ^ '/')));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_unpacklo_epi8(respelled, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at + 8), _mm_unpackhi_epi8(respelled, zero));
  };
  const auto load = [rest](std::uint32_t at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(rest + at));
  };
  // The separator before the start, in byte 0 and in byte 1 of a window.
  const __m128i startAt0 = _mm_cvtsi32_si128('/');
  const __m128i startAt1 = _mm_cvtsi32_si128('/' << 8);
  const __m128i first = load(0);
  const __m128i firstBefore = _mm_or_si128(_mm_slli_si128(first, 1), startAt0);
  window(0, first, firstBefore, _mm_or_si128(_mm_slli_si128(first, 2), startAt1));
  std::uint32_t at = 16;
  for (; count - at > 16; at += 16) window(at, load(at), load(at - 1), load(at - 2));
  const std::uint32_t last = count - 16;
  if (last >= 2) {
    window(last, load(last), load(last - 1), load(last - 2));
  } else if (last == 1) {
    window(1, load(1), first, firstBefore);
  }
  const auto separator = [](char byte) { return byte == '/' || byte == '\\'; };
  const bool irregularEnd =
      separator(rest[count - 1]) || (rest[count - 1] == '.' && separator(rest[count - 2]));
  if (_mm_movemask_epi8(high) != 0) return RestKind::NotAscii;
  if (irregularEnd || _mm_movemask_epi8(irregular) != 0) return RestKind::Irregular;
  return RestKind::Copied;
}
#endif

}  // namespace

std::uint32_t NormalisePath(const unsigned short* units, std::uint32_t length, unsigned short* out,
                            std::uint32_t* rootLength) noexcept {
  Input<unsigned short> in(units, length);
  Output o(out);
  ParseRoot(in, o);
  const std::uint32_t root = o.Length();
  *rootLength = root;
  // Most paths are already in normal form but for the kind of separator: copied as they
  // stand, in one pass.
  const std::uint32_t start = in.Position();
  if (!NeedsNormalising(units + start, length - start)) {
    CopyWithInternalSeparators(units + start, length - start, out + root);
    return root + (length - start);
  }
  return NormaliseComponents(in, o, root);
}

std::uint32_t NormaliseNarrowPath(const char* text, std::uint32_t length, unsigned short* out,
                                  std::uint32_t* rootLength) noexcept {
  Input<char> in(text, length);
  Output o(out);
  ParseRoot(in, o);
  const std::uint32_t root = o.Length();
  *rootLength = root;
  const std::uint32_t start = in.Position();
  for (std::uint32_t i = 0; i < start; ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) return kNotAscii;
  }
#if defined(IO_PATH_SSE2)
  switch (CopyAsciiRest(text + start, length - start, out + root)) {
    case RestKind::Copied: return root + (length - start);
    case RestKind::NotAscii: return kNotAscii;
    case RestKind::Irregular: break;
  }
#else
  if (!IsAscii(text + start, length - start)) return kNotAscii;
  if (!NeedsNormalising(text + start, length - start)) {
    CopyWithInternalSeparators(text + start, length - start, out + root);
    return root + (length - start);
  }
#endif
  return NormaliseComponents(in, o, root);
}

std::uint32_t ComponentStartBefore(const unsigned short* units, std::uint32_t from,
                                   std::uint32_t end) noexcept {
#if defined(IO_PATH_SSE2)
  // Eight units at a time while none of them is a separator; the group that holds one is
  // searched unit by unit below.
  const __m128i separator = _mm_set1_epi16(static_cast<short>(kInternalSeparator));
  while (end - from >= 8) {
    const __m128i group = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + end - 8));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(group, separator)) != 0) break;
    end -= 8;
  }
#endif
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
