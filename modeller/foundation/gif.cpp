/* GIF image files, read only. The whole file is decoded from memory; the
   result is the file's last image. Extensions, the logical screen's
   background and the image's position on the screen are not needed for one
   still image and are skipped. */
#include "gif.h"

#include <stdint.h>
#include <string.h>

#include "wholefile.h"
#include "zkmem.h"

#define GIF_TABLE_SIZE 4096

/* The decoder's state for one file. A string of the table is its prefix's
   string followed by its last byte; its first byte and length are kept so
   that a string is written back to front without a walk to find its size. */
typedef struct {
  const unsigned char *data;
  size_t size;
  size_t pos;
  int broken; /* the file ends inside a block: the whole read fails */
  int hasGlobal;
  unsigned char global[768];
  int colors[256];

  unsigned char *indices; /* the current image's indices */
  size_t count;
  size_t wanted; /* width x height */

  int clear, next, previous, codeWidth;
  unsigned short prefix[GIF_TABLE_SIZE];
  unsigned short length[GIF_TABLE_SIZE];
  unsigned char first[GIF_TABLE_SIZE];
  unsigned char last[GIF_TABLE_SIZE];
} gifStateDef;

static int gifCheckSignature(gifStateDef *gif) {
  if (gif->size < 6 || memcmp(gif->data, "GIF", 3) != 0) return 0;
  gif->pos = 6;
  return 1;
}

/* The logical screen: only the global colour table is needed. */
static int gifReadScreen(gifStateDef *gif) {
  if (gif->size - gif->pos < 7) return 0;
  int flags = gif->data[gif->pos + 4];
  gif->pos += 7;
  gif->hasGlobal = flags & 0x80;
  if (gif->hasGlobal) {
    size_t bytes = (size_t)3 << ((flags & 7) + 1);
    if (gif->size - gif->pos < bytes) return 0;
    memset(gif->global, 0, sizeof gif->global);
    memcpy(gif->global, gif->data + gif->pos, bytes);
    gif->pos += bytes;
  }
  return 1;
}

/* Skips data sub-blocks up to the empty one; 0 when the file ends first. */
static int gifSkipBlocks(gifStateDef *gif) {
  for (;;) {
    if (gif->pos >= gif->size) return 0;
    size_t n = gif->data[gif->pos++];
    if (n == 0) return 1;
    if (gif->size - gif->pos < n) return 0;
    gif->pos += n;
  }
}

static int gifReadExtension(gifStateDef *gif) {
  if (gif->pos >= gif->size) return 0;
  gif->pos++; /* the label */
  return gifSkipBlocks(gif);
}

/* The image data's sub-blocks joined into one new block; null when the file
   ends first. */
static unsigned char *gifJoinBlocks(gifStateDef *gif, size_t *length) {
  size_t start = gif->pos;
  if (!gifSkipBlocks(gif)) return NULL;
  size_t total = gif->pos - start; /* an upper bound: the length bytes are counted too */
  unsigned char *joined = (unsigned char *)gTryMallocArray((long long)total, 1);
  if (!joined) return NULL;
  size_t n = 0;
  for (size_t p = start; gif->data[p] != 0; p += 1 + gif->data[p]) {
    memcpy(joined + n, gif->data + p + 1, gif->data[p]);
    n += gif->data[p];
  }
  *length = n;
  return joined;
}

/* A colour table of entries (red, green, blue) as 256 colours; entries the
   table does not have are black. */
static void gifInitColors(gifStateDef *gif, const unsigned char *table, int entries) {
  memset(gif->colors, 0, sizeof gif->colors);
  for (int i = 0; i < entries; i++, table += 3) gif->colors[i] = table[0] << 16 | table[1] << 8 | table[2];
}

/* Writes the string of a table entry, first byte first; what would go beyond
   the image is dropped. */
