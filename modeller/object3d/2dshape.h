/* 2D shapes and shape sets: a shape groups 2D curves (closed outlines, the
   holes inside them, possibly open curves) with a bounding box; a set
   groups shapes. A shape owns its curves, a set its shapes. When a closed
   curve joins a shape it is given its direction by how many of the shape's
   curves contain it: counter-clockwise (orientation 0) inside an even
   number (an outline or an island), clockwise (orientation 1) inside an odd
   number (a hole); open curves count but keep their direction. Stored as
   the "shape2d " and "sha2dset" chunks; a shapes file ("*.s2d") holds one
   "sha2dset" chunk.

   Functions given a null shape or set do nothing (and return null, 0 or 1
   as stated). */
#ifndef ZK2DSHAPE_H
#define ZK2DSHAPE_H

#include <stdio.h>

#include "2dcurve.h"
#include "chunk.h"

typedef struct {
  int nbCurves;
  curve2dDef **curves; /* owned; null while the shape has no curve; room for the least power of two holding them */
  float minX, minY, maxX, maxY;
} shape2dDef;

typedef struct {
  int nbShapes;
  shape2dDef **shapes; /* owned; null while the set is empty */
} shape2dSetDef;

/* --- shapes --- */

/* A new empty shape: no curve, box (0, 0, 0, 0). */
shape2dDef *newDebugShape2d(const char *file, int line);
#define newShape2d() newDebugShape2d(__FILE__, __LINE__)
/* Frees every curve, the array and the shape; null is ignored. */
void freeShape2d(shape2dDef *shape);
/* A new shape with copies of all curves in order and the same box; null for null. */
shape2dDef *debugShape2dDup(const shape2dDef *shape, const char *file, int line);
#define shape2dDup(shape) debugShape2dDup((shape), __FILE__, __LINE__)

/* The shape takes the curve over, orients it (and the present curves it
   contains) by containment, appends it and widens the box by the curve's
   box (which must be current). 0 done, 1 when either is null (nothing
   changes). Only the first point of each curve decides containment. */
int shape2dAdd(shape2dDef *shape, curve2dDef *curve);
/* Turns closed curve index as shape2dAdd turns a curve, by how many of the
   shape's other curves contain it (for a curve whose items changed after
   it joined: a curve with a run of more than two handles runs elsewhere
   when turned round). Open curves, and an index out of range, are left. */
void shape2dTurnCurve(shape2dDef *shape, int index);
/* The shape takes the curve over as it runs (for a maker that has already
   given it its direction): its orientation flag is set from its signed
   area, it is appended and the box widened. 0 done, 1 when either is null. */
int shape2dAppend(shape2dDef *shape, curve2dDef *curve);
/* Adds a copy of every curve of src to dst with shape2dAdd; src unchanged. */
void shape2dMerge(shape2dDef *dst, const shape2dDef *src);
/* Removes and frees curve index, then recomputes the box: 0 done, 1 for an
   index out of range (nothing changes). */
int shape2dDel(shape2dDef *shape, int index);
/* Recomputes every curve's box and then the shape's; returns the shape. */
shape2dDef *shape2dUpdate(shape2dDef *shape);

void shape2dOnCurveVisible(shape2dDef *shape);
void shape2dAllVisible(shape2dDef *shape);
void shape2dNoneVisible(shape2dDef *shape);
/* Items of all curves, handles included; 0 for null. */
int shape2dNbPoints(const shape2dDef *shape);

/* Transforms of every curve. Move shifts the box, scale multiplies it;
   rotate, transform and parallel recompute it. A shape without curves is
   left alone. */
void shape2dMove(shape2dDef *shape, float dx, float dy);
void shape2dScale(shape2dDef *shape, float sx, float sy);
void shape2dRotate(shape2dDef *shape, int degrees);
void shape2dTransform(shape2dDef *shape, const matrix2dDef *m);
void shape2dParallel(shape2dDef *shape, float distance);
/* out[0], out[1] = mean of the curves' barycentres, every curve weighing the
   same; left untouched for a shape without curves. */
void shape2dBarycenter(const shape2dDef *shape, float out[2]);

/* --- shape sets --- */

shape2dSetDef *newDebugShape2dSet(const char *file, int line);
#define newShape2dSet() newDebugShape2dSet(__FILE__, __LINE__)
/* Frees every shape, the array and the set; null is ignored. */
void freeShape2dSet(shape2dSetDef *set);
shape2dSetDef *debugShape2dSetDup(const shape2dSetDef *set, const char *file, int line);
#define shape2dSetDup(set) debugShape2dSetDup((set), __FILE__, __LINE__)
/* Appends the shape itself; the set takes it over. */
void shape2dSetAdd(shape2dSetDef *set, shape2dDef *shape);
/* Appends copies of all shapes of src in order; src unchanged. */
void shape2dSetAddSet(shape2dSetDef *dst, const shape2dSetDef *src);
/* Removes and frees shape index (later ones move down); out of range: nothing. */
void shape2dSetDel(shape2dSetDef *set, int index);
/* Removes and frees the first entry that is this shape; nothing when absent. */
void shape2dSetRm(shape2dSetDef *set, shape2dDef *shape);

/* --- chunks and files --- */

/* Payload sizes: a shape is its "curve2d " chunks, a set its "shape2d " chunks. */
int shape2dChunkSize(const shape2dDef *shape);
int shape2dSetChunkSize(const shape2dSetDef *set);
/* Write the whole chunk; 1 when every write succeeded. */
int writeShape2dChunk(FILE *file, const shape2dDef *shape);
int writeShape2dSetChunk(FILE *file, const shape2dSetDef *set);
/* Read a payload (called after the header) into an empty record, whose
   fields are overwritten. Curves are added in file order with shape2dAdd,
   children of other tags are skipped. Return the record, or null on bad
   data (a child overrunning the payload, a damaged curve, an early end of
   file) with the record left empty and nothing allocated. */
shape2dDef *readShape2dChunk(FILE *file, const chunkDef *header, shape2dDef *shape);
shape2dSetDef *readShape2dSetChunk(FILE *file, const chunkDef *header, shape2dSetDef *set);

/* A shapes file: exactly one "sha2dset" chunk, written through a temporary
   file (the old file stays whole on failure): 1 on success. */
int saveShape2dSet(const char *path, const shape2dSetDef *set);
/* A new set from such a file; null when it cannot be read or is damaged. */
shape2dSetDef *loadShape2dSet(const char *path);

#endif
