/* The camera tools of the 3D views. */
#include "3dedcam.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "3dedcalls.h"
#include "3dedobj.h"
#include "action3d.h"
#include "askstring.h"
#include "modlog.h"
#include "zkbe_main.h"
#include "zkmem.h"
#include "util.h"

// Camera events from the 3D views arrive at ed3ddrawCamEv, which passes them to the move, select
// or add tool named by edit3d.action, except that the second button opens the popup whatever the
// action. The move and select tools keep a gesture in this one record: a press stores the camera
// and which handle was hit, drags write the mapped pointer into that camera, and the release
// updates it and clears the record. Both tools first check the stored camera against
// edit3d.cameras, because it may have been removed between two events. Selecting and adding both
// end in selectOnly, so the new camera is at once the one the move tool and the dialog work on.
ed3dCamDragDef ed3dCamDrag = {NULL, 0, -1, -1, -1, -1, 0};

// Points use -1 for "none", since 0 is a valid pixel. No band is erased here, so a caller that is
// still showing one has to redraw the view itself.
void ed3ddrawCamResetDrag(void) {
  ed3dCamDrag.camera = NULL;
  ed3dCamDrag.target = 0;
  ed3dCamDrag.bandX = ed3dCamDrag.bandY = -1;
  ed3dCamDrag.pressX = ed3dCamDrag.pressY = -1;
  ed3dCamDrag.moved = 0;
}

// Compares addresses only and never reads through the pointer, so it can be asked about a camera
// that has already been freed. A null camera gives 0.
static int cameraInScene(const modelerCameraDef *camera) {
  for (listDef *n = edit3d.cameras; camera && n; n = n->next)
    if (n->element == camera) return 1;
  return 0;
}

// Looks at the first entry alone. The result is null for an empty selection and also when that
// entry names something other than a camera.
static modelerCameraDef *firstSelectedCamera(void) {
  return edit3d.selection ? ((selected3dDef *)edit3d.selection->element)->camera : NULL;
}

// Takes a void pointer because ed3dToolFreeName walks the list without knowing its element type.
static const char *cameraName(const void *camera) { return ((const modelerCameraDef *)camera)->name; }

/* The smallest number no camera uses rather than the count of cameras: after
   a deletion the count can give the name of a camera still there, and two
   cameras of one name cannot be told apart in the view popup's list. */
char *ed3dNewCameraName(void) { return ed3dToolFreeName("Camera%02d", edit3d.cameras, cameraName); }

/* The selection becomes the camera alone. */
static void selectOnly(modelerCameraDef *camera) {
  // The old entries go first, so the selection ends with exactly one. The entry only refers to the
  // camera: freeing an entry later leaves the camera in the scene.
  edit3dEmptySelection(&edit3d);
  selected3dDef *entry = newSelected3d(NULL);
  entry->camera = camera;
  addElem(&edit3d.selection, entry);
}

/* --- popup --- */

static int removeItem(grObjDef *) { return ed3dCallTool(ed3dToolCalls.delCameraCallback); }
// The menu hands its items the view, while the panel callbacks take no argument; these small
// wrappers bridge the two.
static int pointItem(grObjDef *) { return ed3dCallTool(ed3dToolCalls.cameraToCenterCallback); }

// The popup record is static because the menu is still in use after this function has returned. It
// is therefore filled anew at each opening, frame first, then the items from top to bottom, then
// shown.
popupMenuDef *ed3ddrawObjCameraPopup(grObjDef *view, int x, int y) {
  static popupMenuDef popup;
  // Tests only that something is selected, not that it is a camera, so the callbacks behind these
  // items must cope with a selection holding none.
  int some = edit3d.selection ? MENU_ITEM_NORMAL : MENU_ITEM_DISABLED;
  ed3dToolPopupFrame(&popup, view);
  ed3dToolPopupItem(&popup, "Select Camera", MENU_ITEM_NORMAL, ed3dToolActionItem,
                    (void *)(intptr_t)actionCameraSelect);
  // The action number travels inside the item's data pointer; ed3dToolActionItem serves all three
  // tool items this way.
  ed3dToolPopupItem(&popup, "Move selected camera tool", some, ed3dToolActionItem, (void *)(intptr_t)actionCameraMove);
  ed3dToolPopupItem(&popup, "Add camera tool", MENU_ITEM_NORMAL, ed3dToolActionItem, (void *)(intptr_t)actionCameraAdd);
  ed3dToolPopupItem(&popup, "Remove selected camera", some, removeItem, NULL);
  ed3dToolPopupItem(&popup, "Point Camera", some, pointItem, NULL);
  return ed3dToolPopupShow(&popup, view, x, y);
}

