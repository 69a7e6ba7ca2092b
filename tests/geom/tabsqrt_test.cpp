#include "geom/tabsqrt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

float BitsFloat(const uint32_t b) {
  float f;
  memcpy(&f, &b, sizeof f);
  return f;
}

class TableSqrtTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { BuildSqrtTable(); }
};

TEST_F(TableSqrtTest, ExactValues) {
  EXPECT_EQ(TableSqrt(4.0f), 2.0f);
  EXPECT_EQ(TableSqrt(1.0f), 1.0f);
  EXPECT_EQ(TableSqrt(0.0f), 0.0f);
  EXPECT_NEAR(TableSqrt(2.0f), 1.41421f, 1e-5f);
  EXPECT_EQ(TableSqrt(0.25f), 0.5f);
  EXPECT_EQ(TableSqrt(65536.0f), 256.0f);
}

TEST_F(TableSqrtTest, EveryEntryAgainstStdSqrt) {
  // Every table entry, reached through arguments in [1, 4) and scaled copies of them.
  // Powers of four keep the argument's lowest exponent bit, so the same entry is used.
  const float scales[] = {1.0f, 1.0f / 1024, 4096.0f, std::ldexp(1.0f, -60), std::ldexp(1.0f, 60)};
  for (uint32_t i = 0; i < 32768; i++) {
    const float lo = BitsFloat(0x3F800000u | (i << 8));
    const float hi = BitsFloat(0x40000000u | (i << 8));
    for (const float s : scales) {
      const float q = std::sqrt(s);
      ASSERT_EQ(TableSqrt(lo * s), std::sqrt(lo) * q) << i;
      ASSERT_EQ(TableSqrt(hi * s), std::sqrt(hi) * q) << i;
    }
  }
}

TEST_F(TableSqrtTest, ArbitraryArgumentsWithinTableResolution) {
  // 15 mantissa bits of the argument: relative error below 2^-15.
  for (float f = 1e-6f; f < 1e7f; f *= 1.0137f)
    ASSERT_NEAR(TableSqrt(f), std::sqrt(f), std::sqrt(f) * 3.1e-5f) << f;
}

}  // namespace
