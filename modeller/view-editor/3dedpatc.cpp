/* The Bezier patch tool of the 3D views: drawing the patch object, selecting and dragging control points; and the inert
 * architectural plan. */
#include "3dedpatc.h"

#include <stdio.h>
#include <string.h>

#include "3dedobj.h"
#include "action3d.h"
#include "zkbe_main.h"
#include "zkmem.h"

// Lets the user pick and drag the control points of edit3d.patch. Start-up makes missing meshes,
// installs the drag reset as the shared clean-up callback and applies the action; from then on a
// release of button 2 switches between selecting and moving. A press while selecting changes
// edit3d.selection; a press while moving records positions in the drag state, each drag step
// places the points from those records and makes both meshes again, and the release clears the
// state. The plan's handlers are separate and touch neither the patch nor the drag state.
ed3dPatchDragDef ed3dPatchDrag;

/* The plan's range of actions. */
enum { ARCH_FIRST = 128, ARCH_LAST = 143 };

// Three %g conversions, matching the three floats that ed3dToolVectorText supplies.
static const char *const POINT_TEXT = "x=%g\ny=%g\nz=%g";

// chosen has to be -1 after the clearing, because 0 is a valid control point index.
void ed3ddrawPatchResetDrag(void) {
  ed3dPatchDragDef *d = &ed3dPatchDrag;
  if (d->press) gFree(d->press);
  memset(d, 0, sizeof *d);
  d->chosen = -1;
}

static void selectWindow(const grObjDef *view) {
  if (view->owner) setDrawWindow(view->owner->id);
}

/* --- drawing --- */

/* The mesh taken to the view and projected, lit as the views' wire
   drawing lights the scene, then drawn by the view's wire drawer. */
static void drawMesh(grObjDef *view, obj3dDef *mesh) {
  if (!mesh) return;
  const ed3dDrawDef *draw = ed3ddrawOf(view);
  ed3ddrawProjectWire(draw, mesh, &draw->worldToView);
  if (draw->drawType == ED3D_WIRE_VISIBLE)
    ed3ddrawPutVisibleObj(view, mesh);
  else
    ed3ddrawPutAllObj(view, mesh);
}

/* The index a selection entry names when it is a control point of the
   patch, else -1. */
static int entryPoint(const selected3dDef *entry, const patch3dDef *patch) {
  // The selection list is common to other tools, so entries with an object or a bone are passed
  // over. The upper bound is tested against the present patch: with 16 points, indices 0 to 15
  // pass and 16 gives -1.
  if (entry->obj || entry->bone || entry->index < 0 || entry->index >= patch->nbPoints) return -1;
  return entry->index;
}

// Drawn in the current colour, so the caller sets it first; boxWidth is also the reach of the
// handle hit test, which keeps what is seen and what can be grabbed in step.
static void boxAt(const grObjDef *view, const vector3d *p) {
  point3dDef q;
  int x, y;
  ed3dToolProject(view, p, &q, &x, &y);
  putBox(x, y, boxWidth);
}

// The box at the mean of the control points is drawn whatever the display flags say; bit 2 adds
// the surface and bit 1 the net with the selected points. An empty patch returns early, which also
// keeps the division by nbPoints away from zero.
void ed3ddrawPatchDraw(grObjDef *view) {
  selectWindow(view);
  patch3dDef *patch = edit3d.patch;
  if (!patch || patch->nbPoints <= 0) return;
  vector3d centre = {0, 0, 0};
  for (int i = 0; i < patch->nbPoints; i++) vectorAdd(&centre, &centre, &patch->points[i].local);
  vectorIntDiv(&centre, patch->nbPoints);
  setColor(selectedBoxColor);
  boxAt(view, &centre);
  if (edit3d.patchViewMode & 2) {
    setColor(unselectedColor);
    drawMesh(view, edit3d.patchObj);
  }
  if (edit3d.patchViewMode & 1) {
    setColor(selectedColor);
    drawMesh(view, edit3d.patchNetObj);
    // Set again so that the boxes do not depend on the colour the mesh drawing leaves behind.
    setColor(selectedColor);
    for (listDef *n = edit3d.selection; n; n = n->next) {
      int i = entryPoint((const selected3dDef *)n->element, patch);
      if (i >= 0) boxAt(view, &patch->points[i].local);
    }
  }
}

