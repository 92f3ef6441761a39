#include "tablespline.h"

#include <gtest/gtest.h>

#include <vector>

#include "fixed.h"

TEST(TableSpline, InterpolatesThroughEveryPointWithinTheirRange) {
  const intPointDef peak[] = {{0, 0}, {4, 100}, {8, 0}};
  std::vector<int> table(9, -1);
  catMullRomSpline(3, peak, table.data(), 9);
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[4], 100);
  for (int v : table) {
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 100);
  }
  EXPECT_GT(table[2], 0);
  EXPECT_EQ(table[2], table[6]);  // the curve is symmetric

  // A plateau overshoots between its two points and is held at its top; a
  // trough undershoots and is held at its bottom
  const intPointDef plateau[] = {{0, 0}, {4, 100}, {8, 100}, {12, 0}};
  const intPointDef trough[] = {{0, 100}, {4, 0}, {8, 0}, {12, 100}};
  std::vector<int> held(13, -1);
  catMullRomSpline(4, plateau, held.data(), 13);
  EXPECT_EQ(held[6], 100);
  catMullRomSpline(4, trough, held.data(), 13);
  EXPECT_EQ(held[6], 0);

  // The first value of each pair is the control value exactly; the value at
  // the far end of a pair comes from t = d (4096 / d), which falls short of
  // 4096 unless d divides 4096.
  const intPointDef uneven[] = {{0, 10}, {3, 200}, {10, 50}, {17, 50}};
  std::vector<int> wide(18, -1);
  catMullRomSpline(4, uneven, wide.data(), 18);
  for (int v : wide) ASSERT_NE(v, -1);
  EXPECT_EQ(wide[0], 10);
  EXPECT_EQ(wide[3], 200);
  EXPECT_EQ(wide[10], 50);
  // Entries 0..2 of the first pair by the formula itself (3 is written
  // again by the next pair).
  for (int x = 0; x < 3; x++) {
    int t = x * (4096 / 3), t2 = fixedMul(t, t), t3 = fixedMul(t, t2);
    int a3 = -10 + 3 * 10 - 3 * 200 + 50, a2 = 2 * 10 - 5 * 10 + 4 * 200 - 50, a1 = 200 - 10;
    int expected = (2 * 10 + ((a3 * t3 + a2 * t2 + a1 * t) >> 12)) >> 1;
    EXPECT_EQ(wide[x], std::min(std::max(expected, 10), 200)) << x;
  }
}

TEST(TableSpline, WritesNothingItCannotPlace) {
  std::vector<int> table(10, -1);
  const intPointDef two[] = {{0, 5}, {9, 5}};
  catMullRomSpline(2, two, table.data(), 10);
  EXPECT_EQ(table, std::vector<int>(10, -1));

  // Pairs whose x does not increase are skipped instead of dividing by 0;
  // entries outside the table are not written (the sanitizers watch).
  const intPointDef bad[] = {{2, 7}, {2, 9}, {6, 1}, {9, 7}};
  catMullRomSpline(4, bad, table.data(), 10);
  EXPECT_EQ(table[0], -1);
  EXPECT_EQ(table[1], -1);
  for (int x = 2; x < 10; x++) EXPECT_GE(table[x], 1) << x;
  std::vector<int> small(10, -1);
  const intPointDef outside[] = {{-20, 3}, {-12, 4}, {3, 5}, {40, 6}};
  catMullRomSpline(4, outside, small.data(), 10);
  for (int v : small) EXPECT_NE(v, -1);
}
