/* TGA image files (types 1, 2, 9 and 10 read; uncompressed 24-bit written). Readers return a new raster or null; writers 1 or 0. */
#ifndef TGA_H
#define TGA_H

#include "raster.h"

rasterDef *readTgaFile(const char *name);
int writeTgaFile(const rasterDef *raster, const char *name);

#endif
