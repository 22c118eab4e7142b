// VQ::UniString: storage, copying, appending, comparing and hashing, on the representation of
// UniStringAccess.hpp. Every operation that may allocate does so before touching the
// object, so a failure leaves it as it was.
#include <cstring>
#include <new>
#include <stdexcept>

#include <xxhash.h>

#include "UniStringStorage.hpp"
#include "host/VQRoot.hpp"

namespace VQ {

namespace Detail {

void ThrowTextTooLong() { throw std::length_error("VQ::UniString: text too long"); }

void Reserve(UniStringRep& string, std::uint32_t capacity) {
  if (capacity <= string.capacity_) return;
  unsigned short* const block = AllocateUnits(capacity);
  CopyUnits(block, string.GetData(), string.length_);
  const std::uint32_t length = string.length_;
  Release(string);
  string.heap_ = block;
  string.capacity_ = capacity;
  string.length_ = length;
}

void Assign(UniStringRep& string, const unsigned short* units, std::uint32_t length) {
  if (length > kInlineCapacity) {
    string.heap_ = AllocateUnits(length);
    string.capacity_ = length;
  }
  CopyUnits(string.MutableData(), units, length);
  string.length_ = length;
}

void Release(UniStringRep& string) noexcept {
  if (string.capacity_ > kInlineCapacity) MemoryManager::Free(string.heap_);
  string.capacity_ = kInlineCapacity;
  string.length_ = 0;
}

}  // namespace Detail

using Detail::CopyUnits;
using Detail::kInlineCapacity;
using Detail::Rep;

namespace {

// An inline text is moved or copied whole, buffer and all: a copy of fixed size needs no
// call, and the units behind the length are never read as text.
void CopyInline(unsigned short* to, const unsigned short* from) noexcept {
  std::memcpy(to, from, kInlineCapacity * sizeof(unsigned short));
}

// Takes over from's text (its block, or a copy of its inline text) into self, whose own
// block is gone; from is left empty.
void Steal(Detail::UniStringRep& self, Detail::UniStringRep& from) noexcept {
  self.length_ = from.length_;
  self.capacity_ = from.capacity_;
  if (from.capacity_ > kInlineCapacity) {
    self.heap_ = from.heap_;
    from.capacity_ = kInlineCapacity;
  } else {
    CopyInline(self.inline_, from.inline_);
  }
  from.length_ = 0;
}

}  // namespace

UniString::UniString() noexcept {
  Detail::UniStringRep* const self = new (storage_) Detail::UniStringRep;
  self->length_ = 0;
  self->capacity_ = kInlineCapacity;
}

UniString::UniString(const unsigned short* zeroTerminatedUtf16) : UniString() {
  if (zeroTerminatedUtf16 == nullptr) return;
  std::size_t length = 0;
  while (zeroTerminatedUtf16[length] != 0) ++length;
  Detail::Assign(Rep(*this), zeroTerminatedUtf16, Detail::StringLength(length));
}

UniString UniStringFromUnits(const unsigned short* units, std::uint32_t length) {
  UniString result;
  if (units != nullptr) Detail::Assign(Rep(result), units, Detail::StringLength(std::size_t{length}));
  return result;
}

UniString::UniString(const UniString& source, std::uint32_t start, std::uint32_t range)
    : UniString() {
  const Detail::UniStringRep& from = Rep(source);
  const std::uint32_t count = Detail::ClampRange(from.length_, &start, range);
  Detail::Assign(Rep(*this), from.GetData() + start, count);
}

UniString::UniString(const UniString& other) : UniString() {
  Detail::UniStringRep& self = Rep(*this);
  const Detail::UniStringRep& from = Rep(other);
  if (from.capacity_ <= kInlineCapacity) {
    CopyInline(self.inline_, from.inline_);
    self.length_ = from.length_;
    return;
  }
  Detail::Assign(self, from.GetData(), from.length_);
}

UniString::UniString(UniString&& other) noexcept {
  Steal(*new (storage_) Detail::UniStringRep, Rep(other));
}

UniString::~UniString() { Detail::Release(Rep(*this)); }

UniString& UniString::operator=(const UniString& other) {
  if (this == &other) return *this;
  Detail::UniStringRep& self = Rep(*this);
  const Detail::UniStringRep& from = Rep(other);
  Detail::Reserve(self, from.length_);  // keeps the old text: nothing changes if it throws
  CopyUnits(self.MutableData(), from.GetData(), from.length_);
  self.length_ = from.length_;
  return *this;
}

UniString& UniString::operator=(UniString&& other) noexcept {
  if (this == &other) return *this;
  Detail::Release(Rep(*this));
  Steal(Rep(*this), Rep(other));
  return *this;
}

void UniString::Append(const UniString& source, std::uint32_t start, std::uint32_t range) {
  Detail::UniStringRep& self = Rep(*this);
  const Detail::UniStringRep& from = Rep(source);
  const std::uint32_t count = Detail::ClampRange(from.length_, &start, range);
  if (count == 0) return;
  const std::uint32_t newLength = Detail::StringLength(self.length_, count);
  if (newLength > self.capacity_) {
    // Geometric growth keeps repeated appends linear.
    const std::uint32_t doubled = self.capacity_ > Detail::kMaxStringLength / 2
                                      ? Detail::kMaxStringLength
                                      : self.capacity_ * 2;
    Detail::Reserve(self, newLength > doubled ? newLength : doubled);
  }
  // Read after growing: when source is *this, its text has moved with the string's. The
  // source range lies below source's length, so it does not overlap the units written
  // behind the length.
  CopyUnits(self.MutableData() + self.length_, from.GetData() + start, count);
  self.length_ = newLength;
}

// The exact code units: no case folding, no normalisation; equal strings hash alike.
bool operator==(const UniString& left, const UniString& right) noexcept {
  const std::uint32_t length = GetLength(left);
  return length == GetLength(right) &&
         (length == 0 ||
          std::memcmp(GetData(left), GetData(right), std::size_t{length} * sizeof(unsigned short)) == 0);
}

unsigned int UniString::GenerateHashValue() const noexcept {
  const XXH64_hash_t hash =
      XXH3_64bits(GetData(*this), std::size_t{GetLength(*this)} * sizeof(unsigned short));
  return static_cast<unsigned int>(hash ^ (hash >> 32));
}

}  // namespace VQ
