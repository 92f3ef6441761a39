/* The cloth grid and its (inert) simulation step (tissue.h). */
#include "tissue.h"

#include <stdint.h>
#include <string.h>

#include "3dprim.h"
#include "zkmem.h"

// Builds a grid mesh together with two zeroed work arrays of one record per point, and releases
// them as one unit; the compute step hands back its argument.
tissue3dDef *newTissue3d(int nbX, int nbY, float size) {
  // The product is formed in 64 bits: 65536 by 65536 would overflow an int before the limit could
  // reject it.
  if (nbX <= 1 || nbY <= 1 || !(size > 0.0f) || (int64_t)nbX * nbY > TISSUE_MAX_POINTS) return NULL;
  tissue3dDef *t = (tissue3dDef *)gMalloc((int)sizeof(tissue3dDef));
  memset(t, 0, sizeof *t);
  t->nbX = nbX;
  t->nbY = nbY;
  t->nbPoints = nbX * nbY;
  t->param1 = 0.0001f;
  t->size = size;
  t->param2 = 10.0f;
  t->param3 = 1.0f;
  t->gravity = 9.8f;
  t->work1 = (point3dDef *)gMallocArray(t->nbPoints, sizeof(point3dDef));
  t->work2 = (point3dDef *)gMallocArray(t->nbPoints, sizeof(point3dDef));
  memset(t->work1, 0, sizeof(point3dDef) * (size_t)t->nbPoints);
  memset(t->work2, 0, sizeof(point3dDef) * (size_t)t->nbPoints);
  t->grid = build3dGrid(size, size, nbX, nbY, 0);
  t->gridPoints = t->grid ? t->grid->points : NULL;
  return t;
}

// gridPoints is not freed separately, as it only points into the grid.
void freeTissue3d(tissue3dDef *t) {
  if (!t) return;
  gFree(t->work1);
  gFree(t->work2);
  freeObj3d(t->grid);
  gFree(t);
}

tissue3dDef *tissue3dCompute(tissue3dDef *t) { return t; }
