// The hooks (InputOutputHooks.hpp): a count and a forced result's check per call, on the
// state the control surface steers (InputOutputControlState.hpp).
#include "InputOutputHooks.hpp"

#include "InputOutputControlState.hpp"

namespace IO::Control {

HostLibs::Forcing<IOTesting::ToPathOutcome> toPathForcing;
HostLibs::Forcing<std::int32_t> folderForcing;
std::atomic<std::size_t> toPathCalls{0};
std::atomic<std::size_t> folders{0};

}  // namespace IO::Control

namespace IO::Hooks {

bool EnterToPath(IOTesting::ToPathOutcome* outcome) noexcept {
  Control::toPathCalls.fetch_add(1, std::memory_order_relaxed);
  return Control::toPathForcing.Take(outcome);
}
bool EnterFolder(std::int32_t* status) noexcept {
  Control::folders.fetch_add(1, std::memory_order_relaxed);
  return Control::folderForcing.Take(status);
}

}  // namespace IO::Hooks
