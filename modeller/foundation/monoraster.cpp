/* Mono rasters: making, copying and pasting them, conversion to and from
   rasters, and the "moraster" chunk. */
#include "monoraster.h"

#include <limits.h>
#include <stdint.h>
#include <string.h>

#include "overlap.h"
#include "zkmem.h"

// Keeps grey images as a record plus a separate byte array, width x height long and without row
// padding. A size with no pixels gives a valid record whose levels pointer is null, so code here
// tests the pixel count or the pointer before touching levels. Copies and conversions build their
// result through the constructors and pass a null on to the caller. In a chunk, the width and
// height come first as big-endian 32-bit integers, then the bare levels.
monoRasterDef *newDebugMonoRaster(int width, int height, int level, const char *file, int line) {
  if (!rasterFits(width, height, 1)) return NULL;
  size_t n = (size_t)width * height;
  unsigned char *levels = NULL;
  // Allocated before the record, so a refusal here leaves nothing to free.
  if (n && !(levels = (unsigned char *)gDebugArrayMalloc((long long)n, 1, 1, file, line))) return NULL;
  monoRasterDef *mono = (monoRasterDef *)gDebugMalloc(sizeof *mono, file, line);
  mono->width = width;
  mono->height = height;
  mono->levels = levels;
  if (n) memset(mono->levels, level & 0xFF, n);
  return mono;
}

void freeDebugMonoRaster(monoRasterDef *mono, const char *file, int line) {
  if (!mono) return;
  if (mono->levels) gDebugFree(mono->levels, file, line);
  gDebugFree(mono, file, line);
}

monoRasterDef *monoRasterDupDebug(const monoRasterDef *mono, const char *file, int line) {
  if (!mono) return NULL;
  monoRasterDef *copy = newDebugMonoRaster(mono->width, mono->height, 0, file, line);
  if (copy && copy->levels) memcpy(copy->levels, mono->levels, (size_t)mono->width * mono->height);
  return copy;
}

void addMonoRaster(monoRasterDef *dest, const monoRasterDef *src, int x, int y) {
  int dx, dy, sx, sy, w, h;
  if (!dest || !src ||
      !overlapRect(dest->width, dest->height, src->width, src->height, x, y, &dx, &dy, &sx, &sy, &w, &h))
    return;
  for (int r = 0; r < h; r++) {
    unsigned char *d = dest->levels + (size_t)(dy + r) * dest->width + dx;
    const unsigned char *s = src->levels + (size_t)(sy + r) * src->width + sx;
    for (int i = 0; i < w; i++) {
      // Summed as int so that the clamp sees the overflow: 200 + 100 gives 300 and is stored as
      // 255, where a byte would wrap to 44.
      int v = d[i] + s[i];
      d[i] = (unsigned char)(v > 255 ? 255 : v);
    }
  }
}

monoRasterDef *rasterToMonoRaster(const rasterDef *raster) {
  if (!raster) return NULL;
  monoRasterDef *mono = newMonoRaster(raster->width, raster->height, 0);
  if (!mono) return NULL;
  size_t n = (size_t)raster->width * raster->height;
  for (size_t i = 0; i < n; i++) {
    unsigned c = (unsigned)raster->pixels[i];
    // The weights add up to 4095, not 4096, so the shift cannot exceed a byte; pure green gives
    // 2930 * 255 >> 12 = 182.
    mono->levels[i] = (unsigned char)((870 * ((c >> 16) & 255) + 2930 * ((c >> 8) & 255) + 295 * (c & 255)) >> 12);
  }
  return mono;
}

rasterDef *monoRasterToRaster(const monoRasterDef *mono) {
  if (!mono) return NULL;
  rasterDef *raster = newRaster(mono->width, mono->height, 0);
  if (!raster) return NULL;
  size_t n = (size_t)mono->width * mono->height;
  // The multiplication repeats the level in all three channels: 0x80 becomes 0x808080.
  for (size_t i = 0; i < n; i++) raster->pixels[i] = mono->levels[i] * 0x010101;
  return raster;
}

int monoRasterChunkSize(const monoRasterDef *mono) { return (int)(8 + (int64_t)mono->width * mono->height); }

int writeMonoRasterChunk(FILE *file, const monoRasterDef *mono) {
  if (!writeChunkHeader(file, "moraster", monoRasterChunkSize(mono)) || !writeBigInt32(file, mono->width) ||
      !writeBigInt32(file, mono->height))
    return 0;
  size_t n = (size_t)mono->width * mono->height;
  return n ? (int)fwrite(mono->levels, 1, n, file) : 0;
}

int readMonoRasterChunk(FILE *file, const chunkDef *header, monoRasterDef *mono) {
  int32_t width, height;
  if (header->length < 8 || !readBigInt32(file, &width) || !readBigInt32(file, &height)) return -1;
  // The product is taken in 64 bits, so large dimensions cannot wrap round to match the length.
  if (!rasterFits(width, height, 1) || 8 + (int64_t)width * height != header->length) return -1;
  int64_t total = (int64_t)width * height;
  /* The array grows with the data actually read, so a length that the file
     does not back never reserves much memory. */
  int64_t capacity = total < (1 << 22) ? total : (1 << 22);
  unsigned char *levels = capacity ? (unsigned char *)gTryMallocArray(capacity, 1) : NULL;
  if (capacity && !levels) return -1;
  int64_t done = 0;
  while (done < total) {
    if (done == capacity) {
      // Doubles up to the exact total: 10,000,000 levels go through 4,194,304, 8,388,608 and
      // 10,000,000.
      capacity = capacity * 2 < total ? capacity * 2 : total;
      unsigned char *grown = (unsigned char *)gTryReallocArray(levels, capacity, 1);
      if (!grown) {
        gFree(levels);
        return -1;
      }
      levels = grown;
    }
    size_t got = fread(levels + done, 1, (size_t)(capacity - done), file);
    // A short read just continues the loop; only a read of nothing ends it as a failure.
    if (got == 0) {
      gFree(levels);
      return -1;
    }
    done += (int64_t)got;
  }
  // Assigned only once every level has arrived. The record takes over the new array, and its
  // previous levels pointer is not freed.
  mono->width = width;
  mono->height = height;
  mono->levels = levels;
  return (int)total;
}