/* --- the dialog --- */

void camera3dMove(ed3dDrawDef *) {
  modelerCameraDef *camera = firstSelectedCamera();
  if (!camera) return;
  // This and the three pointers in values point into the camera itself, so a typed number lands
  // directly in its position.
  vector3d *p = &camera->cameraDef.position.local;
  askStringEntryDef entries[3];
  char shown[3][32];
  const char *prompts[3] = {"x :", "y :", "z :"};
  float *values[3] = {&p->x, &p->y, &p->z};
  for (int i = 0; i < 3; i++) {
    entries[i].prompt = prompts[i];
    // %g gives six significant digits, so 1.2345678 is shown as 1.23457. The shown text is kept
    // beside the editable answer to tell later whether the user changed the line.
    snprintf(shown[i], sizeof shown[i], "%g", (double)*values[i]);
    strFormatBounded(entries[i].answer, sizeof entries[i].answer, "%s", shown[i]);
  }
  askMultipleStrings("Camera Position", 3, entries);
  // The camera may have left the scene while the dialog was up, and p and values would then point
  // into freed memory.
  if (!cameraInScene(camera)) return;
  /* a line left as shown keeps the full precision of its coordinate; one
     that is not a number keeps it too, rather than read as 0: the dialog
     has no Cancel, and a slip would throw the camera to the origin */
  for (int i = 0; i < 3; i++)
    if (strcmp(entries[i].answer, shown[i]) != 0) ed3dToolReadFloat(entries[i].answer, values[i]);
  // Logged and updated once, after all three coordinates are in, so the aim is never computed from
  // a half-changed position.
  addVectorModelerLogFile("camera: move to :", p);
  updateModelerCamera(camera);
}

/* --- the tools --- */

/* The up handle: position + 20 x up vector. */
static void upHandle(const modelerCameraDef *camera, vector3d *u) {
  *u = camera->cameraDef.up.local;
  // The factor only lengthens the drawn handle so that it can be grabbed; the camera's own up
  // vector is not touched, as the work is done on the copy in u.
  vectorScale(u, 20);
  vectorAdd(u, u, &camera->cameraDef.position.local);
}

/* The move tool (96): rubber bands from the handles of the first selected
   camera. */
