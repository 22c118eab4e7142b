// The fixture base of every test that ends with no block left over: it counts the blocks
// alive through VQ::MemoryManager when the test starts and expects the same count when it
// ends, but for the blocks the test keeps on purpose. Injected faults are disarmed first,
// so that a test that stopped half-way leaves none armed for the next.
#pragma once

#include <cstddef>

#include <gtest/gtest.h>

#include "VQRootTesting.hpp"

namespace Tests {

class LeakCheckedTest : public ::testing::Test {
protected:
  // A fixture with steps of its own calls SetUp after its set-up and TearDown after its
  // clean-up, so that only what the test itself leaves counts.
  void SetUp() override { liveAtStart_ = VQTesting::LiveBlockCount(); }
  void TearDown() override {
    VQTesting::NeverFailAllocations();
    EXPECT_EQ(VQTesting::LiveBlockCount(), liveAtStart_ + kept_);
  }

  // The blocks alive when the test started, for checks on the way.
  std::size_t LiveAtStart() const { return liveAtStart_; }

  // Blocks the test leaves alive on purpose, such as what a `once` rule remembers.
  void KeepBlocks(std::size_t blocks) { kept_ += blocks; }

private:
  std::size_t liveAtStart_ = 0;
  std::size_t kept_ = 0;
};

}  // namespace Tests
