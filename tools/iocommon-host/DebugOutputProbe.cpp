#include "DebugOutputProbe.hpp"

#include "VQRootTesting.hpp"

namespace Driver {

DebugOutputProbe::DebugOutputProbe() {
  VQTesting::StartDBBreakRecording();
  VQTesting::StartDebugCapture(true);
}

DebugOutputProbe::~DebugOutputProbe() {
  if (finished_) return;
  static_cast<void>(VQTesting::StopDebugCapture());
  static_cast<void>(VQTesting::StopDBBreakRecording());
}

DebugOutputSeen DebugOutputProbe::Finish() {
  finished_ = true;
  const bool output = !VQTesting::StopDebugCapture().empty();
  // A debug break also writes its line, so it is asked first.
  if (!VQTesting::StopDBBreakRecording().empty()) return DebugOutputSeen::DebugBreak;
  return output ? DebugOutputSeen::Banner : DebugOutputSeen::Nothing;
}

}  // namespace Driver
