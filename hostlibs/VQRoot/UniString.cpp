// VQ::UniString: storage, copying, appending, comparing and hashing, on the representation of
// UniStringAccess.hpp. Every operation that may allocate does so before touching the
// object, so a failure leaves it as it was.
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include <xxhash.h>

#include "UniStringLength.hpp"
#include "host/VQRoot.hpp"

namespace VQ {

namespace Detail {

void ThrowTextTooLong() { throw std::length_error("VQ::UniString: text too long"); }

}  // namespace Detail

using Detail::Rep;
using Detail::UniStringRep;

UniString::UniString() noexcept { new (storage_) UniStringRep; }

UniString::UniString(const unsigned short* zeroTerminatedUtf16) : UniString() {
  if (zeroTerminatedUtf16 == nullptr) return;
  std::size_t length = 0;
  while (zeroTerminatedUtf16[length] != 0) ++length;
  Rep(*this).Assign(zeroTerminatedUtf16, Detail::StringLength(length));
}

UniString UniStringFromUnits(const unsigned short* units, std::uint32_t length) {
  UniString result;
  if (units != nullptr) Rep(result).Assign(units, Detail::StringLength(std::size_t{length}));
  return result;
}

namespace {

// Any range of a string, into storage that holds no representation yet. Kept out of the
// constructor, whose inline case then needs no stack frame.
[[gnu::noinline]] void ConstructFromRange(void* storage, const UniStringRep& from,
                                          std::uint32_t start, std::uint32_t range) {
  UniStringRep& to = *new (storage) UniStringRep;
  const std::uint32_t count = Detail::ClampRange(from.length_, &start, range);
  to.Assign(from.GetData() + start, count);
}

}  // namespace

UniString::UniString(const UniString& source, std::uint32_t start, std::uint32_t range) {
  const UniStringRep& from = Rep(source);
  // The whole of an inline text, the copy the module and the hash set make of short
  // strings: one copy of fixed size, as the copy constructor does it.
  if (start == 0 && range >= from.length_ && !from.IsOnHeap()) {
    UniStringRep& to = *new (storage_) UniStringRep;
    std::memcpy(to.inline_, from.inline_, sizeof to.inline_);
    to.length_ = from.length_;
    return;
  }
  ConstructFromRange(storage_, from, start, range);
}

UniString::UniString(const UniString& other) { new (storage_) UniStringRep(Rep(other)); }

UniString::UniString(UniString&& other) noexcept {
  new (storage_) UniStringRep(std::move(Rep(other)));
}

UniString::~UniString() { Rep(*this).~UniStringRep(); }

UniString& UniString::operator=(const UniString& other) {
  Rep(*this) = Rep(other);
  return *this;
}

UniString& UniString::operator=(UniString&& other) noexcept {
  Rep(*this) = std::move(Rep(other));
  return *this;
}

void UniString::Append(const UniString& source, std::uint32_t start, std::uint32_t range) {
  UniStringRep& self = Rep(*this);
  const UniStringRep& from = Rep(source);
  const std::uint32_t count = Detail::ClampRange(from.length_, &start, range);
  if (count == 0) return;
  const std::uint32_t newLength = Detail::StringLength(self.length_, count);
  if (newLength > self.capacity_) {
    // Geometric growth keeps repeated appends linear.
    const std::uint32_t doubled = self.capacity_ > Detail::kMaxStringLength / 2
                                      ? Detail::kMaxStringLength
                                      : self.capacity_ * 2;
    self.Reserve(newLength > doubled ? newLength : doubled);
  }
  // Read after growing: when source is *this, its text has moved with the string's. The
  // source range lies below source's length, so it does not overlap the units written
  // behind the length.
  Detail::CopyUnits(self.MutableData() + self.length_, from.GetData() + start, count);
  self.length_ = newLength;
}

// The exact code units: no case folding, no normalisation; equal strings hash alike.
bool operator==(const UniString& left, const UniString& right) noexcept {
  const std::uint32_t length = GetLength(left);
  return length == GetLength(right) &&
         (length == 0 || std::memcmp(GetData(left), GetData(right),
                                     std::size_t{length} * sizeof(unsigned short)) == 0);
}

unsigned int UniString::GenerateHashValue() const noexcept {
  const XXH64_hash_t hash =
      XXH3_64bits(GetData(*this), std::size_t{GetLength(*this)} * sizeof(unsigned short));
  return static_cast<unsigned int>(hash ^ (hash >> 32));
}

}  // namespace VQ
