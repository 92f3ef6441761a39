/* Texture maps and their chain of halved levels. */
#include "midmap.h"

#include <string.h>

#include "canvasdraw.h"
#include "zkmem.h"

// Builds, copies, converts and stores an image together with a chain of ever smaller copies of it.
// Both builders take a record from newMapRecord with one pointer array matching its type, then
// fill level 0 from the source and each further level by halving the one before. The map owns its
// levels and freeLevels releases them, while the functions that return images hand out new ones
// the caller owns. midmapSetType and midmapToBumpmap instead replace the levels inside the map.
// Writing stores level 0 alone, and reading passes the loaded image through the same builders to
// get the chain back.
int midmapLevelCount(int width, int height) {
  int side = width < height ? width : height;
  int levels = 1;
  // A 64 x 20 map halves its smaller side 20, 10, 5, 2 and so has four levels, the last 8 x 2.
  // Since only a side above 4 is halved, no level of the chain ends up with a side of zero.
  while (side > 4) {
    side >>= 1;
    levels++;
  }
  return levels;
}

rasterDef *halfRaster(const rasterDef *src) {
  int w = src->width, h = src->height;
  rasterDef *half = newRaster(w / 2, h / 2, 0);
  if (!half) return NULL;
  for (int i = 0; i < h / 2; i++) {
    int y0 = 2 * i, y1 = y0 < h - 1 ? y0 + 1 : y0;
    const int *row0 = src->pixels + (size_t)y0 * w;
    const int *row1 = src->pixels + (size_t)y1 * w;
    int *out = half->pixels + (size_t)i * (w / 2);
    for (int j = 0; j < w / 2; j++) {
      int x0 = 2 * j, x1 = x0 < w - 1 ? x0 + 1 : x0;
      unsigned a = (unsigned)row0[x0], b = (unsigned)row0[x1];
      unsigned c = (unsigned)row1[x1], d = (unsigned)row1[x0];
      // Channels are summed apart, so a carry cannot spill into the neighbouring channel; the top
      // byte is dropped. Values 10, 11, 11, 11 sum to 43 and give 10.
      unsigned red = ((a >> 16 & 255) + (b >> 16 & 255) + (c >> 16 & 255) + (d >> 16 & 255)) >> 2;
      unsigned green = ((a >> 8 & 255) + (b >> 8 & 255) + (c >> 8 & 255) + (d >> 8 & 255)) >> 2;
      unsigned blue = ((a & 255) + (b & 255) + (c & 255) + (d & 255)) >> 2;
      out[j] = (int)(red << 16 | green << 8 | blue);
    }
  }
  return half;
}

static void **newLevelArray(int count) {
  void **levels = (void **)gMallocArray(count, sizeof(void *));
  memset(levels, 0, (size_t)count * sizeof(void *));
  return levels;
}

/* Stores a full-colour level as the map's type wants it. */
static void setColorLevel(midmapDef *map, int k, const rasterDef *level) {
  if (map->type == MIDMAP_CANVAS) {
    // Dithering works on a scratch copy because the caller still has to halve the level it passed
    // in.
    rasterDef *copy = dupRaster(level);
    ditherRaster(copy);
    map->canvases[k] = rasterToCanvas(copy);
    freeRaster(copy);
  } else if (map->type == MIDMAP_HIGHCOLOR) {
    map->highColorCanvases[k] = rasterToHighColorCvs(level);
  } else {
    map->rasters[k] = dupRaster(level);
  }
}

// Sets exactly one of the four arrays and leaves the others null, which is how freeLevels tells
// them apart. An unknown type would end up as a grey map, so callers settle the type first.
static midmapDef *newMapRecord(int width, int height, int type, const char *file, int line) {
  midmapDef *map = (midmapDef *)gDebugMalloc(sizeof *map, file, line);
  memset(map, 0, sizeof *map);
  map->width = width;
  map->height = height;
  map->nbLevels = midmapLevelCount(width, height);
  map->type = type;
  void **levels = newLevelArray(map->nbLevels);
  if (type == MIDMAP_CANVAS)
    map->canvases = (canvasDef **)levels;
  else if (type == MIDMAP_HIGHCOLOR)
    map->highColorCanvases = (highColorCvsDef **)levels;
  else if (type == MIDMAP_RASTER)
    map->rasters = (rasterDef **)levels;
  else
    map->monoRasters = (monoRasterDef **)levels;
  return map;
}

