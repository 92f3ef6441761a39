/* Rasters: making, copying, pasting, scaling and dithering them, image files
   chosen by their suffix, and the "raster  " chunk. */
#include "raster.h"

#include <limits.h>
#include <stdint.h>
#include <string.h>

#include "bmp.h"
#include "color.h"
#include "gif.h"
#include "jpeg.h"
#include "overlap.h"
#include "pcx.h"
#include "tga.h"
#include "tiff.h"
#include "util.h"
#include "zkmem.h"

// Makes and transforms images held as one row-major array of 32-bit pixels, with blue in the low
// byte, then green and red. This size test guards creation and chunk reading, and its limit of
// INT_MAX - 8 bytes leaves room for the chunk's width and height, so the chunk length fits an int.
// Pasting, adding and cutting share overlapRect for clipping and then work row by row. Scaling,
// flipping and cutting return new rasters, while filling, dithering and colour replacement work in
// place. An empty raster has null pixels, which the pixel loops must allow for.
int rasterFits(int64_t width, int64_t height, size_t pixelBytes) {
  /* Each side below 2^31, so the product cannot wrap 64 bits. */
  if (width < 0 || height < 0 || width > INT_MAX || height > INT_MAX || pixelBytes == 0) return 0;
  int64_t n = width * height;
  // With 4-byte pixels the limit is 536870909 pixels: 23170 x 23170 passes and 23171 x 23171 does
  // not.
  return n <= (INT_MAX - 8) / (int64_t)pixelBytes && gArrayFits(n, pixelBytes);
}

rasterDef *newDebugRaster(int width, int height, int color, const char *file, int line) {
  if (!rasterFits(width, height, 4)) return NULL;
  int64_t n = (int64_t)width * height;
  int *pixels = NULL;
  // An empty image skips the allocation, so null pixels there do not mean failure. The pixels come
  // before the record, so when they cannot be had there is nothing to release.
  if (n && !(pixels = (int *)gDebugArrayMalloc(n, 4, 1, file, line))) return NULL;
  rasterDef *raster = (rasterDef *)gDebugMalloc(sizeof *raster, file, line);
  raster->width = width;
  raster->height = height;
  raster->pixels = pixels;
  fillRaster(raster, color);
  return raster;
}

void freeDebugRaster(rasterDef *raster, const char *file, int line) {
  if (!raster) return;
  if (raster->pixels) gDebugFree(raster->pixels, file, line);
  gDebugFree(raster, file, line);
}

rasterDef *dupDebugRaster(const rasterDef *raster, const char *file, int line) {
  if (!raster) return NULL;
  rasterDef *copy = newDebugRaster(raster->width, raster->height, 0, file, line);
  // The size is multiplied as size_t, and an empty copy has no pixels to fill.
  if (copy && copy->pixels) memcpy(copy->pixels, raster->pixels, (size_t)raster->width * raster->height * 4);
  return copy;
}

void fillRaster(rasterDef *raster, int color) {
  if (!raster || !raster->pixels) return;
  size_t n = (size_t)raster->width * raster->height;
  // These two values have four equal bytes, 0x00 or 0xFF, so a byte fill produces the right
  // pixels.
  if (color == 0 || color == -1) {
    memset(raster->pixels, color ? 0xFF : 0, n * 4);
    return;
  }
  int *p = raster->pixels;
  for (size_t i = 0; i < n; i++) p[i] = color;
}

// Writes 3 * width bytes and drops the top byte: 0x112233 becomes 33 22 11. The caller provides
// the space and any row padding.
void rasterRowToBgr(const int *row, int width, unsigned char *out) {
  for (int x = 0; x < width; x++, out += 3) {
    out[0] = (unsigned char)row[x];
    out[1] = (unsigned char)(row[x] >> 8);
    out[2] = (unsigned char)(row[x] >> 16);
  }
}

