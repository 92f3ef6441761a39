/* TIFF image files, written only (uncompressed RGB). Readers return a new raster or null; writers 1 or 0. */
#ifndef TIFF_H
#define TIFF_H

#include "raster.h"

int writeTiffFile(const rasterDef *raster, const char *name);

#endif
