#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "ManagedArray.hpp"
#include "Platform.hpp"
#include "UniStringAccess.hpp"

namespace IO::Platform {
namespace {

VQ::UniString::CStr Narrow(const VQ::UniString& path) { return path.ToCStr(VQ_CHARCODE_SYSTEM); }

// Path bytes from the system as text, kept only when the text gives back exactly those
// bytes. A path in another encoding than the system's narrow one (a folder named in
// Latin-1 on a UTF-8 system) would otherwise come back with U+FFFD in place of its odd
// bytes: another path, at which folders would be made and files looked for.
Source Decode(const char* bytes, VQ::UniString* text) {
  VQ::UniString decoded(bytes, VQ_CHARCODE_SYSTEM);
  const VQ::UniString::CStr back = Narrow(decoded);
  if (back.text == nullptr || std::strcmp(back.text, bytes) != 0) return Source::Undecodable;
  *text = std::move(decoded);
  return Source::Found;
}

// A descriptor that is closed when it goes out of scope.
class Descriptor {
public:
  explicit Descriptor(int fd = -1) noexcept : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { Reset(-1); }

  int Get() const noexcept { return fd_; }
  int Release() noexcept { return std::exchange(fd_, -1); }
  void Reset(int fd) noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

private:
  int fd_;
};

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// What was opened is the caller's own only when it belongs to the effective user and no
// one else may write in it: root included, whose rights go further but whose folders
// are the ones with owner 0. Another user's folder, or one anybody may change, could be
// emptied, filled or swapped under the caller.
OwnFolders CheckOwn(int fd) noexcept {
  struct stat info;
  if (::fstat(fd, &info) != 0) return OwnFolders::Error;
  if (!S_ISDIR(info.st_mode)) return OwnFolders::NotADirectory;
  if (info.st_uid != ::geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return OwnFolders::NotOwn;
  }
  return OwnFolders::Usable;
}

// Opens the folder `name` inside `parent` without following a link, making it first
// when it is missing and `create` says so; *opened gets it, and *made tells whether this
// call made it.
OwnFolders OpenOwn(int parent, const char* name, bool create, Descriptor* opened, bool* made) {
  for (int attempt = 0;; ++attempt) {
    const int fd = ::openat(parent, name, kDirectoryFlags | O_NOFOLLOW);
    if (fd >= 0) {
      opened->Reset(fd);
      return CheckOwn(fd);
    }
    const int error = errno;
    if (error == ENOTDIR || error == ELOOP) {
      // A link (which O_NOFOLLOW refuses, whatever it points at) or a file.
      struct stat info;
      if (::fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return OwnFolders::Error;
      return S_ISLNK(info.st_mode) ? OwnFolders::NotOwn : OwnFolders::NotADirectory;
    }
    if (error == EACCES) return OwnFolders::AccessDenied;
    if (error != ENOENT) return OwnFolders::Error;
    if (!create) return OwnFolders::Missing;
    // Made, but gone again before it could be opened.
    if (attempt > 0) return OwnFolders::CreateFailed;
    // The umask may take bits away, never add any. An entry that someone else made
    // meanwhile (EEXIST) is opened and checked like any other.
    if (::mkdirat(parent, name, S_IRWXU) == 0) {
      *made = true;
    } else if (errno != EEXIST) {
      return OwnFolders::CreateFailed;
    }
  }
}

// Removes, deepest first, the chain of `count` folders made below `parent`, whose names
// follow one another in `names`, each ending in a NUL. Each is reached from the one above
// it without following a link, as it was made; one that is no longer empty stays, and so
// do those above it.
void RemoveMadeChain(int parent, const char* names, std::size_t count) noexcept {
  if (count == 0) return;
  if (count > 1) {
    const Descriptor child(::openat(parent, names, kDirectoryFlags | O_NOFOLLOW));
    if (child.Get() < 0) return;
    RemoveMadeChain(child.Get(), names + std::strlen(names) + 1, count - 1);
  }
  ::unlinkat(parent, names, AT_REMOVEDIR);
}

}  // namespace

Entry Probe(const VQ::UniString& path) {
  const VQ::UniString::CStr narrow = Narrow(path);
  struct stat info;
  if (::stat(narrow.text, &info) == 0)
    return S_ISDIR(info.st_mode) ? Entry::Directory : Entry::Other;
  switch (errno) {
    case ENOENT: return Entry::Missing;
    case ENOTDIR: return Entry::Other;
    case EACCES: return Entry::AccessDenied;
    default: return Entry::Error;
  }
}

Creation CreateFolder(const VQ::UniString& path) {
  const VQ::UniString::CStr narrow = Narrow(path);
  // The umask may take bits away, never add any: the folder is never wider than 0700.
  if (::mkdir(narrow.text, S_IRWXU) == 0) return Creation::Created;
  return errno == EEXIST ? Creation::AlreadyExists : Creation::Failed;
}

void RemoveEmptyFolder(const VQ::UniString& path) {
  const VQ::UniString::CStr narrow = Narrow(path);
  ::rmdir(narrow.text);
}

bool IsWritableFolder(const VQ::UniString& path) {
  const VQ::UniString::CStr narrow = Narrow(path);
  return ::access(narrow.text, W_OK | X_OK) == 0;
}

OwnFolders OpenOwnFolders(const VQ::UniString& base, const VQ::UniString& names, bool create) {
  Descriptor current;
  {
    const VQ::UniString::CStr narrowBase = Narrow(base);
    current.Reset(::open(VQ::IsEmpty(base) ? "." : narrowBase.text, kDirectoryFlags));
  }
  if (current.Get() < 0) {
    switch (errno) {
      case ENOENT: return OwnFolders::Missing;
      case ENOTDIR: return OwnFolders::NotADirectory;
      case EACCES: return OwnFolders::AccessDenied;
      default: return OwnFolders::Error;
    }
  }
  // The names, cut at their separators in a copy of their narrow text ('/' is never a
  // part of another character in UTF-8).
  const VQ::UniString::CStr narrowNames = Narrow(names);
  const std::size_t length = std::strlen(narrowNames.text);
  ManagedArray<char> copy(length + 1);
  std::memcpy(copy.Get(), narrowNames.text, length + 1);
  // The folder above the first one made, that one's name, and how many steps from it on
  // reach the last one made: a chain of folders, each inside the one before.
  Descriptor madeBelow;
  const char* firstMade = nullptr;
  std::size_t steps = 0;
  std::size_t madeCount = 0;
  OwnFolders result = OwnFolders::Usable;
  for (char* name = copy.Get();;) {
    char* const end = std::strchr(name, kSeparator);
    if (end != nullptr) *end = '\0';
    Descriptor next;
    bool made = false;
    result = OpenOwn(current.Get(), name, create, &next, &made);
    if (made && firstMade == nullptr) {
      madeBelow.Reset(::fcntl(current.Get(), F_DUPFD_CLOEXEC, 0));
      firstMade = name;
    }
    if (firstMade != nullptr) ++steps;
    if (made) madeCount = steps;
    if (result != OwnFolders::Usable) break;
    current.Reset(next.Release());
    if (end == nullptr) break;
    name = end + 1;
  }
  if (result == OwnFolders::Usable &&
      ::faccessat(current.Get(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
    result = OwnFolders::NotWritable;
  }
  // A failed step leaves none of the folders made on the way, each of which is known by
  // the one above it.
  if (result != OwnFolders::Usable && madeBelow.Get() >= 0) {
    RemoveMadeChain(madeBelow.Get(), firstMade, madeCount);
  }
  return result;
}

Source ExecutablePath(VQ::UniString* path) {
  // The link's length is not known before reading it: grow until it fits.
  for (std::size_t capacity = 256; capacity <= (std::size_t{1} << 20); capacity *= 2) {
    ManagedArray<char> buffer(capacity);
    const ssize_t length = ::readlink("/proc/self/exe", buffer.Get(), capacity);
    if (length < 0) return Source::Missing;
    if (static_cast<std::size_t>(length) < capacity) {
      buffer.Get()[length] = '\0';
      return Decode(buffer.Get(), path);
    }
  }
  return Source::Missing;
}

Source UserDataFolder(VQ::UniString* path) {
  // A relative XDG_DATA_HOME is invalid and ignored, as for any XDG base folder.
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome != nullptr && dataHome[0] == '/') return Decode(dataHome, path);
  VQ::UniString home;
  const Source source = EnvironmentText("HOME", &home);
  if (source != Source::Found) return source;
  const VQ::UniString suffix("/.local/share", VQ_CHARCODE_SYSTEM);
  *path = VQ::UniString(home + suffix);
  return Source::Found;
}

Source EnvironmentText(const char* name, VQ::UniString* value) {
  const char* text = std::getenv(name);
  if (text == nullptr || text[0] == '\0') return Source::Missing;
  return Decode(text, value);
}

bool IsAbsolutePath(const VQ::UniString& path) noexcept {
  return VQ::GetLength(path) > 0 && VQ::GetData(path)[0] == '/';
}

Source ResolveSystemPath(VQ::UniString*) { return Source::Found; }

bool IsReservedName(const unsigned short*, std::uint32_t) noexcept { return false; }

}  // namespace IO::Platform
