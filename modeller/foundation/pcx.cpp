/* PCX image files. The reader decodes the file as it reads it, checks first
   that the file's size can hold the image and refuses anything it cannot
   decode completely; the writer stores 8-bit images with a 256-colour palette
   at the end. */
#include "pcx.h"

#include <stdint.h>
#include <string.h>

#include "safefile.h"
#include "wholefile.h"
#include "zkmem.h"

#define PCX_HEADER_SIZE 128
#define PCX_PALETTE_SIZE 769 /* the byte 12 and 256 entries of red, green, blue */

/* The stream is the reader's own: its bytes are taken without locking it. */
int pcxEncGet(int *value, int *count, FILE *file) {
  int c = getc_unlocked(file);
  if (c == EOF) return -1;
  if ((c & 0xC0) != 0xC0) {
    *value = c;
    *count = 1;
    return 0;
  }
  int v = getc_unlocked(file);
  if (v == EOF) return -1;
  *count = c & 0x3F;
  *value = v;
  return 0;
}

/* The image data being read: a run that did not fit the last line goes on
   in the next. */
typedef struct {
  FILE *file;
  int runValue;
  int runLeft;
} pcxInputDef;

/* Fills length bytes of a scan line; 0 when the data ends first. */
static int pcxDecodeLine(pcxInputDef *in, unsigned char *line, int length, int coded) {
  if (!coded) return fread(line, 1, (size_t)length, in->file) == (size_t)length;
  int k = 0;
  while (k < length) {
    if (in->runLeft) {
      int n = in->runLeft < length - k ? in->runLeft : length - k;
      memset(line + k, in->runValue, n);
      k += n;
      in->runLeft -= n;
      continue;
    }
    int value, count;
    if (pcxEncGet(&value, &count, in->file) < 0) return 0;
    if (count == 1) {
      line[k++] = (unsigned char)value;
    } else {
      in->runValue = value;
      in->runLeft = count;
    }
  }
  return 1;
}

/* Reads the 256-colour palette when the byte 12 comes next: 1 read, 0 not
   there, -1 cut short. */
static int pcxReadPalette(FILE *file, int *colors) {
  if (getc_unlocked(file) != 12) return 0;
  unsigned char p[PCX_PALETTE_SIZE - 1];
  if (fread(p, 1, sizeof p, file) != sizeof p) return -1;
  for (int i = 0; i < 256; i++) colors[i] = p[3 * i] << 16 | p[3 * i + 1] << 8 | p[3 * i + 2];
  return 1;
}

/* The image of an open file of the given size; null when it cannot be
   decoded completely. */
static rasterDef *pcxRead(FILE *file, int64_t size) {
  unsigned char h[PCX_HEADER_SIZE];
  if (size < PCX_HEADER_SIZE || fread(h, 1, sizeof h, file) != sizeof h) return NULL;
  int version = h[1];
  int coded = h[2] != 0;
  int width = (int16_t)getLittleUint16(h + 8) - (int16_t)getLittleUint16(h + 4) + 1;
  int height = (int16_t)getLittleUint16(h + 10) - (int16_t)getLittleUint16(h + 6) + 1;
  int planes = h[65];
  int bytesPerLine = (int16_t)getLittleUint16(h + 66);
  /* Files of 2 or 4 planes are refused, not read as a black picture. */
  if (width <= 0 || height <= 0 || (planes != 1 && planes != 3) || bytesPerLine < width) return NULL;
  if (!rasterFits(width, height, 4)) return NULL;

  /* Refuse before allocating when the data cannot hold the image: uncoded
     lines are stored whole, a coded item of two bytes gives at most 63. */
  int lineLength = planes * bytesPerLine;
  int64_t needed = (int64_t)lineLength * height;
  int64_t available = size - PCX_HEADER_SIZE;
  if (coded ? needed > (available / 2 + 1) * 63 : needed > available) return NULL;

  int colors[256];
  memset(colors, 0, sizeof colors);
  for (int i = 0; i < 16; i++) {
    const unsigned char *p = h + 16 + 3 * i;
    colors[i] = p[0] << 16 | p[1] << 8 | p[2];
  }

  rasterDef *raster = newRaster(width, height, 0);
  unsigned char *line = (unsigned char *)gTryMallocArray(lineLength, 1);
  if (!raster || !line) {
    freeRaster(raster);
    gFreeAny(line);
    return NULL;
  }
  pcxInputDef in = {file, 0, 0};
  int ok = 1;
  for (int y = 0; y < height; y++) {
    if (!pcxDecodeLine(&in, line, lineLength, coded)) {
      ok = 0;
      break;
    }
    int *row = raster->pixels + (size_t)y * width;
    if (planes == 1) {
      /* Indices for now: the palette may still come at the end. */
      for (int x = 0; x < width; x++) row[x] = line[x];
    } else {
      const unsigned char *r = line, *g = line + bytesPerLine, *b = line + 2 * bytesPerLine;
      for (int x = 0; x < width; x++) row[x] = r[x] << 16 | g[x] << 8 | b[x];
    }
  }
  gFree(line);
  /* The 256-colour palette follows the image data; without it the header's
     16 colours are used, but a palette cut short is damage. */
  if (ok && planes == 1 && version == 5 && pcxReadPalette(file, colors) < 0) ok = 0;
  if (!ok) {
    freeRaster(raster);
    return NULL;
  }
  if (planes == 1) {
    int *p = raster->pixels;
    for (size_t i = 0, n = (size_t)width * height; i < n; i++) p[i] = colors[p[i]];
  }
  return raster;
}

rasterDef *readPcxFile(const char *name) {
  int64_t size = 0;
  FILE *file = openRegularFile(name, &size);
  if (!file) return NULL;
  rasterDef *raster = pcxRead(file, size);
  fclose(file);
  return raster;
}

