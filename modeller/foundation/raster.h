/* Rasters: the modeller's full-colour image. Pixels are 0x00RRGGBB, rows from
   the top; -1 is a pixel without colour. */
#ifndef RASTER_H
#define RASTER_H

#include <stdint.h>
#include <stdio.h>

#include "chunk.h"

typedef struct {
  int width;
  int height;
  int *pixels;
} rasterDef;

typedef struct {
  int color;
  int count;
} colorCountEntryDef;

typedef struct {
  int count;
  colorCountEntryDef *colors;
} colorCountDef;

/* 1 when a width x height image of pixelBytes a pixel can be made: neither
   side negative, its pixels within one block of the allocator and its
   chunk's length within an int. Sides are taken in 64 bits, as a file states
   them. newRaster (4 bytes a pixel), newMonoRaster (1) and every image reader
   ask this before making an image, and a reader refuses its file when not. */
int rasterFits(int64_t width, int64_t height, size_t pixelBytes);

/* Null for a size rasterFits refuses, or when the system refuses the room
   (the caller refuses its operation); a size of 0 gives a raster without
   pixels. */
rasterDef *newDebugRaster(int width, int height, int color, const char *file, int line);
void freeDebugRaster(rasterDef *raster, const char *file, int line);
rasterDef *dupDebugRaster(const rasterDef *raster, const char *file, int line);
#define newRaster(w, h, color) newDebugRaster((w), (h), (color), __FILE__, __LINE__)
#define freeRaster(raster) freeDebugRaster((raster), __FILE__, __LINE__)
#define dupRaster(raster) dupDebugRaster((raster), __FILE__, __LINE__)

/* Positions may lie partly or wholly outside the destination (or source):
   only the overlapping pixels are touched. Target sizes below 1 count as 1. */
void fillRaster(rasterDef *raster, int color);
/* A row of width pixels as 3 bytes each, blue, green, red, as 24-bit
   image files store them. */
void rasterRowToBgr(const int *row, int width, unsigned char *out);
int insertRaster(rasterDef *dest, const rasterDef *src, int x, int y);
rasterDef *subRaster(const rasterDef *raster, int x, int y, int width, int height);
void addRaster(rasterDef *dest, const rasterDef *src, int x, int y);
rasterDef *scaleRaster(const rasterDef *raster, int width, int height);
void ditherRaster(rasterDef *raster);
void rasterReplaceColor(rasterDef *raster, int oldColor, int newColor);
rasterDef *verticalSwapRaster(const rasterDef *raster);

/* Colour lists are ordered by decreasing count, equal counts in the order in
   which the colours first appear in the raster (row by row); null for a
   raster of more colours than one block can list (16 bytes a colour). */
colorCountDef *countColor(const rasterDef *raster);
colorCountDef *makePalette(const rasterDef *raster, int n);
void freeColorCount(colorCountDef *list);
colorCountEntryDef *foundColor(colorCountDef *list, int color);
int sortPalette(const colorCountEntryDef *a, const colorCountEntryDef *b);
int getColorIndex(const colorCountDef *list, int color);
int getBestColorIndex(const colorCountDef *list, int color);

/* Image files, chosen by the name's suffix. */
rasterDef *loadRaster(const char *fileName);
int saveRaster(const rasterDef *raster, const char *fileName);

int rasterChunkSize(const rasterDef *raster);
int writeRasterChunk(FILE *file, const rasterDef *raster);
/* Returns the number of pixels read, or -1 when the payload is inconsistent
   (negative size, length not 8 + 4 x width x height) or the file ends early;
   the raster record is then left as it was. */
int readRasterChunk(FILE *file, const chunkDef *header, rasterDef *raster);

#endif
