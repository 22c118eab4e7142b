#include "PathParsing.hpp"

#include "ManagedArray.hpp"

namespace IO {
namespace {

bool IsSeparator(unsigned short unit) noexcept { return unit == '/' || unit == '\\'; }

bool IsAsciiLetter(unsigned short unit) noexcept {
  return (unit >= 'A' && unit <= 'Z') || (unit >= 'a' && unit <= 'z');
}

// Appends units to a buffer sized by the caller, which never overruns: the normalised
// form is at most two units longer than its source.
class Output {
public:
  explicit Output(unsigned short* units) noexcept : units_(units) {}
  void Put(unsigned short unit) noexcept { units_[length_++] = unit; }
  void Put(const unsigned short* units, std::uint32_t count) noexcept {
    for (std::uint32_t i = 0; i < count; ++i) Put(units[i]);
  }
  std::uint32_t Length() const noexcept { return length_; }
  const unsigned short* Units() const noexcept { return units_; }

private:
  unsigned short* units_;
  std::uint32_t length_ = 0;
};

class Input {
public:
  Input(const unsigned short* units, std::uint32_t length) noexcept
      : units_(units), length_(length) {}
  bool AtEnd() const noexcept { return position_ >= length_; }
  bool Has(std::uint32_t offset) const noexcept { return position_ + offset < length_; }
  bool At(std::uint32_t offset, unsigned short unit) const noexcept {
    return Has(offset) && units_[position_ + offset] == unit;
  }
  bool SeparatorAt(std::uint32_t offset) const noexcept {
    return Has(offset) && IsSeparator(units_[position_ + offset]);
  }
  bool LetterAt(std::uint32_t offset) const noexcept {
    return Has(offset) && IsAsciiLetter(units_[position_ + offset]);
  }
  unsigned short Take() noexcept { return units_[position_++]; }
  void SkipSeparators() noexcept {
    while (!AtEnd() && IsSeparator(units_[position_])) ++position_;
  }
  // The units up to the next separator (possibly none); *count receives their number.
  const unsigned short* TakeComponent(std::uint32_t* count) noexcept {
    const std::uint32_t start = position_;
    while (!AtEnd() && !IsSeparator(units_[position_])) ++position_;
    *count = position_ - start;
    return units_ + start;
  }

private:
  const unsigned short* units_;
  std::uint32_t length_;
  std::uint32_t position_ = 0;
};

void ParseRoot(Input& in, Output& out) noexcept {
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
    const unsigned short* server = in.TakeComponent(&count);
    out.Put(server, count);
    out.Put(kInternalSeparator);
    in.SkipSeparators();
    if (!in.AtEnd()) {
      const unsigned short* share = in.TakeComponent(&count);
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

}  // namespace

ParsedPath ParsePath(const unsigned short* units, std::uint32_t length) {
  ManagedArray<unsigned short> buffer(static_cast<std::size_t>(length) + 2);
  Input in(units, length);
  Output out(buffer.Get());

  ParseRoot(in, out);
  const std::uint32_t rootLength = out.Length();
  while (!in.AtEnd()) {
    in.SkipSeparators();
    std::uint32_t count = 0;
    const unsigned short* component = in.TakeComponent(&count);
    if (count == 0 || (count == 1 && component[0] == '.')) continue;
    if (out.Length() > rootLength) out.Put(kInternalSeparator);
    out.Put(component, count);
  }

  ParsedPath parsed;
  parsed.text = VQ::UniString(out.Units(), out.Length());
  parsed.rootLength = rootLength;
  return parsed;
}

bool HasParentReference(const VQ::UniString& text) noexcept {
  const unsigned short* units = text.GetData();
  const std::uint32_t length = text.GetLength();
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
