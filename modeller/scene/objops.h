/* Operations on whole scene objects: transforms that keep the object's
   bookkeeping (centre, maximum corner, pivot, skeleton, accumulated
   matrix) in step with its mesh, mirroring, face inversion, random
   perturbation, triangulation, placing one object against a face of
   another, the bounding box, deleting the selection, and merging objects
   into one that can be split back into its sources, with the "csgmerge"
   chunk.

   The transforms change the object in place; merging and splitting make
   new objects and leave their inputs to the caller. Readers check every
   count and child against the payload and return 0 on bad data. */
#ifndef OBJOPS_H
#define OBJOPS_H

#include <stdio.h>

#include "chunk.h"
#include "csg3d.h"
#include "edit3d.h"

/* Transforms mesh (vertices and normals), max, center, pivot, skeleton,
   the morph targets' displacements and the texture projectors by m and
   composes m after the object's matrix. */
void editObj3dTransform(editObj3dDef *obj, const matrix3d *m);
/* Transforms a freshly built mesh, max and center by the object's own
   matrix (pivot, skeleton and matrix stay: they were carried by every
   transform already). */
void editObj3dUpdate(editObj3dDef *obj);
void editObj3dTranslate(editObj3dDef *obj, float dx, float dy, float dz);
/* Whole degrees about x, y and z (taken modulo 360, each right-handed),
   about the centre. The three turns compose as the renderer's rotation
   matrix composes its angles. */
void editObj3dRotate(editObj3dDef *obj, int ax, int ay, int az, const vector3d *centre);
void editObj3dScale(editObj3dDef *obj, float sx, float sy, float sz, const vector3d *centre);
/* Mirrors in the plane where coordinate axis (0 x, 1 y, 2 z) is value; the
   faces keep facing out and the morph targets push the mirrored way.
   Pivot, skeleton and matrix are not changed. */
void obj3dSymetry(editObj3dDef *obj, int axis, float value);
/* Turns every face of the selected objects inside out. */
void invert3dFaces(edit3dDef *edit);
/* Moves each face along its normal by a random amount in [-amplitude,
   amplitude), then makes the faces planar again and smooth. */
void editObj3dPerturb(editObj3dDef *obj, float amplitude);
/* obj3dTriangulate of the object's mesh: 0 when it was left as it was. */
int editObj3dTriangulate(editObj3dDef *obj);
void editObj3dTriangleAndQuadrangle(editObj3dDef *obj);
/* The rigid motion turning direction d onto n (to the whole degree) and
   bringing p onto t; nothing for degenerate directions. */
void editObj3dMove(editObj3dDef *obj, const vector3d *p, const vector3d *d, const vector3d *t, const vector3d *n);
/* Moves b so that the centre of its face fb lies on the centre of a's face
   fa, the two faces facing each other. */
void editObj3dStickFace(editObj3dDef *a, int fa, editObj3dDef *b, int fb);
/* Centre and maximum corner from the mesh's vertices (zero for none). */
void editObj3dCenterMax(editObj3dDef *obj);
/* Frees the selected objects (object selection only); empties the selection. */
void delSelected3dObj(edit3dDef *edit);

/* A new kind-35 object of the objects of the list, in list order. */
editObj3dDef *merge3dObjects(listDef *objects, const char *name);
/* Sets *out to the objects rebuilt from a merged object (in the reverse of
   the merge order), or to null for another kind, a missing merge record,
   or shares that no longer fit the mesh. */
void unmerge3dObjects(const editObj3dDef *merged, listDef **out);

int csg3dMergeChunkSize(const csg3dMergeDef *merge);
int writeCsg3dMergeChunk(FILE *file, const csg3dMergeDef *merge);
/* Fills a zeroed merge record. */
int readCsg3dMergeChunk(FILE *file, const chunkDef *header, csg3dMergeDef *merge);

#endif
