/* Whole-mesh tools: the mirror that welds a mesh to its reflection in a
   plane, and one smoothing step that refines every face into quadrangles
   and moves every vertex to a blend of the surrounding face centres. */
#ifndef ZK3DTOOLS_H
#define ZK3DTOOLS_H

#include "3d.h"
#include "3dplane.h"

/* The quadratic Bezier point of three positions at t: a record whose other
   fields are zero. */
point3dDef smoothBezierPoint(const vector3d *p0, const vector3d *p1, const vector3d *p2, float t);
/* A new mesh (owned by the caller, freeObj3d): the source and its
   reflection in the plane, sharing the vertices within tolerance of the
   plane; faces lying wholly in the plane are left out, mirrored faces run
   reversed so that they face outwards. It shares the source's texture maps
   and has no edge list. The source is not changed. None for none, and
   none when the result's vertices, normals or faces would be more than one
   block holds (past some 6.39 million mirrored faces). */
obj3dDef *mirorObj3d(const obj3dDef *object, const plane3dDef *plane, float tolerance);
/* Refines the mesh in place by one smoothing step: a face of n corners
   becomes n flat, untextured quadrangles with its colour, levels and
   material; the mesh gets a new edge list. Needs a current edge list: when
   a face edge is missing from it, the mesh is left unchanged (0), as it is
   when the quadrangles or points would be more than one array holds (-1;
   some twelve million quadrangles). A vertex held by fewer than two faces
   keeps its position. 1 when smoothed. Takes time linear in the mesh's
   size for vertices of bounded valence. */
int smoothObj3d(obj3dDef *object);

#endif
