#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "InputOutputCodes.hpp"
#include "PathNormalisation.hpp"
#include "LocationAccess.hpp"
#include "UniStringStorage.hpp"
#include "host/InputOutput.hpp"

namespace IO {
namespace Detail {

LocationRep::LocationRep(const char* path) : LocationRep() {
  if (path == nullptr) return;
  const std::size_t bytes = std::strlen(path);
  // The longest text a location holds (Extend would refuse it after the cast).
  if (bytes > VQ::Detail::kMaxStringLength - kNormalisedSlack) {
    throw std::length_error("IO::Location: path too long");
  }
  // ASCII needs no conversion: it is parsed straight into the location's own text.
  const std::uint32_t length = static_cast<std::uint32_t>(bytes);
  unsigned short* const out = path_.Extend(length + kNormalisedSlack);
  const std::uint32_t written = NormaliseNarrowPath(path, length, out, &rootLength_);
  if (written != kNotAscii) {
    path_.Truncate(written);
    return;
  }
  path_.Truncate(0);
  rootLength_ = 0;
  AssignPathText(VQ::UniString(path, VQ_CHARCODE_SYSTEM));
}

LocationRep::LocationRep(LocationRep&& other) noexcept
    : path_(std::move(other.path_)),
      rootLength_(std::exchange(other.rootLength_, 0)),
      usable_(std::exchange(other.usable_, true)) {}

LocationRep& LocationRep::operator=(LocationRep&& other) noexcept {
  if (this != &other) {
    path_ = std::move(other.path_);
    rootLength_ = std::exchange(other.rootLength_, 0);
    usable_ = std::exchange(other.usable_, true);
  }
  return *this;
}

void LocationRep::AssignPathText(const VQ::UniString& text) {
  // Parsed aside, so that a failure leaves the location as it was.
  LocationText parsed;
  std::uint32_t rootLength = 0;
  unsigned short* const out = parsed.Extend(VQ::GetLength(text) + kNormalisedSlack);
  parsed.Truncate(NormalisePath(VQ::GetData(text), VQ::GetLength(text), out, &rootLength));
  path_ = std::move(parsed);
  rootLength_ = rootLength;
  usable_ = true;
}

void LocationRep::MakeUnusable() noexcept {
  path_ = LocationText();
  rootLength_ = 0;
  usable_ = false;
}

std::uint32_t LocationRep::LastComponentStart() const noexcept {
  return ComponentStartBefore(path_.GetData(), rootLength_, path_.GetLength());
}

int LocationRep::AppendToLocal(const Name& name) {
  if (!usable_) return kLocationUnusable;
  if (!IsValidName(name)) {
    // Whatever the caller builds on from here must not name another place.
    MakeUnusable();
    return kLocationInvalidName;
  }
  // Extend fails before it changes anything, and nothing after it can fail.
  const std::uint32_t separator = HasComponents() ? 1 : 0;
  const std::uint32_t count = VQ::GetLength(name.text);
  unsigned short* out = path_.Extend(separator + count);
  if (separator != 0) *out++ = kInternalSeparator;
  std::memcpy(out, VQ::GetData(name.text), std::size_t{count} * sizeof(unsigned short));
  return kLocationDone;
}

int LocationRep::DeleteLastLocalName() {
  if (!usable_) return kLocationUnusable;
  if (!HasComponents()) return kLocationNoComponent;
  const std::uint32_t start = LastComponentStart();
  // Drops the separator before the component too, but never a part of the root.
  const std::uint32_t kept = start > rootLength_ ? start - 1 : rootLength_;
  path_.Truncate(kept);
  return kLocationDone;
}

int LocationRep::GetLastLocalName(Name* name) const {
  if (name == nullptr) return kLocationNoOutput;
  if (!usable_) return kLocationUnusable;
  if (!HasComponents()) return kLocationNoComponent;
  const std::uint32_t start = LastComponentStart();
  const std::uint32_t count = path_.GetLength() - start;
  // Written straight into the name's text, as a copy-assignment would: its room is kept
  // when the component fits, and a new block is had before anything changes.
  VQ::Detail::UniStringRep& text = VQ::Detail::Rep(name->text);
  if (count > text.capacity_) {
    unsigned short* const block = VQ::Detail::AllocateUnits(count);
    if (text.capacity_ > VQ::Detail::kInlineCapacity) VQ::MemoryManager::Free(text.heap_);
    text.heap_ = block;
    text.capacity_ = count;
  }
  VQ::Detail::CopyUnits(text.MutableData(), path_.GetData() + start, count);
  text.length_ = count;
  return kLocationDone;
}

std::uint32_t LocationRep::GetComponentCount() const noexcept {
  if (!usable_ || !HasComponents()) return 0;
  const unsigned short* units = path_.GetData();
  std::uint32_t count = 1;
  for (std::uint32_t i = rootLength_; i < path_.GetLength(); ++i) {
    if (units[i] == kInternalSeparator) ++count;
  }
  return count;
}

}  // namespace Detail

// The interface's operations, on the representation in the object's storage.
using Detail::LocationRep;
using Detail::Rep;

Location::Location() noexcept { new (storage_) LocationRep(); }
Location::Location(const char* path) { new (storage_) LocationRep(path); }
Location::Location(const Location& other) { new (storage_) LocationRep(Rep(other)); }
Location::Location(Location&& other) noexcept { new (storage_) LocationRep(std::move(Rep(other))); }
Location& Location::operator=(const Location& other) {
  Rep(*this) = Rep(other);
  return *this;
}
Location& Location::operator=(Location&& other) noexcept {
  Rep(*this) = std::move(Rep(other));
  return *this;
}
Location::~Location() { Rep(*this).~LocationRep(); }

int Location::AppendToLocal(const Name& name) { return Rep(*this).AppendToLocal(name); }
int Location::DeleteLastLocalName() { return Rep(*this).DeleteLastLocalName(); }
int Location::GetLastLocalName(Name* name) const { return Rep(*this).GetLastLocalName(name); }
int Location::ToPath(CString<256>* buffer, VQCharCode code) const {
  return Rep(*this).ToPath(buffer, code);
}

VQ::UniString GetPathText(const Location& location) { return Rep(location).GetPathText(); }
bool IsUsable(const Location& location) noexcept { return Rep(location).usable_; }
std::uint32_t GetComponentCount(const Location& location) noexcept {
  return Rep(location).GetComponentCount();
}

}  // namespace IO
