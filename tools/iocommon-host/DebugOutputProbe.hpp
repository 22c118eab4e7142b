// Tells whether the host's debug output was used (a banner piece or a debug-break line)
// while the probe lived: how `replay` tells reported assertions from ignored ones. The
// output still reaches standard error.
#pragma once

namespace Host {

class DebugOutputProbe {
public:
  DebugOutputProbe();
  DebugOutputProbe(const DebugOutputProbe&) = delete;
  DebugOutputProbe& operator=(const DebugOutputProbe&) = delete;
  ~DebugOutputProbe();

  // Ends the probe; true when any output was seen.
  bool Finish();

private:
  bool finished_ = false;
};

}  // namespace Host
