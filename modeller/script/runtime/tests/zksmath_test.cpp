// The maths library: rounding to int, the pi word, the smallest int, and
// domain errors that give the C library's values without a message.
#include "zksmath.h"

#include <gtest/gtest.h>
#include <math.h>

#include <limits>

namespace {

// The table holds function pointers, so the three roundings share one loop. They are called
// without a machine. Halves go away from zero, not to even: 2.5 gives 3. 3e9 is above the largest
// int, 2147483647, and gives that value, while NaN gives 0.
TEST(ScriptMaths, RoundingToIntTakesHalvesAwayFromZeroAndSaturates) {
  struct {
    int32_t (*f)(scriptMachineDef *, float);
    float a;
    int32_t expected;
  } cases[] = {
      {zksRound, 2.5f, 3},
      {zksRound, -2.5f, -3},
      {zksRound, 1.2f, 1},
      {zksRound, 0.0f, 0},
      {zksRound, -0.4f, 0},
      {zksCeil, 1.8f, 2},
      {zksCeil, -1.8f, -1},
      {zksFloor, 1.8f, 1},
      {zksFloor, -1.8f, -2},
      {zksFloor, 3e9f, std::numeric_limits<int32_t>::max()},
      {zksCeil, -3e9f, std::numeric_limits<int32_t>::min()},
      {zksRound, NAN, 0},
  };
  for (auto &c : cases) EXPECT_EQ(c.f(nullptr, c.a), c.expected) << c.a;
}

TEST(ScriptMaths, ValuesOfTheFloatFunctions) {
  EXPECT_EQ(zksToWord(zksPi(nullptr)), 0x40490FDB);
  // Its magnitude, 2147483648, does not fit an int32_t, so the smallest int comes back unchanged.
  EXPECT_EQ(zksAbs(nullptr, std::numeric_limits<int32_t>::min()), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(zksAbs(nullptr, -4), 4);
  EXPECT_TRUE(isnan(zksSqrt(nullptr, -1.0f)));
  EXPECT_EQ(zksLog(nullptr, 0.0f), -INFINITY);
  // The signs of both arguments pick the quadrant: the quotient alone would give -pi/4.
  EXPECT_FLOAT_EQ(zksAtan2(nullptr, 1.0f, -1.0f), 3 * (float)M_PI / 4);
  EXPECT_FLOAT_EQ(zksPow(nullptr, 2.0f, 10.0f), 1024.0f);
  // 16777217 is 2^24 + 1, one bit more than a float's significand holds, so it rounds to 2^24.
  EXPECT_EQ(zksToFloat(nullptr, 16777217), 16777216.0f);
}

}  // namespace
