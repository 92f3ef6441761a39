/* TIFF writer: one uncompressed strip of 8-bit RGB, little-endian, written in
   a single pass (pixels, then the one image file directory, then the
   directory's out-of-line values). */
#include "tiff.h"

#include <stdint.h>
#include <string.h>

#include "safefile.h"
#include "zkmem.h"

enum { TIFF_SHORT = 3, TIFF_LONG = 4, TIFF_RATIONAL = 5, TIFF_ENTRIES = 14 };

/* Bytes of pixel rows converted per write. */
enum { TIFF_BLOCK = 1 << 18 };

/* Little-endian numbers written in turn: each returns the place after it. */
static unsigned char *put16(unsigned char *p, unsigned v) {
  putLittleUint16(p, v);
  return p + 2;
}

static unsigned char *put32(unsigned char *p, uint32_t v) {
  putLittleUint32(p, v);
  return p + 4;
}

/* One directory entry; a single SHORT value stands in the low bytes of the
   field, anything longer than the field is an offset. */
static unsigned char *putEntry(unsigned char *p, unsigned tag, unsigned type, uint32_t count, uint32_t value) {
  p = put16(p, tag);
  p = put16(p, type);
  p = put32(p, count);
  if (type == TIFF_SHORT && count == 1) {
    p = put16(p, value);
    return put16(p, 0);
  }
  return put32(p, value);
}

/* Image width and length are SHORT values; sides beyond 65535 need a LONG. */
static unsigned sideType(int side) { return side > 0xFFFF ? TIFF_LONG : TIFF_SHORT; }

static int writePixels(safeFileDef *sf, const rasterDef *raster) {
  int width = raster->width;
  int rowBytes = 3 * width;
  int rowsPerBlock = TIFF_BLOCK / rowBytes;
  if (rowsPerBlock < 1) rowsPerBlock = 1;
  if (rowsPerBlock > raster->height) rowsPerBlock = raster->height;
  unsigned char *block = (unsigned char *)gMallocArray(rowsPerBlock, rowBytes);
  int ok = 1;
  for (int y = 0; ok && y < raster->height; y += rowsPerBlock) {
    int rows = raster->height - y < rowsPerBlock ? raster->height - y : rowsPerBlock;
    const int *src = raster->pixels + (size_t)y * width;
    unsigned char *out = block;
    for (size_t i = 0, n = (size_t)rows * width; i < n; i++, out += 3) {
      int pixel = src[i];
      out[0] = (unsigned char)(pixel >> 16);
      out[1] = (unsigned char)(pixel >> 8);
      out[2] = (unsigned char)pixel;
    }
    ok = safeFileWrite(sf, block, (size_t)rows * rowBytes);
  }
  gFree(block);
  return ok;
}

int writeTiffFile(const rasterDef *raster, const char *name) {
  if (!raster || !raster->pixels || raster->width <= 0 || raster->height <= 0) return 0;
  uint64_t data = 3ull * (uint64_t)raster->width * (uint64_t)raster->height;
  uint64_t a = data + (data & 1);
  if (a + 204 > UINT32_MAX) return 0; /* beyond the format's 32-bit offsets */
  safeFileDef sf;
  if (!safeFileOpen(&sf, name, "wb")) return 0;

  unsigned char head[8];
  memcpy(head, "II", 2);
  put16(head + 2, 42);
  put32(head + 4, (uint32_t)(8 + a));
  safeFileWrite(&sf, head, sizeof head);
  if (writePixels(&sf, raster) && a != data) {
    unsigned char pad = 0;
    safeFileWrite(&sf, &pad, 1);
  }

  uint32_t ifd = (uint32_t)(8 + a);
  unsigned char dir[2 + TIFF_ENTRIES * 12 + 4 + 6 + 8 + 8];
  unsigned char *p = put16(dir, TIFF_ENTRIES);
  p = putEntry(p, 256, sideType(raster->width), 1, (uint32_t)raster->width);
  p = putEntry(p, 257, sideType(raster->height), 1, (uint32_t)raster->height);
  p = putEntry(p, 258, TIFF_SHORT, 3, ifd + 174);
  p = putEntry(p, 259, TIFF_SHORT, 1, 1);
  p = putEntry(p, 262, TIFF_SHORT, 1, 2);
  p = putEntry(p, 273, TIFF_LONG, 1, 8);
  p = putEntry(p, 274, TIFF_SHORT, 1, 1);
  p = putEntry(p, 277, TIFF_SHORT, 1, 3);
  p = putEntry(p, 278, TIFF_LONG, 1, (uint32_t)raster->height);
  p = putEntry(p, 279, TIFF_LONG, 1, (uint32_t)data);
  p = putEntry(p, 282, TIFF_RATIONAL, 1, ifd + 180);
  p = putEntry(p, 283, TIFF_RATIONAL, 1, ifd + 188);
  p = putEntry(p, 284, TIFF_SHORT, 1, 1);
  p = putEntry(p, 296, TIFF_SHORT, 1, 1);
  p = put32(p, 0);
  for (int i = 0; i < 3; i++) p = put16(p, 8);
  for (int i = 0; i < 4; i++) p = put32(p, 1);
  safeFileWrite(&sf, dir, (size_t)(p - dir));
  return safeFileClose(&sf);
}
