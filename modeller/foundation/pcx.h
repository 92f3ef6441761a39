/* PCX image files (run-length encoded, 8-bit palette or 24-bit in three planes). Readers return a new raster or null; writers 1 or 0. */
#ifndef PCX_H
#define PCX_H

#include "raster.h"

rasterDef *readPcxFile(const char *name);
int writePcxFile(const rasterDef *raster, const char *name);

#endif
