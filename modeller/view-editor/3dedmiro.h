/* The mirror tool of the 3D views: three picked vertices spanning the mirror plane, the plane thickness, and the
 * overlay marking the vertices on the plane. */
/* The picks are the first three entries of the global edit state's
   selection (newest first), all naming vertices of the first entry's
   object; the thickness is edit3d.mirorThickness, shared with the mirror
   panel. The handler keeps only the press of a thickness drag. Nothing is
   owned here; entries made are owned by the selection. Everything runs on
   the modeller's logic thread. */
#ifndef ED3DMIRO_H
#define ED3DMIRO_H

#include "3deddraw.h"

/* The mirror plane of the first three entries: unit normal n =
   normalise((V2 - V1) x (V2 - V3)) and distance d = n . V2 (V1 the first
   entry's vertex). 0 (n and d untouched) with fewer than three entries, an
   index outside the first entry's mesh, or collinear picks. */
int ed3ddrawMirorPlane(vector3d *n, float *d);

/* 1 when the overlay marks the vertex of the first entry's mesh: a plane
   exists, the vertex is none of the three picks, and it lies within the
   thickness of the plane (|n . V - d| < thickness). */
int ed3ddrawMirorOnPlane(int vertex);

/* The handler of actions 12 (pick) and 14 (thickness). */
int ed3ddrawMirorEv(int type, int x, int y, int key, grObjDef *view);
/* Boxes at the vertices of the first entry's mesh that lie within the
   thickness of the plane, the three picks excepted; nothing without a
   plane. */
void ed3ddrawMirorDraw(grObjDef *view);

/* The drag state of the thickness drag, shared by the four views: the
   press x (-1: none) and the thickness then. */
typedef struct {
  int pressX;
  float pressThickness;
} ed3dMiroDragDef;

extern ed3dMiroDragDef ed3dMiroDrag;
void ed3ddrawMiroResetDrag(void);
/* Registers the handler and the overlay for actions 12 and 14. */
void ed3ddrawMiroRegister(void);

#endif