static inline void gifOutcode(gifStateDef *gif, int code) {
  size_t length = gif->length[code];
  size_t end = gif->count + length;
  unsigned char *out = gif->indices + gif->count;
  if (end <= gif->wanted) {
    unsigned char *p = out + length - 1;
    while (code >= gif->clear) {
      *p-- = gif->last[code];
      code = gif->prefix[code];
    }
    *p = (unsigned char)code;
    gif->count = end;
    return;
  }
  for (size_t i = length; i-- > 0;) {
    if (gif->count + i < gif->wanted) out[i] = gif->last[code];
    code = gif->prefix[code];
  }
  gif->count = gif->wanted;
}

static inline void gifAddEntry(gifStateDef *gif, int last) {
  int n = gif->next, p = gif->previous;
  gif->prefix[n] = (unsigned short)p;
  gif->first[n] = gif->first[p];
  gif->last[n] = (unsigned char)last;
  gif->length[n] = (unsigned short)(gif->length[p] + 1);
  gif->next = n + 1;
  if (gif->next == 1 << gif->codeWidth && gif->codeWidth < 12) gif->codeWidth++;
}

/* Handles one code other than the clear and end codes; 0 for a code the
   table does not have yet, or a single index above 255 (code sizes above 8),
   which no colour table holds: the image is then damaged. */
static inline int gifProcess(gifStateDef *gif, int code) {
  if (code > 255 && code < gif->clear) return 0;
  if (code < gif->next) {
    gifOutcode(gif, code);
    if (gif->previous >= 0 && gif->next < GIF_TABLE_SIZE) gifAddEntry(gif, gif->first[code]);
  } else if (code == gif->next && gif->previous >= 0) {
    gifAddEntry(gif, gif->first[gif->previous]);
    gifOutcode(gif, code);
  } else {
    return 0;
  }
  gif->previous = code;
  return 1;
}

/* LZW-decodes the image data into the index buffer; 1 when the whole image
   came out. */
static int gifReadRaster(gifStateDef *gif, int minCodeSize, const unsigned char *data, size_t length) {
  if (minCodeSize < 2 || minCodeSize > 11) return 0;
  int clear = 1 << minCodeSize, end = clear + 1;
  gif->clear = clear;
  for (int i = 0; i < clear; i++) {
    gif->first[i] = gif->last[i] = (unsigned char)i;
    gif->length[i] = 1;
    gif->prefix[i] = 0;
  }
  gif->codeWidth = minCodeSize + 1;
  gif->next = clear + 2;
  gif->previous = -1;
  gif->count = 0;

  uint32_t bits = 0;
  int held = 0;
  size_t i = 0;
  while (gif->count < gif->wanted) {
    while (held < gif->codeWidth) {
      if (i >= length) return 0;
      bits |= (uint32_t)data[i++] << held;
      held += 8;
    }
    int code = (int)(bits & ((1u << gif->codeWidth) - 1));
    bits >>= gif->codeWidth;
    held -= gif->codeWidth;
    if (code == clear) {
      gif->codeWidth = minCodeSize + 1;
      gif->next = clear + 2;
      gif->previous = -1;
    } else if (code == end) {
      return 0;
    } else if (!gifProcess(gif, code)) {
      return 0;
    }
  }
  return 1;
}

/* The most indices that length bytes of codes can give: the i-th code after
   a clear code stands for at most i indices, and none for more than the
   table's 4096 entries. Larger images are refused before any allocation. */
static size_t gifMostIndices(int minCodeSize, size_t length) {
  uint64_t codes = (uint64_t)length * 8 / (minCodeSize + 1);
  uint64_t most = codes <= GIF_TABLE_SIZE
                      ? codes * (codes + 1) / 2
                      : (uint64_t)GIF_TABLE_SIZE * (GIF_TABLE_SIZE + 1) / 2 + (codes - GIF_TABLE_SIZE) * GIF_TABLE_SIZE;
  return most > SIZE_MAX ? SIZE_MAX : (size_t)most;
}

/* Turns index row k into raster row r, from the row's end: the indices may
   lie in the raster's own pixel memory, below the pixels they become. */
static void gifRasterize(const gifStateDef *gif, rasterDef *raster, int k, int r) {
  int w = raster->width;
  const unsigned char *in = gif->indices + (size_t)k * w;
  int *out = raster->pixels + (size_t)r * w;
  for (int x = w - 1; x >= 0; x--) out[x] = gif->colors[in[x]];
}

