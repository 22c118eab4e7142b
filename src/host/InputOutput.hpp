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

  bool IsValid() const noexcept;

  // Read directly by callers.
  VQ::UniString text;
};

// A file-system location: an optional root and a sequence of components. A location
// that was given an invalid component is unusable: every later operation on it fails
// and a folder on it is not usable.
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

  bool IsUsable() const noexcept { return usable_; }
  std::uint32_t GetComponentCount() const noexcept;
  // The path as UTF-16 with the platform's separator.
  VQ::UniString GetPathText() const;

private:
  friend class Folder;
  friend class FileSystem;

  // A location's text: up to kInlineUnits units inside the object, so that a location
  // made from a typical source or document path allocates nothing; longer texts in one
  // block from VQ::MemoryManager. Not zero-terminated.
  class Text {
  public:
    static constexpr std::uint32_t kInlineUnits = 124;

    Text() noexcept : length_(0), capacity_(kInlineUnits) {}
    Text(const Text& other);
    Text(Text&& other) noexcept;  // leaves other empty
    Text& operator=(const Text& other);
    Text& operator=(Text&& other) noexcept;  // leaves other empty
    ~Text();

    const unsigned short* GetData() const noexcept {
      return capacity_ <= kInlineUnits ? inline_ : heap_;
    }
    std::uint32_t GetLength() const noexcept { return length_; }
    bool IsEmpty() const noexcept { return length_ == 0; }
    // Lengthens the text by `count` units, for the caller to write, and returns the
    // first of them. Throws before anything changes when the room cannot be had.
    unsigned short* Extend(std::uint32_t count);
    // Keeps the first `length` units (at most the length).
    void Truncate(std::uint32_t length) noexcept { length_ = length; }

  private:
    std::uint32_t length_;
    std::uint32_t capacity_;  // kInlineUnits or less: the text is in inline_
    union {
      unsigned short inline_[kInlineUnits];
      unsigned short* heap_;
    };
  };

  // Replaces the content with the parsed form of a UTF-16 path text.
  void AssignPathText(const VQ::UniString& text);
  void MakeUnusable() noexcept;
  bool HasComponents() const noexcept { return path_.GetLength() > rootLength_; }
  // Index of the last component's first unit; only meaningful with components.
  std::uint32_t LastComponentStart() const noexcept;

  // The root ("", "/", "C:", "C:/", "//server/" or "//server/share/"; always '/'
  // inside), then the components joined by '/'. Components are never empty, never "."
  // and hold no separator, so the text splits back unambiguously. rootLength_ units of
  // path_ form the root. An unusable location holds no text.
  Text path_;
  std::uint32_t rootLength_;
  bool usable_;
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
  std::int32_t Open(OnNotFound onNotFound) const;

  Location location_;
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
