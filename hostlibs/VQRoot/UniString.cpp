// VQ::UniString: storage, copying and appending.
//
// Invariant: capacity_ == kInlineCapacity and the text is in inline_, or
// capacity_ > kInlineCapacity and heap_ is a block of capacity_ units from
// VQ::MemoryManager. length_ <= capacity_. Every operation that may allocate does so
// before touching the object, so a failure leaves it as it was.
#include <cstring>
#include <stdexcept>

#include "UniStringStorage.hpp"
#include "host/VQRoot.hpp"

namespace VQ {

namespace Detail {

void ThrowTextTooLong() { throw std::length_error("VQ::UniString: text too long"); }

}  // namespace Detail

using Detail::CopyUnits;

namespace {

// An inline text is moved or copied whole, buffer and all: a copy of fixed size needs no
// call, and the units behind the length are never read as text.
void CopyInline(unsigned short* to, const unsigned short* from) noexcept {
  std::memcpy(to, from, UniString::kInlineCapacity * sizeof(unsigned short));
}

}  // namespace

UniString::UniString() noexcept : length_(0), capacity_(kInlineCapacity) {}

UniString::UniString(const unsigned short* zeroTerminatedUtf16) : UniString() {
  if (zeroTerminatedUtf16 == nullptr) return;
  std::size_t length = 0;
  while (zeroTerminatedUtf16[length] != 0) ++length;
  Assign(zeroTerminatedUtf16, Detail::StringLength(length));
}

UniString::UniString(const unsigned short* utf16, std::uint32_t length) : UniString() {
  if (utf16 == nullptr) return;
  Assign(utf16, Detail::StringLength(std::size_t{length}));
}

UniString::UniString(const UniString& source, std::uint32_t start, std::uint32_t range)
    : UniString() {
  const std::uint32_t count = Detail::ClampRange(source.length_, &start, range);
  Assign(source.GetData() + start, count);
}

UniString::UniString(const UniString& other) : UniString() {
  if (other.capacity_ <= kInlineCapacity) {
    CopyInline(inline_, other.inline_);
    length_ = other.length_;
    return;
  }
  Assign(other.GetData(), other.length_);
}

UniString::UniString(UniString&& other) noexcept : length_(other.length_), capacity_(other.capacity_) {
  if (other.capacity_ > kInlineCapacity) {
    heap_ = other.heap_;
    other.capacity_ = kInlineCapacity;
  } else {
    CopyInline(inline_, other.inline_);
  }
  other.length_ = 0;
}

UniString::~UniString() { Release(); }

UniString& UniString::operator=(const UniString& other) {
  if (this == &other) return *this;
  if (other.length_ <= capacity_) {
    CopyUnits(MutableData(), other.GetData(), other.length_);
  } else {
    unsigned short* const block = Detail::AllocateUnits(other.length_);
    CopyUnits(block, other.GetData(), other.length_);
    Release();
    heap_ = block;
    capacity_ = other.length_;
  }
  length_ = other.length_;
  return *this;
}

UniString& UniString::operator=(UniString&& other) noexcept {
  if (this == &other) return *this;
  Release();
  length_ = other.length_;
  if (other.capacity_ > kInlineCapacity) {
    heap_ = other.heap_;
    capacity_ = other.capacity_;
    other.capacity_ = kInlineCapacity;
  } else {
    CopyInline(inline_, other.inline_);
  }
  other.length_ = 0;
  return *this;
}

void UniString::Append(const UniString& source, std::uint32_t start, std::uint32_t range) {
  const std::uint32_t count = Detail::ClampRange(source.length_, &start, range);
  if (count == 0) return;
  const std::uint32_t newLength = Detail::StringLength(length_, count);
  if (newLength <= capacity_) {
    // The source range lies below source.length_, so even when source is *this it does
    // not overlap the units written behind length_.
    CopyUnits(MutableData() + length_, source.GetData() + start, count);
  } else {
    // Geometric growth keeps repeated appends linear. The old text (maybe the source)
    // stays alive until both parts are copied.
    const std::uint32_t doubled =
        capacity_ > Detail::kMaxStringLength / 2 ? Detail::kMaxStringLength : capacity_ * 2;
    const std::uint32_t capacity = newLength > doubled ? newLength : doubled;
    unsigned short* const block = Detail::AllocateUnits(capacity);
    CopyUnits(block, GetData(), length_);
    CopyUnits(block + length_, source.GetData() + start, count);
    Release();
    heap_ = block;
    capacity_ = capacity;
  }
  length_ = newLength;
}

void UniString::Reserve(std::uint32_t capacity) {
  if (capacity <= capacity_) return;
  unsigned short* const block = Detail::AllocateUnits(capacity);
  CopyUnits(block, GetData(), length_);
  const std::uint32_t length = length_;
  Release();
  heap_ = block;
  capacity_ = capacity;
  length_ = length;
}

// Only for an object that holds no heap block (all constructors start empty inline).
void UniString::Assign(const unsigned short* units, std::uint32_t length) {
  if (length > kInlineCapacity) {
    heap_ = Detail::AllocateUnits(length);
    capacity_ = length;
  }
  CopyUnits(MutableData(), units, length);
  length_ = length;
}

void UniString::Release() noexcept {
  if (capacity_ > kInlineCapacity) MemoryManager::Free(heap_);
  capacity_ = kInlineCapacity;
  length_ = 0;
}

}  // namespace VQ
