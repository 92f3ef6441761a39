/* Subdivision surfaces: one level of weighted Catmull-Clark subdivision of
   a control mesh, keeping creases through the vertex and edge weight bytes.

   The result is a new mesh owned by the caller (freeObj3d), with the vertex
   normals of its faces' smoothing groups; the input is left unchanged. It
   shares the input's texture pointers (a mesh never owns them). Non-manifold
   input (an edge on more than two faces, a face using a vertex twice, an
   edge whose faces do not hold it, a face without corners) gives some mesh
   without any array overrun. NULL for a null mesh, a face naming a vertex
   outside the mesh, or a result whose arrays would pass 2 GiB. */
#ifndef SUBDIV3D_H
#define SUBDIV3D_H

#include "3d.h"

/* Output numbering: vertices V + E + F (input vertex i moved, edge point
   V + e, face point V + E + f); one quadrilateral per face corner, those of
   one face consecutive; four edges per input edge, three for a border edge. */
obj3dDef *obj3dSubdivisionSurface(obj3dDef *mesh);

#endif
