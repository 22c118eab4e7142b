#include <utility>

#include "InputOutputCodes.hpp"
#include "PathParsing.hpp"
#include "host/InputOutput.hpp"

namespace IO {

Location::Location() noexcept : path_(), rootLength_(0), usable_(true) {}

Location::Location(const char* path) : Location() {
  if (path != nullptr) AssignPathText(VQ::UniString(path, VQ_CHARCODE_SYSTEM));
}

Location::Location(const Location& other)
    : path_(other.path_), rootLength_(other.rootLength_), usable_(other.usable_) {}

Location::Location(Location&& other) noexcept
    : path_(std::move(other.path_)), rootLength_(other.rootLength_), usable_(other.usable_) {
  other.path_ = VQ::UniString();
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
    other.path_ = VQ::UniString();
    other.rootLength_ = 0;
    other.usable_ = true;
  }
  return *this;
}

Location::~Location() = default;

void Location::AssignPathText(const VQ::UniString& text) {
  ParsedPath parsed = ParsePath(text.GetData(), text.GetLength());
  path_ = std::move(parsed.text);
  rootLength_ = parsed.rootLength;
  usable_ = true;
}

void Location::MakeUnusable() noexcept {
  path_ = VQ::UniString();
  rootLength_ = 0;
  usable_ = false;
}

std::uint32_t Location::LastComponentStart() const noexcept {
  const unsigned short* units = path_.GetData();
  std::uint32_t start = path_.GetLength();
  while (start > rootLength_ && units[start - 1] != kInternalSeparator) --start;
  return start;
}

int Location::AppendToLocal(const Name& name) {
  if (!usable_) return kLocationUnusable;
  if (!name.IsValid()) {
    // Whatever the caller builds on from here must not name another place.
    MakeUnusable();
    return kLocationInvalidName;
  }
  // Built aside and moved in, so that a failed allocation leaves the location as it was.
  if (HasComponents()) {
    static const unsigned short kSeparatorText[] = {kInternalSeparator, 0};
    const VQ::UniString separator(kSeparatorText);
    VQ::UniString joined(path_ + separator + name.text);
    path_ = std::move(joined);
  } else {
    VQ::UniString joined(path_ + name.text);
    path_ = std::move(joined);
  }
  return kLocationDone;
}

int Location::DeleteLastLocalName() {
  if (!usable_) return kLocationUnusable;
  if (!HasComponents()) return kLocationNoComponent;
  const std::uint32_t start = LastComponentStart();
  // Drops the separator before the component too, but never a part of the root.
  const std::uint32_t kept = start > rootLength_ ? start - 1 : rootLength_;
  VQ::UniString shorter(path_, 0, kept);
  path_ = std::move(shorter);
  return kLocationDone;
}

int Location::GetLastLocalName(Name* name) const {
  if (name == nullptr) return kLocationNoOutput;
  if (!usable_) return kLocationUnusable;
  if (!HasComponents()) return kLocationNoComponent;
  VQ::UniString last(path_, LastComponentStart(), VQ::UniString::kWholeRange);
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
