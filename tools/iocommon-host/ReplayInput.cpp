#include "ReplayInput.hpp"

#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#  include "WideText_win32.hpp"
#endif

namespace Driver {

ReplayInput::ReplayInput() noexcept : file_(stdin), owned_(false), name_("standard input") {}

ReplayInput::ReplayInput(const std::string& path) : file_(nullptr), owned_(true), name_(path) {
  errno = 0;
#if defined(_WIN32)
  // The wide name keeps every character of the path, whatever the ANSI code page.
  file_ = ::_wfopen(WideFromUtf8(path).c_str(), L"rb");
#else
  file_ = std::fopen(path.c_str(), "rb");
#endif
  if (file_ == nullptr) {
    const int error = errno;
    throw std::runtime_error("cannot open " + path + ": " +
                             (error != 0 ? std::strerror(error) : "unknown error"));
  }
}

ReplayInput::~ReplayInput() {
  if (owned_) std::fclose(file_);
}

bool ReplayInput::Fill() {
  at_ = 0;
  size_ = 0;
  if (!error_.empty()) throw InputReadError("cannot read " + name_ + ": " + error_);
  // Once seen, the end stays: a terminal would otherwise be read on after an end of file.
  if (ended_) return false;
  for (;;) {
    errno = 0;
    size_ = std::fread(buffer_, 1, sizeof buffer_, file_);
    if (!std::ferror(file_)) break;
    const int error = errno;
    std::clearerr(file_);
    if (error == EINTR && size_ == 0) continue;
    error_ = error != 0 ? std::strerror(error) : "unknown error";
    break;
  }
  if (size_ > 0) return true;
  if (!error_.empty()) throw InputReadError("cannot read " + name_ + ": " + error_);
  ended_ = true;
  return false;
}

}  // namespace Driver
