// Runs an operation with each of its allocations failing in turn.
#pragma once

#include <cstddef>

#include <gtest/gtest.h>

#include "VQRootTesting.hpp"
#include "host/VQRoot.hpp"

namespace HostTests {

// Fails the k-th VQ::MemoryManager allocation of `operation` for k = 0, 1, ... until it
// runs through. After every attempt no block may be left over. `afterFailure` checks
// the invariants of whatever the operation worked on. Returns the number of attempts
// that failed.
template <class Operation, class AfterFailure>
std::size_t SweepAllocationFailures(bool persistent, Operation operation,
                                    AfterFailure afterFailure) {
  for (std::size_t k = 0;; ++k) {
    const std::size_t liveBefore = VQTesting::LiveBlockCount();
    bool failed = false;
    VQTesting::FailAllocationAfter(k, persistent);
    try {
      operation();
    } catch (const VQ::OutOfMemoryException&) {
      failed = true;
    }
    VQTesting::NeverFailAllocations();
    EXPECT_EQ(VQTesting::LiveBlockCount(), liveBefore) << "allocation " << k << " failed";
    if (!failed) return k;
    afterFailure();
    if (::testing::Test::HasFailure()) return k;
  }
}

template <class Operation>
std::size_t SweepAllocationFailures(bool persistent, Operation operation) {
  return SweepAllocationFailures(persistent, operation, [] {});
}

}  // namespace HostTests
