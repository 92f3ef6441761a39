/* Plane picking through three vertices and the ghost objects of the duplicate tools: the handler that picks the three
   vertices of a plane, and the handler that moves, rotates and scales the edit state's guide object with its three
   handles.

   Both work on the global edit state (edit3d): the picks are selection
   entries naming vertices of the first entry's object, the guide is
   edit3d.guideObj (its placement matrix changed in place; a guide that is
   absent makes the handler do nothing). Everything runs on the modeller's
   logic thread. */
#ifndef ED3DPLAN_H
#define ED3DPLAN_H

#include "3deddraw.h"

/* The three latest vertex picks, latest first, in the first three entries;
   a vertex already among them, or one in line with the two latest, is
   refused. */
int ed3ddraw3VtxSelEv(int type, int x, int y, int key, grObjDef *view);
/* The ghost's handles: centre (move), rotate and scale; name starts the
   texts shown. */
int ed3ddrawTmpObjEv(int type, int x, int y, int key, grObjDef *view, const char *name);

/* The ghost drag state, shared by the four views. */
typedef struct {
  int mode;       /* -1 none, 0 move, 1 rotate, 2 scale */
  matrix3d start; /* the placement at the press */
  matrix3d delta; /* the transform on top of it */
} ed3dPlanDragDef;

extern ed3dPlanDragDef ed3dPlanDrag;
void ed3ddrawPlanResetDrag(void);
/* Registers the handlers of actions 75, 144 ("Ellipse") and 145 ("Rect"). */
void ed3ddrawPlanRegister(void);

#endif
