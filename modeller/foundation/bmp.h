/* BMP image files. Readers return a new raster or null; writers 1 or 0. */
#ifndef BMP_H
#define BMP_H

#include "raster.h"

rasterDef *readBmpFile(const char *name);
rasterDef *readRawBmpFile(const char *name);
int writeBmpFile(const rasterDef *raster, const char *name);

#endif
