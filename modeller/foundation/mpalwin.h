/* Monochrome palette objects: a ramp of 256 grey levels described by a few
   reference levels at positions 0 to 255, like the colour palettes of
   palwin.h; stored as the "mpalobj " chunk and as ".mpal" files. */
#ifndef MPALWIN_H
#define MPALWIN_H

#include <stdio.h>

#include "chunk.h"

typedef struct {
  unsigned char level;
  unsigned char position;
} paletteLevelDef;

typedef struct {
  int count;
  int selected;
  paletteLevelDef *levels;
} mPaletteObjDef;

/* Level 0 at 0 and 255 at 255. */
mPaletteObjDef *newMPaletteObj(void);
mPaletteObjDef *dupMPaletteObj(const mPaletteObjDef *palette);
void freeMPaletteObj(mPaletteObjDef *palette);
/* A new table of 256 levels, released with gFree. */
unsigned char *mPaletteObjToPalette(const mPaletteObjDef *palette);
int mPaletteObjGetLevel(const mPaletteObjDef *palette, float position);

int mPaletteObjChunkSize(const mPaletteObjDef *palette);
int writeMPaletteObjChunk(FILE *file, const mPaletteObjDef *palette);
/* As readPaletteObjChunk: 1 on success, 0 for a bad payload (count 2 to 256,
   length 4 + 2 x count, positions strictly increasing) with the palette left
   as it was. */
int readMPaletteObjChunk(FILE *file, const chunkDef *header, mPaletteObjDef *palette);

/* A ".mpal" file, as readPaletteObjFile and writePaletteObjFile. */
mPaletteObjDef *readMPaletteObjFile(const char *name);
int writeMPaletteObjFile(const mPaletteObjDef *palette, const char *name);

#endif