static void moveTool(int type, int x, int y, int key, grObjDef *view) {
  ed3dCamDragDef *d = &ed3dCamDrag;
  // Done before anything else, since every later branch trusts d->target to belong to a living
  // camera.
  if (d->camera && !cameraInScene(d->camera)) ed3ddrawCamResetDrag();
  modelerCameraDef *camera = firstSelectedCamera();
  if (!camera || !cameraInScene(camera)) return;
  // If the selection changed in the middle of a drag, the old gesture is dropped instead of
  // carrying on with another camera.
  if (d->target && d->camera != camera) ed3ddrawCamResetDrag();
  point3dDef pp, pt, pu;
  int a, b, i, k, m, n;
  // Both handles are projected at each event. The point being dragged moves, but the other end of
  // the band stays where this projection puts it.
  ed3dToolProject(view, &camera->cameraDef.position.local, &pp, &a, &b);
  ed3dToolProject(view, &camera->target.local, &pt, &i, &k);
  ed3dToolDrawIn(view, cameraColor);
  // Presses are tried in the order position, target, up handle, so where handles overlap on the
  // screen the position wins.
  if (type == grEvButtonDown && ed3dToolHandleHit(view, &pp.local, x, y, 0)) {
    d->camera = camera;
    d->target = 1;
    d->bandX = a;
    d->bandY = b;
    xorBox(a, b, boxWidth);
    xorLine(a, b, i, k);
    return;
  }
  // A camera that follows an object takes its target from that object, so its target handle cannot
  // be grabbed.
  if (type == grEvButtonDown && !camera->pointedObj && ed3dToolHandleHit(view, &pt.local, x, y, 0)) {
    d->camera = camera;
    d->target = 2;
    d->bandX = i;
    d->bandY = k;
    xorLine(a, b, i, k);
    xorBox(i, k, boxWidth);
    return;
  }
  vector3d p;
  // Bands are drawn in XOR: the first pair repeats the old shape and so erases it, the second
  // draws the new one. The stored band point must equal the last one drawn, or traces stay on the
  // screen.
  if (type == grEvDrag && d->target == 1) {
    xorBox(d->bandX, d->bandY, boxWidth);
    xorLine(d->bandX, d->bandY, i, k);
    d->bandX = x;
    d->bandY = y;
    xorBox(x, y, boxWidth);
    xorLine(x, y, i, k);
    ed3dToolMapBackAt(view, &pp, x, y, 1, &p);
    camera->cameraDef.position.local = p;
    ed3dToolVectorText(view, "camera pos:\nx=%g\ny=%g\nz=%g", &p);
    return;
  }
  if (type == grEvDrag && d->target == 2) {
    xorLine(a, b, d->bandX, d->bandY);
    xorBox(d->bandX, d->bandY, boxWidth);
    d->bandX = x;
    d->bandY = y;
    xorLine(a, b, x, y);
    xorBox(x, y, boxWidth);
    ed3dToolMapBackAt(view, &pt, x, y, 0, &p);
    camera->target.local = p;
    ed3dToolVectorText(view, "camera dir:\nx=%g\ny=%g\nz=%g", &p);
    return;
  }
  // While the position or target is dragged only the coordinates change; the camera is brought up
  // to date here, once, and then the views.
  if (type == grEvButtonUp && d->target) {
    updateModelerCamera(camera);
    ed3ddrawCamResetDrag();
    modelerUpdate();
    return;
  }
  vector3d u;
  upHandle(camera, &u);
  ed3dToolProject(view, &u, &pu, &m, &n);
  if (type == grEvButtonDown && ed3dToolHandleHit(view, &u, x, y, 0)) {
    d->camera = camera;
    d->target = 3;
    d->bandX = m;
    d->bandY = n;
    xorLine(a, b, m, n);
  } else if (type == grEvDrag && d->target == 3) {
    xorLine(d->bandX, d->bandY, a, b);
    d->bandX = x;
    d->bandY = y;
    xorLine(x, y, a, b);
    ed3dToolMapBackAt(view, &pu, x, y, 0, &p);
    // The up vector is the offset from the position to the dragged point. Unlike the other two
    // drags, this one updates the camera at each step.
    vectorSub(&camera->cameraDef.up.local, &p, &camera->cameraDef.position.local);
    updateModelerCamera(camera);
    ed3dToolVectorText(view, "camera up:\nx=%g\ny=%g\nz=%g", &camera->cameraDef.up.local);
  } else if (type == grEvKey && key == '\r') {
    camera3dMove(ed3ddrawOf(view));
    // Enter opened a dialog, so the camera is checked again before its position is read for the
    // text.
    if (cameraInScene(camera))
      ed3dToolVectorText(view, "camera pos:\nx=%g\ny=%g\nz=%g", &camera->cameraDef.position.local);
    ed3ddrawDraw(view);
  }
}

/* The selected camera whose position or (free) target handle is under
   (x, y): its drag target 1 or 2, or 0. */
static int selectedHandleHit(const grObjDef *view, int x, int y, modelerCameraDef **hit) {
  // Goes through the whole selection, in which entries for other kinds of object have a null
  // camera and are passed over. The first camera hit wins, its position before its target.
  for (listDef *n = edit3d.selection; n; n = n->next) {
    modelerCameraDef *camera = ((selected3dDef *)n->element)->camera;
    if (!camera) continue;
    *hit = camera;
    if (ed3dToolHandleHit(view, &camera->cameraDef.position.local, x, y, 0)) return 1;
    if (!camera->pointedObj && ed3dToolHandleHit(view, &camera->target.local, x, y, 0)) return 2;
  }
  *hit = NULL;
  return 0;
}

