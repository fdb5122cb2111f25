// The game's random source: seeded runs repeat, and ranges keep to their bounds.
#include <gtest/gtest.h>

#include "platform/base/random.h"

namespace prairie {
namespace {

TEST(Random, SameSeedSameSequenceAndRangesKeepTheirBounds) {
  Random a(42), b(42), c(43);
  std::vector<int> sa, sb, sc;
  for (int i = 0; i < 50; ++i) {
    sa.push_back(a.range(0, 1000));
    sb.push_back(b.range(0, 1000));
    sc.push_back(c.range(0, 1000));
  }
  EXPECT_EQ(sa, sb);
  EXPECT_NE(sa, sc);

  Random r(7);
  bool saw_lo = false, saw_hi_minus_one = false;
  for (int i = 0; i < 2000; ++i) {
    int v = r.range(3, 6);  // integers exclude the upper bound
    ASSERT_GE(v, 3);
    ASSERT_LT(v, 6);
    saw_lo |= v == 3;
    saw_hi_minus_one |= v == 5;
    float f = r.range(-1.0f, 1.0f);
    ASSERT_GE(f, -1.0f);
    ASSERT_LE(f, 1.0f);
  }
  EXPECT_TRUE(saw_lo && saw_hi_minus_one);
  EXPECT_EQ(r.range(5, 5), 5) << "an empty range gives its lower bound";
  EXPECT_EQ(r.range(9, 2), 9);
}

}  // namespace
}  // namespace prairie
