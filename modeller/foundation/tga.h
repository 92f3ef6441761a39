/* TGA image files (types 1, 2, 9 and 10 read; uncompressed 24-bit written). Readers return a new
   raster or null; writers 1 or 0. */
#ifndef TGA_H
#define TGA_H

#include "raster.h"

/* Reads colour-mapped and true-colour images, plain or run-length coded,
   stored from the top or from the bottom; null when the file cannot be read
   or is damaged, truncated or of another kind. */
rasterDef *readTgaFile(const char *name);

/* Writes an uncompressed 24-bit image stored from the top. 1 written, 0
   failed (the old file is then untouched). */
int writeTgaFile(const rasterDef *raster, const char *name);

#endif
