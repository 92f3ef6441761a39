/* Colour palette objects: a ramp of 256 colours described by a few
   reference colours at positions 0 to 255 (strictly increasing, the first at
   0 and the last at 255), expanded into a table or looked up at a fractional
   position; stored as the "palobj  " chunk and as ".pal" files holding that
   one chunk. */
#ifndef PALWIN_H
#define PALWIN_H

#include <stdio.h>

#include "chunk.h"

typedef struct {
  int color;              /* 0x00RRGGBB */
  unsigned char position; /* 0 to 255 */
} paletteColorDef;

typedef struct {
  int count;    /* 2 or more */
  int selected; /* the reference selected in the editor */
  paletteColorDef *colors;
} paletteObjDef;

/* Black at 0 and white at 255. */
paletteObjDef *newPaletteObj(void);
paletteObjDef *dupPaletteObj(const paletteObjDef *palette);
void freePaletteObj(paletteObjDef *palette);
/* A new table of 256 colours, released with gFree. Entries before the first
   position take the first colour, after the last the last colour. */
int *paletteObjToPalette(const paletteObjDef *palette);
/* The colour at a position taken modulo 256 (255 < x < 256 counts as 0). */
int paletteObjGetColor(const paletteObjDef *palette, float position);

int paletteObjChunkSize(const paletteObjDef *palette);
/* Writes the whole chunk, header included; 1 when every write succeeded. */
int writePaletteObjChunk(FILE *file, const paletteObjDef *palette);
/* Reads the payload after the header: 1 on success, with count set,
   selected 0 and a new colors array (the caller has released any previous
   one). 0 for a payload that is not 2 to 256 references with positions
   strictly increasing within 0 to 255 and a length of 4 + 8 x count, or a
   file that ends early; the palette is then left as it was, so callers that
   must keep their palette on failure read into a fresh record. */
int readPaletteObjChunk(FILE *file, const chunkDef *header, paletteObjDef *palette);

/* A ".pal" file: a new palette, or null when the file cannot be read, does
   not start with a "palobj  " chunk or holds a bad one. */
paletteObjDef *readPaletteObjFile(const char *name);
/* 1 when written; on failure 0, and any old file stays whole. */
int writePaletteObjFile(const paletteObjDef *palette, const char *name);

#endif
