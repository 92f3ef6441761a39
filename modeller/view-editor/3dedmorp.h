/* The morph-target tool of the 3D views: the handlers of the morph toolbox, of the face choice of a new target, of
 * target editing with the vertex tools (the selection kept inside the target) and of the test of the targets, the
 * target-editing popup and its drawing hook. */
/* The handlers work on the global edit state: the morph object
   (edit3d.morphObj), its current target (edit3d.morphTarget, taken only
   when it is one of the object's targets) and the morph sub-action
   (edit3d.morphAction) naming the face or vertex tool used inside the face
   choice and target editing. The face and vertex tools do the work; the
   morph tool's callbacks (ed3dToolCalls) move between the states. Nothing
   is owned here; entries made are owned by the selection. Everything runs
   on the modeller's logic thread. */
#ifndef ED3DMORP_H
#define ED3DMORP_H

#include "3deddraw.h"
#include "grmenu.h"

/* Action 576 and 579: the second button opens the view's default popup. */
int ed3ddrawMorphEv(int type, int x, int y, int key, grObjDef *view);
int ed3ddrawMorphPlayEv(int type, int x, int y, int key, grObjDef *view);
/* Action 577: the face selection tool (sub-action 32) or the face
   rectangle tool (41); the view's default popup on the second button. */
int ed3ddrawMorphSelFacesEv(int type, int x, int y, int key, grObjDef *view);
/* Action 578: the vertex tool of the sub-action (48, 49, 50, 54, 56, 58,
   59, 60); after a selection tool the selection is kept inside the
   current target: entries naming no vertex of the target leave it, and an
   emptied selection takes the target's first vertex (none for a target
   without vertices). The target-editing popup on the second button. */
int ed3ddrawMorphEditEv(int type, int x, int y, int key, grObjDef *view);
/* Keeps the selection inside the current target as above; 1 when it
   changed (the views are then refreshed). */
int ed3ddrawMorphKeepSelection(void);
/* The target-editing popup at (x, y); null when the view's window is not
   registered. */
popupMenuDef *ed3ddrawMorphPopup(grObjDef *view, int x, int y);
/* The rotation's handles while the sub-action is 60; nothing otherwise. */
void ed3ddrawMorphEditDraw(grObjDef *view);

/* Registers the four handlers and the drawing hook of action 578. */
void ed3ddrawMorpRegister(void);

#endif
