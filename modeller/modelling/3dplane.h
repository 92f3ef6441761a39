/* Planes and the plane cut: the front part of a mesh cut by a plane and
   closed by cap faces along the cut, the same cut restricted to some edges,
   the gathering of the edges behind a plane from some vertices, the
   vertices in front of one plane or of several, the plane through three
   points, a point projected on a plane and plane coordinates of points.
   Everything reads local coordinates. New meshes and lists belong to the
   caller (freeObj3d, freeList); the source mesh is only read. */
#ifndef ZK3DPLANE_H
#define ZK3DPLANE_H

#include "3d.h"
#include "list.h"
#include "plane3d.h"

/* Vertices within this distance of a plane count as on it. */
#define PLANE_CUT_TOLERANCE 0.01f

/* A new mesh of the part of the source in front of the plane (vertices on
   the plane kept), closed by cap faces along the cut that face away from
   the kept part and are split into convex faces. Loops of the cut inside an
   odd number of others are holes: each outline's cap leaves out the holes
   inside it, so a cut through a hollow section (a ring) stays closed. Faces keep their
   attributes (cut faces get interpolated texture positions and normals);
   caps take the colour, levels and material of the source's first face.
   A mesh with no vertices when nothing lies in front; none for none. */
obj3dDef *obj3dPlaneCut(const obj3dDef *object, const plane3dDef *plane);
/* The same cut where only the listed edges (pointers to the mesh's edge
   records) are cut; the ends of every other edge are kept. */
obj3dDef *segListPlaneCut(const obj3dDef *object, listDef *edges, const plane3dDef *plane);
/* From the listed vertices, the edges reached through vertices behind or
   on the plane: a new list of pointers to the mesh's edge records, the last
   gathered first; none when an argument is none. */
listDef *planeSegList(const obj3dDef *object, const plane3dDef *plane, listDef *vertices);
/* A new list of the vertices strictly in front of the plane, greatest
   index first. */
listDef *verticesInsidePlane(const obj3dDef *object, const plane3dDef *plane);
/* A new list of the vertices in front of every plane of the list (elements
   plane3dDef pointers); none for no plane or as soon as none is left. */
listDef *verticesInsidePlaneList(const obj3dDef *object, listDef *planes);
/* The plane through the three points, its normal (p0 - p1) x (p0 - p2)
   normalised: 1, or 0 when the points are too nearly on one line (the
   normal then holds the product and d is untouched). */
int planeThrough3Points(const vector3d *p0, const vector3d *p1, const vector3d *p2, plane3dDef *plane);
/* Moves p onto the plane along its normal; returns p. */
vector3d *projectPoint(vector3d *p, const plane3dDef *plane);
/* Sets the view x and y of each point to its local coordinates along two
   unit axes of the plane with this normal; returns count. */
int pointsTo2dViewCoord(int count, point3dDef *points, const vector3d *normal);

#endif
