/* The event function of the 3D views (cursor, scrollbars, view keys, corner boxes, free rotation with Control, dispatch
 * to the current tool) and the navigation tools. */
#include <math.h>
#include <string.h>

#include "3deddraw.h"
#include "3drender.h"
#include "action3d.h"
#include "grscroll.h"
#include "modlog.h"
#include "zkbe_main.h"

// Routes the input of a 3D view and turns it into changes of the view's matrix, zoom and scroll
// values. An event passes icon picking, the enter and leave cursor, the scrollbars, the view keys,
// the two corner boxes and free rotation, in that order, and reaches the tool of the current
// action if none of them took it. The navigation tools store the press in ed3dDrawDrag, which the
// views share, and a press of -1 means that no drag is running. After a change the view is
// redrawn.
ed3dDrawDragDef ed3dDrawDrag = {-1, -1, -1, -1, -1, -1, -1, -1, -1};

// Ends a drag in progress: with the press positions at -1 the handlers ignore drag events until
// the next press, and with freeRotation at -1 events reach the tools again.
void ed3ddrawResetDrag(void) { ed3dDrawDrag = {-1, -1, -1, -1, -1, -1, -1, -1, -1}; }

/* --- view keys --- */

/* A new selection of every object, every face or every vertex (of obj)
   that keep says to keep, built by head insertion. */
static listDef *selectWhere(edit3dDef *edit, editObj3dDef *obj, int (*keep)(const edit3dDef *, editObj3dDef *, int)) {
  listDef *selection = NULL;
  switch (edit->selectKind) {
    case selKindObject:
      for (listDef *node = edit->objects; node; node = node->next) {
        editObj3dDef *o = (editObj3dDef *)node->element;
        if (keep(edit, o, 0)) addElem(&selection, newSelected3d(o));
      }
      break;
    // For faces and vertices obj must not be null; selectionKey returns before the call when the
    // selection gives no object.
    case selKindFace:
      for (int f = 0; f < obj->mesh.nbFaces; f++)
        if (keep(edit, obj, f)) {
          selected3dDef *entry = newSelected3d(obj);
          entry->face = &obj->mesh.faces[f];
          addElem(&selection, entry);
        }
      break;
    default:
      for (int v = 0; v < obj->mesh.nbPoints; v++)
        if (keep(edit, obj, v)) {
          selected3dDef *entry = newSelected3d(obj);
          entry->index = v;
          addElem(&selection, entry);
        }
      break;
  }
  return selection;
}

static int keepAll(const edit3dDef *, editObj3dDef *, int) { return 1; }

/* Whether the object, face f or vertex f is absent from the selection. */
static int keepUnselected(const edit3dDef *edit, editObj3dDef *obj, int k) {
  // The walk is repeated for each candidate. Faces match by their address in the mesh's array and
  // vertices by index, so entries of other objects are skipped first.
  for (listDef *node = edit->selection; node; node = node->next) {
    const selected3dDef *entry = (const selected3dDef *)node->element;
    if (entry->obj != obj) continue;
    if (edit->selectKind == selKindObject) return 0;
    if (edit->selectKind == selKindFace && entry->face == &obj->mesh.faces[k]) return 0;
    if (edit->selectKind == selKindVertex && entry->index == k) return 0;
  }
  return 1;
}

/* 'a' and 'i'; 0 when the key is not theirs in this selection kind. */
static int selectionKey(edit3dDef *edit, int invert) {
  // In the other selection kinds 'a' is handed on to the tool, while 'i' is taken when nothing is
  // selected.
  int kind = edit->selectKind;
  if (kind != selKindObject && kind != selKindFace && kind != selKindVertex) return invert && !edit->selection ? 1 : 0;
  // The object whose faces or vertices are meant comes from the first entry, so with an empty
  // selection 'a' over objects is the one case that can go on.
  if (!edit->selection && (invert || kind != selKindObject)) return 1;
  editObj3dDef *obj = edit->selection ? ((selected3dDef *)edit->selection->element)->obj : NULL;
  if (kind != selKindObject && !obj) return 1;
  // The new list is built before the old one is emptied, because keepUnselected reads the old one.
  // With faces 1 and 4 of six selected, 'i' yields 0, 2, 3 and 5.
  listDef *selection = selectWhere(edit, obj, invert ? keepUnselected : keepAll);
  edit3dEmptySelection(edit);
  edit->selection = selection;
  modelerUpdate();
  return 1;
}

/* The rotation keys: the row of worldToView and the angle of each. */
typedef struct {
  int key, row, angle;
} ed3dRotateKeyDef;

