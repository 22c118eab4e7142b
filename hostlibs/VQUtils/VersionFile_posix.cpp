#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "VersionFile.hpp"

namespace SU {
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

int OpenForReading(const char* path) noexcept {
  // Non-blocking, so that a FIFO in the file's place cannot stall the caller; it has no
  // effect on a regular file.
  int fd = -1;
  do {
    fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

FileRead ReadVersionFile(const VQ::UniString& path, FileBytes* bytes) {
  const VQ::UniString::CStr narrow = path.ToCStr(VQ_CHARCODE_SYSTEM);
  const Descriptor file(OpenForReading(narrow.text));
  if (file.Get() < 0) return FileRead::NotOpened;

  struct stat info;
  if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
      static_cast<unsigned long long>(info.st_size) > kMaxVersionFileBytes) {
    return FileRead::Refused;
  }

  // The size is only a hint: the file may grow meanwhile, and some file systems report
  // 0. One byte beyond the limit tells that there is too much.
  const std::size_t limit = kMaxVersionFileBytes + 1;
  bytes->Grow(static_cast<std::size_t>(info.st_size) + 1);
  for (;;) {
    if (bytes->Size() == bytes->Capacity()) {
      if (bytes->Capacity() >= limit) return FileRead::Refused;
      bytes->Grow(std::min(bytes->Capacity() * 2, limit));
    }
    const ssize_t got =
        ::read(file.Get(), bytes->Data() + bytes->Size(), bytes->Capacity() - bytes->Size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return FileRead::Refused;
    }
    if (got == 0) break;
    bytes->SetSize(bytes->Size() + static_cast<std::size_t>(got));
  }
  return bytes->Size() <= kMaxVersionFileBytes ? FileRead::Read : FileRead::Refused;
}

}  // namespace SU
