/* PCX image files (run-length encoded, 8-bit palette or 24-bit in three planes). Readers return a
   new raster or null; writers 1 or 0. */
#ifndef PCX_H
#define PCX_H

#include <stdio.h>

#include "raster.h"

/* Reads a one-plane (palette) or three-plane (red, green, blue) image; null
   when the file cannot be read or is damaged, truncated or of another kind. */
rasterDef *readPcxFile(const char *name);

/* Writes an 8-bit image with a 256-colour palette; colours the palette could
   not keep are written as their nearest palette entry. 1 written, 0 failed
   (the old file is then untouched). */
int writePcxFile(const rasterDef *raster, const char *name);

/* Reads one coded item from file: a byte below 0xC0 stands for itself once
   (count 1), a byte from 0xC0 up gives the count in its low 6 bits (0 to 63)
   and the next byte the value. 0, or -1 when the file ends first. */
int pcxEncGet(int *value, int *count, FILE *file);

/* Writes count copies of the byte value as one item: a byte below 0xC0 alone
   as itself, anything else as the pair (0xC0 | count, value). Returns the
   number of bytes written (1 or 2); 0 for a count outside 1 to 63 (a larger
   one does not fit the count byte) or a failed write. */
int pcxEncPut(int value, int count, FILE *file);

/* Codes one line of bytes into runs of at most 63 and writes them; returns
   the number of bytes written, 0 after a failed write. (A write the stream
   only buffers fails later, when the stream is flushed or closed.) */
int pcxEncLine(const unsigned char *bytes, int length, FILE *file);

#endif
