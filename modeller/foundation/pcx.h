/* PCX image files (run-length encoded, 8-bit palette or 24-bit in three planes). Readers return a
   new raster or null; writers 1 or 0. */
#ifndef PCX_H
#define PCX_H

#include "raster.h"
#include "safefile.h"

/* Reads a one-plane (palette) or three-plane (red, green, blue) image; null
   when the file cannot be read or is damaged, truncated or of another kind. */
rasterDef *readPcxFile(const char *name);

/* Writes an 8-bit image with a 256-colour palette; colours the palette could
   not keep are written as their nearest palette entry. 1 written, 0 failed
   (the old file is then untouched). */
int writePcxFile(const rasterDef *raster, const char *name);

/* Codes count copies of value as one item at out: a byte below 0xC0 alone as
   itself, anything else as the pair (0xC0 | count, value); count is 0 to 63.
   Returns the number of bytes used (1 or 2), 0 for a count of 0. */
int pcxEncPut(int value, int count, unsigned char *out);

/* Codes one line of bytes into runs of at most 63 and writes them; returns
   the number of bytes written, 0 after a failed write. */
int pcxEncLine(const unsigned char *bytes, int length, safeFileDef *sf);

#endif
