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

// One path component.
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

// A file-system location. The object holds its representation itself (264 bytes,
// 8-byte aligned); its layout is the library's.
class IO_API Location {
public:
  Location() noexcept;
  // From a path in the system's narrow encoding.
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
  // Writes the path in the given character code into buffer, maybe into a heap block
  // (released with BMKillPtr). 0 on success.
  int ToPath(CString<256>* buffer, VQCharCode code) const;

private:
  alignas(8) unsigned char storage_[264];
};

// A folder at a location, looked up (and, as the not-found behaviour says, created) when
// constructed.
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

  // Read directly by callers: 0 means the folder can be used.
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

  // Fills *location; 0 on success.
  int GetSpecialLocation(SpecLocId id, Location* location) const;
};

// The library's global file-system object.
extern IO_API FileSystem fileSystem;

}  // namespace IO

#endif  // HOST_INPUTOUTPUT_HPP
