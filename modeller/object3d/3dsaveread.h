/* What the object chunk reader and the older object file reader share. */
#ifndef ZK3DSAVEREAD_H
#define ZK3DSAVEREAD_H

#include <stdint.h>

#include "3d.h"

/* Until the whole mesh is read, an edge's faces hold their stored numbers
   (turned into pointers once the faces are known). */
static inline face3dDef *storedIndex(int index) { return (face3dDef *)(intptr_t)index; }
static inline int indexStored(const face3dDef *face) { return (int)(intptr_t)face; }

/* Checks every index of a mesh once all of it is read and turns the edges'
   stored face numbers into pointers; 0 when one names nothing. A texture
   number naming no texture (a mesh saved after losing its maps) leaves the
   face untextured. */
int check3dReadMesh(obj3dDef *mesh);
/* Frees the arrays of a mesh being read, texture maps included. */
void free3dReadMesh(obj3dDef *mesh);
/* Hands the arrays and spheres of a mesh read over to the caller's mesh. */
void take3dReadMesh(obj3dDef *mesh, const obj3dDef *read);
/* Forgets the arrays (counts 0, no arrays, no spheres). */
void clear3dReadMesh(obj3dDef *mesh);

#endif
