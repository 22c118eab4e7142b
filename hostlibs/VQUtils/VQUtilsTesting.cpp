#include "VQUtilsTesting.hpp"

#include <atomic>

#include "VQUtilsHooks.hpp"

namespace {

std::atomic<std::size_t> versionFileReads{0};

}  // namespace

namespace SUTesting {

std::size_t VersionFileReadCount() noexcept { return versionFileReads.load(); }
void ResetVersionFileReadCount() noexcept { versionFileReads.store(0); }

}  // namespace SUTesting

namespace SU {
namespace Hooks {

void CountVersionFileRead() noexcept { versionFileReads.fetch_add(1, std::memory_order_relaxed); }

}  // namespace Hooks
}  // namespace SU
