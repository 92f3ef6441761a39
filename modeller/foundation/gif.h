/* GIF image files, read only: a new raster, or null when the file cannot be read. */
#ifndef GIF_H
#define GIF_H

#include "raster.h"

rasterDef *readGifFile(const char *name);

#endif