/* --- selecting --- */

static void pointText(const grObjDef *view, const patch3dDef *patch, int i) {
  ed3dToolVectorText(view, POINT_TEXT, &patch->points[i].local);
}

// Where boxes overlap, the point with the lowest index wins. Shift adds an unselected point or
// removes a selected one; without Shift the point becomes the whole selection. A press that hits
// nothing keeps the selection as it is.
static void selectPress(int x, int y, grObjDef *view, patch3dDef *patch) {
  int hit = -1;
  for (int i = 0; i < patch->nbPoints && hit < 0; i++)
    if (ed3dToolHandleHit(view, &patch->points[i].local, x, y, 0)) hit = i;
  if (hit < 0) return;
  selected3dDef *held = NULL;
  for (listDef *n = edit3d.selection; n && !held; n = n->next)
    if (entryPoint((selected3dDef *)n->element, patch) == hit) held = (selected3dDef *)n->element;
  if (shiftHeld() && held) {
    // Unlinked before it is freed, so that the list does not hold a dead entry.
    delElem(&edit3d.selection, held);
    freeSelectedElem(held);
  } else {
    if (!shiftHeld()) edit3dEmptySelection(&edit3d);
    selected3dDef *entry = newSelected3d(NULL);
    entry->index = hit;
    addElem(&edit3d.selection, entry);
  }
  modelerUpdate();
  pointText(view, patch, hit);
}

/* --- moving --- */

static void movePress(int x, int y, patch3dDef *patch, grObjDef *view) {
  ed3dPatchDragDef *d = &ed3dPatchDrag;
  // Frees the block of an earlier press that got no release, before a new one is allocated.
  ed3ddrawPatchResetDrag();
  for (listDef *n = edit3d.selection; n && d->chosen < 0; n = n->next) {
    int i = entryPoint((const selected3dDef *)n->element, patch);
    // Only selected points can be grabbed. A press beside them leaves chosen at -1, and the drags
    // that follow are ignored.
    if (i >= 0 && ed3dToolHandleHit(view, &patch->points[i].local, x, y, 0)) d->chosen = i;
  }
  if (d->chosen < 0) return;
  d->chosenPress = patch->points[d->chosen].local;
  // An upper bound for the block, since entries that are no control points and the chosen one are
  // skipped below. With three points selected the block has room for three and nbPress ends at 2.
  int count = nbElem(edit3d.selection);
  d->press = (ed3dPatchPressDef *)gMallocArray(count, sizeof(ed3dPatchPressDef));
  for (listDef *n = edit3d.selection; n; n = n->next) {
    int i = entryPoint((const selected3dDef *)n->element, patch);
    if (i < 0 || i == d->chosen) continue;
    d->press[d->nbPress].index = i;
    d->press[d->nbPress].position = patch->points[i].local;
    d->nbPress++;
  }
}

/* Control point i moved to its press position p plus delta. */
static void placePoint(patch3dDef *patch, int i, const vector3d *p, const vector3d *delta) {
  // Starts from a copy of the whole point, so that its fields other than local reach
  // patch3dMoveCtrlPt unchanged.
  point3dDef moved = patch->points[i];
  vectorAdd(&moved.local, p, delta);
  patch3dMoveCtrlPt(patch, i, &moved);
}

// Positions are computed from the press, not from the previous step, so rounding does not add up.
// If the chosen point was pressed at x=2 and the pointer now maps to x=5, the delta is 3 and
// another point pressed at x=10 goes to 13; the next step starts from 10 again.
static void moveDrag(int x, int y, patch3dDef *patch, grObjDef *view) {
  ed3dPatchDragDef *d = &ed3dPatchDrag;
  vector3d m, delta;
  ed3dToolMapBack(view, &patch->points[d->chosen].local, x, y, 0, &m);
  vectorSub(&delta, &m, &d->chosenPress);
  for (int k = 0; k < d->nbPress; k++) placePoint(patch, d->press[k].index, &d->press[k].position, &delta);
  placePoint(patch, d->chosen, &d->chosenPress, &delta);
  // Both meshes are replaced at every step, so no pointer to them may be kept across a drag event.
  freeObj3d(edit3d.patchObj);
  freeObj3d(edit3d.patchNetObj);
  edit3d.patchObj = patch3dToObj3d(patch, edit3d.patchSteps);
  edit3d.patchNetObj = patch3dWrapToObj3d(patch);
  // Just the view being dragged in is drawn here; modelerUpdate waits for the release.
  ed3ddrawPatchDraw(view);
  pointText(view, patch, d->chosen);
}

