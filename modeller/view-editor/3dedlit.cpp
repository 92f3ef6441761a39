/* The light tools of the 3D views. */
#include "3dedlit.h"

#include <stdint.h>
#include <string.h>

#include "3dedcalls.h"
#include "3dedobj.h"
#include "action3d.h"
#include "fixed.h"
#include "modlog.h"
#include "zkbe_main.h"
#include "zkmem.h"

// Carries one drag from event to event: the press fills it, drag events read and update it, and
// the release clears it. The -1 entries mean no point has been stored yet. The values match those
// ed3ddrawLightResetDrag restores.
ed3dLitDragDef ed3dLitDrag = {NULL, 0, -1, -1, -1, -1, {}, 0};

void ed3ddrawLightResetDrag(void) {
  // Clearing to zero drops the light and the moved flag, but 0 is a real pixel coordinate, so the
  // star and press points are then set to -1.
  memset(&ed3dLitDrag, 0, sizeof ed3dLitDrag);
  ed3dLitDrag.starX = ed3dLitDrag.starY = -1;
  ed3dLitDrag.pressX = ed3dLitDrag.pressY = -1;
}

// Compares addresses and never reads through the light, so it can be asked about a light that has
// since been removed. Null gives 0.
static int lightInScene(const modelerLightDef *light) {
  for (listDef *n = edit3d.lights; light && n; n = n->next)
    if (n->element == light) return 1;
  return 0;
}

static const char *lightName(const void *light) { return ((const modelerLightDef *)light)->name; }

/* The smallest number no light uses, not the count (see ed3dNewCameraName). */
char *ed3dNewLightName(void) { return ed3dToolFreeName("light%02d", edit3d.lights, lightName); }

static vector3d *positionOf(modelerLightDef *light) { return &light->lightDef.position.local; }

/* A spot light's target handle can be dragged unless the light follows an object. */
static int freeTarget(const modelerLightDef *light) { return light->lightDef.spot && !light->pointedObj; }

static void selectOnly(modelerLightDef *light) {
  // The old entries go first, so the selection ends up with exactly one entry, and the select and
  // move tools find this light at once.
  edit3dEmptySelection(&edit3d);
  selected3dDef *entry = newSelected3d(NULL);
  entry->light = light;
  addElem(&edit3d.selection, entry);
}

/* --- popup --- */

static int removeItem(grObjDef *) { return ed3dCallTool(ed3dToolCalls.del3dLightCallback); }

popupMenuDef *ed3ddrawObjLightPopup(grObjDef *view, int x, int y) {
  static popupMenuDef popup;
  // Worked out each time the popup opens. It asks only whether the selection has an entry, not
  // whether that entry names a light.
  int some = edit3d.selection ? MENU_ITEM_NORMAL : MENU_ITEM_DISABLED;
  ed3dToolPopupFrame(&popup, view);
  ed3dToolPopupItem(&popup, "Select Light", MENU_ITEM_NORMAL, ed3dToolActionItem, (void *)(intptr_t)actionLightSelect);
  ed3dToolPopupItem(&popup, "Move selected light tool", some, ed3dToolActionItem, (void *)(intptr_t)actionLightMove);
  ed3dToolPopupItem(&popup, "Add light tool", MENU_ITEM_NORMAL, ed3dToolActionItem, (void *)(intptr_t)actionLightAdd);
  ed3dToolPopupItem(&popup, "Add spot light tool", MENU_ITEM_NORMAL, ed3dToolActionItem,
                    (void *)(intptr_t)actionLightAddSpot);
  ed3dToolPopupItem(&popup, "Remove selected Light", some, removeItem, NULL);
  return ed3dToolPopupShow(&popup, view, x, y);
}

/* --- the tools --- */

/* The selected light whose position (0) or free target (1) handle is
   under (x, y); -1 when none. The move tool stops at an entry naming no
   light. */