// Angles are kept within 0 to 359, so 355 is a turn of 5 degrees the other way.
static const ed3dRotateKeyDef ed3dRotateKeys[] = {
    {grKeyRight, 1, 355}, {grKeyLeft, 1, 5},     {grKeyUp, 0, 5},
    {grKeyDown, 0, 355},  {grKeyPageUp, 2, 355}, {grKeyPageDown, 2, 5},
};

// The rows of the matrix are the view's own axes in world coordinates: 0 runs across the screen, 1
// up it, 2 along the line of sight. Turning about a row therefore follows the screen, however the
// view is already turned.
static void rotateAboutRow(ed3dDrawDef *draw, int row, int angle) {
  vector3d axis = {draw->worldToView.m[row][0], draw->worldToView.m[row][1], draw->worldToView.m[row][2]};
  vector3d centre;
  ed3ddrawRotationCentre(&centre);
  ed3ddrawRotateView(draw, &axis, angle, &centre);
}

/* The view keys; 0 when key is not one of them (in this state). */
static int viewKey(grObjDef *view, int key) {
  ed3dDrawDef *draw = ed3ddrawOf(view);
  edit3dDef *edit = draw->edit;
  for (const ed3dRotateKeyDef &rotate : ed3dRotateKeys)
    if (rotate.key == key) {
      rotateAboutRow(draw, rotate.row, rotate.angle);
      ed3ddrawDraw(view);
      return 1;
    }
  // Setting bit 0x20 makes a capital small ('A' 0x41 becomes 'a' 0x61), so Shift does not change
  // which letter is meant.
  int letter = key >= 'A' && key <= 'Z' ? key | 0x20 : key;
  switch (letter) {
    case '+':
    case '-': {
      int sign = letter == '+' ? 1 : -1;
      // A parallel view changes its zoom, and a step down that would reach zero or less is
      // dropped: 0.25 minus 0.25 stays at 0.25. A perspective view shifts the scene in depth
      // instead, '+' bringing it nearer.
      if (draw->isoView) {
        float step = shiftHeld() ? 1.0f : 0.25f;
        if (sign > 0)
          draw->zoom += step;
        else if (step < draw->zoom)
          draw->zoom -= step;
      } else {
        draw->worldToView.m[2][3] -= (float)sign * (shiftHeld() ? 10.0f : 1.0f);
      }
      break;
    }
    case 'a':
    case 'i': return selectionKey(edit, letter == 'i');
    case 'c':
    case 'f':
    case 'x':
    case 'y':
    case 'z': ed3ddrawSetView(view, letter); break;
    case 'o':
      addModelerLogFile("draw: change config");
      ed3ddrawCfgWinOpen(view);
      return 1;
    case 'v':
      if (edit->selectKind != selKindObject && edit->selectKind != selKindFace && edit->selectKind != selKindVertex)
        return 1;
      ed3dDrawResetMatrix(view);
      break;
    case 'w': draw->centerX = draw->centerY = 500; break;
    // Returning 0 lets the key go on to the current tool.
    default: return 0;
  }
  ed3ddrawDraw(view);
  return 1;
}

/* --- the event function --- */

/* The view's scrollbar as the drawing shows it. */
static void viewScrollbar(grObjDef *view, int vertical, scrollDef *bar) {
  const ed3dDrawDef *draw = ed3ddrawOf(view);
  memset(bar, 0, sizeof *bar);
  bar->type = vertical ? grVScroll : grHScroll;
  bar->owner = view->owner;
  // The bars are strips of 15 pixels at the right and bottom edges, both 15 short of the corner
  // they would share.
  if (vertical) {
    bar->x = view->x + view->width - 15;
    bar->y = view->y;
    bar->width = 15;
    bar->height = view->height - 15;
    bar->value = draw->centerY;
  } else {
    bar->x = view->x;
    bar->y = view->y + view->height - 15;
    bar->width = view->width - 15;
    bar->height = 15;
    bar->value = draw->centerX;
  }
  bar->disabled = draw->drawType > ED3D_WIRE_VISIBLE;
  bar->callback = emptyCallback;
}

/* Steps 4 and 5: 1 when the scrollbar took the event. */
static int scrollbarEvent(grObjDef *view, int vertical, int type, int x, int y, int key) {
  ed3dDrawDef *draw = ed3ddrawOf(view);
  // A press inside the strip sets the held flag. From then on the bar gets the view's events even
  // when the pointer leaves the strip, until the release.
  int *held = vertical ? &draw->vScrollHeld : &draw->hScrollHeld;
  int *value = vertical ? &draw->centerY : &draw->centerX;
  int x0 = view->x, y0 = view->y, w = view->width, h = view->height;
  int inside = vertical ? x0 + w - 15 < x && x < x0 + w && y0 < y && y < y0 + h - 15
                        : x0 < x && x < x0 + w - 15 && y0 + h - 15 < y && y < y0 + h;
  if (type == grEvButtonDown && inside) *held = 1;
  if (!*held) return 0;
  scrollDef bar;
  viewScrollbar(view, vertical, &bar);
  objEvent(type, x, y, key, &bar);
  // The flag falls after objEvent, so that the bar sees the release too.
  if (type == grEvButtonUp) *held = 0;
  if (bar.value != *value) {
    *value = bar.value;
    ed3ddrawDraw(view);
  }
  return 1;
}

