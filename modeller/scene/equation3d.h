/* The expression evaluator of the calculator and of equation surfaces, the
   equation record z = f(x, y) with its "surfac3d" chunk, and the building
   of the surface mesh.

   The evaluator reads user text: it is bounded (256 pending operators,
   identifiers of at most EQUATION_MAX_NAME characters) and reports every
   syntax error, a full stack included, through its error flag with the
   result 0. It keeps its state in a static record and is not re-entrant:
   it runs on the logic thread only. An equation record owns its
   expression; freeEquation3d accepts null. Allocation failures end the
   process inside the tracked allocator. */
#ifndef EQUATION3D_H
#define EQUATION3D_H

#include <stdio.h>

#include "3d.h"
#include "chunk.h"

/* Pending operators the evaluator holds. */
#define EQUATION_STACK 256
/* Longest identifier the evaluator reads. */
#define EQUATION_MAX_NAME 255
/* Most samples of an equation surface along one axis. */
#define EQUATION_MAX_SAMPLES 8192

typedef struct equation3dDef {
  char *expression; /* right-hand side of z = f(x, y); owned */
  float xMin, xMax, xStep;
  float yMin, yMax, yStep;
} equation3dDef;

/* The current x and y of build3dSurface, read by equation3dGetVariable. */
extern double equation3dVar[2];

/* The value of text; *error (when given) receives 0, or 1 on any error with
   the result 0. variable (may be null) receives identifiers in lower case. */
double evaluate(const char *text, int *error, double (*variable)(const char *name));
/* x or X gives equation3dVar[0], y or Y equation3dVar[1], anything else 0. */
double equation3dGetVariable(const char *name);

void freeEquation3d(equation3dDef *eq);
/* A copy with its own expression; null for null. */
equation3dDef *equation3dDup(const equation3dDef *eq);
/* The surface mesh, the caller's. Negative steps are stored as their
   absolute value and zero steps as 1. Null, after the message box
   "Evalaute expression" / "Error !" (through modelerWarning), on an
   evaluation error or when an axis would have no sample or more than
   EQUATION_MAX_SAMPLES. */
obj3dDef *build3dSurface(equation3dDef *eq);

/* Chunk "surfac3d": payload size (-1 beyond a chunk's range); writer 1
   when all was written; reader (header already read) fills the caller's
   record and returns 1, or 0 on bad data (what it filled stays for the
   caller to free). */
int equation3dChunkSize(const equation3dDef *eq);
int writeEquation3dChunk(FILE *file, const equation3dDef *eq);
int readEquation3dChunk(FILE *file, const chunkDef *header, equation3dDef *eq);

#endif