int ed3ddrawPatchEv(int type, int x, int y, int, grObjDef *view) {
  selectWindow(view);
  patch3dDef *patch = edit3d.patch;
  if (!patch) return 1;
  ed3dPatchDragDef *d = &ed3dPatchDrag;
  if (edit3d.action == actionPatchSelect) {
    if (type == grEvButton2Up) {
      // modelerChangeAction takes no argument, so the new action must be stored before the call.
      edit3d.action = actionPatchMove;
      modelerChangeAction();
    } else if (type == grEvButtonDown) {
      selectPress(x, y, view, patch);
    }
  } else if (edit3d.action == actionPatchMove) {
    switch (type) {
      case grEvButton2Up:
        edit3d.action = actionPatchSelect;
        modelerChangeAction();
        break;
      case grEvButtonDown: movePress(x, y, patch, view); break;
      case grEvDrag:
        /* the chosen point may have left a patch object changed meanwhile */
        if (d->chosen >= 0 && d->chosen < patch->nbPoints) moveDrag(x, y, patch, view);
        break;
      case grEvButtonUp:
        if (d->chosen < 0) break;
        {
          // Saved because the reset sets chosen back to -1, while the text still needs the index.
          int chosen = d->chosen;
          ed3ddrawPatchResetDrag();
          modelerUpdate();
          if (chosen < patch->nbPoints) pointText(view, patch, chosen);
        }
        break;
      default: break;
    }
  }
  return 1;
}

/* --- the plan --- */

void ed3ddrawArchDraw(grObjDef *view) {
  selectWindow(view);
  ed3dViewMapDef map;
  ed3ddrawViewMap(view, &map);
}

int ed3ddrawArchEv(int, int, int, int, grObjDef *view) {
  ed3ddrawArchDraw(view);
  return 1;
}

/* --- start-up --- */

int ed3ddrawPatchStart(int action) {
  patch3dDef *patch = edit3d.patch;
  if (!patch) return 0;
  if (edit3d.allocatedSet && edit3d.allocatedFree) {
    void (*cleanUp)(void) = edit3d.allocatedFree;
    // Flag and callback are cleared before the call, so the clean-up finds itself already
    // unregistered and cannot be run a second time through them.
    edit3d.allocatedSet = 0;
    edit3d.allocatedFree = NULL;
    cleanUp();
  }
  // Needed at the first start too: the static state begins all zero, where chosen would name point
  // 0.
  ed3ddrawPatchResetDrag();
  if (edit3d.patchSteps <= 0) edit3d.patchSteps = 8;
  if (!edit3d.patchViewMode) edit3d.patchViewMode = 3;
  // A mesh already present is kept, whatever step count it was made with.
  if (!edit3d.patchObj) edit3d.patchObj = patch3dToObj3d(patch, edit3d.patchSteps);
  if (!edit3d.patchNetObj) edit3d.patchNetObj = patch3dWrapToObj3d(patch);
  edit3d.selectKind = selKindPatchPoint;
  edit3d.allocatedSet = 1;
  edit3d.allocatedAction = action;
  edit3d.allocatedFree = ed3ddrawPatchResetDrag;
  edit3d.action = action;
  modelerChangeAction();
  return 1;
}

// The drawing covers the whole range from select to other, while events are registered for its two
// first actions and its last.
void ed3ddrawPatchRegister(void) {
  ed3ddrawRegisterTool(actionPatchSelect, actionPatchMove, ed3ddrawPatchEv);
  ed3ddrawRegisterTool(actionPatchOther, actionPatchOther, ed3ddrawPatchEv);
  ed3ddrawRegisterOverlay(actionPatchSelect, actionPatchOther, ED3D_OVERLAY_BEFORE_ORIGIN, ed3ddrawPatchDraw);
  ed3ddrawRegisterTool(actionArchitecture, actionArchitecture, ed3ddrawArchEv);
  ed3ddrawRegisterOverlay(ARCH_FIRST, ARCH_LAST, ED3D_OVERLAY_TOOL, ed3ddrawArchDraw);
}
