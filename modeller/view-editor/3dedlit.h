/* The light tools of the 3D views: select a light and drag its position or target, move the selected light with a
   rubber star, add point and spot lights, and the light popup.

   The handler works on the lights of the global edit state (edit3d) in the
   light selection. The drag state names the light being dragged; a drag
   whose light has left the scene's light list ends at its next event.
   Everything runs on the modeller's logic thread. */
#ifndef ED3DLIT_H
#define ED3DLIT_H

#include "3deddraw.h"
#include "grmenu.h"

int ed3ddrawLightEv(int type, int x, int y, int key, grObjDef *view);
/* The light popup at (x, y); null when the view's window is not registered. */
popupMenuDef *ed3ddrawObjLightPopup(grObjDef *view, int x, int y);
/* The name a new light gets: "light%02d" with the smallest number that no
   light of the scene is named with; a new text owned by the caller. */
char *ed3dNewLightName(void);

/* The drag state of the light tools, shared by the four views. */
typedef struct {
  modelerLightDef *light; /* being dragged, or null */
  int target;             /* 0 position, 1 target */
  int starX, starY;       /* rubber-star point (move tool) */
  int pressX, pressY;     /* press (select tool) */
  point3dDef ref;         /* the dragged point as projected at the press (move tool) */
  int moved;              /* the pointer has left the press */
} ed3dLitDragDef;

extern ed3dLitDragDef ed3dLitDrag;
void ed3ddrawLightResetDrag(void);
/* Registers the handler for the light actions (80 to 85). */
void ed3ddrawLightRegister(void);

#endif
