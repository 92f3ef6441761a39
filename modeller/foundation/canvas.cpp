/* Canvases, high-colour canvases and cursors: making them, converting them to
   and from rasters, and pasting one canvas into another. */
#include "canvas.h"

#include <limits.h>
#include <string.h>

#include "color.h"
#include "overlap.h"
#include "zkmem.h"

// Each canvas here is a header, one contiguous pixel block and a table of row pointers into that
// block. Conversions to and from rasters run over the block by flat index, while pastes and plots
// go through the row table. The pastes share one pattern: overlapRect clips the two rectangles,
// then rows of the overlap are copied, and addCanvas picks the copying or the skipping variant
// from the source's flag. Constructors leave pixels unset, so a caller must fill them before
// reading.
canvasDef *newDebugCanvas(int width, int height, const char *file, int line) {
  if (width < 0 || height < 0 || (height && width > INT_MAX / height)) return NULL;
  canvasDef *canvas = (canvasDef *)gDebugMalloc(sizeof *canvas, file, line);
  canvas->width = width;
  canvas->height = height;
  canvas->size = width * height;
  canvas->transparent = 0;
  canvas->pixels = canvas->size ? (unsigned char *)gDebugMalloc(canvas->size, file, line) : NULL;
  canvas->lines = height ? (unsigned char **)gDebugArrayMalloc(height, sizeof(unsigned char *), 0, file, line) : NULL;
  for (int r = 0; r < height; r++) canvas->lines[r] = canvas->pixels + (size_t)r * width;
  return canvas;
}

// The rows share the single pixel block, so only the table and the block are released, not each
// row. A null canvas is accepted, as are the null members of an empty one.
void freeCanvas(canvasDef *canvas) {
  if (!canvas) return;
  if (canvas->lines) gFree(canvas->lines);
  if (canvas->pixels) gFree(canvas->pixels);
  gFree(canvas);
}

rasterDef *canvasToRaster(const canvasDef *canvas) {
  if (!canvas) return NULL;
  int rgb[256];
  // The colour of each index is worked out once here, so the pixel loop needs only a table lookup.
  for (int i = 0; i < 256; i++) rgb[i] = colorToRgb((unsigned char)i);
  rasterDef *raster = newRaster(canvas->width, canvas->height, 0);
  if (!raster) return NULL;
  for (int i = 0; i < canvas->size; i++) raster->pixels[i] = rgb[canvas->pixels[i]];
  return raster;
}

canvasDef *rasterToCanvas(const rasterDef *raster) {
  if (!raster) return NULL;
  canvasDef *canvas = newCanvas(raster->width, raster->height);
  for (int i = 0; i < canvas->size; i++) canvas->pixels[i] = (unsigned char)rgbToColor(raster->pixels[i]);
  return canvas;
}

// The source takes the base role in overlapRect and the destination the overlay role, the reverse
// of the pastes below, so the output pairs are swapped too. Destination pixels outside the overlap
// keep their old values.
int subCanvas(const canvasDef *source, canvasDef *dest, int x, int y) {
  int sx, sy, dx, dy, w, h;
  /* The destination is laid on the source at (x, y). */
  if (!source || !dest ||
      !overlapRect(source->width, source->height, dest->width, dest->height, x, y, &sx, &sy, &dx, &dy, &w, &h))
    return 0;
  for (int r = 0; r < h; r++) memcpy(dest->lines[dy + r] + dx, source->lines[sy + r] + sx, w);
  return h;
}

int quickAddCanvas(canvasDef *dest, const canvasDef *source, int x, int y) {
  int sx, sy, dx, dy, w, h;
  if (!source || !dest ||
      !overlapRect(dest->width, dest->height, source->width, source->height, x, y, &dx, &dy, &sx, &sy, &w, &h))
    return 0;
  for (int r = 0; r < h; r++) memcpy(dest->lines[dy + r] + dx, source->lines[sy + r] + sx, w);
  return h;
}

int transpAddCanvas(canvasDef *dest, const canvasDef *source, int x, int y) {
  int sx, sy, dx, dy, w, h;
  if (!source || !dest ||
      !overlapRect(dest->width, dest->height, source->width, source->height, x, y, &dx, &dy, &sx, &sy, &w, &h))
    return 0;
  for (int r = 0; r < h; r++) {
    unsigned char *d = dest->lines[dy + r] + dx;
    const unsigned char *s = source->lines[sy + r] + sx;
    // Index 255 marks a hole, so pixels are tested one by one instead of copying whole rows.
    for (int i = 0; i < w; i++)
      if (s[i] != 255) d[i] = s[i];
  }
  return h;
}

int addCanvas(canvasDef *dest, const canvasDef *source, int x, int y) {
  // Only the source's flag counts; the destination's is ignored. A null source falls through to
  // quickAddCanvas, which returns 0.
  if (source && source->transparent) return transpAddCanvas(dest, source, x, y);
  return quickAddCanvas(dest, source, x, y);
}

