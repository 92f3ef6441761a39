/* The statistics window, the raster window and the drawing of texture coordinates. */
#ifndef STATWIN_H
#define STATWIN_H

/* "3dedit Statistics": counts of a list of edit objects, renaming and the
   construction history. "Raster": an image shown, saved or made the scene
   icon. Both are modal, run on the logic thread, one opening at a time,
   and own nothing they are given. */

#include "3d.h"
#include "graphobj.h"
#include "list.h"
#include "raster.h"

/* Runs the statistics window over a list of editObj3dDef (the caller's;
   null reads as empty). Renames are made in place on the objects. */
void stat3dWinOpen(listDef *objects);

/* Runs the raster window on the caller's raster (not freed). "Set scene
   icon" replaces edit3d.icon with a copy at most 100 pixels a side. */
void rstWinOpen(rasterDef *raster);

/* The size of the scene icon made from a raster of this size: the longer
   side 100, the other in proportion (at least 1). */
void rstIconSize(int width, int height, int *iconWidth, int *iconHeight);

/* The data of a texture-mapping user widget. The mesh and the face list
   (elements: int face indexes) are the caller's; image is the cached
   screen image (0: not made), freed by textureMappingRelease. */
typedef struct textureMappingDef {
  obj3dDef *mesh;
  midmapDef *texture;
  int image;
  float scale;
  listDef *faces;
} textureMappingDef;

/* Draw function of a user widget whose data is a textureMappingDef. */
void textureMappingDraw(grObjDef *widget);
/* The same polygons in yellow into the raster at texel resolution. */
void textureMappingDrawOnRaster(textureMappingDef *mapping, rasterDef *raster);
/* Frees the cached screen image. */
void textureMappingRelease(textureMappingDef *mapping);

#endif
