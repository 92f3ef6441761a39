/* Texture maps: an image with its chain of halved levels (a mip-map chain),
   held in the pixel format its current consumer needs: 8-bit colour-cube
   canvases for the canvas rasterisers, 16-bit high-colour canvases, 32-bit
   rasters for the RGB rasterisers and the ray tracer, or grey rasters for
   monochrome maps (gloss and bump images). Stored as the "midmap  " chunk,
   which keeps level 0 only; the reader rebuilds the other levels. */
#ifndef MIDMAP_H
#define MIDMAP_H

#include <stdio.h>

#include "canvas.h"
#include "chunk.h"
#include "monoraster.h"
#include "raster.h"

/* Storage types (the `type` field). */
#define MIDMAP_CANVAS 0    /* 8-bit canvases of cube indices */
#define MIDMAP_HIGHCOLOR 1 /* 16-bit RGB565 canvases */
#define MIDMAP_RASTER 2    /* 32-bit rasters */
#define MIDMAP_MONO 3      /* grey rasters */

typedef struct {
  int width; /* size of level 0 */
  int height;
  int nbLevels; /* 1 + times the smaller side halves while above 4 */
  int type;     /* which one of the four arrays below holds the levels */
  canvasDef **canvases;
  highColorCvsDef **highColorCanvases;
  rasterDef **rasters;
  monoRasterDef **monoRasters;
} midmapDef;

/* Level count for a level-0 size. */
int midmapLevelCount(int width, int height);

/* Each pixel the mean (rounded down, per channel) of a 2 x 2 block; a row or
   column left over by an odd size is not used. */
rasterDef *halfRaster(const rasterDef *src);

/* A map of the given type (0, 1 or 2) built from a copy of src, with its
   whole chain halved from full-colour levels. Null for a null source or
   one without pixels. */
midmapDef *newDebugMidmap(const rasterDef *src, int type, const char *file, int line);
midmapDef *newDebugMonoMidmap(const monoRasterDef *src, const char *file, int line);
void freeDebugMidmap(midmapDef *map, const char *file, int line);
#define newMidmap(src, type) newDebugMidmap((src), (type), __FILE__, __LINE__)
#define newMonoMidmap(src) newDebugMonoMidmap((src), __FILE__, __LINE__)
#define freeMidmap(map) freeDebugMidmap((map), __FILE__, __LINE__)

/* Independent copy; null when the map's type is not 0 to 3. */
midmapDef *dupMidmap(const midmapDef *map);

/* Converts every level of a colour map to type 0, 1 or 2 in place (to 8-bit
   by nearest cube colour, without dithering). Null, the same type, a grey
   map or an unknown type leave the map as it is. */
void midmapSetType(midmapDef *map, int type);
int midmapIsMonochrome(const midmapDef *map);

/* New images of level 0; null for a null map. */
rasterDef *midmapToRaster(const midmapDef *map);
monoRasterDef *midmapToMonoRaster(const midmapDef *map);

/* Replaces every 8-bit level by its gradient image: per texel
   (row gradient & 15) << 4 | (column gradient & 15), each gradient the
   difference to the texel above / to the left, limited to -7..7. Maps of
   another type are left alone. */
void midmapToBumpmap(midmapDef *map);

int midmapChunkSize(const midmapDef *map);
/* 1 when the whole chunk was written. */
int writeMidmapChunk(FILE *file, const midmapDef *map);
/* Reads a "midmap  " payload (the header already read). Returns 1 and a new
   map in *out (null when the chunk holds no image), or 0 with *out null when
   the payload is inconsistent or the file ends early. A colour image gives
   a type-2 map, a grey one a type-3 map. */
int readMidmapChunk(FILE *file, const chunkDef *header, midmapDef **out);

#endif
