/* The beam ribbon: a two-point beam object turned into a flat ribbon mesh
   facing the viewer. The result is a new mesh owned by the caller. */
#ifndef BEAM3D_H
#define BEAM3D_H

#include "3d.h"

/* Six vertices and three faces around the beam from vertex 0 to vertex 1,
   half width h, turned by the viewing matrix; NULL for a NULL beam or one
   with fewer than two vertices. */
obj3dDef *beamObj3dToObj3d(const obj3dDef *beam, float h, const matrix3d *view);

#endif