/* One image: descriptor, colour table, data. Null for an image that cannot
   be decoded (its data is skipped all the same); a file that ends inside it
   also marks the read as broken. */
static rasterDef *gifReadImage(gifStateDef *gif) {
  if (gif->size - gif->pos < 9) {
    gif->broken = 1;
    return NULL;
  }
  const unsigned char *d = gif->data + gif->pos;
  int width = (int)getLittleUint16(d + 4), height = (int)getLittleUint16(d + 6), flags = d[8];
  gif->pos += 9;
  int hasTable = 1;
  if (flags & 0x80) {
    int entries = 2 << (flags & 7);
    if (gif->size - gif->pos < (size_t)entries * 3) {
      gif->broken = 1;
      return NULL;
    }
    gifInitColors(gif, gif->data + gif->pos, entries);
    gif->pos += (size_t)entries * 3;
  } else if (gif->hasGlobal) {
    gifInitColors(gif, gif->global, 256);
  } else {
    hasTable = 0;
  }
  if (gif->pos >= gif->size) {
    gif->broken = 1;
    return NULL;
  }
  int minCodeSize = gif->data[gif->pos++];
  size_t length = 0;
  unsigned char *data = gifJoinBlocks(gif, &length);
  if (!data) {
    gif->broken = 1;
    return NULL;
  }

  rasterDef *raster = NULL;
  gif->wanted = (size_t)width * height;
  if (hasTable && gif->wanted > 0 && rasterFits(width, height, 4) &&
      gif->wanted <= gifMostIndices(minCodeSize, length) && (raster = newRaster(width, height, 0))) {
    /* The indices are decoded into the raster's pixel memory (a quarter of
       it) and widened in place. */
    gif->indices = (unsigned char *)raster->pixels;
    if (!gifReadRaster(gif, minCodeSize, data, length)) {
      freeRaster(raster);
      raster = NULL;
    } else if (flags & 0x40) {
      /* Interlaced: every 8th row from 0, every 8th from 4, every 4th from
         2, then every 2nd from 1; rows go elsewhere, so from a copy. */
      static const int starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
      gif->indices = (unsigned char *)gTryMallocArray((long long)gif->wanted, 1);
      if (!gif->indices) {
        freeRaster(raster);
        raster = NULL;
      } else {
        memcpy(gif->indices, raster->pixels, gif->wanted);
        int k = 0;
        for (int pass = 0; pass < 4; pass++)
          for (int row = starts[pass]; row < height; row += steps[pass]) gifRasterize(gif, raster, k++, row);
        gFree(gif->indices);
      }
    } else {
      for (int row = height - 1; row >= 0; row--) gifRasterize(gif, raster, row, row);
    }
    gif->indices = NULL;
  }
  gFree(data);
  return raster;
}

static rasterDef *gifDecode(gifStateDef *gif) {
  if (!gifCheckSignature(gif) || !gifReadScreen(gif)) return NULL;
  rasterDef *raster = NULL;
  int done = 0;
  while (!done && !gif->broken && gif->pos < gif->size) {
    switch (gif->data[gif->pos++]) {
      case 0x00: break;
      case 0x21:
        if (!gifReadExtension(gif)) gif->broken = 1;
        break;
      case 0x2C: {
        rasterDef *image = gifReadImage(gif);
        if (raster) freeRaster(raster);
        raster = image;
        break;
      }
      case 0x3B: done = 1; break;
      default: gif->broken = 1; break;
    }
  }
  if (gif->broken && raster) {
    freeRaster(raster);
    raster = NULL;
  }
  return raster;
}

static rasterDef *gifDecodeData(const unsigned char *data, size_t size) {
  gifStateDef *gif = (gifStateDef *)gMalloc((int)sizeof(gifStateDef));
  memset(gif, 0, sizeof *gif);
  gif->data = data;
  gif->size = size;
  rasterDef *raster = gifDecode(gif);
  gFree(gif);
  return raster;
}

rasterDef *readGifFile(const char *name) { return decodeWholeFile(name, gifDecodeData); }
