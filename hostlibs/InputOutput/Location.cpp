#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "InputOutputCodes.hpp"
#include "LocationAccess.hpp"
#include "PathNormalisation.hpp"
#include "UniStringLength.hpp"
#include "host/InputOutput.hpp"

namespace IO {
namespace {

// Lengthens the text by `count` units, for the caller to write, and returns the first of
// them. Throws before anything changes when the room cannot be had.
unsigned short* Extend(Detail::LocationText& text, std::uint32_t count) {
  if (count > VQ::Detail::kMaxStringLength - text.length_) {
    throw std::length_error("IO::Location: path too long");
  }
  // Exactly the room asked for: a location grows by a component at a time, rarely.
  text.Reserve(text.length_ + count);
  unsigned short* const added = text.MutableData() + text.length_;
  text.length_ += count;
  return added;
}

// Index of the last component's first unit; only meaningful with components.
std::uint32_t LastComponentStart(const Detail::LocationRep& rep) noexcept {
  return ComponentStartBefore(rep.path_.GetData(), rep.rootLength_, rep.path_.length_);
}

}  // namespace

namespace Detail {

void LocationRep::AssignPathText(const VQ::UniString& text, PathRules rules) {
  LocationText parsed;
  std::uint32_t rootLength = 0;
  unsigned short* const out = Extend(parsed, VQ::GetLength(text) + kNormalisedSlack);
  parsed.length_ = NormalisePath(VQ::GetData(text), VQ::GetLength(text), out, &rootLength, rules);
  path_ = std::move(parsed);
  rootLength_ = rootLength;
  ownFrom_ = path_.length_;
  usable_ = true;
}

void LocationRep::MakeUnusable() noexcept {
  path_ = LocationText();
  rootLength_ = 0;
  ownFrom_ = 0;
  usable_ = false;
}

}  // namespace Detail

// Each constructor makes the representation in the object's storage.
using Detail::LocationRep;
using Detail::Rep;

Location::Location() noexcept { new (storage_) LocationRep(); }

// Delegates, so that the destructor gives back a block had before a later step throws.
Location::Location(const char* path) : Location() {
  if (path == nullptr) return;
  LocationRep& rep = Rep(*this);
  const std::size_t bytes = std::strlen(path);
  // The longest text a location holds (Extend would refuse it after the cast).
  if (bytes > VQ::Detail::kMaxStringLength - kNormalisedSlack) {
    throw std::length_error("IO::Location: path too long");
  }
  // ASCII needs no conversion: it is parsed straight into the location's own text.
  const std::uint32_t length = static_cast<std::uint32_t>(bytes);
  unsigned short* const out = Extend(rep.path_, length + kNormalisedSlack);
  const std::uint32_t written = NormaliseNarrowPath(path, length, out, &rep.rootLength_);
  if (written != kNotAscii) {
    rep.path_.length_ = written;
    rep.ownFrom_ = written;
    return;
  }
  rep.path_.length_ = 0;
  rep.rootLength_ = 0;
  rep.AssignPathText(VQ::UniString(path, VQ_CHARCODE_SYSTEM), PathRules::Caller);
}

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

int Location::AppendToLocal(const Name& name) {
  LocationRep& rep = Rep(*this);
  if (!rep.usable_) return kLocationUnusable;
  if (!IsValidName(name)) {
    // Whatever the caller builds on from here must not name another place.
    rep.MakeUnusable();
    return kLocationInvalidName;
  }
  // Extend fails before it changes anything, and nothing after it can fail.
  const std::uint32_t separator = rep.HasComponents() ? 1 : 0;
  const std::uint32_t count = VQ::GetLength(name.text);
  unsigned short* out = Extend(rep.path_, separator + count);
  if (separator != 0) *out++ = kInternalSeparator;
  std::memcpy(out, VQ::GetData(name.text), std::size_t{count} * sizeof(unsigned short));
  return kLocationDone;
}

int Location::DeleteLastLocalName() {
  LocationRep& rep = Rep(*this);
  if (!rep.usable_) return kLocationUnusable;
  if (!rep.HasComponents()) return kLocationNoComponent;
  const std::uint32_t start = LastComponentStart(rep);
  // Drops the separator before the component too, but never a part of the root.
  rep.path_.length_ = start > rep.rootLength_ ? start - 1 : rep.rootLength_;
  rep.ownFrom_ = std::min(rep.ownFrom_, rep.path_.length_);
  return kLocationDone;
}

int Location::GetLastLocalName(Name* name) const {
  const LocationRep& rep = Rep(*this);
  if (name == nullptr) return kLocationNoOutput;
  if (!rep.usable_) return kLocationUnusable;
  if (!rep.HasComponents()) return kLocationNoComponent;
  const std::uint32_t start = LastComponentStart(rep);
  const std::uint32_t count = rep.path_.length_ - start;
  // Written straight into the name's text, as a copy-assignment would: its room is kept
  // when the component fits, and a new block is had before anything changes.
  VQ::Detail::Rep(name->text).Assign(rep.path_.GetData() + start, count);
  return kLocationDone;
}

bool IsUsable(const Location& location) noexcept { return Rep(location).usable_; }

std::uint32_t GetComponentCount(const Location& location) noexcept {
  const LocationRep& rep = Rep(location);
  if (!rep.usable_ || !rep.HasComponents()) return 0;
  const unsigned short* const units = rep.path_.GetData();
  const auto separators =
      std::count(units + rep.rootLength_, units + rep.path_.length_, kInternalSeparator);
  return 1 + static_cast<std::uint32_t>(separators);
}

}  // namespace IO
