/* The per-object stages of the renderer: carrying an object's vertices,
   normals, bounding-sphere centres and face normals into world or view
   space while deciding which faces turn towards the viewer; perspective and
   isometric projection to screen offsets from the centre; and the light
   preparation (light, direction, fall-off distance and fog) that shading
   reads per object. Also the in-place transform of a mesh. */
#ifndef PROJECT3D_H
#define PROJECT3D_H

#include "3d.h"
#include "3dlight.h"

/* Each returns the milliseconds it took and adds them to time3d. */
int object3dToView(obj3dDef *object, const matrix3d *localToView);
int object3dToWorld(obj3dDef *object, const matrix3d *localToWorld);
int object3dWorldToView(obj3dDef *object, const matrix3d *worldToView);
/* light: already in view space (its position's view part, and for a spot
   its direction's view part). */
int projectObject3d(obj3dDef *object, light3dDef *light);
int projectIsoObject3d(obj3dDef *object, light3dDef *light);

/* The face's outline in colour 0 into the renderer's canvas. */
void drawPoly(const face3dDef *face, const point3dDef *vertices);

/* Bakes m into the object's local vertices and normals, then recomputes
   face normals and the bounding sphere. */
void transformObject(obj3dDef *object, const matrix3d *m);

#endif
