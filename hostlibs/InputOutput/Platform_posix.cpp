#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "ManagedArray.hpp"
#include "Platform.hpp"
#include "UniStringAccess.hpp"

namespace IO {
namespace Platform {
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

}  // namespace

Entry Probe(const VQ::UniString& path) {
  const VQ::UniString::CStr narrow = Narrow(path);
  struct stat info;
  if (::stat(narrow.text, &info) == 0) return S_ISDIR(info.st_mode) ? Entry::Directory : Entry::Other;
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

bool IsWritableFolder(const VQ::UniString& path) {
  const VQ::UniString::CStr narrow = Narrow(path);
  return ::access(narrow.text, W_OK | X_OK) == 0;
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

bool IsReservedName(const unsigned short*, std::uint32_t) noexcept { return false; }

}  // namespace Platform
}  // namespace IO
