/* Cellular noise: for a point, the distance to the nearest point of a
   jittered lattice divided by the distance to the second nearest, near 0
   close to a lattice point and 1 on the border between two cells. The
   lattice holds 32 x 32 x 32 points, one jittered point per inner cell
   (indexes 1..30) and, in the border cells, copies of inner points shifted
   by the period 30, so the pattern tiles space with period 30 / frequency.
   pointArrayDistance uses one process-wide lattice built from the shared
   generator (zkRand) on its first call and kept for the whole run. */
#ifndef CELLNOISE_H
#define CELLNOISE_H

#include "3dmath.h"

#define CELL_LATTICE_SIDE 32
#define CELL_LATTICE_PERIOD 30

typedef struct {
  /* Point of cell (i, j, k) at index 1024 i + 32 j + k. */
  float points[CELL_LATTICE_SIDE * CELL_LATTICE_SIDE * CELL_LATTICE_SIDE][3];
} cellLatticeDef;

/* Fills a lattice with 81,000 draws of zkRand (x, y, z of each inner cell
   in order i, j, k). */
void initCellLattice(cellLatticeDef *lattice);
/* F1 / F2 at the point's local position times frequency, in [0, 1]. A
   coordinate that is not finite counts as 0. */
float cellLatticeDistance(const cellLatticeDef *lattice, const vector3d *p, float frequency);
/* The same on the process-wide lattice; 0 for no point. */
float pointArrayDistance(const point3dDef *point, float frequency);

#endif
