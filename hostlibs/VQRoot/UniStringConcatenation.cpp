// VQ::UniString::Concatenation: collects up to kMaxParts operands, and a UniString made
// from it measures them all, reserves once and converts each part into place. A null
// narrow part counts as empty text.
#include <cstring>
#include <stdexcept>

#include "TextConversion.hpp"
#include "UniStringStorage.hpp"
#include "host/VQRoot.hpp"

namespace VQ {

// Only the parts below count_ are ever read; the others are left as they are, not
// cleared, since a join is made for nearly every string built from parts.
UniString::Concatenation::Concatenation(const UniString& left, const UniString& right) noexcept
    : count_(2) {
  parts_[0] = Part{&left, nullptr};
  parts_[1] = Part{&right, nullptr};
}

UniString::Concatenation::Concatenation(const char* left, const UniString& right) noexcept
    : count_(2) {
  parts_[0] = Part{nullptr, left};
  parts_[1] = Part{&right, nullptr};
}

UniString::Concatenation UniString::Concatenation::operator+(const char* right) const {
  if (count_ == kMaxParts) throw std::length_error("VQ::UniString::Concatenation: too many parts");
  Concatenation result(*this);
  result.parts_[result.count_++] = Part{nullptr, right};
  return result;
}

UniString::Concatenation UniString::Concatenation::operator+(const UniString& right) const {
  if (count_ == kMaxParts) throw std::length_error("VQ::UniString::Concatenation: too many parts");
  Concatenation result(*this);
  result.parts_[result.count_++] = Part{&right, nullptr};
  return result;
}

UniString::UniString(const Concatenation& concatenation) : UniString() {
  const int count = concatenation.count_;
  const Concatenation::Part* const parts = concatenation.parts_;
  // Narrow parts are measured once; the byte count is kept for the second pass.
  std::size_t bytes[Concatenation::kMaxParts] = {};
  std::uint32_t total = 0;
  for (int i = 0; i < count; ++i) {
    const Concatenation::Part& part = parts[i];
    if (part.string != nullptr) {
      total = Detail::StringLength(total, part.string->length_);
    } else if (part.narrow != nullptr) {
      bytes[i] = std::strlen(part.narrow);
      total = Detail::StringLength(
          total, Detail::NarrowToUtf16(VQ_CHARCODE_SYSTEM, part.narrow, bytes[i], nullptr));
    }
  }
  Reserve(total);
  unsigned short* const out = MutableData();
  std::uint32_t length = 0;
  for (int i = 0; i < count; ++i) {
    const Concatenation::Part& part = parts[i];
    if (part.string != nullptr) {
      const std::uint32_t n = part.string->length_;
      Detail::CopyUnits(out + length, part.string->GetData(), n);
      length += n;
    } else if (part.narrow != nullptr) {
      length += static_cast<std::uint32_t>(
          Detail::NarrowToUtf16(VQ_CHARCODE_SYSTEM, part.narrow, bytes[i], out + length));
    }
  }
  length_ = length;
}

UniString::Concatenation operator+(const UniString& left, const UniString& right) noexcept {
  return UniString::Concatenation(left, right);
}

UniString::Concatenation operator+(const char* left, const UniString& right) noexcept {
  return UniString::Concatenation(left, right);
}

}  // namespace VQ
