/* The placed raster and its transformed image (3drstpos.h). */
#include "3drstpos.h"

#include <math.h>

#include "rasterrotate.h"
#include "zkmem.h"
#include "zoom.h"

// Keeps a private copy of an image with its placement, and builds the scaled and turned image anew
// on each request. The source copy is never altered, so repeated changes of scale or angle do not
// accumulate loss.
rasterPosDef *newRasterPos(const rasterDef *raster) {
  rasterPosDef *pos = (rasterPosDef *)gMalloc((int)sizeof(rasterPosDef));
  pos->raster = raster ? dupRaster(raster) : NULL;
  pos->x = pos->y = 0;
  pos->scaleX = pos->scaleY = 1.0f;
  pos->angle = 0;
  return pos;
}

void freeRasterPos(rasterPosDef *pos) {
  if (!pos) return;
  if (pos->raster) freeRaster(pos->raster);
  gFree(pos);
}

/* (int)(side * scale), at least 1; -1 past the largest side (or not a number). */
static int rasterPosSide(int side, float scale) {
  double n = (double)side * scale;
  // Written as a negated comparison so that a NaN, which fails every comparison, is refused before
  // the cast to int.
  if (!(n <= RASTERPOS_MAX_SIDE)) return -1;
  return n < 1.0 ? 1 : (int)n;
}

rasterDef *rasterPosToRaster(const rasterPosDef *pos, int background) {
  if (!pos || !pos->raster) return NULL;
  // Unit scale skips the resampling and the side limit; with no angle either, the caller still
  // gets its own copy.
  if (pos->scaleX == 1.0f && pos->scaleY == 1.0f) {
    if (pos->angle == 0) return dupRaster(pos->raster);
    return rotateRaster(pos->raster, pos->angle, background);
  }
  int w = rasterPosSide(pos->raster->width, pos->scaleX), h = rasterPosSide(pos->raster->height, pos->scaleY);
  if (w < 0 || h < 0) return NULL;
  rasterDef *zoomed = zoomRaster(pos->raster, w, h);
  if (pos->angle == 0 || !zoomed) return zoomed;
  rasterDef *turned = rotateRaster(zoomed, pos->angle, background);
  freeRaster(zoomed);
  return turned;
}
