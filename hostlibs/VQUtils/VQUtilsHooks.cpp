// The hooks (VQUtilsHooks.hpp), on the state the control surface reads
// (VQUtilsControlState.hpp).
#include "VQUtilsHooks.hpp"

#include "VQUtilsControlState.hpp"

namespace SU::Control {

std::atomic<std::size_t> versionFileReads{0};
std::atomic<SUTesting::VersionFileOutcome> lastVersionFileOutcome{
    SUTesting::VersionFileOutcome::None};

}  // namespace SU::Control

namespace SU::Hooks {

void CountVersionFileRead() noexcept {
  Control::versionFileReads.fetch_add(1, std::memory_order_relaxed);
}

void VersionFileOutcome(SUTesting::VersionFileOutcome outcome) noexcept {
  Control::lastVersionFileOutcome.store(outcome);
}

}  // namespace SU::Hooks
