#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "ManagedArray.hpp"
#include "Platform.hpp"

namespace IO {
namespace Platform {
namespace {

VQ::UniString::CStr Narrow(const VQ::UniString& path) { return path.ToCStr(VQ_CHARCODE_SYSTEM); }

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

bool ExecutablePath(VQ::UniString* path) {
  // The link's length is not known before reading it: grow until it fits.
  for (std::size_t capacity = 256; capacity <= (std::size_t{1} << 20); capacity *= 2) {
    ManagedArray<char> buffer(capacity);
    const ssize_t length = ::readlink("/proc/self/exe", buffer.Get(), capacity);
    if (length < 0) return false;
    if (static_cast<std::size_t>(length) < capacity) {
      buffer.Get()[length] = '\0';
      *path = VQ::UniString(buffer.Get(), VQ_CHARCODE_SYSTEM);
      return true;
    }
  }
  return false;
}

bool UserDataFolder(VQ::UniString* path) {
  // A relative XDG_DATA_HOME is invalid and ignored, as for any XDG base folder.
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome != nullptr && dataHome[0] == '/') {
    *path = VQ::UniString(dataHome, VQ_CHARCODE_SYSTEM);
    return true;
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') return false;
  const VQ::UniString homeText(home, VQ_CHARCODE_SYSTEM);
  const VQ::UniString suffix("/.local/share", VQ_CHARCODE_SYSTEM);
  *path = VQ::UniString(homeText + suffix);
  return true;
}

bool EnvironmentText(const char* name, VQ::UniString* value) {
  const char* text = std::getenv(name);
  if (text == nullptr || text[0] == '\0') return false;
  *value = VQ::UniString(text, VQ_CHARCODE_SYSTEM);
  return true;
}

}  // namespace Platform
}  // namespace IO
