/* GIF image files, read only. Readers return a new raster or null; writers 1 or 0. */
#ifndef GIF_H
#define GIF_H

#include "raster.h"

rasterDef *readGifFile(const char *name);

#endif
