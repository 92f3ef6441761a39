/* The script library of 3D vectors, points and matrices: vector3d and
   point3d (one point record of ten words; the functions read and write x, y
   and z and copy all ten words) and matrix3d (twelve floats, three rows of
   rotation and translation).

   Every function takes handles (zkmbind.h). A null, stale or foreign
   handle is taken as null: getters give 0, operations and setters do
   nothing, creators that need it give null. The result of an operation may
   be one of its operands. Records made here belong to the script (freed by
   its Free functions or with its machine); references into host records
   cannot be freed. */
#ifndef ZKSVEC3D_H
#define ZKSVEC3D_H

#include <stdint.h>

#include "zkscript.h"

uint32_t zksVector3dNew(scriptMachineDef *m);
uint32_t zksVector3dDup(scriptMachineDef *m, uint32_t v);
void zksVector3dFree(scriptMachineDef *m, uint32_t v);
void zksVector3dCopy(scriptMachineDef *m, uint32_t dst, uint32_t src);
float zksVector3dGetX(scriptMachineDef *m, uint32_t v);
float zksVector3dGetY(scriptMachineDef *m, uint32_t v);
float zksVector3dGetZ(scriptMachineDef *m, uint32_t v);
void zksVector3dSetX(scriptMachineDef *m, uint32_t v, float x);
void zksVector3dSetY(scriptMachineDef *m, uint32_t v, float y);
void zksVector3dSetZ(scriptMachineDef *m, uint32_t v, float z);
float zksVector3dLen(scriptMachineDef *m, uint32_t v);
/* A zero vector stays as it is. */
void zksVector3dNormalise(scriptMachineDef *m, uint32_t v);
void zksVector3dNeg(scriptMachineDef *m, uint32_t v);
void zksVector3dScale(scriptMachineDef *m, uint32_t v, float s);
float zksVector3dDot(scriptMachineDef *m, uint32_t v1, uint32_t v2);
void zksVector3dCross(scriptMachineDef *m, uint32_t result, uint32_t v1, uint32_t v2);
void zksVector3dAdd(scriptMachineDef *m, uint32_t result, uint32_t v1, uint32_t v2);
void zksVector3dSub(scriptMachineDef *m, uint32_t result, uint32_t v1, uint32_t v2);
/* Per component the smaller (larger) value, v1's when equal. */
void zksVector3dMin(scriptMachineDef *m, uint32_t result, uint32_t v1, uint32_t v2);
void zksVector3dMax(scriptMachineDef *m, uint32_t result, uint32_t v1, uint32_t v2);
/* result = rotation part of mat applied to a (no translation). */
void zksVector3dTransform(scriptMachineDef *m, uint32_t result, uint32_t a, uint32_t mat);
/* result = mat applied to a with its translation. */
void zksPoint3dTransform(scriptMachineDef *m, uint32_t result, uint32_t a, uint32_t mat);

/* The identity. */
uint32_t zksMatrix3dNew(scriptMachineDef *m);
/* Angles in whole degrees, brought into 0..359. */
uint32_t zksMatrix3dNewRotate(scriptMachineDef *m, int32_t alpha, int32_t beta, int32_t gamma);
/* Null for a null axis (which should be of length 1). */
uint32_t zksMatrix3dNewAxeRotate(scriptMachineDef *m, uint32_t axe, int32_t angle);
uint32_t zksMatrix3dNewScale(scriptMachineDef *m, float sx, float sy, float sz);
/* The move taking orgPos to endPos and orgDir to endDir; null when an
   argument is null; the identity when no rotation axis exists. */
uint32_t zksMatrix3dMoveTo(scriptMachineDef *m, uint32_t orgPos, uint32_t orgDir, uint32_t endPos, uint32_t endDir);
uint32_t zksMatrix3dDup(scriptMachineDef *m, uint32_t mat);
void zksMatrix3dFree(scriptMachineDef *m, uint32_t mat);
/* Element 0..11; 0 outside. */
float zksMatrix3dGetElem(scriptMachineDef *m, uint32_t mat, int32_t pos);
void zksMatrix3dSetElem(scriptMachineDef *m, uint32_t mat, int32_t pos, float v);
/* Rotation of result = rotation of b after rotation of a, translation 0. */
void zksMatrix3d3x3Mul(scriptMachineDef *m, uint32_t result, uint32_t a, uint32_t b);
/* result = b after a. */
void zksMatrix3d4x4Mul(scriptMachineDef *m, uint32_t result, uint32_t a, uint32_t b);
void zksMatrix3dInvert(scriptMachineDef *m, uint32_t mat);
void zksMatrix3dNormalise(scriptMachineDef *m, uint32_t mat);

/* Registers vector3d, point3d and matrix3d with their functions and
   typed containers, each in its documentation section. */
int zkscriptSetVector3dLib(scriptMachineDef *m);

#endif
