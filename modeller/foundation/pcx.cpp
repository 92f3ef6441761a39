/* PCX image files. The reader decodes the whole file from memory and refuses
   anything it cannot decode completely; the writer stores 8-bit images with a
   256-colour palette at the end. */
#include "pcx.h"

#include <limits.h>
#include <stdint.h>
#include <string.h>

#include "wholefile.h"
#include "zkmem.h"

#define PCX_HEADER_SIZE 128
#define PCX_PALETTE_SIZE 769               /* the byte 12 and 256 entries of red, green, blue */
#define PCX_MAX_PIXELS ((INT_MAX - 8) / 4) /* the largest raster */

typedef struct {
  const unsigned char *data;
  size_t size;
  size_t pos;
  int runValue; /* a run that did not fit the last line goes on in the next */
  int runLeft;
} pcxInputDef;

static int pcxWord(const unsigned char *p) {
  return (int16_t)(p[0] | p[1] << 8);
}

/* One coded item: a single byte, or a count byte and the value it repeats.
   0, or -1 at the end of the data. */
static inline int pcxEncGet(int *value, int *count, pcxInputDef *in) {
  if (in->pos >= in->size) return -1;
  int c = in->data[in->pos++];
  if ((c & 0xC0) != 0xC0) {
    *value = c;
    *count = 1;
    return 0;
  }
  if (in->pos >= in->size) return -1;
  *count = c & 0x3F;
  *value = in->data[in->pos++];
  return 0;
}

/* Fills length bytes of a scan line; 0 when the data ends first. */
static int pcxDecodeLine(pcxInputDef *in, unsigned char *line, int length, int coded) {
  if (!coded) {
    if (in->size - in->pos < (size_t)length) return 0;
    memcpy(line, in->data + in->pos, length);
    in->pos += length;
    return 1;
  }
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
    if (pcxEncGet(&value, &count, in) < 0) return 0;
    if (count == 1) {
      line[k++] = (unsigned char)value;
    } else {
      in->runValue = value;
      in->runLeft = count;
    }
  }
  return 1;
}

/* Reads the 256-colour palette at offset pos when the byte 12 stands there. */
static int pcxReadPalette(const unsigned char *data, size_t size, size_t pos, int *colors) {
  if (pos + PCX_PALETTE_SIZE > size || data[pos] != 12) return 0;
  const unsigned char *p = data + pos + 1;
  for (int i = 0; i < 256; i++, p += 3) colors[i] = p[0] << 16 | p[1] << 8 | p[2];
  return 1;
}

static rasterDef *pcxDecode(const unsigned char *data, size_t size) {
  if (size < PCX_HEADER_SIZE) return NULL;
  int version = data[1];
  int coded = data[2] != 0;
  int width = pcxWord(data + 8) - pcxWord(data + 4) + 1;
  int height = pcxWord(data + 10) - pcxWord(data + 6) + 1;
  int planes = data[65];
  int bytesPerLine = pcxWord(data + 66);
  if (width <= 0 || height <= 0 || (planes != 1 && planes != 3) || bytesPerLine < width)
    return NULL;
  if ((int64_t)width * height > PCX_MAX_PIXELS) return NULL;

  /* Refuse before allocating when the data cannot hold the image: uncoded
     lines are stored whole, a coded item of two bytes gives at most 63. */
  int lineLength = planes * bytesPerLine;
  int64_t needed = (int64_t)lineLength * height;
  int64_t available = (int64_t)(size - PCX_HEADER_SIZE);
  if (coded ? needed > (available / 2 + 1) * 63 : needed > available) return NULL;

  int colors[256];
  memset(colors, 0, sizeof colors);
  for (int i = 0; i < 16; i++) {
    const unsigned char *p = data + 16 + 3 * i;
    colors[i] = p[0] << 16 | p[1] << 8 | p[2];
  }

  rasterDef *raster = newRaster(width, height, 0);
  unsigned char *line = (unsigned char *)gMalloc(lineLength);
  pcxInputDef in = {data, size, PCX_HEADER_SIZE, 0, 0};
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
  if (!ok) {
    freeRaster(raster);
    return NULL;
  }
  if (planes == 1) {
    /* The 256-colour palette follows the image data; without it the
       header's 16 colours are used. */
    if (version == 5 && !pcxReadPalette(data, size, in.pos, colors) && in.pos < size &&
        data[in.pos] == 12) {
      freeRaster(raster); /* the palette is cut short */
      return NULL;
    }
    int *p = raster->pixels;
    for (size_t i = 0, n = (size_t)width * height; i < n; i++) p[i] = colors[p[i]];
  }
  return raster;
}

rasterDef *readPcxFile(const char *name) { return decodeWholeFile(name, pcxDecode); }

int pcxEncPut(int value, int count, unsigned char *out) {
  if (count <= 0) return 0;
  if (count == 1 && value < 0xC0) {
    out[0] = (unsigned char)value;
    return 1;
  }
  out[0] = (unsigned char)(0xC0 | count);
  out[1] = (unsigned char)value;
  return 2;
}

int pcxEncLine(const unsigned char *bytes, int length, safeFileDef *sf) {
  unsigned char buffer[4096];
  int used = 0, total = 0;
  int i = 0;
  while (i < length) {
    int value = bytes[i], count = 1;
    while (i + count < length && count < 63 && bytes[i + count] == value) count++;
    i += count;
    used += pcxEncPut(value, count, buffer + used);
    if (used > (int)sizeof buffer - 2 || i >= length) {
      if (!safeFileWrite(sf, buffer, used)) return 0;
      total += used;
      used = 0;
    }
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
  map->colors = (int *)gMalloc(capacity * (int)sizeof(int));
  map->indices = (int *)gMalloc(capacity * (int)sizeof(int));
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
   else the nearest entry. */
static int pcxMapIndex(pcxIndexMapDef *map, colorCountDef *palette, int color) {
  unsigned h = pcxHash(color, map->capacity);
  while (map->indices[h] >= 0) {
    if (map->colors[h] == color) return map->indices[h];
    h = (h + 1) & (unsigned)(map->capacity - 1);
  }
  int index = foundColor(palette, color) ? getColorIndex(palette, color)
                                         : getBestColorIndex(palette, color);
  pcxMapAdd(map, color, index);
  return index;
}

static void pcxPutWord(unsigned char *p, int value) {
  p[0] = (unsigned char)value;
  p[1] = (unsigned char)(value >> 8);
}

int writePcxFile(const rasterDef *raster, const char *name) {
  /* The corners are signed 16-bit fields. */
  if (!raster || !name || raster->width <= 0 || raster->height <= 0 || raster->width > 32767 ||
      raster->height > 32767)
    return 0;
  int width = raster->width, height = raster->height;
  unsigned char header[PCX_HEADER_SIZE];
  memset(header, 0, sizeof header);
  header[0] = 10;
  header[1] = 5;
  header[2] = 1;
  header[3] = 8;
  pcxPutWord(header + 8, width - 1);
  pcxPutWord(header + 10, height - 1);
  pcxPutWord(header + 12, width);
  pcxPutWord(header + 14, height);
  memset(header + 16, 1, 48);
  header[65] = 1;
  pcxPutWord(header + 66, width);
  pcxPutWord(header + 68, 1);

  safeFileDef sf;
  if (!safeFileOpen(&sf, name, "wb")) return 0;
  safeFileWrite(&sf, header, sizeof header);

  colorCountDef *palette = makePalette(raster, 256);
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
    pcxEncLine(line, width, &sf);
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
