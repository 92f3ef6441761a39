/* Cellular noise on a periodic jittered lattice. */
#include "cellnoise.h"

#include <math.h>

#include "util.h"

#define SIDE CELL_LATTICE_SIDE
#define PERIOD CELL_LATTICE_PERIOD

static int cellIndex(int i, int j, int k) { return (i * SIDE + j) * SIDE + k; }

/* The inner index standing for index n along one axis, and the shift of
   the coordinate that goes with it. */
static int periodicImage(int n, float *shift) {
  if (n == 0) {
    *shift = -PERIOD;
    return PERIOD;
  }
  if (n == SIDE - 1) {
    *shift = PERIOD;
    return 1;
  }
  *shift = 0;
  return n;
}

void initCellLattice(cellLatticeDef *lattice) {
  for (int i = 1; i <= PERIOD; i++)
    for (int j = 1; j <= PERIOD; j++)
      for (int k = 1; k <= PERIOD; k++) {
        float *p = lattice->points[cellIndex(i, j, k)];
        int base[3] = {i, j, k};
        for (int a = 0; a < 3; a++) {
          int d = zkRand() & 0xFFFFFF;
          p[a] = base[a] + (float)(d - 8388607) / 16777215.0f;
        }
      }
  for (int i = 0; i < SIDE; i++)
    for (int j = 0; j < SIDE; j++)
      for (int k = 0; k < SIDE; k++) {
        if (i > 0 && i < SIDE - 1 && j > 0 && j < SIDE - 1 && k > 0 && k < SIDE - 1) continue;
        float shift[3];
        int ii = periodicImage(i, &shift[0]), jj = periodicImage(j, &shift[1]);
        int kk = periodicImage(k, &shift[2]);
        const float *image = lattice->points[cellIndex(ii, jj, kk)];
        float *p = lattice->points[cellIndex(i, j, k)];
        for (int a = 0; a < 3; a++) p[a] = image[a] + shift[a];
      }
}

/* A scaled coordinate brought into [0, 30); not finite counts as 0. */
static float wrapped(float c) {
  if (!isfinite(c)) return 0;
  float w = fmodf(c, PERIOD);
  if (w < 0) w += PERIOD;
  if (w >= PERIOD) w -= PERIOD; /* a tiny negative value rounded up to 30 */
  return w;
}

float cellLatticeDistance(const cellLatticeDef *lattice, const vector3d *p, float frequency) {
  float q[3] = {wrapped(p->x * frequency), wrapped(p->y * frequency), wrapped(p->z * frequency)};
  int c[3];
  for (int a = 0; a < 3; a++) c[a] = (int)q[a] + 1;
  /* The 27 neighbours in order dx, dy, dz from -1 to 1, dz innermost. */
  float d2[27];
  int n = 0, nearest = 0;
  for (int dx = -1; dx <= 1; dx++)
    for (int dy = -1; dy <= 1; dy++)
      for (int dz = -1; dz <= 1; dz++, n++) {
        const float *point = lattice->points[cellIndex(c[0] + dx, c[1] + dy, c[2] + dz)];
        float x = q[0] - point[0], y = q[1] - point[1], z = q[2] - point[2];
        d2[n] = x * x + y * y + z * z;
        if (d2[n] < d2[nearest]) nearest = n;
      }
  float second = INFINITY;
  for (int i = 0; i < 27; i++)
    if (i != nearest && d2[i] < second) second = d2[i];
  float f1 = sqrtf(d2[nearest]), f2 = sqrtf(second);
  return f2 > 0 ? f1 / f2 : 0;
}

static cellLatticeDef sharedLattice;
static int sharedLatticeCount; /* 0 until built, then the number of points */

float pointArrayDistance(const point3dDef *point, float frequency) {
  if (!point) return 0;
  if (sharedLatticeCount == 0) {
    initCellLattice(&sharedLattice);
    sharedLatticeCount = SIDE * SIDE * SIDE;
  }
  return cellLatticeDistance(&sharedLattice, &point->local, frequency);
}
