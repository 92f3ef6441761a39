/* The plasma generator, the palette recolouring and the palette strip. */
#include "plasma.h"

#include <stdlib.h>

#include "fixed.h"
#include "fxrand.h"
#include "imgedit.h"
#include "zkmem.h"

// Turns tables of 256 colours into rasters: a random plasma, a recolouring in place and a strip
// that shows a palette. In the plasma, two angles advance at each pixel and carry on into the next
// row, while the other two advance once per row.
rasterDef *makePlasma(int width, int height, const int *table) {
  if (!imgeditSizeAllowed(width, height)) return NULL;
  rasterDef *raster = newRaster(width, height, 0);
  if (!raster) return NULL;
  fxRandDef g;
  fxSrand(&g, fxSeed());
  int a = 0, b = 0, c = 0, d = 0;
  int *pixel = raster->pixels;
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      int s = fixedCos(a) + fixedCos(b) + fixedCos(c) + fixedCos(d);
      // Cosines are scaled by 4096, so four of them at 1 give 16384 * 64 >> 12 = 256, one past the
      // table, hence the limit of 255 below.
      int index = (abs(s) * 64) >> 12;
      *pixel++ = table[index > 255 ? 255 : index];
      a = (a + (fxRand(&g) >> 4) % 64) % 360;
      b = (b + (fxRand(&g) >> 4) % 9) % 360;
    }
    c = (c + (fxRand(&g) >> 4) % 64) % 360;
    d = (d + (fxRand(&g) >> 4) % 9) % 360;
  }
  return raster;
}

void applyPaletteRaster(rasterDef *raster, int channel, const int *table) {
  int shift = channel == 1 ? 16 : channel == 2 ? 8 : 0;
  size_t n = (size_t)raster->width * raster->height;
  for (size_t i = 0; i < n; i++) raster->pixels[i] = table[(raster->pixels[i] >> shift) & 255];
}

rasterDef *makePaletteStrip(const paletteObjDef *palette) {
  int *table = paletteObjToPalette(palette);
  if (!table) return NULL;
  rasterDef *strip = newRaster(256, 30, 0);
  if (strip)
    for (int y = 0; y < 30; y++)
      for (int x = 0; x < 256; x++) strip->pixels[y * 256 + x] = table[x];
  gFree(table);
  return strip;
}
