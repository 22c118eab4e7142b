// VQ::UniString::Concatenation: collects up to kMaxParts operands, and a UniString made
// from it measures them all, reserves once and converts each part into place. A null
// narrow part counts as empty text.
#include <cstring>
#include <new>
#include <stdexcept>

#include "TextConversion.hpp"
#include "UniStringLength.hpp"
#include "host/VQRoot.hpp"

namespace VQ {
namespace {

// What a Concatenation holds in its storage: the parts below count_, in order.
struct ConcatenationRep {
  static constexpr int kMaxParts = 8;
  struct Part {
    const UniString* string;  // exactly one of the two is set
    const char* narrow;
  };
  Part parts_[kMaxParts];
  int count_;
};

static_assert(sizeof(ConcatenationRep) == sizeof(UniString::Concatenation) &&
                  alignof(ConcatenationRep) == alignof(UniString::Concatenation),
              "a Concatenation's storage holds exactly its representation");

ConcatenationRep& Rep(UniString::Concatenation& join) noexcept {
  return *reinterpret_cast<ConcatenationRep*>(&join);
}
const ConcatenationRep& Rep(const UniString::Concatenation& join) noexcept {
  return *reinterpret_cast<const ConcatenationRep*>(&join);
}

UniString::Concatenation Extended(const UniString::Concatenation& join,
                                  ConcatenationRep::Part part) {
  if (Rep(join).count_ == ConcatenationRep::kMaxParts) {
    throw std::length_error("VQ::UniString::Concatenation: too many parts");
  }
  UniString::Concatenation result(join);
  ConcatenationRep& parts = Rep(result);
  parts.parts_[parts.count_++] = part;
  return result;
}

}  // namespace

// Only the parts below count_ are ever read; the others are left as they are, not
// cleared, since a join is made for nearly every string built from parts.
UniString::Concatenation::Concatenation(const UniString& left, const UniString& right) noexcept {
  ConcatenationRep* const self = new (storage_) ConcatenationRep;
  self->count_ = 2;
  self->parts_[0] = ConcatenationRep::Part{&left, nullptr};
  self->parts_[1] = ConcatenationRep::Part{&right, nullptr};
}

UniString::Concatenation::Concatenation(const char* left, const UniString& right) noexcept {
  ConcatenationRep* const self = new (storage_) ConcatenationRep;
  self->count_ = 2;
  self->parts_[0] = ConcatenationRep::Part{nullptr, left};
  self->parts_[1] = ConcatenationRep::Part{&right, nullptr};
}

UniString::Concatenation UniString::Concatenation::operator+(const char* right) const {
  return Extended(*this, ConcatenationRep::Part{nullptr, right});
}

UniString::Concatenation operator+(const UniString::Concatenation& left, const UniString& right) {
  return Extended(left, ConcatenationRep::Part{&right, nullptr});
}

UniString::UniString(const Concatenation& concatenation) : UniString() {
  const ConcatenationRep& join = Rep(concatenation);
  const int count = join.count_;
  const ConcatenationRep::Part* const parts = join.parts_;
  // Narrow parts are measured once; the byte count is kept for the second pass (only a
  // narrow part's entry is ever written or read).
  std::size_t bytes[ConcatenationRep::kMaxParts];
  std::uint32_t total = 0;
  for (int i = 0; i < count; ++i) {
    const ConcatenationRep::Part& part = parts[i];
    if (part.string != nullptr) {
      total = Detail::StringLength(total, GetLength(*part.string));
    } else if (part.narrow != nullptr) {
      bytes[i] = std::strlen(part.narrow);
      total = Detail::StringLength(
          total, Detail::NarrowToUtf16(VQ_CHARCODE_SYSTEM, part.narrow, bytes[i], nullptr));
    }
  }
  // The string is still empty and inline: a longer text takes a new block directly,
  // with nothing to copy or give back first.
  Detail::UniStringRep& self = Detail::Rep(*this);
  unsigned short* out = self.inline_;
  if (total > kUniStringInlineCapacity) {
    out = Detail::AllocateUnits(total);
    self.heap_ = out;
    self.capacity_ = total;
  }
  std::uint32_t length = 0;
  for (int i = 0; i < count; ++i) {
    const ConcatenationRep::Part& part = parts[i];
    if (part.string != nullptr) {
      const std::uint32_t n = GetLength(*part.string);
      Detail::CopyUnits(out + length, GetData(*part.string), n);
      length += n;
    } else if (part.narrow != nullptr) {
      length += static_cast<std::uint32_t>(
          Detail::NarrowToUtf16(VQ_CHARCODE_SYSTEM, part.narrow, bytes[i], out + length));
    }
  }
  self.length_ = length;
}

UniString::Concatenation operator+(const UniString& left, const UniString& right) noexcept {
  return UniString::Concatenation(left, right);
}

UniString::Concatenation operator+(const char* left, const UniString& right) noexcept {
  return UniString::Concatenation(left, right);
}

}  // namespace VQ
