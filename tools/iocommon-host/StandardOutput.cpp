#include "StandardOutput.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace Driver {

void WriteStandardOutput(std::string_view text) {
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  // The flush is where a buffered write meets the descriptor: it fails there, or not at all.
  if (written && std::fflush(stdout) == 0 && !std::ferror(stdout)) return;
  const int error = errno;
  throw std::runtime_error(std::string("cannot write standard output: ") +
                           (error != 0 ? std::strerror(error) : "unknown error"));
}

}  // namespace Driver
