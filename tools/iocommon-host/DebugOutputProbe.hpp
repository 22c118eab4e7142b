// Tells whether the host's debug output was used (a banner piece or a debug break)
// while the probe lived: how `replay` tells reported assertions from ignored ones.
#pragma once

#include <cstddef>

namespace Host {

class DebugOutputProbe {
public:
  DebugOutputProbe() noexcept;
  bool SawOutput() const noexcept;

private:
  std::size_t pieces_;
  std::size_t breaks_;
};

}  // namespace Host
