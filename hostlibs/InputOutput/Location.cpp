#include <cstring>
#include <stdexcept>
#include <utility>

#include "InputOutputCodes.hpp"
#include "PathParsing.hpp"
#include "host/InputOutput.hpp"

namespace IO {

Location::Location() noexcept : path_(), rootLength_(0), usable_(true) {}

Location::Location(const char* path) : Location() {
  if (path == nullptr) return;
  const std::size_t bytes = std::strlen(path);
  if (bytes > 0xFFFFFFFFu - kNormalisedSlack) throw std::length_error("IO::Location: path too long");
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

Location::Location(const Location& other)
    : path_(other.path_), rootLength_(other.rootLength_), usable_(other.usable_) {}

Location::Location(Location&& other) noexcept
    : path_(std::move(other.path_)), rootLength_(other.rootLength_), usable_(other.usable_) {
  other.rootLength_ = 0;
  other.usable_ = true;
}

Location& Location::operator=(const Location& other) {
  if (this != &other) {
    path_ = other.path_;
    rootLength_ = other.rootLength_;
    usable_ = other.usable_;
  }
  return *this;
}

Location& Location::operator=(Location&& other) noexcept {
  if (this != &other) {
    path_ = std::move(other.path_);
    rootLength_ = other.rootLength_;
    usable_ = other.usable_;
    other.rootLength_ = 0;
    other.usable_ = true;
  }
  return *this;
}

Location::~Location() = default;

void Location::AssignPathText(const VQ::UniString& text) {
  // Parsed aside, so that a failure leaves the location as it was.
  Text parsed;
  std::uint32_t rootLength = 0;
  unsigned short* const out = parsed.Extend(text.GetLength() + kNormalisedSlack);
  parsed.Truncate(NormalisePath(text.GetData(), text.GetLength(), out, &rootLength));
  path_ = std::move(parsed);
  rootLength_ = rootLength;
  usable_ = true;
}

void Location::MakeUnusable() noexcept {
  path_ = Text();
  rootLength_ = 0;
  usable_ = false;
}

std::uint32_t Location::LastComponentStart() const noexcept {
  return ComponentStartBefore(path_.GetData(), rootLength_, path_.GetLength());
}

int Location::AppendToLocal(const Name& name) {
  if (!usable_) return kLocationUnusable;
  if (!name.IsValid()) {
    // Whatever the caller builds on from here must not name another place.
    MakeUnusable();
    return kLocationInvalidName;
  }
  // Extend fails before it changes anything, and nothing after it can fail.
  const std::uint32_t separator = HasComponents() ? 1 : 0;
  const std::uint32_t count = name.text.GetLength();
  unsigned short* out = path_.Extend(separator + count);
  if (separator != 0) *out++ = kInternalSeparator;
  std::memcpy(out, name.text.GetData(), std::size_t{count} * sizeof(unsigned short));
  return kLocationDone;
}

int Location::DeleteLastLocalName() {
  if (!usable_) return kLocationUnusable;
  if (!HasComponents()) return kLocationNoComponent;
  const std::uint32_t start = LastComponentStart();
  // Drops the separator before the component too, but never a part of the root.
  const std::uint32_t kept = start > rootLength_ ? start - 1 : rootLength_;
  path_.Truncate(kept);
  return kLocationDone;
}

int Location::GetLastLocalName(Name* name) const {
  if (name == nullptr) return kLocationNoOutput;
  if (!usable_) return kLocationUnusable;
  if (!HasComponents()) return kLocationNoComponent;
  const std::uint32_t start = LastComponentStart();
  VQ::UniString last(path_.GetData() + start, path_.GetLength() - start);
  name->text = std::move(last);
  return kLocationDone;
}

std::uint32_t Location::GetComponentCount() const noexcept {
  if (!usable_ || !HasComponents()) return 0;
  const unsigned short* units = path_.GetData();
  std::uint32_t count = 1;
  for (std::uint32_t i = rootLength_; i < path_.GetLength(); ++i) {
    if (units[i] == kInternalSeparator) ++count;
  }
  return count;
}

}  // namespace IO
