/* Bevels: a vertex, or an edge with its two ends, is cut off the mesh and
   replaced by a cap face whose corners sit on the edges that leave it. The
   edits are made in place (the bevelled vertices leave the mesh, every
   higher vertex index going down); each returns the moving-vertex array
   (meshface.h, owned by the caller, freeLinearVertexMoveArray) that slides
   the cap's corners along those edges so that the user sets the bevel's
   size. Faces keep their attributes: their normal indexes and texture
   positions are rebuilt for their new corners, and the cap takes its
   attributes from a face it borders. */
#ifndef ZK3DBEVEL_H
#define ZK3DBEVEL_H

#include "3d.h"
#include "meshface.h"

/* Replaces vertex a by a cap with one corner on each edge around it, made
   at the middle of the edge; the faces around a each take two cap corners
   in its place. Moving the array with factor f puts corner k f of the way
   from a to its k-th neighbour. None, with the mesh unchanged, when the
   mesh is none, a names no vertex, fewer than two faces use a, its
   neighbours cannot be put in one order around it, or the mesh's arrays
   would grow past one block. */
linearVertexMoveArrayDef *obj3dBevelVertex(obj3dDef *object, int a);

/* Replaces the edge a-b and both its ends by a cap with one corner on each
   edge leaving a or b, at half the depth of the nearest of their far ends
   below the edge (measured along the mean normal of the edge's two faces);
   the edge's faces keep their corner counts, the other faces around a and b
   gain one. Moving the array with factor 1 brings every corner to that
   depth (on a flat surface, to the far end of its edge). None, with the
   mesh unchanged, when the mesh is none, a or b names no vertex, the mesh
   has no edge a-b in its edge list, the faces around the edge do not close
   a ring around it, or the mesh's arrays would grow past one block. */
linearVertexMoveArrayDef *obj3dBevelEdge(obj3dDef *object, int a, int b);

#endif