static void selectTool(int type, int x, int y, grObjDef *view) {
  ed3dCamDragDef *d = &ed3dCamDrag;
  modelerCameraDef *hit;
  if (d->camera && !cameraInScene(d->camera)) ed3ddrawCamResetDrag();
  switch (type) {
    case grEvMove:
      if (selectedHandleHit(view, x, y, &hit)) {
        modelerSetCursor(CURSOR_MOVE);
      } else {
        // A plain move away from the handles also forgets the stored camera.
        d->camera = NULL;
        modelerSetCursor(CURSOR_DEFAULT);
      }
      break;
    case grEvButtonDown:
      // Only cameras already selected can be dragged. The press that selects a camera leaves
      // d->camera null, so dragging it takes a second press.
      d->target = selectedHandleHit(view, x, y, &hit);
      d->camera = d->target ? hit : NULL;
      d->pressX = x;
      d->pressY = y;
      d->moved = 0;
      if (d->camera) break;
      modelerSetCursor(CURSOR_DEFAULT);
      // A press that hits no camera leaves the selection as it is.
      for (listDef *n = edit3d.cameras; n; n = n->next) {
        modelerCameraDef *camera = (modelerCameraDef *)n->element;
        if (!ed3dToolHandleHit(view, &camera->cameraDef.position.local, x, y, 1)) continue;
        selectOnly(camera);
        modelerUpdate();
        break;
      }
      break;
    case grEvDrag: {
      modelerCameraDef *camera = d->camera;
      if (!camera) break;
      // Nothing moves until the pointer has left the press, so that a click can be told from a
      // drag at the release.
      if (!ed3dToolDragMotion(&d->moved, d->pressX, d->pressY, x, y, NULL, 0)) break;
      if (d->target == 1) {
        // The handle's own position serves both as the reference point for the mapping and as the
        // place for the result.
        ed3dToolMapBack(view, &camera->cameraDef.position.local, x, y, 1, &camera->cameraDef.position.local);
        modelerUpdate();
        ed3dToolVectorText(view, "camera org. :\nx=%g\ny=%g\nz=%g", &camera->cameraDef.position.local);
      } else if (d->target == 2) {
        ed3dToolMapBack(view, &camera->target.local, x, y, 1, &camera->target.local);
        modelerUpdate();
        ed3dToolVectorText(view, "point to :\nx=%g\ny=%g\nz=%g", &camera->target.local);
      }
      break;
    }
    case grEvButtonUp: {
      modelerCameraDef *camera = d->camera;
      if (!camera) break;
      // A click without movement on a selected camera deselects it: press and release both at
      // (100, 80) remove its entry.
      if (!d->moved && x == d->pressX && y == d->pressY) {
        for (listDef *n = edit3d.selection; n; n = n->next) {
          selected3dDef *entry = (selected3dDef *)n->element;
          if (entry->camera != camera) continue;
          delElem(&edit3d.selection, entry);
          freeSelectedElem(entry);
          // The loop must stop here, as the entry just freed was the one the list node held.
          break;
        }
      }
      updateModelerCamera(camera);
      modelerUpdate();
      ed3ddrawCamResetDrag();
      modelerSetCursor(CURSOR_DEFAULT);
      break;
    }
    default: break;
  }
}

static void addTool(int type, int x, int y, grObjDef *view) {
  if (type != grEvButtonDown) return;
  modelerCameraDef *camera = newModelerCamera();
  // Named before it joins the list, so the search sees only the other cameras.
  camera->name = ed3dNewCameraName();
  vector3d origin = {0, 0, 0};
  // The click is mapped with the world origin as reference, and the camera then looks at that
  // origin.
  ed3dToolMapBack(view, &origin, x, y, 1, &camera->cameraDef.position.local);
  vectorZero(&camera->target.local);
  camera->fov = 80;
  addElem(&edit3d.cameras, camera);
  // Has to come before vectorOrtho, which derives the up vector from the direction that this call
  // sets from position and target.
  updateModelerCamera(camera);
  vectorOrtho(&camera->cameraDef.direction.local, &camera->cameraDef.up.local);
  selectOnly(camera);
  modelerUpdate();
}

int ed3ddrawCamEv(int type, int x, int y, int key, grObjDef *view) {
  if (type == grEvButton2Down) {
    ed3ddrawObjCameraPopup(view, x, y);
    return 1;
  }
  switch (edit3d.action) {
    case actionCameraMove: moveTool(type, x, y, key, view); break;
    case actionCameraSelect: selectTool(type, x, y, view); break;
    case actionCameraAdd: addTool(type, x, y, view); break;
    default: break;
  }
  return 1;
}

// One handler is enough for these actions because it reads the current action at each event.
void ed3ddrawCamRegister(void) { ed3ddrawRegisterTool(actionCameraMove, actionCameraAdd, ed3ddrawCamEv); }
