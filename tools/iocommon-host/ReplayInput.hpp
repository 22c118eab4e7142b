// Where `replay` reads its lines from: standard input or a file, in blocks. A read that
// fails is an error of its own, never the end of the input: a stream cut short by a
// device error, a hang-up or a folder given as standard input is not a shorter input.
#pragma once

#include <cstddef>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace Driver {

// "cannot read NAME: REASON".
struct InputReadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class ReplayInput {
public:
  static constexpr int kEnd = -1;

  // Standard input, named "standard input".
  ReplayInput() noexcept;
  // The file at `path` (UTF-8), named as given; throws std::runtime_error "cannot open
  // PATH: REASON".
  explicit ReplayInput(const std::string& path);
  ReplayInput(const ReplayInput&) = delete;
  ReplayInput& operator=(const ReplayInput&) = delete;
  ~ReplayInput();

  const std::string& Name() const noexcept { return name_; }

  // The next byte, taken or only looked at; kEnd at the end of the input, and after it.
  // Throws InputReadError once the bytes read before a failed read are used up.
  int Take() {
    if (at_ == size_ && !Fill()) return kEnd;
    return static_cast<unsigned char>(buffer_[at_++]);
  }
  int Peek() {
    if (at_ == size_ && !Fill()) return kEnd;
    return static_cast<unsigned char>(buffer_[at_]);
  }

private:
  bool Fill();

  std::FILE* file_;
  bool owned_;
  std::string name_;
  std::string error_;  // the failed read's reason, reported when its turn comes
  bool ended_ = false;
  std::size_t at_ = 0;
  std::size_t size_ = 0;
  char buffer_[1 << 16];
};

}  // namespace Driver