int ed3ddrawEvent(int type, int x, int y, int key, grObjDef *view) {
  ed3dDrawDef *draw = ed3ddrawOf(view);
  edit3dDef *edit = draw->edit;
  if (edit->iconPicking) return 1;
  if (type == grEvLeave || type == grEvEnter) {
    modelerSetCursor(type == grEvLeave ? CURSOR_MODELER : CURSOR_DEFAULT);
    return 1;
  }
  // Makes the view's window the current one before anything below draws.
  if (view->owner) setDrawWindow(view->owner->id);
  if (scrollbarEvent(view, 1, type, x, y, key) || scrollbarEvent(view, 0, type, x, y, key)) return 1;
  // A key the view does not use falls through to the tool, which is how a tool gets its own keys.
  if (type == grEvKey && viewKey(view, key)) return 1;
  if (type == grEvButtonDown) {
    int x0 = view->x, y0 = view->y;
    // The box covers 14 by 14 pixels, offsets 2 to 15 from the view's corner; the one below it
    // starts at offset 18.
    if (x0 + 1 < x && x < x0 + 16 && y0 + 1 < y && y < y0 + 16) {
      addModelerLogFile("draw: change config");
      ed3ddrawCfgWinOpen(view);
      return 1;
    }
    if (x0 + 1 < x && x < x0 + 16 && y0 + 17 < y && y < y0 + 32) {
      addModelerLogFile("draw: open view toolbox");
      viewModifyToolCallback();
      return 1;
    }
    // Control counts at the press alone, so letting it go during the drag does not end the
    // rotation. The action itself is unchanged; below, the stored value is tested for being 0 or
    // more.
    if (checkKey(grKeyLeftControl)) ed3dDrawDrag.freeRotation = edit->action;
  }
  if (ed3dDrawDrag.freeRotation >= 0) {
    ed3ddrawViewRotateFreeEv(type, x, y, key, view);
    // Cleared after the handler has run, which resets its own press position on the release.
    if (type == grEvButtonUp) ed3dDrawDrag.freeRotation = -1;
    return 1;
  }
  ed3ddrawToolFn tool = ed3ddrawToolOf(edit->action);
  return tool ? tool(type, x, y, key, view) : 1;
}

/* --- navigation tools --- */

/* The common part of the four tools: the default popup, the press and the
   release. Returns 1 when the event was one of those. */
static int navigationCommon(int type, int x, int y, grObjDef *view, int *pressX, int *pressY) {
  // A drag is the one event that yields 0, so the callers' code after this call runs for drags.
  switch (type) {
    case grEvButton2Up: ed3ddrawObjDefaultPopup(view, x, y); return 1;
    case grEvButtonDown:
      *pressX = x;
      *pressY = y;
      return 1;
    case grEvButtonUp: *pressX = *pressY = -1; return 1;
    default: return type != grEvDrag;
  }
}

/* One degree per pixel from p to q, in 1..359; 0 when there is no turn. */
static int dragAngle(int p, int q) { return ((p - q) % 360 + 360) % 360; }

int ed3ddrawViewRotateFreeEv(int type, int x, int y, int, grObjDef *view) {
  int *pressX = &ed3dDrawDrag.rotateFreeX, *pressY = &ed3dDrawDrag.rotateFreeY;
  if (navigationCommon(type, x, y, view, pressX, pressY) || *pressX < 0) return 1;
  ed3dDrawDef *draw = ed3ddrawOf(view);
  // Moving from 100 to 107 gives -7, which dragAngle brings to 353. The test before it avoids a
  // turn by 0.
  if (y != *pressY) rotateAboutRow(draw, 0, dragAngle(*pressY, y));
  if (x != *pressX) rotateAboutRow(draw, 1, dragAngle(*pressX, x));
  *pressX = x;
  *pressY = y;
  // The press position has moved to the pointer, so the next drag event turns by the motion since
  // this one.
  ed3ddrawDraw(view);
  return 1;
}

