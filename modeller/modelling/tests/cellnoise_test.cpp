// Cellular noise: zero on lattice points, the period of 30 / frequency with
// no seam, wrapping of negative and huge coordinates, values that are not
// numbers, frequency 0, and when the generator's seed matters.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <memory>
#include <random>

#include "cellnoise.h"
#include "util.h"
#include "zkmem.h"

namespace {

struct Lattice {
  cellLatticeDef *lattice;
  explicit Lattice(int seed) {
    lattice = (cellLatticeDef *)gMalloc((int)sizeof(cellLatticeDef));
    zkSrand(seed);
    initCellLattice(lattice);
  }
  ~Lattice() { gFree(lattice); }
  float at(float x, float y, float z, float frequency = 1) const {
    vector3d p = {x, y, z};
    return cellLatticeDistance(lattice, &p, frequency);
  }
};

TEST(CellNoise, IsZeroOnLatticePointsAndWithinZeroToOne) {
  Lattice l(11);
  for (int cell : {1 * 1024 + 1 * 32 + 1, 5 * 1024 + 7 * 32 + 9, 30 * 1024 + 30 * 32 + 30}) {
    const float *p = l.lattice->points[cell];
    EXPECT_EQ(l.at(p[0], p[1], p[2]), 0.0f) << cell;
  }
  std::mt19937 random(3);
  std::uniform_real_distribution<float> any(-100, 100);
  for (int i = 0; i < 2000; i++) {
    float v = l.at(any(random), any(random), any(random), 0.7f);
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
  }
}

TEST(CellNoise, RepeatsWithPeriodThirtyOverFrequencyWithoutASeam) {
  Lattice l(5);
  const float f = 2, period = 30 / f;
  std::mt19937 random(9);
  std::uniform_int_distribution<int> steps(0, 64 * 15);
  for (int i = 0; i < 500; i++) {
    // Multiples of 1/64: the shifted points scale and wrap exactly.
    float x = steps(random) / 64.0f, y = steps(random) / 64.0f, z = steps(random) / 64.0f;
    float v = l.at(x, y, z, f);
    EXPECT_EQ(l.at(x + period, y, z, f), v);
    EXPECT_EQ(l.at(x, y - period, z, f), v);
    EXPECT_EQ(l.at(x, y, z + 2 * period, f), v);
  }
  // Near the seam: scaled coordinates just below 30 and just above 0.
  for (int i = 0; i < 200; i++) {
    float y = steps(random) / 64.0f, z = steps(random) / 64.0f, e = 1 / 64.0f;
    EXPECT_EQ(l.at(30 - e, y, z), l.at(-e, y, z));
    EXPECT_EQ(l.at(y, e, z), l.at(y, 30 + e, z));
  }
  // A point of the last inner cell jittered past 30 wraps to just above 0,
  // where it is found again in the border cell before the first: value 0.
  int found = 0;
  for (int j = 1; j <= 30; j++)
    for (int axis = 0; axis < 3; axis++) {
      int cell[3] = {j, j, j};
      cell[axis] = 30;
      const float *p = l.lattice->points[cell[0] * 1024 + cell[1] * 32 + cell[2]];
      if (p[axis] <= 30) continue;
      found++;
      EXPECT_EQ(l.at(p[0], p[1], p[2]), 0.0f) << "axis " << axis << " cell " << j;
    }
  EXPECT_GT(found, 10);
}

TEST(CellNoise, WrapsNegativeHugeAndNonNumberCoordinates) {
  Lattice l(7);
  EXPECT_EQ(l.at(-0.5f, 3.25f, 7.5f), l.at(29.5f, 3.25f, 7.5f));
  EXPECT_EQ(l.at(4, -30.25f, 1), l.at(4, 29.75f, 1));
  float origin = l.at(0, 0, 0);
  EXPECT_EQ(l.at(NAN, 0, 0), origin);
  EXPECT_EQ(l.at(0, INFINITY, -INFINITY), origin);
  EXPECT_EQ(l.at(1e30f, 0, 0, 1e10f), origin);  // the product overflows: not finite
  float huge = l.at(3e9f, -7e12f, 1e20f);       // wrapped in one step, not 10^18 loops
  EXPECT_GE(huge, 0.0f);
  EXPECT_LE(huge, 1.0f);
  // Frequency 0 gives the value at the origin everywhere.
  for (float x : {1.5f, -8.0f, 123.0f}) EXPECT_EQ(l.at(x, x * 2, -x, 0), origin);
}

TEST(CellNoise, TheSeedBeforeTheFirstCallChoosesThePattern) {
  Lattice a(1), b(1), c(2);
  EXPECT_EQ(memcmp(a.lattice, b.lattice, sizeof(cellLatticeDef)), 0);
  EXPECT_NE(memcmp(a.lattice, c.lattice, sizeof(cellLatticeDef)), 0);
  // The process-wide lattice is built once: reseeding afterwards changes nothing.
  point3dDef p;
  memset(&p, 0, sizeof p);
  p.local = {3.3f, 1.7f, 8.2f};
  float first = pointArrayDistance(&p, 1.5f);
  zkSrand(12345);
  EXPECT_EQ(pointArrayDistance(&p, 1.5f), first);
}

}  // namespace
