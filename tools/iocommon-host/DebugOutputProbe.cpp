#include "DebugOutputProbe.hpp"

#include "VQRootTesting.hpp"

namespace Host {

DebugOutputProbe::DebugOutputProbe() { VQTesting::StartDebugCapture(true); }

DebugOutputProbe::~DebugOutputProbe() {
  if (!finished_) static_cast<void>(VQTesting::StopDebugCapture());
}

bool DebugOutputProbe::Finish() {
  finished_ = true;
  return !VQTesting::StopDebugCapture().empty();
}

}  // namespace Host
