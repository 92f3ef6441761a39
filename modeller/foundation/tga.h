/* TGA image files (types 1, 2, 9 and 10 read; uncompressed 24-bit written). Readers return a new
   raster or null; writers 1 or 0. */
#ifndef TGA_H
#define TGA_H

#include "raster.h"

/* Reads colour-mapped and true-colour images, plain or run-length coded,
   stored from the top or from the bottom, from the left or from the right;
   null when the file cannot be read or is damaged, truncated, of another kind
   or of a depth the format does not define. */
rasterDef *readTgaFile(const char *name);

/* One stored colour of the given bits at p, as 0x00RRGGBB: 15 and 16 bits a
   little-endian word of 5-5-5 bits (the top bit ignored), 24 bits blue, green,
   red, 32 bits blue, green, red and an ignored byte; any other size is black.
   The caller makes sure that the colour's bytes are there. */
int readTgaColor(const unsigned char *p, int bits);

/* Writes an uncompressed 24-bit image stored from the top. 1 written, 0
   failed (the old file is then untouched). */
int writeTgaFile(const rasterDef *raster, const char *name);

#endif
