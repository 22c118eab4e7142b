// The user's preference store on POSIX systems: an INI file in the XDG configuration
// folder, $XDG_CONFIG_HOME/Brannoc/Preferences.ini, or ~/.config when that variable is
// unset, empty or relative (as the XDG rules require).
#include <cerrno>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "Platform.hpp"
#include "PreferenceRoots.hpp"

namespace VQ::Platform {

namespace {

class Descriptor {
public:
  explicit Descriptor(int fd) noexcept : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int Get() const noexcept { return fd_; }

private:
  int fd_;
};

// The store's text; empty unless a regular file of at most the cap is there. Opened
// without blocking and checked after opening: a FIFO, a terminal or a link to standard
// input in the file's place would otherwise wait for input that may never come, and the
// first assertion of the process (and every thread behind it) with it.
std::string ReadStoreFile(const std::string& path) {
  std::string text;
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  const Descriptor file(fd);
  if (file.Get() < 0) return text;
  struct stat info;
  if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return text;
  // One byte beyond the cap tells a file at the cap from a larger one.
  text.resize(Detail::kMaxPreferenceFileBytes + 1);
  std::size_t size = 0;
  while (size < text.size()) {
    const ssize_t got = ::read(file.Get(), &text[size], text.size() - size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::string();
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
  text.resize(size > Detail::kMaxPreferenceFileBytes ? 0 : size);
  return text;
}

}  // namespace

VQPref::IRoot* OpenUserPreferences() {
  std::string folder;
  const char* const config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') {
    folder = config;
  } else {
    const char* const home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') return nullptr;
    folder = std::string(home) + "/.config";
  }
  return Detail::NewIniRoot(ReadStoreFile(folder + "/Brannoc/Preferences.ini"));
}

}  // namespace VQ::Platform
