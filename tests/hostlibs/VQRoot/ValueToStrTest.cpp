/*
 * Checks the conversion of an int to decimal text in a caller's buffer of 16-bit units. The first
 * test runs values up to both ends of the int range through an ample, an exact and a too short
 * buffer; the second forces the call to fail through a test switch and then releases it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "VQRootTesting.hpp"
#include "host/VQRoot.hpp"

namespace {

std::string Narrow(const unsigned short* units) {
  std::string text;
  for (; *units != 0; ++units) text.push_back(static_cast<char>(*units));
  return text;
}

TEST(ValueToStrTest, WritesDecimalTextWhenItFits) {
  const struct {
    int value;
    const char* text;
  } cases[] = {{0, "0"},
               {7, "7"},
               {-1, "-1"},
               {1234567, "1234567"},
               {-905, "-905"},
               {INT_MAX, "2147483647"},
               {INT_MIN, "-2147483648"}};
  for (const auto& c : cases) {
    unsigned short buffer[256];
    ASSERT_TRUE(VQ::valuetostr(c.value, buffer, 256)) << c.value;
    EXPECT_EQ(Narrow(buffer), c.text);
    // Exactly big enough (text plus terminator) works; one less does not, and leaves
    // the buffer untouched.
    const int exact = static_cast<int>(std::string(c.text).size()) + 1;
    // Twelve units are the most any case needs: "-2147483648" has 11 characters and the terminator
    // makes 12.
    unsigned short tight[12];
    EXPECT_TRUE(VQ::valuetostr(c.value, tight, exact));
    EXPECT_EQ(Narrow(tight), c.text);
    unsigned short small[12] = {'x', 0};
    EXPECT_FALSE(VQ::valuetostr(c.value, small, exact - 1));
    EXPECT_EQ(Narrow(small), "x");
  }
  unsigned short one[1];
  EXPECT_FALSE(VQ::valuetostr(0, one, 0));
  EXPECT_FALSE(VQ::valuetostr(0, one, -5));
  EXPECT_FALSE(VQ::valuetostr(0, nullptr, 256));
}

TEST(ValueToStrTest, CanBeMadeToFail) {
  unsigned short buffer[256] = {'x', 0};
  VQTesting::FailValueToStr(true);
  EXPECT_FALSE(VQ::valuetostr(42, buffer, 256));
  // The switch goes off before the last call, which proves that the failure does not stick.
  VQTesting::FailValueToStr(false);
  EXPECT_EQ(Narrow(buffer), "x");
  EXPECT_TRUE(VQ::valuetostr(42, buffer, 256));
  EXPECT_EQ(Narrow(buffer), "42");
}

}  // namespace
