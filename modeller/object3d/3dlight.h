/* The light and the camera of the 3D library. The renderer copies lights
   whole and lights faces with them; the scene stores them as chunks
   (3dsave.h). A scene light record begins with a light3dDef. */
#ifndef ZK3DLIGHT_H
#define ZK3DLIGHT_H

#include "3dmath.h"

typedef struct light3dDef {
  point3dDef position;  /* only local is stored; the renderer fills view */
  float intensity;      /* 1.0 for a new scene light */
  int red, green, blue; /* 0..255 */
  /* Full light up to fallOffStart, none from fallOffEnd on; in use only
     when fallOffStart >= 0 and fallOffEnd > 0. The squares are kept for
     the shading. */
  float fallOffStart, fallOffEnd;
  float fallOffStart2, fallOffEnd2;
  int spot;             /* 1 spot light, 0 point light */
  point3dDef direction; /* spot axis; only local is stored */
  /* Cone half-angles in whole degrees 0..359 and their cosines. */
  int innerAngle, outerAngle;
  float cosInner, cosOuter;
} light3dDef;

typedef struct camera3dDef {
  point3dDef position;
  point3dDef direction; /* unit vector towards the aimed point */
  point3dDef up;        /* unit vector orthogonal to direction */
} camera3dDef;

/* Frees one light record made through the tracked allocator; null accepted. */
void freeLight(light3dDef *light);

#endif
