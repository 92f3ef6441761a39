/* Bezier patch objects: surfaces of cubic Bezier patches, four-sided (a 4 x
   4 grid of control points) or three-sided (a triangle of 10), sharing their
   control points, with the links that join patches along their sides and
   the continuity kept across each link. Ready-made objects (a flat square
   patch, a cube of six patches), the conversion of a mesh into patches, the
   copy, the tessellation into a mesh and the control net as a mesh, the
   move of one control point and the change of a link's continuity.

   Ownership: a patch object owns its three arrays; patches and links point
   into the object's own arrays. Every builder returns a new object owned by
   the caller (freePatch3dObj), every mesh a new mesh (freeObj3d). Indexes
   outside the object and unknown continuity values change nothing. */
#ifndef ZK3DPATCH_H
#define ZK3DPATCH_H

#include "3d.h"

/* Patch kinds. */
#define PATCH_FOUR_SIDED 0  /* pointIndexes[4 r + c]: grid row r, column c */
#define PATCH_THREE_SIDED 1 /* pointIndexes[0 .. 9]: rows of 1, 2, 3, 4 */

/* The side row of a link on a three-sided patch, which has no row of four
   points along its sides: moves and continuity changes pass such a link
   over. */
#define PATCH_NO_SIDE (-1)

/* Most steps per patch side of a tessellation. */
#define PATCH_MAX_STEPS 1024

struct patchLinkDef;

typedef struct patchDef {
  int kind;
  int pointIndexes[16];              /* a three-sided patch uses the first 10 */
  struct patchLinkDef *edgeLinks[4]; /* a three-sided patch uses the first 3 */
} patchDef;

/* One side shared by two patches, or the free side of one (patch2 ==
   patch1). continuity 0: the patches share the side; 1: each side point,
   its edge point and the matching side point of the other patch lie on one
   line; 2: the two side points mirror each other through the edge point. */
typedef struct patchLinkDef {
  patchDef *patch1;
  patchDef *patch2;
  int continuity;
  int edgePoints[4];  /* the control points of the side, in order */
  int side1Points[4]; /* in patch1, the point one row inside next to each */
  int side2Points[4]; /* the same in patch2 */
} patchLinkDef;

typedef struct patch3dDef {
  int nbPoints;
  point3dDef *points; /* their local positions are the geometry */
  int nbPatches;
  patchDef *patches;
  int nbLinks;
  patchLinkDef *links;
} patch3dDef;

/* One flat four-sided patch: the square of side size centred over the
   centre at the height centre z + size / 2, inner points a quarter of the
   size from the middle; its four links join it to itself. */
patch3dDef *patch3dSingle(float size, const vector3d *centre);
/* The cube of side size around the centre: 56 control points, six patches
   facing outwards and twelve links each joining two patches. */
patch3dDef *patch3dCube(float size, const vector3d *centre);
/* A deep copy whose patches and links point into its own arrays. */
patch3dDef *patch3dObjDup(const patch3dDef *object);
void freePatch3dObj(patch3dDef *object); /* none accepted */

/* The surface, each patch sampled on its own grid of (n + 1)^2 vertices
   (patches share no vertex) with n^2 quadrangles facing like the patch;
   face planes, bounding sphere and edge list computed. n is brought into 1
   .. PATCH_MAX_STEPS. None when the object is none, a patch names a point
   the object lacks or the mesh would not fit in memory. */
obj3dDef *patch3dToObj3d(const patch3dDef *object, int n);
/* The control net: vertex i is control point i; nine faces per patch
   (quadrangles of the grid, or the nine triangles of a three-sided patch).
   None as for patch3dToObj3d. */
obj3dDef *patch3dWrapToObj3d(const patch3dDef *object);

/* Moves control point index to the local position of point (whose whole
   record is copied) and, across every link between two patches whose
   continuity is 1 or 2, brings the matching side point of the other patch
   back onto the line (1) or the mirror image (2) through the edge point. */
void patch3dMoveCtrlPt(patch3dDef *object, int index, const point3dDef *point);
/* Sets the continuity (0, 1 or 2) of the first link between two patches
   whose side holds control point index, moving its side points to match
   when the continuity rises: to 1 they are lined up through their edge
   points keeping their distances, to 2 they become mirror images at their
   mean distance. Lowering it moves nothing. */
void patch3dChangeContinuity(patch3dDef *object, int index, int continuity);

/* The mesh as patches: one per face of its split into triangles and
   quadrangles (obj3dTriangleAndQuadrangle), placed so that the surface
   starts as the faces themselves: control points are the vertices, two
   points at the thirds of every edge shared by the patches on both sides,
   and inner points interpolated across each face. Links follow the edges
   at continuity 0, with the side rows of four-sided patches filled and
   those of three-sided ones PATCH_NO_SIDE. A mesh without an edge list
   gets one on the working copy. None for none, or for a mesh whose faces
   name vertices it lacks. */
patch3dDef *obj3dToPatch3d(const obj3dDef *mesh);

#endif
