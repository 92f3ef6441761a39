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

// F1 / F2 over every point of the lattice for a scaled point inside it, and
// whether the two nearest points lie in the 27 cells around the point's cell.
struct NearestTwo {
  float ratio;
  bool around;
};
NearestTwo nearestTwoOfAll(const cellLatticeDef *lattice, float x, float y, float z) {
  float d1 = INFINITY, d2 = INFINITY;
  int c1 = 0, c2 = 0;
  for (int c = 0; c < 32 * 32 * 32; c++) {
    const float *p = lattice->points[c];
    float d = sqrtf((x - p[0]) * (x - p[0]) + (y - p[1]) * (y - p[1]) + (z - p[2]) * (z - p[2]));
    if (d < d1) {
      d2 = d1, c2 = c1;
      d1 = d, c1 = c;
    } else if (d < d2) {
      d2 = d, c2 = c;
    }
  }
  auto near = [&](int c) {
    return abs(c / 1024 - (int(x) + 1)) <= 1 && abs(c / 32 % 32 - (int(y) + 1)) <= 1 && abs(c % 32 - (int(z) + 1)) <= 1;
  };
  return {d1 / d2, near(c1) && near(c2)};
}

TEST(CellNoise, IsTheRatioOfTheTwoNearestPoints) {
  Lattice l(13);
  std::mt19937 random(4);
  std::uniform_real_distribution<float> inside(2, 28);
  int around = 0, points = 400;
  for (int i = 0; i < points; i++) {
    float x = inside(random), y = inside(random), z = inside(random);
    NearestTwo all = nearestTwoOfAll(l.lattice, x, y, z);
    if (!all.around) continue;  // only the 27 cells around the point are looked at
    around++;
    EXPECT_NEAR(l.at(x / 2, y / 2, z / 2, 2), all.ratio, 1e-5f) << x << " " << y << " " << z;
  }
  EXPECT_GE(around, points * 9 / 10);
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
  // so small a negative value that adding 30 gives 30 itself: taken as 0
  EXPECT_EQ(l.at(-1e-7f, -1e-7f, -1e-7f), l.at(0, 0, 0));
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

TEST(CellNoise, TheLatticeIsDrawnCellByCellAndItsBorderRepeatsTheInside) {
  Lattice l(21);
  // The same seed replayed: x, y, z of each inner cell, k fastest, then j, i.
  zkSrand(21);
  int differ = 0;
  for (int i = 1; i <= 30; i++)
    for (int j = 1; j <= 30; j++)
      for (int k = 1; k <= 30; k++) {
        const int base[3] = {i, j, k};
        for (int a = 0; a < 3; a++) {
          float expected = base[a] + (float)((zkRand() & 0xFFFFFF) - 8388607) / 16777215.0f;
          differ += l.lattice->points[i * 1024 + j * 32 + k][a] != expected;
        }
      }
  EXPECT_EQ(differ, 0);
  int next = zkRand();
  zkSrand(21);
  initCellLattice(l.lattice);
  EXPECT_EQ(zkRand(), next) << "81,000 draws, no more";
  // A border cell holds the inner point of its image, shifted by 30 on each
  // axis where its index is 0 (down) or 31 (up).
  const struct {
    int cell[3], image[3], shift[3];
  } borders[] = {
      {{0, 0, 0}, {30, 30, 30}, {-30, -30, -30}}, {{31, 31, 31}, {1, 1, 1}, {30, 30, 30}},
      {{0, 5, 31}, {30, 5, 1}, {-30, 0, 30}},     {{7, 31, 12}, {7, 1, 12}, {0, 30, 0}},
      {{30, 30, 0}, {30, 30, 30}, {0, 0, -30}},   {{1, 0, 30}, {1, 30, 30}, {0, -30, 0}},
  };
  for (const auto &b : borders) {
    const float *p = l.lattice->points[b.cell[0] * 1024 + b.cell[1] * 32 + b.cell[2]];
    const float *q = l.lattice->points[b.image[0] * 1024 + b.image[1] * 32 + b.image[2]];
    for (int a = 0; a < 3; a++)
      EXPECT_EQ(p[a], q[a] + b.shift[a]) << "cell " << b.cell[0] << " " << b.cell[1] << " " << b.cell[2];
  }
}

TEST(CellNoise, TheSeedBeforeTheFirstCallChoosesThePattern) {
  Lattice a(1), b(1), c(2);
  EXPECT_EQ(memcmp(a.lattice, b.lattice, sizeof(cellLatticeDef)), 0);
  EXPECT_NE(memcmp(a.lattice, c.lattice, sizeof(cellLatticeDef)), 0);
  // The process-wide lattice is built once, from the generator's state at
  // the first call: reseeding afterwards changes nothing.
  point3dDef p;
  memset(&p, 0, sizeof p);
  p.local = {3.3f, 1.7f, 8.2f};
  Lattice seeded(77);
  zkSrand(77);
  float first = pointArrayDistance(&p, 1.5f);
  EXPECT_EQ(first, seeded.at(3.3f, 1.7f, 8.2f, 1.5f));
  EXPECT_GT(first, 0.0f);
  EXPECT_EQ(pointArrayDistance(nullptr, 1.5f), 0.0f);
  zkSrand(12345);
  EXPECT_EQ(pointArrayDistance(&p, 1.5f), first);
}

}  // namespace