// Returns the number of rows copied, 0 when nothing overlaps. An image 10 wide at x = -3 on a
// destination 5 wide copies 5 columns, starting from its column 3.
int insertRaster(rasterDef *dest, const rasterDef *src, int x, int y) {
  int dx, dy, sx, sy, w, h;
  if (!dest || !src ||
      !overlapRect(dest->width, dest->height, src->width, src->height, x, y, &dx, &dy, &sx, &sy, &w, &h))
    return 0;
  for (int r = 0; r < h; r++)
    memcpy(dest->pixels + (size_t)(dy + r) * dest->width + dx, src->pixels + (size_t)(sy + r) * src->width + sx,
           (size_t)w * 4);
  return h;
}

rasterDef *subRaster(const rasterDef *raster, int x, int y, int width, int height) {
  if (!raster) return NULL;
  int dx, dy, sx, sy, w, h;
  /* The rectangle is cut to the raster: place the raster on it. */
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  // The rectangle takes the role of the pasted image, so the source and destination outputs are
  // swapped. A 20 x 20 rectangle at (90, -5) on a 100 x 100 raster yields a 10 x 15 part starting
  // at pixel (90, 0). A negative size has become 0 and gives an empty raster.
  if (!overlapRect(raster->width, raster->height, width, height, x, y, &sx, &sy, &dx, &dy, &w, &h))
    return newRaster(0, 0, 0);
  rasterDef *part = newRaster(w, h, 0);
  if (!part) return NULL;
  for (int r = 0; r < h; r++)
    memcpy(part->pixels + (size_t)r * w, raster->pixels + (size_t)(sy + r) * raster->width + sx, (size_t)w * 4);
  return part;
}

void addRaster(rasterDef *dest, const rasterDef *src, int x, int y) {
  int dx, dy, sx, sy, w, h;
  if (!dest || !src ||
      !overlapRect(dest->width, dest->height, src->width, src->height, x, y, &dx, &dy, &sx, &sy, &w, &h))
    return;
  for (int r = 0; r < h; r++) {
    int *d = dest->pixels + (size_t)(dy + r) * dest->width + dx;
    const int *s = src->pixels + (size_t)(sy + r) * src->width + sx;
    for (int i = 0; i < w; i++) {
      // Channels are summed in place under separate masks, so an overflow cannot spill into a
      // neighbour before it is clamped: red 0xC00000 + 0x800000 = 0x1400000 becomes 0xFF0000. The
      // top byte of the result is 0.
      unsigned a = (unsigned)d[i], b = (unsigned)s[i];
      unsigned red = (a & 0xFF0000) + (b & 0xFF0000);
      unsigned green = (a & 0xFF00) + (b & 0xFF00);
      unsigned blue = (a & 0xFF) + (b & 0xFF);
      if (red > 0xFF0000) red = 0xFF0000;
      if (green > 0xFF00) green = 0xFF00;
      if (blue > 0xFF) blue = 0xFF;
      d[i] = (int)(red | green | blue);
    }
  }
}

rasterDef *scaleRaster(const rasterDef *raster, int width, int height) {
  if (!raster) return NULL;
  if (width < 1) width = 1;
  if (height < 1) height = 1;
  if (width == raster->width && height == raster->height) return dupRaster(raster);
  rasterDef *result = newRaster(width, height, 0);
  if (!result || !raster->pixels) return result;
  // Nearest-pixel sampling with 12 fraction bits. From 3 columns to 5 the step is 12288 / 5 =
  // 2457, which picks columns 0, 0, 1, 1, 2. Rounding the step down keeps the last index inside
  // the source, and 64 bits keep the shift from overflowing for wide images.
  int64_t xStep = ((int64_t)raster->width << 12) / width;
  int64_t yStep = ((int64_t)raster->height << 12) / height;
  int *d = result->pixels;
  int64_t fy = 0;
  for (int j = 0; j < height; j++, fy += yStep) {
    const int *row = raster->pixels + (size_t)(fy >> 12) * raster->width;
    int64_t fx = 0;
    for (int i = 0; i < width; i++, fx += xStep) *d++ = row[fx >> 12];
  }
  return result;
}

