#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "host/VQRoot.hpp"

namespace {

TEST(HashCapacityTest, TableIsIncreasingPrimesRoughlyDoubling) {
  auto isPrime = [](unsigned int n) {
    if (n < 2) return false;
    for (unsigned long long d = 2; d * d <= n; ++d) {
      if (n % d == 0) return false;
    }
    return true;
  };
  std::vector<unsigned int> table;
  for (unsigned int n = 0;;) {
    const unsigned int next = VQ::GetNextHashCapacity(n);
    ASSERT_GT(next, n);
    ASSERT_TRUE(isPrime(next)) << next;
    table.push_back(next);
    if (next == 4294967291u) break;
    // Every n from one entry up to just below the next maps to that next entry.
    EXPECT_EQ(VQ::GetNextHashCapacity(next - 1), next);
    n = next;
  }
  ASSERT_FALSE(table.empty());
  EXPECT_EQ(table.front(), 3u);
  EXPECT_EQ(table.back(), 4294967291u);  // the largest prime below 2^32
  for (std::size_t i = 1; i < table.size(); ++i) {
    if (i + 1 < table.size()) {  // the last entry is capped by 32 bits
      EXPECT_GT(table[i], 2ull * table[i - 1]);
      EXPECT_LT(table[i], 3ull * table[i - 1]);
    }
  }
}

TEST(HashCapacityTest, TopEndStaysOddAndNeverWraps) {
  EXPECT_EQ(VQ::GetNextHashCapacity(2874713497u), 4294967291u);
  EXPECT_EQ(VQ::GetNextHashCapacity(4294967290u), 4294967291u);
  EXPECT_EQ(VQ::GetNextHashCapacity(4294967291u), 4294967291u);
  EXPECT_EQ(VQ::GetNextHashCapacity(4294967292u), 4294967293u);
  EXPECT_EQ(VQ::GetNextHashCapacity(0xFFFFFFFEu), 0xFFFFFFFFu);
  EXPECT_EQ(VQ::GetNextHashCapacity(0xFFFFFFFFu), 0xFFFFFFFFu);
}

}  // namespace
