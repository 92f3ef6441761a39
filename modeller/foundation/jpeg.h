/* JPEG image files through libjpeg. Readers return a new raster or null; writers 1 or 0. */
#ifndef JPEG_H
#define JPEG_H

#include "raster.h"

rasterDef *readJpegFile(const char *name);
int writeJpegFile(const rasterDef *raster, const char *name);

#endif
