/* The cloth grid: a square grid mesh with per-point work arrays and fixed
   simulation parameters; its simulation step changes nothing. The record
   owns its arrays and mesh; freeTissue3d accepts NULL. */
#ifndef TISSUE_H
#define TISSUE_H

#include "3d.h"

/* Most grid points of a cloth grid. */
#define TISSUE_MAX_POINTS (1 << 24)

typedef struct {
  int nbX, nbY;              /* grid points per side, at least 2 */
  int nbPoints;              /* nbX * nbY */
  float param1;              /* 0.0001 */
  float size;                /* side length, above 0 */
  float param2;              /* 10 */
  float param3;              /* 1 */
  int word1, word2;          /* 0 */
  float gravity;             /* 9.8 */
  point3dDef *work1, *work2; /* nbPoints zeroed records each */
  obj3dDef *grid;            /* build3dGrid(size, size, nbX, nbY, 0) */
  point3dDef *gridPoints;    /* the grid's vertex array */
} tissue3dDef;

/* NULL when nbX <= 1, nbY <= 1, size <= 0 (or not a number) or more than
   TISSUE_MAX_POINTS points. */
tissue3dDef *newTissue3d(int nbX, int nbY, float size);
void freeTissue3d(tissue3dDef *tissue);
/* The grid, unchanged. */
tissue3dDef *tissue3dCompute(tissue3dDef *tissue);

#endif
