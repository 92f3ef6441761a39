/* Texture projectors of scene objects: a plane, cylinder or sphere that
   maps up to three texture elements (colour, gloss, bump) onto an object's
   faces, with its "txtproj " chunk and the int-list chunk of its faces.

   A projector owns its name and its face list; the texture elements are
   the scene's. While a document is read the elements are known only by
   name (the three name fields); the reader of the document replaces them
   by elements once all elements are read. Free routines accept null. The
   chunk reader checks every child and count against the payload and
   returns 0 on bad data. */
#ifndef TXTPROJ_H
#define TXTPROJ_H

#include <stdio.h>

#include "3dmath.h"
#include "chunk.h"
#include "list.h"
#include "texelem.h"

#define TXTPROJ_PLANE 0
#define TXTPROJ_CYLINDER 1
#define TXTPROJ_SPHERE 2

typedef struct textureProjectionDef {
  int projType;
  char *name;          /* may be null */
  matrix3d matrix;     /* rows: the projector's axes */
  point3dDef position; /* centre */
  point3dDef size;     /* extent along x, y, z */
  float loops;         /* wraps around a cylinder */
  textureElemDef *colourTexture;
  textureElemDef *glossTexture;
  textureElemDef *bumpTexture;
  listDef *faces; /* face indexes (intToElem); empty means every face */
  /* Read from a document, until the elements are resolved: */
  char *colourName, *glossName, *bumpName;
} textureProjectionDef;

/* A plane projector of size (10, 10, 10), one loop, the unit matrix. */
textureProjectionDef *newTextureProjection(textureElemDef *colour, const char *name);
void freeTextureProjection(textureProjectionDef *projector);
textureProjectionDef *textureProjectionDup(const textureProjectionDef *projector);

int textureProjectionChunkSize(const textureProjectionDef *projector);
int writeTextureProjectionChunk(FILE *file, const textureProjectionDef *projector);
/* Fills a zeroed projector (unit matrix, size (1, 1, 1) until read). */
int readTextureProjectionChunk(FILE *file, const chunkDef *header, textureProjectionDef *projector);

/* "txtpjfac": the count, then each index; the reader builds the list in
   file order into *list (which must be empty) and returns 1, or 0 on a
   count the payload does not hold. */
int intListChunkSize(listDef *list);
int writeIntListChunk(FILE *file, const char *tag, listDef *list);
int readIntListChunk(FILE *file, const chunkDef *header, listDef **list);

#endif
