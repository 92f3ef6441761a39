/* BMP image files. Readers return a new raster or null; writers 1 or 0. */
#ifndef BMP_H
#define BMP_H

#include "raster.h"

/* Reads 8-bit (plain or run-length coded), 16-, 24- and 32-bit images with
   any information header (12, 40, 108, 124 bytes...), stored from the bottom
   or from the top; null when the file cannot be read or is damaged,
   truncated or of another kind. */
rasterDef *readBmpFile(const char *name);

/* As readBmpFile, but each pixel of an 8-bit image is its palette index
   (0 to 255) instead of the palette colour. */
rasterDef *readRawBmpFile(const char *name);

/* Writes an uncompressed 24-bit image with a 40-byte information header.
   1 written, 0 failed (the old file is then untouched). */
int writeBmpFile(const rasterDef *raster, const char *name);

#endif
