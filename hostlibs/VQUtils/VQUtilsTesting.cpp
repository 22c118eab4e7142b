// The control surface (VQUtilsTesting.hpp): what tests call to read and reset the state
// the library's hooks keep (VQUtilsControlState.hpp).
#include "VQUtilsTesting.hpp"

#include "VQUtilsControlState.hpp"

namespace SUTesting {

std::size_t VersionFileReadCount() noexcept { return SU::Control::versionFileReads.load(); }
void ResetVersionFileReadCount() noexcept {
  SU::Control::versionFileReads.store(0);
  SU::Control::lastVersionFileOutcome.store(VersionFileOutcome::None);
}
VersionFileOutcome LastVersionFileOutcome() noexcept {
  return SU::Control::lastVersionFileOutcome.load();
}

}  // namespace SUTesting