int pcxEncPut(int value, int count, FILE *file) {
  if (count <= 0 || count > 63 || !file) return 0;
  value &= 0xFF;
  if (count == 1 && value < 0xC0) return putc_unlocked(value, file) == EOF ? 0 : 1;
  if (putc_unlocked(0xC0 | count, file) == EOF || putc_unlocked(value, file) == EOF) return 0;
  return 2;
}

int pcxEncLine(const unsigned char *bytes, int length, FILE *file) {
  int total = 0;
  for (int i = 0; i < length;) {
    int value = bytes[i], count = 1;
    while (i + count < length && count < 63 && bytes[i + count] == value) count++;
    i += count;
    int n = pcxEncPut(value, count, file);
    if (!n) return 0;
    total += n;
  }
  return total;
}

/* Palette positions of the colours met so far, in an open-addressed table:
   a photo has far more pixels than colours. */
typedef struct {
  int *colors;
  int *indices; /* -1: free slot */
  int capacity; /* a power of two */
  int used;
} pcxIndexMapDef;

static inline unsigned pcxHash(int color, int capacity) {
  return ((uint32_t)color * 0x9E3779B1u) >> 7 & (unsigned)(capacity - 1);
}

static void pcxMapInit(pcxIndexMapDef *map, int capacity) {
  map->capacity = capacity;
  map->used = 0;
  map->colors = (int *)gMallocArray(capacity, sizeof(int));
  map->indices = (int *)gMallocArray(capacity, sizeof(int));
  for (int i = 0; i < capacity; i++) map->indices[i] = -1;
}

static void pcxMapFree(pcxIndexMapDef *map) {
  gFree(map->colors);
  gFree(map->indices);
}

static void pcxMapAdd(pcxIndexMapDef *map, int color, int index) {
  if (2 * (map->used + 1) > map->capacity) {
    pcxIndexMapDef bigger;
    pcxMapInit(&bigger, map->capacity * 2);
    for (int i = 0; i < map->capacity; i++)
      if (map->indices[i] >= 0) pcxMapAdd(&bigger, map->colors[i], map->indices[i]);
    pcxMapFree(map);
    *map = bigger;
  }
  unsigned h = pcxHash(color, map->capacity);
  while (map->indices[h] >= 0) h = (h + 1) & (unsigned)(map->capacity - 1);
  map->colors[h] = color;
  map->indices[h] = index;
  map->used++;
}

/* The palette position of a pixel: the entry holding exactly its colour, or
   else the nearest entry. A colour that the reduction merged away is not
   written as entry 0: that is the image's most common colour, so every
   dropped shade of a photograph would turn into its background. */
static int pcxMapIndex(pcxIndexMapDef *map, colorCountDef *palette, int color) {
  unsigned h = pcxHash(color, map->capacity);
  while (map->indices[h] >= 0) {
    if (map->colors[h] == color) return map->indices[h];
    h = (h + 1) & (unsigned)(map->capacity - 1);
  }
  int index = foundColor(palette, color) ? getColorIndex(palette, color) : getBestColorIndex(palette, color);
  pcxMapAdd(map, color, index);
  return index;
}

int writePcxFile(const rasterDef *raster, const char *name) {
  /* The corners are signed 16-bit fields. */
  if (!raster || !name || raster->width <= 0 || raster->height <= 0 || raster->width > 32767 || raster->height > 32767)
    return 0;
  int width = raster->width, height = raster->height;
  unsigned char header[PCX_HEADER_SIZE];
  memset(header, 0, sizeof header);
  header[0] = 10;
  header[1] = 5;
  header[2] = 1;
  header[3] = 8;
  putLittleUint16(header + 8, (uint32_t)(width - 1));
  putLittleUint16(header + 10, (uint32_t)(height - 1));
  putLittleUint16(header + 12, (uint32_t)width);
  putLittleUint16(header + 14, (uint32_t)height);
  memset(header + 16, 1, 48);
  header[65] = 1;
  putLittleUint16(header + 66, (uint32_t)width);
  putLittleUint16(header + 68, 1);

  safeFileDef sf;
  FILE *file = safeFileOpen(&sf, name, "wb");
  if (!file) return 0;
  safeFileWrite(&sf, header, sizeof header);

  colorCountDef *palette = makePalette(raster, 256);
  if (!palette) {
    safeFileFail(&sf); /* too many colours to reduce: the old file stays */
    return safeFileClose(&sf);
  }
  pcxIndexMapDef map;
  pcxMapInit(&map, 1024);
  unsigned char *line = (unsigned char *)gMalloc(width);
  for (int y = 0; y < height && !sf.failed; y++) {
    const int *row = raster->pixels + (size_t)y * width;
    int last = row[0], index = pcxMapIndex(&map, palette, last);
    for (int x = 0; x < width; x++) {
      if (row[x] != last) {
        last = row[x];
        index = pcxMapIndex(&map, palette, last);
      }
      line[x] = (unsigned char)index;
    }
    if (!pcxEncLine(line, width, file)) safeFileFail(&sf);
  }
  gFree(line);
  pcxMapFree(&map);

  unsigned char tail[PCX_PALETTE_SIZE];
  memset(tail, 0, sizeof tail);
  tail[0] = 12;
  for (int i = 0; i < 256 && i < palette->count; i++) {
    int c = palette->colors[i].color;
    tail[1 + 3 * i] = (unsigned char)(c >> 16);
    tail[2 + 3 * i] = (unsigned char)(c >> 8);
    tail[3 + 3 * i] = (unsigned char)c;
  }
  freeColorCount(palette);
  safeFileWrite(&sf, tail, sizeof tail);
  return safeFileClose(&sf);
}
