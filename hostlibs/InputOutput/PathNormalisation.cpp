#include "PathNormalisation.hpp"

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

// Copies the text behind the root (which never starts with a separator) to out with
// internal separators, and tells whether the copy is its normal form: whether the text
// differs from it by no more than the spelling of its separators. Seen as "/" + rest +
// "/", it differs when it holds "//" (an empty component, or a separator at its end) or
// "/./" (a "." component). *bits gets all units or-ed together, from which narrow text
// tells whether it is ASCII. One pass, whose loop over the inside is branch-free, so the
// compiler vectorises it.
template <class Unit>
bool CopyIfNormal(const Unit* rest, std::uint32_t count, unsigned short* out, Unit* bits) noexcept {
  *bits = 0;
  if (count == 0) return true;
  // 1 or 0, computed without branches and in the width of a unit, so that the
  // compiler's vector lanes stay as narrow as the text's.
  const auto separator = [rest](std::uint32_t i) -> Unit {
    return static_cast<Unit>((rest[i] == static_cast<Unit>('/')) | (rest[i] == static_cast<Unit>('\\')));
  };
  const auto dot = [rest](std::uint32_t i) -> Unit {
    return static_cast<Unit>(rest[i] == static_cast<Unit>('.'));
  };
  const auto copy = [rest, out](std::uint32_t i) {
    out[i] = UnitOf(rest[i]) == '\\' ? kInternalSeparator : UnitOf(rest[i]);
  };
  // Against the separator behind the end.
  Unit irregular = static_cast<Unit>(separator(count - 1) |
                                     (dot(count - 1) & (count == 1 ? Unit{1} : separator(count - 2))));
  Unit all = rest[0];
  copy(0);
  if (count >= 2) {
    // Against the separator before the start.
    irregular = static_cast<Unit>(irregular | (separator(1) & dot(0)));
    all = static_cast<Unit>(all | rest[1]);
    copy(1);
  }
  for (std::uint32_t i = 2; i < count; ++i) {
    irregular = static_cast<Unit>(irregular | (separator(i) & (separator(i - 1) | (dot(i - 1) & separator(i - 2)))));
    all = static_cast<Unit>(all | rest[i]);
    copy(i);
  }
  *bits = all;
  return irregular == 0;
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
  unsigned short bits = 0;
  if (CopyIfNormal(units + start, length - start, out + root, &bits)) return root + (length - start);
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
  char bits = 0;
  const bool normal = CopyIfNormal(text + start, length - start, out + root, &bits);
  if (static_cast<unsigned char>(bits) >= 0x80) return kNotAscii;
  if (normal) return root + (length - start);
  return NormaliseComponents(in, o, root);
}

std::uint32_t ComponentStartBefore(const unsigned short* units, std::uint32_t from,
                                   std::uint32_t end) noexcept {
  // Eight units at a time while none of them is a separator; the group that holds one is
  // searched unit by unit below. The test of a group has a fixed count and no early exit,
  // so the compiler unrolls it into compares without branches.
  constexpr std::uint32_t kGroup = 8;
  while (end - from >= kGroup) {
    const unsigned short* const group = units + end - kGroup;
    unsigned found = 0;
    for (std::uint32_t i = 0; i < kGroup; ++i) found |= group[i] == kInternalSeparator ? 1u : 0u;
    if (found != 0) break;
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
