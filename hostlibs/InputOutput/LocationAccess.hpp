// How this InputOutput lays out an IO::Location inside the object, and what our other
// host libraries and the tests may do with locations and names beyond the host
// interface: read a location's path text, whether it is usable and how many components
// it has; ask whether a name is valid. Not part of the interface the module is written
// against (src/host/InputOutput.hpp): the target InputOutputAccess gives it to VQUtils
// and, through the control surface, to tests.
#pragma once

#include <cstdint>
#include <utility>

#include "UniStringAccess.hpp"
#include "host/InputOutput.hpp"

namespace IO {

// The path as UTF-16 with the platform's separator; empty for an unusable location.
IO_API VQ::UniString GetPathText(const Location& location);
IO_API bool IsUsable(const Location& location) noexcept;
IO_API std::uint32_t GetComponentCount(const Location& location) noexcept;
IO_API bool IsValidName(const Name& name) noexcept;

// Whose rules a path text follows. Paths that callers give (the ODA runtime's source
// paths, written on any system) are read as Windows spells them on every platform: both
// '/' and '\\' separate, with drive and server roots. Paths that the running system gives
// (its environment, the executable's path) follow its own rules: on POSIX only '/'
// separates, a '\\' is part of a name, and any run of leading '/' is the root "/".
enum class PathRules { Caller, System };

namespace Detail {

// A location's text, with room for 120 units inside the object, so that a location made
// from a typical source or document path allocates nothing.
using LocationText = VQ::Detail::UnitStorage<120>;

// What an IO::Location holds in its storage. The root ("", "/", "C:", "C:/",
// "//server/" or "//server/share/"; always '/' inside), then the components joined by
// '/'. Components are never empty, never "." and hold no '/', so the text splits back
// unambiguously; one from the system's own path on POSIX may hold a '\\', which is part of
// its name there. rootLength_ units of path_ form the root. An unusable location
// holds no text.
//
// The components behind the first ownFrom_ units were appended with AppendToLocal: they
// are the caller's own folders, named below a place that the system or the caller's path
// text gave. IO::Folder holds them to stricter rules than the place above them (Folder.cpp).
// rootLength_ <= ownFrom_ <= path_.length_; when ownFrom_ is beyond the root, a separator
// stands at it before the first own component.
struct LocationRep {
  LocationRep() noexcept : path_(), rootLength_(0), ownFrom_(0), usable_(true) {}
  LocationRep(const LocationRep& other) = default;
  LocationRep& operator=(const LocationRep& other) = default;
  // Both leave other an empty usable location (and are safe on themselves).
  LocationRep(LocationRep&& other) noexcept : LocationRep() { *this = std::move(other); }
  LocationRep& operator=(LocationRep&& other) noexcept {
    path_ = std::move(other.path_);
    rootLength_ = std::exchange(other.rootLength_, 0);
    ownFrom_ = std::exchange(other.ownFrom_, 0);
    usable_ = std::exchange(other.usable_, true);
    return *this;
  }

  // Replaces the content with the parsed form of a UTF-16 path text, read by the given
  // rules; a failure leaves the location as it was.
  void AssignPathText(const VQ::UniString& text, PathRules rules);
  void MakeUnusable() noexcept;
  bool HasComponents() const noexcept { return path_.length_ > rootLength_; }
  bool HasOwnComponents() const noexcept { return path_.length_ > ownFrom_; }

  LocationText path_;
  std::uint32_t rootLength_;
  std::uint32_t ownFrom_;
  bool usable_;
};

static_assert(sizeof(LocationRep) == sizeof(Location) && alignof(LocationRep) == alignof(Location),
              "a Location's storage holds exactly its representation");

// Each constructor of Location makes the representation in the object's storage; these
// reach it, as VQ::Detail::Rep reaches a string's (UniStringAccess.hpp says why without
// std::launder).
inline LocationRep& Rep(Location& location) noexcept {
  return *reinterpret_cast<LocationRep*>(&location);
}
inline const LocationRep& Rep(const Location& location) noexcept {
  return *reinterpret_cast<const LocationRep*>(&location);
}

}  // namespace Detail
}  // namespace IO