midmapDef *newDebugMidmap(const rasterDef *src, int type, const char *file, int line) {
  if (!src || src->width <= 0 || src->height <= 0) return NULL;
  // Any other type, MIDMAP_MONO included, becomes a raster map here, which matches the last branch
  // of setColorLevel.
  if (type != MIDMAP_CANVAS && type != MIDMAP_HIGHCOLOR) type = MIDMAP_RASTER;
  midmapDef *map = newMapRecord(src->width, src->height, type, file, line);
  /* The chain is always halved from full-colour levels, never from the
     dithered or converted ones. */
  rasterDef *level = dupRaster(src);
  setColorLevel(map, 0, level);
  for (int k = 1; k < map->nbLevels; k++) {
    rasterDef *half = halfRaster(level);
    // The map holds its own copy or conversion of this level, so the working raster can go once it
    // has been halved. The first one freed is the duplicate, never the caller's src.
    freeRaster(level);
    level = half;
    setColorLevel(map, k, level);
  }
  freeRaster(level);
  return map;
}

/* The grey of a colour raster whose three channels are equal. */
static monoRasterDef *greyOf(const rasterDef *raster) {
  monoRasterDef *mono = newMonoRaster(raster->width, raster->height, 0);
  size_t n = (size_t)raster->width * raster->height;
  for (size_t i = 0; i < n; i++) mono->levels[i] = (unsigned char)(raster->pixels[i] & 255);
  return mono;
}

midmapDef *newDebugMonoMidmap(const monoRasterDef *src, const char *file, int line) {
  if (!src || src->width <= 0 || src->height <= 0) return NULL;
  midmapDef *map = newMapRecord(src->width, src->height, MIDMAP_MONO, file, line);
  /* Level 0 keeps the grey levels as given (a luminance round trip would
     darken the map by one level at every save and load); the halved levels
     come from the grey repeated in three channels, which halving keeps equal. */
  map->monoRasters[0] = monoRasterDup(src);
  rasterDef *level = monoRasterToRaster(src);
  for (int k = 1; k < map->nbLevels; k++) {
    rasterDef *half = halfRaster(level);
    freeRaster(level);
    level = half;
    map->monoRasters[k] = greyOf(level);
  }
  freeRaster(level);
  return map;
}

// Relies on nbLevels being the length of the array in use. The record itself stays allocated, with
// its array pointers cleared.
static void freeLevels(midmapDef *map) {
  for (int k = 0; k < map->nbLevels; k++) {
    if (map->canvases) freeCanvas(map->canvases[k]);
    if (map->highColorCanvases) freeHighColorCvs(map->highColorCanvases[k]);
    if (map->rasters) freeRaster(map->rasters[k]);
    if (map->monoRasters) freeMonoRaster(map->monoRasters[k]);
  }
  gFree(map->canvases);
  gFree(map->highColorCanvases);
  gFree(map->rasters);
  gFree(map->monoRasters);
  map->canvases = NULL;
  map->highColorCanvases = NULL;
  map->rasters = NULL;
  map->monoRasters = NULL;
}

void freeDebugMidmap(midmapDef *map, const char *file, int line) {
  if (!map) return;
  freeLevels(map);
  gDebugFree(map, file, line);
}

midmapDef *dupMidmap(const midmapDef *map) {
  if (!map || map->type < MIDMAP_CANVAS || map->type > MIDMAP_MONO) return NULL;
  midmapDef *copy = newMapRecord(map->width, map->height, map->type, __FILE__, __LINE__);
  // The array was sized from width and height, so the loop needs nbLevels to be what
  // midmapLevelCount gives for that size, as it is for maps from both builders.
  copy->nbLevels = map->nbLevels;
  for (int k = 0; k < map->nbLevels; k++) {
    if (map->type == MIDMAP_CANVAS)
      copy->canvases[k] = dupCanvas(map->canvases[k]);
    else if (map->type == MIDMAP_HIGHCOLOR)
      copy->highColorCanvases[k] = dupHighColorCvs(map->highColorCanvases[k]);
    else if (map->type == MIDMAP_RASTER)
      copy->rasters[k] = dupRaster(map->rasters[k]);
    else
      copy->monoRasters[k] = monoRasterDup(map->monoRasters[k]);
  }
  return copy;
}

