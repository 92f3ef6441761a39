/* Deformers: blend, twist, stretch, shear and tube place the control points
   of the view editor's deformation lattice from their rest positions and
   the deformer's parameters (a new call replaces the last deformation),
   then hand the lattice to the view editor's update hook
   (edit3dHooks.ed3ddrawDeformUpdate) and return its result.

   The lattice and the path belong to the caller. A lattice with a cell
   count below 1 or without control points gives 0 and is left alone, as
   does a tube path with fewer than two on-curve points. */
#ifndef DEFORM3D_H
#define DEFORM3D_H

#include "2dpoly.h"
#include "3dcurve.h"
#include "3dmath.h"

/* The lattice the deformers write: (cellsX + 1) x (cellsY + 1) x
   (cellsZ + 1) control points, layer k outermost, then row j, column i
   innermost; only their local positions are written. */
typedef struct ed3ddrawDeformDef {
  int cellsX, cellsY, cellsZ;
  vector3d boxMin, boxMax; /* box of the selected objects */
  point3dDef *controlPoints;
} ed3ddrawDeformDef;

/* The rest position of control point (i, j, k). */
void deformRestPosition(const ed3ddrawDeformDef *lattice, int i, int j, int k, vector3d *out);

/* Each layer turns about the bend axis (parallel to x at y = maxY + radius,
   z = minZ) by angle * k / cellsZ whole degrees. */
int blendDeformer(ed3ddrawDeformDef *lattice, int angle, float radius);
/* Each layer turns about the vertical axis through the box centre by
   angle * k / cellsZ whole degrees. */
int twistDeformer(ed3ddrawDeformDef *lattice, int angle);
/* Each layer moves away from the vertical centre axis by five times the
   profile's x at the layer's height (profile points in increasing y). */
int stretchDeformer(ed3ddrawDeformDef *lattice, const polygon2dDef *profile);
/* Layer k moves by (dx, dy) * k / cellsZ. */
int shearDeformer(ed3ddrawDeformDef *lattice, float dx, float dy);
/* The layers follow the path, three per path segment, their up direction
   turned to the path's direction. */
int tubeDeformer(ed3ddrawDeformDef *lattice, const curve3dDef *path);

/* The stretch profile's x at height h (Catmull-Rom sampled in steps of
   0.05); 0 without a profile of two points. */
float deformProfileValue(const polygon2dDef *profile, float h);

#endif
