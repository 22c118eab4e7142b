#include "DebugOutputProbe.hpp"

#include <string>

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
  // The module names the assertion rules it skipped on the debug output too, at its first
  // assertion: such a line reports no assertion.
  bool output = false;
  for (const std::string& piece : VQTesting::StopDebugCapture()) {
    output = output || piece.rfind("IOCommon: ", 0) != 0;
  }
  // A debug break also writes its line, so it is asked first.
  if (!VQTesting::StopDBBreakRecording().empty()) return DebugOutputSeen::DebugBreak;
  return output ? DebugOutputSeen::Banner : DebugOutputSeen::Nothing;
}

}  // namespace Driver