// Goes through full-colour rasters whatever the two types are, converting each level by itself
// without halving again. The record stays at its address, but pointers to its old levels become
// invalid. Precision lost in an 8-bit or 16-bit format does not return when the map is turned back
// into rasters.
void midmapSetType(midmapDef *map, int type) {
  /* Grey maps keep their type: a grey map has no colour levels to convert. */
  if (!map || map->type == type || map->type == MIDMAP_MONO) return;
  if (type < MIDMAP_CANVAS || type > MIDMAP_RASTER) return;
  int n = map->nbLevels;
  // For a raster map this is the map's own array, consumed by the conversion below; for the other
  // types it is replaced by a temporary one.
  rasterDef **rasters = map->rasters;
  if (map->type == MIDMAP_CANVAS || map->type == MIDMAP_HIGHCOLOR) {
    rasters = (rasterDef **)newLevelArray(n);
    for (int k = 0; k < n; k++) {
      if (map->type == MIDMAP_CANVAS) {
        rasters[k] = canvasToRaster(map->canvases[k]);
        freeCanvas(map->canvases[k]);
      } else {
        rasters[k] = highColorCvsToRaster(map->highColorCanvases[k]);
        freeHighColorCvs(map->highColorCanvases[k]);
      }
    }
    gFree(map->canvases);
    gFree(map->highColorCanvases);
    map->canvases = NULL;
    map->highColorCanvases = NULL;
  }
  // The local variable now owns the rasters, so the field must not keep pointing at an array that
  // may be freed below.
  map->rasters = NULL;
  if (type == MIDMAP_RASTER) {
    map->rasters = rasters;
  } else {
    void **levels = newLevelArray(n);
    for (int k = 0; k < n; k++) {
      if (type == MIDMAP_CANVAS)
        levels[k] = rasterToCanvas(rasters[k]);
      else
        levels[k] = rasterToHighColorCvs(rasters[k]);
      freeRaster(rasters[k]);
    }
    gFree(rasters);
    if (type == MIDMAP_CANVAS)
      map->canvases = (canvasDef **)levels;
    else
      map->highColorCanvases = (highColorCvsDef **)levels;
  }
  // Changed only at the end, because the first loop reads the old type to find the source levels.
  map->type = type;
}

int midmapIsMonochrome(const midmapDef *map) { return map && map->type == MIDMAP_MONO; }

rasterDef *midmapToRaster(const midmapDef *map) {
  if (!map) return NULL;
  switch (map->type) {
    case MIDMAP_CANVAS: return canvasToRaster(map->canvases[0]);
    case MIDMAP_HIGHCOLOR: return highColorCvsToRaster(map->highColorCanvases[0]);
    case MIDMAP_RASTER: return dupRaster(map->rasters[0]);
    case MIDMAP_MONO: return monoRasterToRaster(map->monoRasters[0]);
    default: return NULL;
  }
}

monoRasterDef *midmapToMonoRaster(const midmapDef *map) {
  if (!map) return NULL;
  if (map->type == MIDMAP_MONO) return monoRasterDup(map->monoRasters[0]);
  // Level 0 is read in place here; the 8-bit and 16-bit types need a temporary raster first.
  if (map->type == MIDMAP_RASTER) return rasterToMonoRaster(map->rasters[0]);
  rasterDef *raster = midmapToRaster(map);
  if (!raster) return NULL;
  monoRasterDef *mono = rasterToMonoRaster(raster);
  freeRaster(raster);
  return mono;
}

static int clampGradient(int d) { return d < -7 ? -7 : d > 7 ? 7 : d; }

