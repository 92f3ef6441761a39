/* Cutting a mesh along its texture seams into pieces that each hold their
   own copy of the vertices they use, so that every vertex of a piece has
   one texture position: what the formats with one mapping coordinate per
   vertex need before a mesh is written. */
#ifndef TEXSPLIT_H
#define TEXSPLIT_H

#include "3d.h"
#include "list.h"

/* 1 when the edge whose ends stand at places a1, b1 of face f1 and a2, b2
   of face f2 is no texture seam: either face has no texture, or both use
   the same texture index and agree on the texture positions at both ends. */
int edgeTextureContinuous(const face3dDef *f1, const face3dDef *f2, int a1, int b1, int a2, int b2);

/* A new list (never empty) of new meshes, owned by the caller (freeObj3d
   each, then the list): one copy of the mesh when it has no texture, no
   edge list or no seam; otherwise one piece per region of faces joined
   across continuous edges, the piece grown last first. A piece's vertices
   keep their relative order; each textured face keeps its own texture map
   (the pieces' texture arrays point at the mesh's maps, not copies). The
   mesh is not changed. Edges naming faces or vertices outside the mesh are
   taken as seams. */
listDef *textureSplitObj3d(const obj3dDef *mesh);

#endif
