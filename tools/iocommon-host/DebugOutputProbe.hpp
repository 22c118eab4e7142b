// Tells whether and how the host's debug output was used while the probe lived: a
// banner (DBPrintf pieces) or a debug break. That is how the driver tells reported
// assertions from ignored ones; the module's own lines about skipped assertion rules
// (they start with "IOCommon: ") are no report. The output still reaches standard error.
#pragma once

namespace Driver {

enum class DebugOutputSeen { Nothing, Banner, DebugBreak };

class DebugOutputProbe {
public:
  DebugOutputProbe();
  DebugOutputProbe(const DebugOutputProbe&) = delete;
  DebugOutputProbe& operator=(const DebugOutputProbe&) = delete;
  ~DebugOutputProbe();

  // Ends the probe.
  DebugOutputSeen Finish();

private:
  bool finished_ = false;
};

}  // namespace Driver