// Floyd-Steinberg error diffusion, each channel on its own: 7/16 of a pixel's error goes right,
// and 3/16, 5/16 and 1/16 go below left, below and below right.
void ditherRaster(rasterDef *raster) {
  if (!raster || !raster->pixels) return;
  int width = raster->width;
  /* One error row per channel, entry k carrying column k - 1. */
  int *errors = (int *)gMallocArray((long long)(width + 2) * 3, 4);
  memset(errors, 0, (size_t)(width + 2) * 3 * 4);
  for (int y = 0; y < raster->height; y++) {
    int *row = raster->pixels + (size_t)y * width;
    for (int c = 0; c < 3; c++) {
      int shift = 8 * c;
      int *e = errors + c * (width + 2);
      int carry = 0, prev = 0, next = 0;
      for (int x = 0; x < width; x++) {
        // Errors are kept in sixteenths, and adding 8 rounds to the nearest: a left neighbour's
        // error of 10 gives carry 70, and (70 + 8) >> 4 adds 4.
        int v = ((row[x] >> shift) & 0xFF) + ((carry + e[x + 1] + 8) >> 4);
        if (v < 0) v = 0;
        if (v > 255) v = 255;
        int q = rgbQuantization(v);
        int err = v - q;
        row[x] = (int)(((unsigned)row[x] & ~(0xFFu << shift)) | ((unsigned)q << shift));
        // Column x - 1 of the next row is complete once this pixel's 3/16 share is in. Its slot
        // was already read for the current row, so one array serves both rows. Entry 0 catches the
        // share that falls left of the image and is not read.
        e[x] = prev + 3 * err;
        prev = next + 5 * err;
        next = err;
        carry = 7 * err;
      }
      // The last column gets no share from a pixel to its right, so its sum is stored after the
      // loop.
      e[width] = prev;
    }
  }
  gFree(errors);
}

void rasterReplaceColor(rasterDef *raster, int oldColor, int newColor) {
  if (!raster || !raster->pixels) return;
  size_t n = (size_t)raster->width * raster->height;
  // Compares all 32 bits, so a pixel that differs in the top byte alone is not replaced.
  for (size_t i = 0; i < n; i++)
    if (raster->pixels[i] == oldColor) raster->pixels[i] = newColor;
}

rasterDef *verticalSwapRaster(const rasterDef *raster) {
  if (!raster) return NULL;
  rasterDef *result = newRaster(raster->width, raster->height, 0);
  if (!result || !result->pixels) return result;
  size_t rowBytes = (size_t)raster->width * 4;
  // Row 0 goes to row height - 1 and so on; pixels keep their order within a row.
  for (int y = 0; y < raster->height; y++)
    memcpy(result->pixels + (size_t)(raster->height - 1 - y) * raster->width,
           raster->pixels + (size_t)y * raster->width, rowBytes);
  return result;
}

/* Suffixes must match exactly, all lower or all upper case. */
static int suffixIs(const char *suffix, const char *lower, const char *upper) {
  return strcmp(suffix, lower) == 0 || strcmp(suffix, upper) == 0;
}

// The suffix alone picks the reader, not the file's content. The set differs from saveRaster: GIF
// can be loaded but not saved, TIFF saved but not loaded.
rasterDef *loadRaster(const char *fileName) {
  if (!fileName) return NULL;
  const char *s = fileSuffix(fileName);
  if (suffixIs(s, ".pcx", ".PCX")) return readPcxFile(fileName);
  if (suffixIs(s, ".tga", ".TGA")) return readTgaFile(fileName);
  if (suffixIs(s, ".gif", ".GIF")) return readGifFile(fileName);
  if (suffixIs(s, ".bmp", ".BMP")) return readBmpFile(fileName);
  if (suffixIs(s, ".jpg", ".JPG")) return readJpegFile(fileName);
  return NULL;
}