static int selectedHandleHit(const grObjDef *view, int x, int y, int stopAtOther, modelerLightDef **hit) {
  for (listDef *n = edit3d.selection; n; n = n->next) {
    modelerLightDef *light = ((selected3dDef *)n->element)->light;
    if (!light) {
      if (stopAtOther) break;
      continue;
    }
    *hit = light;
    // The position is tested before the target, so where the two handles overlap the position
    // wins. Among several selected lights, the first in selection order wins.
    if (ed3dToolHandleHit(view, positionOf(light), x, y, 0)) return 0;
    if (freeTarget(light) && ed3dToolHandleHit(view, &light->target.local, x, y, 0)) return 1;
  }
  *hit = NULL;
  return -1;
}

static void selectTool(int type, int x, int y, grObjDef *view) {
  ed3dLitDragDef *d = &ed3dLitDrag;
  modelerLightDef *hit;
  switch (type) {
    case grEvMove:
      if (selectedHandleHit(view, x, y, 0, &hit) >= 0) {
        modelerSetCursor(CURSOR_MOVE);
      } else {
        // Hovering off the handles also lets go of the light, so later drag events do nothing
        // until a new press takes hold.
        d->light = NULL;
        modelerSetCursor(CURSOR_DEFAULT);
      }
      break;
    case grEvButtonDown:
      // Handles of selected lights come first. Only when none is hit does the press look through
      // the whole scene and select a light. That press leaves d->light null, so a newly selected
      // light needs a second press before it can be dragged. A press on empty space keeps the
      // selection.
      d->target = selectedHandleHit(view, x, y, 0, &hit);
      d->light = d->target >= 0 ? hit : NULL;
      d->pressX = x;
      d->pressY = y;
      d->moved = 0;
      if (d->light) break;
      modelerSetCursor(CURSOR_DEFAULT);
      for (listDef *n = edit3d.lights; n; n = n->next) {
        modelerLightDef *light = (modelerLightDef *)n->element;
        if (!ed3dToolHandleHit(view, positionOf(light), x, y, 0)) continue;
        selectOnly(light);
        modelerUpdate();
        break;
      }
      break;
    case grEvDrag: {
      modelerLightDef *light = d->light;
      if (!light) break;
      if (!ed3dToolDragMotion(&d->moved, d->pressX, d->pressY, x, y, NULL, 0)) break;
      vector3d *p = d->target == 0 ? positionOf(light) : &light->target.local;
      // The point is both the reference and the result, so each event starts from where the
      // previous one left the light. The move tool keeps the reference from its press instead.
      ed3dToolMapBack(view, p, x, y, 1, p);
      updateModelerLight(light);
      modelerUpdate();
      ed3dToolVectorText(view, d->target == 0 ? "light :\nx=%g\ny=%g\nz=%g" : "light to :\nx=%g\ny=%g\nz=%g", p);
      break;
    }
    case grEvButtonUp: {
      modelerLightDef *light = d->light;
      if (!light) break;
      // A click without motion on a selected light deselects it: press and release at (100, 80)
      // removes its entry, while a release at (101, 80) keeps it.
      if (!d->moved && x == d->pressX && y == d->pressY) {
        for (listDef *n = edit3d.selection; n; n = n->next) {
          selected3dDef *entry = (selected3dDef *)n->element;
          if (entry->light != light) continue;
          // The entry is unlinked before it is freed, and the loop must stop here because the node
          // it stands on has left the list.
          delElem(&edit3d.selection, entry);
          freeSelectedElem(entry);
          break;
        }
      }
      updateModelerLight(light);
      modelerUpdate();
      ed3ddrawLightResetDrag();
      modelerSetCursor(CURSOR_DEFAULT);
      break;
    }
    default: break;
  }
}

