/* A plane in space: the points p with normal.local . p = d, normal a unit
   vector; "in front" means normal . p > d. The same layout as a face's
   normal and plane distance, so a face's plane can be handed on as one. */
#ifndef ZKPLANE3D_H
#define ZKPLANE3D_H

#include "3dmath.h"

typedef struct {
  point3dDef normal;
  float d;
} plane3dDef;

#endif
