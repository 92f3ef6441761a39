/* TIFF image files, written only (uncompressed RGB): 1 written, 0 failed. */
#ifndef TIFF_H
#define TIFF_H

#include "raster.h"

int writeTiffFile(const rasterDef *raster, const char *name);

#endif
