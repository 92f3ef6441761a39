/* TGA image files. The reader decodes the whole file from memory and refuses
   anything it cannot decode completely; the writer stores uncompressed 24-bit
   images from the top row down. */
#include "tga.h"

#include <stdint.h>
#include <string.h>

#include "safefile.h"
#include "wholefile.h"
#include "zkmem.h"

#define TGA_HEADER_SIZE 18

/* Bytes of a stored colour of the given bits; 0 for sizes not read. A 15-bit
   colour is stored as a 16-bit one whose top bit is unused. */
static int tgaColorBytes(int bits) {
  switch (bits) {
    case 15:
    case 16: return 2;
    case 24: return 3;
    case 32: return 4;
  }
  return 0;
}

int readTgaColor(const unsigned char *p, int bits) {
  switch (tgaColorBytes(bits)) {
    case 2: {
      uint32_t w = getLittleUint16(p);
      return (int)(((w >> 10) & 31) << 19 | ((w >> 5) & 31) << 11 | (w & 31) << 3);
    }
    case 3:
    case 4: return p[2] << 16 | p[1] << 8 | p[0];
  }
  return 0;
}

typedef struct {
  int bits;         /* bits per stored value */
  int bytes;        /* bytes per stored value */
  const int *table; /* colour-mapped: colour of each index; else null */
} tgaFormatDef;

static inline int tgaValue(const unsigned char *p, const tgaFormatDef *f) {
  if (f->table) return f->table[f->bytes == 1 ? p[0] : getLittleUint16(p)];
  return readTgaColor(p, f->bits);
}

/* Fills n pixels in file order; 0 when the data ends first. */
static int tgaDecodePixels(const unsigned char *data, size_t size, size_t pos, int coded, const tgaFormatDef *f,
                           int *out, size_t n) {
  size_t k = 0;
  int bytes = f->bytes;
  if (!coded) {
    const unsigned char *p = data + pos;
    if (!f->table && bytes == 3) {
      for (; k < n; k++, p += 3) out[k] = p[2] << 16 | p[1] << 8 | p[0];
    } else {
      for (; k < n; k++, p += bytes) out[k] = tgaValue(p, f);
    }
    return 1;
  }
  while (k < n) {
    if (pos >= size) return 0;
    int packet = data[pos++];
    size_t count = (size_t)(packet & 127) + 1;
    if (count > n - k) count = n - k; /* nothing is stored beyond the last pixel */
    if (packet & 0x80) {
      if (size - pos < (size_t)bytes) return 0;
      int c = tgaValue(data + pos, f);
      pos += bytes;
      for (size_t i = 0; i < count; i++) out[k++] = c;
    } else {
      if ((size - pos) / bytes < count) return 0;
      for (size_t i = 0; i < count; i++, pos += bytes) out[k++] = tgaValue(data + pos, f);
    }
  }
  return 1;
}

/* Puts the rows of a raster stored from the bottom, or from right to left,
   into the usual order. */
static void tgaOrient(rasterDef *raster, int fromBottom, int fromRight) {
  int w = raster->width, h = raster->height;
  if (fromBottom) {
    int *swap = (int *)gMallocArray(w, sizeof(int));
    for (int y = 0; y < h / 2; y++) {
      int *a = raster->pixels + (size_t)y * w, *b = raster->pixels + (size_t)(h - 1 - y) * w;
      memcpy(swap, a, w * sizeof(int));
      memcpy(a, b, w * sizeof(int));
      memcpy(b, swap, w * sizeof(int));
    }
    gFree(swap);
  }
  if (fromRight) {
    for (int y = 0; y < h; y++) {
      int *row = raster->pixels + (size_t)y * w;
      for (int i = 0, j = w - 1; i < j; i++, j--) {
        int t = row[i];
        row[i] = row[j];
        row[j] = t;
      }
    }
  }
}

static rasterDef *tgaDecode(const unsigned char *data, size_t size) {
  if (size < TGA_HEADER_SIZE) return NULL;
  int mapType = data[1], type = data[2];
  int mapFirst = (int)getLittleUint16(data + 3), mapLength = (int)getLittleUint16(data + 5);
  int mapBits = data[7];
  int width = (int)getLittleUint16(data + 12), height = (int)getLittleUint16(data + 14);
  int depth = data[16], descriptor = data[17];
  if (type != 1 && type != 2 && type != 9 && type != 10) return NULL;
  if (width <= 0 || height <= 0 || !rasterFits(width, height, 4)) return NULL;
  int mapped = type == 1 || type == 9, coded = type >= 9;

  size_t pos = TGA_HEADER_SIZE + (size_t)data[0];
  const unsigned char *map = NULL;
  int mapBytes = tgaColorBytes(mapBits);
  if (!mapType) {
    mapLength = 0;
  } else if (mapLength > 0) {
    if (!mapBytes) return NULL; /* the map's size, and so the image's place, is unknown */
    map = data + pos;
    pos += (size_t)mapLength * mapBytes;
  }
  if (pos > size) return NULL;

  /* Depths that the format does not define are refused rather than read as
     black. */
  tgaFormatDef format = {depth, 0, NULL};
  if (mapped) {
    if (depth != 8 && depth != 16) return NULL;
    format.bytes = depth / 8;
  } else {
    format.bytes = tgaColorBytes(depth);
    if (!format.bytes) return NULL;
  }

  size_t n = (size_t)width * height;
  size_t rest = size - pos;
  if (coded ? n > (rest / (1 + format.bytes) + 1) * 128 : n > rest / format.bytes) return NULL;

  /* Indices outside the colour map (or without one) give black. */
  int *table = NULL;
  if (mapped) {
    int entries = 1 << depth;
    table = (int *)gMallocArray(entries, sizeof(int));
    for (int i = 0; i < entries; i++) {
      int j = i - mapFirst;
      table[i] = j >= 0 && j < mapLength ? readTgaColor(map + (size_t)j * mapBytes, mapBits) : 0;
    }
    format.table = table;
  }

  rasterDef *raster = newRaster(width, height, 0);
  int ok = raster && tgaDecodePixels(data, size, pos, coded, &format, raster->pixels, n);
  if (table) gFree(table);
  if (!ok) {
    freeRaster(raster);
    return NULL;
  }
  tgaOrient(raster, !(descriptor & 0x20), descriptor & 0x10);
  return raster;
}

rasterDef *readTgaFile(const char *name) { return decodeWholeFile(name, tgaDecode); }

int writeTgaFile(const rasterDef *raster, const char *name) {
  if (!raster || !name || raster->width <= 0 || raster->height <= 0 || raster->width > 65535 || raster->height > 65535)
    return 0;
  int width = raster->width, height = raster->height;
  unsigned char header[TGA_HEADER_SIZE];
  memset(header, 0, sizeof header);
  header[2] = 2;
  putLittleUint16(header + 12, (uint32_t)width);
  putLittleUint16(header + 14, (uint32_t)height);
  header[16] = 24;
  header[17] = 0x20;

  safeFileDef sf;
  if (!safeFileOpen(&sf, name, "wb")) return 0;
  safeFileWrite(&sf, header, sizeof header);
  unsigned char *line = (unsigned char *)gMallocArray(3, width);
  for (int y = 0; y < height && !sf.failed; y++) {
    rasterRowToBgr(raster->pixels + (size_t)y * width, width, line);
    safeFileWrite(&sf, line, 3 * (size_t)width);
  }
  gFree(line);
  return safeFileClose(&sf);
}
