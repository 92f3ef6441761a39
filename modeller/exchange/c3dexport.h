/* One mesh written as C source: static initialisers of the object library's records, in the field order of its header
 * "3d.h". */
#ifndef C3DEXPORT_H
#define C3DEXPORT_H

#include <stdio.h>

#include "3d.h"

/* Writes the mesh's raw materials (other than the two built-in ones, one
   definition per id: faces of another record with the same id refer to
   the first), vertices, normals, per-face index and texture position arrays,
   faces, edges and the mesh record, every name starting with the prefix
   made a C identifier (characters other than letters, digits and "_"
   become "_"; a leading digit or an empty prefix gets a "_" in front).
   Material names are written as escaped string literals; a value that is
   not a finite number is written as 0. Arrays that would be empty are not
   written and the records point at NULL instead. Faces use the rasteriser
   names of faceDrawFuncName. The file includes "3d.h" and "3dface.h" and
   refers to defaultMat, defaultSmoothMat and the rasterisers, which the
   program that compiles it provides.
   Sets the exported mark of the faces' materials. Through the safe
   writer: 1 when written whole, 0 when the file cannot be made or a write
   failed (an existing file then stays as it was). */
int save3dObjectInC(const char *path, const obj3dDef *mesh, const char *prefix);

/* The name of a rasteriser: that of its drawing mode in
   draw3dFaceFuncNameList (an RGB rasteriser under its mode's canvas
   name), "draw3dFaceNoShading" for one in neither table. */
const char *faceDrawFuncName(draw3dFaceFunc func);

/* One material initialiser named <prefix>Mat<id> (the prefix as given). */
void printRawMaterialInC(const rawMaterialDef *material, const char *prefix, FILE *file);

#endif