void plotCanvas(canvasDef *canvas, int x, int y, int index) {
  if (x >= 0 && x < canvas->width && y >= 0 && y < canvas->height) canvas->lines[y][x] = (unsigned char)index;
}

// Stamped into each high-colour canvas when it is made; later changes leave existing canvases
// alone. The conversions below pack 5-6-5 bits whatever the mode.
int highColorMode = 1;

highColorCvsDef *newHighColorCvs(int width, int height) {
  // Halving the limit keeps the byte count, two per pixel, within an int as well; a zero height
  // skips the division.
  if (width < 0 || height < 0 || (height && width > INT_MAX / 2 / height)) return NULL;
  highColorCvsDef *canvas = (highColorCvsDef *)gMalloc(sizeof *canvas);
  canvas->width = width;
  canvas->height = height;
  canvas->size = width * height;
  canvas->mode = highColorMode;
  canvas->pixels = canvas->size ? (unsigned short *)gMallocArray(canvas->size, 2) : NULL;
  canvas->lines = height ? (unsigned short **)gMallocArray(height, sizeof(unsigned short *)) : NULL;
  for (int r = 0; r < height; r++) canvas->lines[r] = canvas->pixels + (size_t)r * width;
  return canvas;
}

void freeHighColorCvs(highColorCvsDef *canvas) {
  if (!canvas) return;
  if (canvas->lines) gFree(canvas->lines);
  if (canvas->pixels) gFree(canvas->pixels);
  gFree(canvas);
}

highColorCvsDef *dupHighColorCvs(const highColorCvsDef *canvas) {
  if (!canvas) return NULL;
  highColorCvsDef *copy = newHighColorCvs(canvas->width, canvas->height);
  // The constructor stamped the current global mode, so the source's own must be put back.
  copy->mode = canvas->mode;
  if (copy->size) memcpy(copy->pixels, canvas->pixels, (size_t)copy->size * 2);
  return copy;
}

rasterDef *highColorCvsToRaster(const highColorCvsDef *canvas) {
  if (!canvas) return NULL;
  rasterDef *raster = newRaster(canvas->width, canvas->height, 0);
  if (!raster) return NULL;
  for (int i = 0; i < canvas->size; i++) {
    unsigned p = canvas->pixels[i];
    // Tested before unpacking, since the marker would otherwise widen to the ordinary colour
    // 0xFF00FF.
    if (p == HIGH_COLOR_NONE) {
      raster->pixels[i] = -1;
      continue;
    }
    /* Each field is widened by repeating its top bits, so 31 and 63 give 255. */
    unsigned r = p >> 11, g = (p >> 5) & 63, b = p & 31;
    raster->pixels[i] = (int)(((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2));
  }
  return raster;
}

highColorCvsDef *rasterToHighColorCvs(const rasterDef *raster) {
  if (!raster) return NULL;
  highColorCvsDef *canvas = newHighColorCvs(raster->width, raster->height);
  for (int i = 0; i < canvas->size; i++) {
    int c = raster->pixels[i];
    unsigned p;
    if (c == -1) {
      p = HIGH_COLOR_NONE;
    } else {
      // Keeps the top 5, 6 and 5 bits of the channels: 0x804020 gives fields 16, 16 and 4, packed
      // as 0x8204.
      p = ((unsigned)(c >> 19) & 31) << 11 | ((unsigned)(c >> 10) & 63) << 5 | ((unsigned)(c >> 3) & 31);
      // A real 0xFF00FF packs to the marker 0xF81F; setting the lowest green bit makes it 0xF83F,
      // which reads back as 0xFF04FF instead of -1.
      if (p == HIGH_COLOR_NONE) p |= 1 << 5;
    }
    canvas->pixels[i] = (unsigned short)p;
  }
  return canvas;
}

cursorDef *rasterToCursor(const rasterDef *raster) {
  if (!raster) return NULL;
  cursorDef *cursor = (cursorDef *)gMalloc(sizeof *cursor);
  memset(cursor->image, 0, sizeof cursor->image);
  // Starting fully transparent means pixels beyond a small raster need no handling of their own.
  memset(cursor->transparency, 0xFF, sizeof cursor->transparency);
  for (int y = 0; y < 16 && y < raster->height; y++)
    for (int x = 0; x < 16 && x < raster->width; x++) {
      int c = raster->pixels[(size_t)y * raster->width + x];
      // Column 10 gives mask 0x20 in the second byte of its row.
      unsigned char bit = (unsigned char)(0x80 >> (x & 7));
      int byte = 2 * y + (x >> 3);
      // Black only clears the transparency bit, leaving its image bit 0; white does both steps. A
      // raster pixel of -1 matches neither and stays clear.
      if (c == 0 || c == 0x00FFFFFF) cursor->transparency[byte] &= (unsigned char)~bit;
      if (c == 0x00FFFFFF) cursor->image[byte] |= bit;
    }
  cursor->hotX = 7;
  cursor->hotY = 7;
  return cursor;
}