static void moveTool(int type, int x, int y, grObjDef *view) {
  ed3dLitDragDef *d = &ed3dLitDrag;
  modelerLightDef *hit;
  switch (type) {
    case grEvButtonDown: {
      d->target = selectedHandleHit(view, x, y, 1, &hit);
      d->light = d->target >= 0 ? hit : NULL;
      d->moved = 0;
      d->pressX = x;
      d->pressY = y;
      if (!d->light) break;
      vector3d *p = d->target == 0 ? positionOf(hit) : &hit->target.local;
      // Stores the star's starting point and the projected reference that every drag event of this
      // press maps back from.
      ed3dToolProject(view, p, &d->ref, &d->starX, &d->starY);
      break;
    }
    case grEvDrag: {
      modelerLightDef *light = d->light;
      if (!light) break;
      if (!ed3dToolDragMotion(&d->moved, d->pressX, d->pressY, x, y, NULL, 0)) break;
      ed3dToolDrawIn(view, lightColor);
      // An XOR star drawn twice at one point cancels out, so the stored point must be the one used
      // last. It is redrawn there, then drawn at the pointer, which becomes the stored point.
      xorStar(d->starX, d->starY, 4);
      xorStar(x, y, 4);
      d->starX = x;
      d->starY = y;
      vector3d *p = d->target == 0 ? positionOf(light) : &light->target.local;
      ed3dToolMapBackAt(view, &d->ref, x, y, 1, p);
      // Moving a spot light or its target refreshes on every event. For other lights the drag only
      // moves the star and the text, and the view is redrawn at the release.
      if (d->target == 1 || light->lightDef.spot) modelerUpdate();
      ed3dToolVectorText(view, d->target == 0 ? "light:\nx=%g\ny=%g\nz=%g" : "light to:\nx=%g\ny=%g\nz=%g", p);
      break;
    }
    case grEvButtonUp: {
      modelerLightDef *light = d->light;
      if (!light) break;
      addVectorModelerLogFile("light: set light pos at : ", positionOf(light));
      updateModelerLight(light);
      ed3dToolVectorText(view, "light:\nx=%g\ny=%g\nz=%g", positionOf(light));
      ed3ddrawDraw(view);
      ed3ddrawLightResetDrag();
      break;
    }
    default: break;
  }
}

static void addTool(int type, int x, int y, grObjDef *view, int spot) {
  if (type != grEvButtonDown) return;
  modelerLightDef *light = newModelerLight();
  vector3d origin = {0, 0, 0};
  // The scene origin is the reference point for turning the pointer position into a 3D one.
  ed3dToolMapBack(view, &origin, x, y, 1, positionOf(light));
  // The name is chosen before the light joins the scene's list, so the search sees only the lights
  // already there.
  light->name = ed3dNewLightName();
  if (spot) {
    light3dDef *l = &light->lightDef;
    l->spot = 1;
    // The angles and their cosines are stored separately, so a change to one pair must be made to
    // the other.
    l->innerAngle = 45;
    l->outerAngle = 90;
    l->cosInner = floatCos(45);
    l->cosOuter = floatCos(90);
    // A new spot light aims at the scene origin. The update follows once position, angles and
    // target are all set.
    vectorZero(&light->target.local);
    updateModelerLight(light);
  }
  addElem(&edit3d.lights, light);
  addVectorModelerLogFile("light: add light at : ", positionOf(light));
  selectOnly(light);
  ed3dToolVectorText(view, "x=%g\ny=%g\nz=%g", positionOf(light));
  modelerUpdate();
}

int ed3ddrawLightEv(int type, int x, int y, int, grObjDef *view) {
  if (type == grEvButton2Down) {
    ed3ddrawObjLightPopup(view, x, y);
    return 1;
  }
  /* a light that left the scene ends its drag */
  if (ed3dLitDrag.light && !lightInScene(ed3dLitDrag.light)) ed3ddrawLightResetDrag();
  switch (edit3d.action) {
    case actionLightSelect: selectTool(type, x, y, view); break;
    case actionLightAdd: addTool(type, x, y, view, 0); break;
    case actionLightAddSpot: addTool(type, x, y, view, 1); break;
    // Takes every registered action not named above, not just actionLightMove.
    default: moveTool(type, x, y, view); break;
  }
  return 1;
}

// Registers a range, so the select and add actions must keep their numbers between these two to
// reach the handler.
void ed3ddrawLightRegister(void) { ed3ddrawRegisterTool(actionLightMove, actionLightAddSpot, ed3ddrawLightEv); }
