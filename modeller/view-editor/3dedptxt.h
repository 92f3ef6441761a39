/* The texture projector tool of the 3D views: the guide's handler and drawing, the carrying of the guide's placement
 * over to the current projector with the re-projection of its textures, and the handler of a running script tool. */
/* The tool works on the global edit state: its guide (edit3d.guideObj: the
   outline mesh, placement matrix, rotation matrix2, centre position1,
   scale position2 and three handles: centre, rotate, scale), the textured
   object (edit3d.projObj) and its current projector (edit3d.projection).
   The guide and projector belong to the edit state and the object; nothing
   is owned here. A projector that is not one of the textured object's, or
   an object no longer in the scene, is left alone. Guide scales stay at
   0.001 or more, so that no projection divides by a zero extent.
   Everything runs on the modeller's logic thread. */
#ifndef ED3DPTXT_H
#define ED3DPTXT_H

#include "3deddraw.h"

/* The smallest scale of the guide on each axis. */
#define ED3D_PROJ_MIN_SCALE 0.001f

/* The guide's placement becomes T(centre) * rotation * S(scale) (scales
   raised to the minimum first); then, with a current projector of the
   textured object, its centre, orientation and extent (scale x 10) are the
   guide's and its colour texture is projected again over its faces (all
   of them for an empty face list) and its gloss texture set on them. */
void updateTextureProjection(edit3dDef *edit, drawObj3dDef *guide);

/* The handler of action 1024 (the guide's handles: move, rotate, scale). */
int ed3ddrawTextureProjEv(int type, int x, int y, int key, grObjDef *view);
/* The guide's outline and handles drawn into the view. */
void ed3ddrawTextureProjDraw(grObjDef *view);
/* The handler of action 1280: only the view's popup. */
int ed3ddrawScriptModifierEv(int type, int x, int y, int key, grObjDef *view);

/* The drag state, shared by the four views. */
typedef struct {
  int mode; /* -1 none, 0 move, 1 rotate, 2 scale */
  matrix3d startPlacement;
  matrix3d startRotation;
  vector3d startScale;
} ed3dPtxtDragDef;

extern ed3dPtxtDragDef ed3dPtxtDrag;
void ed3ddrawPtxtResetDrag(void);
/* Clears the drag state and registers the handlers of actions 1024 and
   1280 and the guide's overlay. */
void ed3ddrawPtxtRegister(void);

#endif