int saveRaster(const rasterDef *raster, const char *fileName) {
  if (!raster || !fileName) return 0;
  const char *s = fileSuffix(fileName);
  if (suffixIs(s, ".pcx", ".PCX")) return writePcxFile(raster, fileName);
  if (suffixIs(s, ".tga", ".TGA")) return writeTgaFile(raster, fileName);
  if (suffixIs(s, ".bmp", ".BMP")) return writeBmpFile(raster, fileName);
  if (suffixIs(s, ".jpg", ".JPG")) return writeJpegFile(raster, fileName);
  if (suffixIs(s, ".tif", ".TIF") || suffixIs(s, ".tiff", ".TIFF")) return writeTiffFile(raster, fileName);
  return 0;
}

int rasterChunkSize(const rasterDef *raster) { return (int)(8 + 4 * (int64_t)raster->width * raster->height); }

/* Pixels are converted in blocks of this many. */
#define RASTER_IO_BLOCK 16384

// Returns the number of pixels written, so a caller detects failure by comparing it with width *
// height. A failed header returns 0, the same as an empty raster.
int writeRasterChunk(FILE *file, const rasterDef *raster) {
  if (!writeChunkHeader(file, "raster  ", rasterChunkSize(raster)) || !writeBigInt32(file, raster->width) ||
      !writeBigInt32(file, raster->height))
    return 0;
  unsigned char bytes[RASTER_IO_BLOCK * 4];
  int total = (int)((int64_t)raster->width * raster->height), written = 0;
  while (written < total) {
    int n = total - written < RASTER_IO_BLOCK ? total - written : RASTER_IO_BLOCK;
    const int *p = raster->pixels + written;
    for (int i = 0; i < n; i++) putBigUint32(bytes + 4 * i, (uint32_t)p[i]);
    size_t done = fwrite(bytes, 4, (size_t)n, file);
    // Counts the pixels of a short write too, so the total reflects what the stream accepted.
    written += (int)done;
    if ((int)done != n) break;
  }
  return written;
}

// Returns the pixel count, or -1 on failure, since 0 is a valid empty image. The record is set at
// the very end, and its former pixels are not freed here.
int readRasterChunk(FILE *file, const chunkDef *header, rasterDef *raster) {
  int32_t width, height;
  if (header->length < 8 || !readBigInt32(file, &width) || !readBigInt32(file, &height)) return -1;
  if (!rasterFits(width, height, 4)) return -1;
  int64_t total = (int64_t)width * height;
  // The length must match exactly: a 2 x 3 image needs 8 + 4 * 6 = 32 bytes.
  if (8 + 4 * total != header->length) return -1;
  /* The array grows with the data actually read, so a length that the file
     does not back never reserves much memory. */
  int64_t capacity = total < (1 << 20) ? total : (1 << 20);
  int *pixels = capacity ? (int *)gTryMallocArray(capacity, 4) : NULL;
  if (capacity && !pixels) return -1;
  unsigned char bytes[RASTER_IO_BLOCK * 4];
  int64_t done = 0;
  while (done < total) {
    int n = total - done < RASTER_IO_BLOCK ? (int)(total - done) : RASTER_IO_BLOCK;
    if (done + n > capacity) {
      // For 3000000 pixels the capacity goes 1048576, 2097152, 3000000. Doubling adds far more
      // than one block, so a single step is enough for the next read.
      capacity = capacity * 2 < total ? capacity * 2 : total;
      // Kept in a separate pointer, because the old array still has to be released when growing
      // fails.
      int *grown = (int *)gTryReallocArray(pixels, capacity, 4);
      if (!grown) {
        gFree(pixels);
        return -1;
      }
      pixels = grown;
    }
    if (fread(bytes, 4, (size_t)n, file) != (size_t)n) {
      gFree(pixels);
      return -1;
    }
    for (int i = 0; i < n; i++) pixels[done + i] = getBigInt(bytes + 4 * i);
    done += n;
  }
  raster->width = width;
  raster->height = height;
  raster->pixels = pixels;
  return (int)total;
}
