/* The modeller's built-in icons by name ("i_cube", "t_save", "a_play" ...): the pictures of the tool tables, toolboxes,
   quick buttons and dialogs, drawn from SVG files at build time.

   Every raster handed out is a static record of the module, made on first
   use and never freed: callers copy what they change. Transparent pixels
   are -1. Logic thread only (the rasters are made lazily). An unknown name
   gives null. */
#ifndef MODICONS_H
#define MODICONS_H

#include "raster.h"

/* One icon as the build drew it: 0xAARRGGBB pixels, row by row. */
typedef struct {
  const char *name;
  int width, height;
  const unsigned int *argb;
} builtinIconDef;

/* The icon called name, or null. */
rasterDef *modelerIcon(const char *name);

/* The icons in the order of their table, for walking them all. */
int modelerIconCount(void);
const char *modelerIconName(int index);

#endif