// The type stays MIDMAP_CANVAS although the bytes now hold gradient pairs, so a second call would
// take gradients of gradients.
void midmapToBumpmap(midmapDef *map) {
  if (!map || map->type != MIDMAP_CANVAS) return;
  for (int k = 0; k < map->nbLevels; k++) {
    const canvasDef *level = map->canvases[k];
    canvasDef *bump = newCanvas(level->width, level->height);
    for (int j = 0; j < level->height; j++) {
      const unsigned char *row = level->lines[j];
      const unsigned char *above = j > 0 ? level->lines[j - 1] : NULL;
      unsigned char *out = bump->lines[j];
      for (int c = 0; c < level->width; c++) {
        // With 20 here, 10 above and 23 to the left, v is 10 limited to 7 and u is -3, stored as
        // 13 in four bits, giving the byte 125. The first row and column have no such neighbour
        // and get 0.
        int v = above ? clampGradient(row[c] - above[c]) : 0;
        int u = c > 0 ? clampGradient(row[c] - row[c - 1]) : 0;
        out[c] = (unsigned char)((v & 15) << 4 | (u & 15));
      }
    }
    // The old level can go only now, since every gradient was read from its unchanged pixels.
    freeCanvas(map->canvases[k]);
    map->canvases[k] = bump;
  }
}

int midmapChunkSize(const midmapDef *map) {
  // The product is taken in 64 bits so that it cannot overflow before the sum is narrowed. A 16 x
  // 16 map gives 276 when grey and 1044 in any colour type.
  int64_t pixels = (int64_t)map->width * map->height;
  if (map->type == MIDMAP_MONO) return (int)(12 + 8 + pixels);
  return (int)(12 + 8 + 4 * pixels);
}

int writeMidmapChunk(FILE *file, const midmapDef *map) {
  // The length is computed from the map's size before anything is written, so it must agree with
  // what the image writers below put out.
  if (!writeChunkHeader(file, "midmap  ", midmapChunkSize(map))) return 0;
  int ok;
  if (map->type == MIDMAP_MONO) {
    monoRasterDef *mono = midmapToMonoRaster(map);
    ok = mono && writeMonoRasterChunk(file, mono);
    freeMonoRaster(mono);
  } else {
    // Colour maps are written as full-colour rasters whatever their type, so the storage type is
    // not kept in the file.
    rasterDef *raster = midmapToRaster(map);
    ok = raster && writeRasterChunk(file, raster);
    freeRaster(raster);
  }
  return ok;
}

int readMidmapChunk(FILE *file, const chunkDef *header, midmapDef **out) {
  *out = NULL;
  rasterDef *color = NULL;
  monoRasterDef *grey = NULL;
  int ok = 1;
  chunkWalkDef walk;
  chunkWalkBegin(&walk, file, header->length);
  while (ok && chunkWalkNext(&walk, &ok)) {
    const chunkDef &child = walk.child;
    /* When several images are present the last of each kind is kept. */
    if (chunkIs(&child, "raster  ")) {
      rasterDef image = {0, 0, NULL};
      ok = readRasterChunk(file, &child, &image) >= 0;
      if (ok) {
        freeRaster(color);
        // The structure copy hands the pixels to a heap record that freeRaster can release later;
        // the local image must not be freed as well.
        color = (rasterDef *)gMalloc(sizeof *color);
        *color = image;
      }
    } else if (chunkIs(&child, "moraster")) {
      monoRasterDef image = {0, 0, NULL};
      ok = readMonoRasterChunk(file, &child, &image) >= 0;
      if (ok) {
        freeMonoRaster(grey);
        grey = (monoRasterDef *)gMalloc(sizeof *grey);
        *grey = image;
      }
    }
  }
  // Colour wins when both kinds were read. The builders copy their source, so both images are
  // freed afterwards, also when the walk failed.
  if (ok) {
    if (color)
      *out = newMidmap(color, MIDMAP_RASTER);
    else if (grey)
      *out = newMonoMidmap(grey);
  }
  freeRaster(color);
  freeMonoRaster(grey);
  return ok;
}
