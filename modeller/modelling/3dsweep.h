/* Sweeps: meshes made by moving a 2D profile or shape through space. The
   lathe turns an open profile about an axis in its own plane and closes
   its ends at the axis; the closed lathe turns a closed profile a full turn
   about the z axis; the skin lets every outline point of a shape follow
   its own turned copy of a 3D path; the extrusion carries the faces of a
   shape along a 3D path.

   Each builder returns a new mesh that the caller owns (freeObj3d), with
   face planes, bounding sphere and edge list computed, faces made by
   newFace3d with their defaults and turned outward, and no texture. The
   shapes, curves and polygons passed in are only read. A builder returns
   none when its input gives nothing to build: an absent or empty shape or
   profile, a lathe profile of fewer than three points, a path of fewer
   than two points, or a mesh too large to allocate. Step counts are
   clamped to 3 .. 360: angles are whole degrees (step k of a at k 360 / a
   by integer division), so more steps would only repeat rings. */
#ifndef ZK3DSWEEP_H
#define ZK3DSWEEP_H

#include "2dpoly.h"
#include "2dshape.h"
#include "3d.h"
#include "3dcurve.h"
#include "3dpoly.h"

#define SWEEP_MIN_STEPS 3
#define SWEEP_MAX_STEPS 360

/* The lathe of the shape's first curve, flattened with subdivision steps
   per stretch (below 1 counts as 1), turned in steps about the direction
   axis (normalised; none for a zero axis). The end of the profile nearer
   the line through the origin along the axis is the pivot: the mesh is
   placed so that it lies at the origin, on the rotation axis, and it
   becomes one vertex; the other end does too when it also lies on that
   axis, and otherwise gives a ring. Vertices point by point along the
   profile, a ring of steps vertices per point; faces band by band from
   the first end (triangles at a collapsed end, quadrangles otherwise),
   those of the first and of the last band first. Coplanar neighbouring
   faces are then merged where merge3dFaces allows it and the mesh is
   smoothed with a crease angle of one step. */
obj3dDef *build3dRotate(const shape2dDef *shape, int steps, const point2dDef *axis, int subdivision);

/* The closed lathe of the shape's first curve (subdivision as above),
   treated as closed even when the curve is open, about the z axis. The
   profile is centred on its mean (mx, my); when mx > 0 it is mirrored
   about its mean x first. Vertex k n + i is profile point i turned by step
   k; face k n + i joins points i, i + 1 of steps k, k + 1. None when mx is
   0 (every step would coincide). Merge pass and smoothing as the lathe's. */
obj3dDef *build3dClosedRotate(const shape2dDef *shape, int steps, int subdivision);

/* The skin: the shape's outline polygons (shapeSubdivision) and the path's
   polygon (pathSubdivision). Each outline point j follows a copy of the
   path turned about the vertical through the path's first point by the
   angle of its direction back along the outline; vertex p Vs + j (Vs
   outline points) sits at the point plus the turned path's horizontal
   offset, at the path's height. Faces: the start cap (the shape's faces on
   the first ring) when asked, the side quadrangles step by step and loop
   by loop, the end cap (reversed) when asked. Polygons of a single point
   make no side faces. None when a cap is asked and the shape gives no
   face. */
obj3dDef *build3dSkin(const shape2dDef *shape, const curve3dDef *path, int shapeSubdivision, int pathSubdivision,
                      int startCap, int endCap);

/* The skin of count bare polygons along the path's points, without caps;
   each point's turn follows the chord between its neighbours. None when a
   polygon pointer is absent. */
obj3dDef *build3dSkin2(int count, const polygon2dDef *const *polygons, const polygon3dDef *path);

/* The extrusion: at every path point p a copy of the shape's faces turned
   from +z onto the path's direction there (the shortest turn, to the
   nearest whole degree) and placed on the point; vertices p Vs ..; faces
   the start cap (facing back), the side quadrangles (none for a polygon of
   a single point), the end cap (facing forward). With convex, the cap faces are split into convex faces (the
   pieces take their face's place). Where path points repeat, a section
   keeps the direction of the one before it. */
obj3dDef *build3dExtrude(const shape2dDef *shape, const curve3dDef *path, int convex, int shapeSubdivision,
                         int pathSubdivision);

#endif
