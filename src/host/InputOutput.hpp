// InputOutput: the host's file-system library as the module sees it: locations, path
// components, folders, special locations and path text.
#ifndef HOST_INPUTOUTPUT_HPP
#define HOST_INPUTOUTPUT_HPP

#include <cstdint>

#include "host/Export.hpp"
#include "host/VQRoot.hpp"

namespace IO {

// A byte-text buffer that its user sets up: inlineBuffer[0] = 0, heapBlock = nullptr,
// valid = 1. Its text is null while valid is 0, else heapBlock if set, else
// inlineBuffer. A heap block left in it is released with BMKillPtr.
template <unsigned int N>
struct CString {
  char inlineBuffer[N];
  char* heapBlock;
  unsigned char valid;

  const char* GetText() const noexcept {
    if (valid == 0) return nullptr;
    return heapBlock != nullptr ? heapBlock : inlineBuffer;
  }
};

// One path component. A text holding a separator ('/' or '\\'), a NUL, or equal to "."
// or ".." is not a valid name.
class IO_API Name {
public:
  Name() noexcept;
  explicit Name(const char* text);  // UTF-8
  explicit Name(VQ::UniString&& text) noexcept;
  Name(const Name& other);
  Name& operator=(const Name& other);
  ~Name();

  // Read directly by callers.
  VQ::UniString text;
};

// A file-system location: an optional root and a sequence of components. A location
// that was given an invalid component is unusable: every later operation on it fails
// and a folder on it is not usable. The object holds its representation itself (264
// bytes, 8-byte aligned); its layout is the library's.
class IO_API Location {
public:
  Location() noexcept;
  // Both '/' and '\\' separate components, on every platform; repeated separators
  // collapse. Roots: a leading separator, "X:" (with or without a separator after it),
  // or two leading separators before a server and share. Empty and "." components are
  // dropped; ".." stays a component and resolves nothing (a Folder refuses it). The
  // text is in the system's narrow encoding; null gives an empty location.
  explicit Location(const char* path);
  Location(const Location& other);
  Location(Location&& other) noexcept;
  Location& operator=(const Location& other);
  Location& operator=(Location&& other) noexcept;
  ~Location();

  // Results: 0 on success.
  int AppendToLocal(const Name& name);
  int DeleteLastLocalName();
  int GetLastLocalName(Name* name) const;
  // Writes the path in the given character code into buffer. A path that does not fit
  // the inline buffer (including its terminator) goes into a heap block in
  // buffer->heapBlock, to be released with BMKillPtr. 0 on success.
  int ToPath(CString<256>* buffer, VQCharCode code) const;

private:
  alignas(8) unsigned char storage_[264];
};

// A folder at a location. Constructing it looks the folder up and, for not-found
// behaviour 1, creates it with its missing parents (owner-only permissions). A location
// holding a ".." component is refused, never resolved.
class IO_API Folder {
public:
  enum OnNotFound : int {
    Fail = 0,
    Create = 1,
  };

  Folder(const Location& location, OnNotFound onNotFound);
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder();

  Location GetLocation() const;

  // Read directly by callers: 0 only for an existing, writable directory.
  std::int32_t status;

private:
  alignas(8) unsigned char storage_[264];
};

class IO_API FileSystem {
public:
  enum SpecLocId : int {
    ExecutableFile = 3,
    UserDataFolder = 17,
  };

  // Fills *location; 0 on success. On failure *location is left unusable, so nothing
  // can be named under it. The environment variables IO_SPECIAL_LOCATION_3 and
  // IO_SPECIAL_LOCATION_17 override the two locations.
  int GetSpecialLocation(SpecLocId id, Location* location) const;
};

// The library's global file-system object.
extern IO_API FileSystem fileSystem;

}  // namespace IO

#endif  // HOST_INPUTOUTPUT_HPP
