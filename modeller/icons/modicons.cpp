/* The modeller's built-in icons: the build's pixel table made into rasters on first use. */
#include "modicons.h"

#include <stdlib.h>
#include <string.h>

extern const builtinIconDef modelerBuiltinIcons[];
extern const int modelerBuiltinIconsCount;

/* A pixel at least half covered keeps its colour, the rest is clear: the
   icons keep hard edges over any background. */
#define OPAQUE_ALPHA 128

/* Made on first use; plain heap blocks outside the tracked allocator, as
   they live for the whole run like static data. */
static rasterDef *rasters = NULL;

rasterDef *modelerIcon(const char *name) {
  if (!name) return NULL;
  for (int i = 0; i < modelerBuiltinIconsCount; i++) {
    const builtinIconDef *icon = &modelerBuiltinIcons[i];
    if (strcmp(icon->name, name) != 0) continue;
    if (!rasters) rasters = (rasterDef *)calloc((size_t)modelerBuiltinIconsCount, sizeof *rasters);
    if (!rasters) return NULL;
    rasterDef *r = &rasters[i];
    if (!r->pixels) {
      int *pixels = (int *)malloc(sizeof(int) * (size_t)icon->width * (size_t)icon->height);
      if (!pixels) return NULL;
      for (int p = 0; p < icon->width * icon->height; p++) {
        unsigned int argb = icon->argb[p];
        pixels[p] = (argb >> 24) >= OPAQUE_ALPHA ? (int)(argb & 0xFFFFFF) : -1;
      }
      r->width = icon->width;
      r->height = icon->height;
      r->pixels = pixels;
    }
    return r;
  }
  return NULL;
}

int modelerIconCount(void) { return modelerBuiltinIconsCount; }

const char *modelerIconName(int index) {
  return index >= 0 && index < modelerBuiltinIconsCount ? modelerBuiltinIcons[index].name : NULL;
}
