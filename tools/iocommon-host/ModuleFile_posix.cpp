/*
 * Opens a module file on POSIX systems and serves reads at given offsets. OpenModuleFile tests the
 * open descriptor and hands it, with the size fstat gave, to a PosixFile, which owns it from then
 * on and closes it. The size is taken once, at opening.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "ModuleFile.hpp"

namespace Driver {
namespace {

class PosixFile : public ModuleFileBytes {
public:
  PosixFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;
  ~PosixFile() override { ::close(fd_); }

  std::uint64_t Size() const override { return size_; }

  bool Read(std::uint64_t offset, void* to, std::size_t count) const override {
    auto* bytes = static_cast<unsigned char*>(to);
    while (count > 0) {
      // pread may give fewer bytes than asked, so the loop goes on from where it stopped; an end
      // of file before the count is reached makes the read false.
      const ssize_t got = ::pread(fd_, bytes, count, static_cast<off_t>(offset));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      bytes += got;
      offset += static_cast<std::uint64_t>(got);
      count -= static_cast<std::size_t>(got);
    }
    return true;
  }

private:
  int fd_;
  std::uint64_t size_;
};

}  // namespace

std::unique_ptr<ModuleFileBytes> OpenModuleFile(const std::string& path) {
  // Non-blocking: opening a FIFO would otherwise wait for a writer. A regular file
  // reads as usual.
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    throw std::runtime_error("cannot open module " + path + ": " + std::strerror(errno));
  }
  struct stat info;
  // The descriptor is tested, not the path, so the file judged is the file read later.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
    ::close(fd);
    throw std::runtime_error("module " + path + " is not a regular file");
  }
  return std::make_unique<PosixFile>(fd, static_cast<std::uint64_t>(info.st_size));
}

}  // namespace Driver