int ed3ddrawViewRotateEv(int type, int x, int y, int, grObjDef *view) {
  int *pressX = &ed3dDrawDrag.rotateX, *pressY = &ed3dDrawDrag.rotateY;
  if (navigationCommon(type, x, y, view, pressX, pressY) || *pressX < 0) return 1;
  ed3dDrawDef *draw = ed3ddrawOf(view);
  // The action decides the axis. The clockwise turn is also driven by horizontal motion.
  switch (draw->edit->action) {
    case actionViewRotateUpDown:
      if (y != *pressY) rotateAboutRow(draw, 0, dragAngle(*pressY, y));
      break;
    case actionViewRotateLeftRight:
      if (x != *pressX) rotateAboutRow(draw, 1, dragAngle(*pressX, x));
      break;
    case actionViewRotateClock:
      if (x != *pressX) rotateAboutRow(draw, 2, dragAngle(*pressX, x));
      break;
    default: break;
  }
  *pressX = x;
  *pressY = y;
  ed3ddrawDraw(view);
  return 1;
}

int ed3ddrawViewZoomEv(int type, int x, int y, int, grObjDef *view) {
  int *pressX = &ed3dDrawDrag.zoomX, *pressY = &ed3dDrawDrag.zoomY;
  if (navigationCommon(type, x, y, view, pressX, pressY) || *pressX < 0) return 1;
  ed3dDrawDef *draw = ed3ddrawOf(view);
  float dy = (float)(*pressY - y);
  if (draw->isoView) {
    // Above zoom 1 a pixel is worth 1/4, otherwise 1/16: four pixels up take 2 to 3, but 0.5 to
    // 0.75. A result of zero or less is dropped and the old zoom stays.
    float candidate = draw->zoom > 1.0f ? draw->zoom + dy / 4 : draw->zoom + dy / 16;
    if (candidate > 0.0f) draw->zoom = candidate;
  } else {
    draw->worldToView.m[2][3] -= dy / 4;
  }
  *pressX = x;
  *pressY = y;
  ed3ddrawDraw(view);
  return 1;
}

/* The zoom rectangle's lower corner for the pointer at x. */
static int panHeight(const grObjDef *view, int x) {
  // The rectangle keeps the view's proportions, so the pointer's y plays no part: 40 pixels across
  // in a view of 400 by 300 give a height of 30.
  if (view->width <= 0) return 0; /* a view of no width has no proportion */
  float r = (float)view->height / (float)view->width;
  return (int)((float)(x - ed3dDrawDrag.panX) * r);
}

int ed3ddrawViewPanEv(int type, int x, int y, int, grObjDef *view) {
  int *pressX = &ed3dDrawDrag.panX, *pressY = &ed3dDrawDrag.panY;
  ed3dDrawDef *draw = ed3ddrawOf(view);
  if (type == grEvDrag && *pressX >= 0) {
    // Redrawing first wipes the rectangle of the previous drag event.
    ed3ddrawDraw(view);
    if (x != *pressX) {
      int x1 = *pressX, y1 = *pressY, y2 = y1 + panHeight(view, x);
      setColor(215);
      xorLine(x1, y1, x, y1);
      xorLine(x, y1, x, y2);
      xorLine(x, y2, x1, y2);
      xorLine(x1, y2, x1, y1);
    }
    return 1;
  }
  if (type == grEvButtonUp && *pressX >= 0) {
    /* A rectangle dragged to the left of the press is ignored: its width
       would make the zoom negative. */
    if (x > *pressX && view->width > 0) {
      int x1 = *pressX, y1 = *pressY, c = panHeight(view, x);
      // The share of the view's width that the rectangle covers: 100 of 400 pixels give 0.25,
      // which multiplies a parallel zoom by 4 or cuts the perspective distance to a quarter.
      float s = (float)(x - x1) / (float)view->width;
      point3dDef centre;
      memset(&centre, 0, sizeof centre);
      // The rotation centre serves as the starting point from which the rectangle's middle pixel
      // is turned back into a point in space.
      ed3ddrawRotationCentre(&centre.local);
      ed3ddrawPointCoord(view, &centre, ed3ddrawScale(draw));
      ed3ddrawInvertTrans(view, (x + x1) / 2, (2 * y1 + c) / 2, &centre);
      // With this translation that point gets view x and y of 0. Row 2 is left alone, so the depth
      // is changed by the scaling below alone.
      for (int r = 0; r < 2; r++) {
        const float *row = draw->worldToView.m[r];
        draw->worldToView.m[r][3] = -(row[0] * centre.local.x + row[1] * centre.local.y + row[2] * centre.local.z);
      }
      if (draw->isoView) {
        draw->zoom /= s;
        draw->centerX = draw->centerY = 500;
      } else {
        draw->worldToView.m[2][3] *= s;
      }
    }
    *pressX = *pressY = -1;
    // Also wipes the rectangle when the release was ignored.
    ed3ddrawDraw(view);
    return 1;
  }
  navigationCommon(type, x, y, view, pressX, pressY);
  return 1;
}
