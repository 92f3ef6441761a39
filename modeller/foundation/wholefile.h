/* Reading a whole file into one tracked block, for readers that parse from
   memory. */
#ifndef WHOLEFILE_H
#define WHOLEFILE_H

#include <stddef.h>

#include "raster.h"

/* The contents of a regular, non-empty file below 2 GB in a block from
   gMalloc (the caller frees it with gFree), its length in *size; null when
   the file cannot be opened or read whole. */
unsigned char *loadWholeFile(const char *name, size_t *size);

/* The image of a whole file, decoded from memory by decode; null when the
   file cannot be read whole or decode refuses it. */
rasterDef *decodeWholeFile(const char *name,
                           rasterDef *(*decode)(const unsigned char *data, size_t size));

#endif
