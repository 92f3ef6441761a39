/* The Bezier patch tool of the 3D views: the control net, surface and selected control points drawn over the scene,
 * control points selected and dragged with the surface tessellated again at every step; and the architectural plan
 * mode, whose drawing and events do nothing. */
/* The tool edits the patch object of the global edit state (edit3d.patch)
   with its surface (patchObj, tessellated at patchSteps), its control net
   (patchNetObj) and the display flags (patchViewMode: 1 net and selected
   points, 2 surface, 3 both). The edit state owns them; a drag frees and
   makes again only the two meshes. Selection entries name control points
   by index (no object) and are owned by the selection list. The press
   positions of a drag are a tracked block owned by the drag state, freed
   at the release or by the clean-up. No undo step is pushed and no log
   line written. Without a patch object every event and drawing does
   nothing. Everything runs on the modeller's logic thread. */
#ifndef ED3DPATC_H
#define ED3DPATC_H

#include "3deddraw.h"
#include "3dpatch.h"

/* Draws the patch object into the view. */
void ed3ddrawPatchDraw(grObjDef *view);
/* Actions 176 (select), 177 (move) and 191; returns 1. */
int ed3ddrawPatchEv(int type, int x, int y, int key, grObjDef *view);
/* The plan mode (actions 128 to 143): the view's mapping, nothing else. */
void ed3ddrawArchDraw(grObjDef *view);
int ed3ddrawArchEv(int type, int x, int y, int key, grObjDef *view);

/* One selected control point's position at the press. */
typedef struct {
  int index;
  vector3d position;
} ed3dPatchPressDef;

/* The drag state, shared by the four views: the chosen control point (-1:
   none) and the press positions of the selected ones. */
typedef struct {
  int chosen;
  vector3d chosenPress;
  int nbPress;
  ed3dPatchPressDef *press;
} ed3dPatchDragDef;

extern ed3dPatchDragDef ed3dPatchDrag;
/* Ends a drag (the clean-up of the patch actions). */
void ed3ddrawPatchResetDrag(void);
/* Enters action 176 or 177 on the edit state's patch object: ends the
   clean-up of the tool in progress, makes the surface (at 8 steps when
   none are set) and the net when they are missing, shows both when no
   display flag is set, registers this tool's clean-up and applies the
   action. 0 and nothing changed without a patch object. */
int ed3ddrawPatchStart(int action);
/* Registers the patch and plan handlers and drawings. */
void ed3ddrawPatchRegister(void);

#endif
