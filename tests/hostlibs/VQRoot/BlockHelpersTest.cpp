/*
 * Checks edge cases of copying bytes and freeing a block through its pointer's address, judging
 * frees by the live-block count.
 */
#include <gtest/gtest.h>

#include <cstddef>

#include "VQRootTesting.hpp"
#include "host/VQRoot.hpp"

namespace {

TEST(BlockHelpersTest, CopyMemoryCopiesOnlyPositiveCounts) {
  const char source[] = "abcdef";
  char target[7] = "------";
  BNCopyMemory(target, source, 0);
  BNCopyMemory(target, source, -3);
  BNCopyMemory(nullptr, nullptr, 0);
  EXPECT_STREQ(target, "------");
  // Copies no terminator: the last two dashes and the array's own zero remain.
  BNCopyMemory(target, source, 4);
  EXPECT_STREQ(target, "abcd--");
}

TEST(BlockHelpersTest, KillPtrFreesTheBlockAndNullsThePointer) {
  const std::size_t live = VQTesting::LiveBlockCount();
  char* block =
      static_cast<char*>(VQ::MemoryManager::Allocate(16, VQ::MemoryManager::ThrowOnFailure, true));
  EXPECT_EQ(VQTesting::LiveBlockCount(), live + 1);
  BMKillPtr(&block);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(VQTesting::LiveBlockCount(), live);
  BMKillPtr(&block);  // already null
  // Here the address itself is null, not the pointer stored there.
  BMKillPtr(nullptr);
  EXPECT_EQ(VQTesting::LiveBlockCount(), live);
}

}  // namespace
