/* Mono rasters: one grey level per pixel (0 black to 255 white), for
   monochrome textures, bump and gloss maps; stored as the "moraster" chunk. */
#ifndef MONORASTER_H
#define MONORASTER_H

#include <stdio.h>

#include "chunk.h"
#include "raster.h"

typedef struct {
  int width;
  int height;
  unsigned char *levels; /* row by row from the top */
} monoRasterDef;

/* Every level set to the low byte of level; null for a size rasterFits
   refuses at 1 byte a pixel, or when the system refuses the room. */
monoRasterDef *newDebugMonoRaster(int width, int height, int level, const char *file, int line);
void freeDebugMonoRaster(monoRasterDef *mono, const char *file, int line);
monoRasterDef *monoRasterDupDebug(const monoRasterDef *mono, const char *file, int line);
#define newMonoRaster(w, h, level) newDebugMonoRaster((w), (h), (level), __FILE__, __LINE__)
#define freeMonoRaster(mono) freeDebugMonoRaster((mono), __FILE__, __LINE__)
#define monoRasterDup(mono) monoRasterDupDebug((mono), __FILE__, __LINE__)

/* Saturating add of the source at (x, y); only the overlap is touched. */
void addMonoRaster(monoRasterDef *dest, const monoRasterDef *src, int x, int y);
/* Level (870 R + 2930 G + 295 B) >> 12: white gives 254. */
monoRasterDef *rasterToMonoRaster(const rasterDef *raster);
rasterDef *monoRasterToRaster(const monoRasterDef *mono);

int monoRasterChunkSize(const monoRasterDef *mono);
int writeMonoRasterChunk(FILE *file, const monoRasterDef *mono);
/* Returns the number of levels read, or -1 when the payload is inconsistent
   (negative size, length not 8 + width x height) or the file ends early;
   the record is then left as it was. */
int readMonoRasterChunk(FILE *file, const chunkDef *header, monoRasterDef *mono);

#endif
