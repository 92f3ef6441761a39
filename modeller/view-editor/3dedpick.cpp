/* The picking services the vertex, edge and face tools share: selection entries, Shift-click toggling, typed numbers
 * and the rubber-band rectangle. */
#include "3dedpick.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "3dedobj.h"
#include "3dplane.h"
#include "askstring.h"
#include "modlog.h"
#include "zkbe_main.h"
#include "zkmem.h"

// Maintains edit3d.selection for tools that pick by index or face, and finds the mesh points
// inside a rubber band. A click goes through ed3dPickIndex, which replaces the selection or, with
// Shift, toggles one entry. For a band, the caller's rect carries the corners from press to
// release, when ed3dPickRectangleEvent returns 1; ed3dPickRectangleInside tests points against
// four planes through the band's sides, and ed3dPickRectangleChosen makes a finished list the
// selection. The head of the list serves as the main entry, null when nothing is selected.
selected3dDef *ed3dPickFirst(void) { return edit3d.selection ? (selected3dDef *)edit3d.selection->element : NULL; }

void ed3dPickKeepFirst(void) {
  if (!edit3d.selection) return;
  listDef *rest = edit3d.selection->next;
  // The first entry is cut off before the rest is freed; otherwise the list would still lead to
  // freed entries.
  edit3d.selection->next = NULL;
  freeListAndElems(&rest, freeSelectedElem);
}

selected3dDef *ed3dPickIndexEntry(editObj3dDef *obj, int index) {
  selected3dDef *entry = newSelected3d(obj);
  entry->index = index;
  return entry;
}

// The last entry is never removed: Shift-clicking 7 in {3, 7} leaves {3}, but in {7} changes
// nothing. Entries are compared by index alone, so the selection should hold elements of obj only.
void ed3dPickToggleIndex(editObj3dDef *obj, int index, const char *addLog) {
  selected3dDef *same = NULL;
  for (listDef *n = edit3d.selection; n && !same; n = n->next)
    if (((selected3dDef *)n->element)->index == index) same = (selected3dDef *)n->element;
  if (!same) {
    addElem(&edit3d.selection, ed3dPickIndexEntry(obj, index));
    addIntModelerLogFile(addLog, index);
  } else if (edit3d.selection->next) {
    addIntModelerLogFile("vertex: remove vertex nu %d from selected list", index);
    delElem(&edit3d.selection, same);
    freeSelectedElem(same);
  }
}

void ed3dPickIndex(editObj3dDef *obj, int index, const char *addLog, const char *selectLog) {
  if (shiftHeld()) {
    ed3dPickToggleIndex(obj, index, addLog);
    return;
  }
  addIntModelerLogFile(selectLog, index);
  edit3dEmptySelection(&edit3d);
  addElem(&edit3d.selection, ed3dPickIndexEntry(obj, index));
}

int ed3dPickIndexListed(listDef *list, int index) {
  for (listDef *n = list; n; n = n->next)
    if (((selected3dDef *)n->element)->index == index) return 1;
  return 0;
}

void ed3dPickAddIndexOnce(listDef **list, editObj3dDef *obj, int index) {
  if (!ed3dPickIndexListed(*list, index)) addElem(list, ed3dPickIndexEntry(obj, index));
}

// Faces are compared by pointer, so the same face record is listed once however often it is
// offered.
void ed3dPickAddFaceOnce(listDef **list, editObj3dDef *obj, face3dDef *face) {
  for (listDef *n = *list; n; n = n->next)
    if (((selected3dDef *)n->element)->face == face) return;
  selected3dDef *entry = newSelected3d(obj);
  entry->face = face;
  addElem(list, entry);
}

// Takes over the list, which must share no entries with the current selection, as that is emptied
// first. Kind and action are stored before modelerChangeAction applies them.
void ed3dPickReplaceSelection(listDef *list, edit3dSelectKind kind, int action) {
  edit3dEmptySelection(&edit3d);
  edit3d.selection = list;
  edit3d.selectKind = kind;
  edit3d.action = action;
  modelerChangeAction();
}

// A null answer returns 0 and leaves *number alone. Otherwise the result is 1 without a range
// check: "12x" gives 12, "abc" gives 0 and "-5" gives -5, so the caller must test the index
// against its mesh.
int ed3dPickAskIndex(const char *title, const char *prompt, int current, int *number) {
  char text[16];
  snprintf(text, sizeof text, "%d", current < 0 ? 0 : current);
  const char *answer = askString(title, prompt, text);
  if (!answer) return 0;
  /* a number picks an element, it changes no geometry: a slip picks the
     first one, which the user sees at once and types again */
  long read = strtol(answer, NULL, 10);
  *number = read < INT_MIN ? INT_MIN : read > INT_MAX ? INT_MAX : (int)read;
  return 1;
}

// Drawing the same outline a second time in invert mode removes it, which is how the band is
// erased.
static void xorRectangle(const int rect[4]) {
  xorLine(rect[0], rect[1], rect[2], rect[1]);
  xorLine(rect[2], rect[1], rect[2], rect[3]);
  xorLine(rect[2], rect[3], rect[0], rect[3]);
  xorLine(rect[0], rect[3], rect[0], rect[1]);
}

int ed3dPickRectangleEvent(int type, int x, int y, const grObjDef *view, int rect[4], const char *pointFormat) {
  switch (type) {
    case grEvButtonDown:
      // Both corners start at the press, so a click without a drag leaves a rectangle of no size.
      rect[0] = rect[2] = x;
      rect[1] = rect[3] = y;
      modelerUpdate();
      break;
    case grEvDrag:
      // The old outline must be erased before rect changes, since its corners are stored nowhere
      // else.
      xorRectangle(rect);
      rect[2] = x;
      rect[3] = y;
      xorRectangle(rect);
      break;
    // The release's own x and y are not stored; the corners stay where the last drag put them.
    case grEvButtonUp: return 1;
    default: return 0;
  }
  vector3d p;
  if (pointFormat && ed3dPickViewPlanePoint(view, x, y, &p)) ed3dToolVectorText(view, pointFormat, &p);
  return 0;
}

// The list becomes the selection's property. With a null list the old selection stays, and the
// count shown is that of the old one. The format needs a single int conversion.
void ed3dPickRectangleChosen(const grObjDef *view, listDef *chosen, const char *format) {
  if (chosen) {
    edit3dEmptySelection(&edit3d);
    edit3d.selection = chosen;
  }
  modelerUpdate();
  char text[64];
  snprintf(text, sizeof text, format, nbElem(edit3d.selection));
  ed3dToolText(view, text);
}

int ed3dPickViewPlanePoint(const grObjDef *view, int x, int y, vector3d *out) {
  const matrix3d *w = &ed3ddrawOf(view)->worldToView;
  point3dDef normal;
  memset(&normal, 0, sizeof normal);
  // The third row of the rotation is the view's depth axis in scene coordinates, so the plane lies
  // parallel to the screen; an unrotated view gives (0, 0, 1).
  normal.local.x = w->m[2][0];
  normal.local.y = w->m[2][1];
  normal.local.z = w->m[2][2];
  float at[3];
  if (!ed3ddrawProjectToPlane(view, x, y, &normal, 0, at)) return 0;
  out->x = at[0];
  out->y = at[1];
  out->z = at[2];
  return 1;
}

/* The plane turned so that c lies on its front side (n.c >= d); 1 when it
   was turned. */
static int facePoint(plane3dDef *plane, const vector3d *c) {
  // Negating both normal and d keeps the same plane and swaps its sides. With n=(1,0,0), d=5 and
  // c.x=2, 2 < 5 turns it into (-1,0,0), d=-5, and now -2 >= -5.
  if (vectorDot(&plane->normal.local, c) >= plane->d) return 0;
  vectorNeg(&plane->normal.local);
  plane->d = -plane->d;
  return 1;
}

static void setPlane(plane3dDef *plane, const vector3d *n, const vector3d *through) {
  memset(plane, 0, sizeof *plane);
  plane->normal.local = *n;
  plane->d = vectorDot(n, through);
}

/* The four planes bounding the rectangle from a to b on the view plane;
   0 when they cannot all be formed. */
static int rectanglePlanes(const grObjDef *view, const vector3d *a, const vector3d *b, plane3dDef planes[4]) {
  ed3dDrawDef *draw = ed3ddrawOf(view);
  const matrix3d *w = &draw->worldToView;
  vector3d r = {w->m[0][0], w->m[0][1], w->m[0][2]}, u = {w->m[1][0], w->m[1][1], w->m[1][2]}, c;
  // The middle of the rectangle is inside whichever way the band was pulled, so it can decide the
  // front side of each plane.
  vectorAdd(&c, a, b);
  vectorScale(&c, 0.5f);
  // Without perspective the sight lines are parallel, so the view's own right and up axes serve as
  // normals. If a has x=4 and b has x=0, the first plane is turned and r with it, so that its
  // opposite through b already faces inwards.
  if (draw->isoView) {
    setPlane(&planes[0], &r, a);
    if (facePoint(&planes[0], &c)) vectorNeg(&r);
    vector3d down = u;
    vectorNeg(&down);
    setPlane(&planes[1], &down, a);
    if (facePoint(&planes[1], &c)) vectorNeg(&u);
    vector3d left = r;
    vectorNeg(&left);
    setPlane(&planes[2], &left, b);
    setPlane(&planes[3], &u, b);
  } else {
    // A copy is inverted to leave the view's matrix intact. The inverse's last column is the eye
    // in scene coordinates, and every side plane has to pass through it.
    matrix3d inverse = *w;
    invertTransform(&inverse);
    vector3d e = {inverse.m[0][3], inverse.m[1][3], inverse.m[2][3]}, d, side, up, p[4];
    vectorSub(&d, b, a);
    // The diagonal is split along the right and up axes, which relies on these being of unit
    // length. From a=(0,0) to b=(4,3), side is (4,0) and up is (0,3), so a and b each get the two
    // neighbouring corners (0,3) and (4,0).
    side = r;
    vectorScale(&side, vectorDot(&r, &d));
    up = u;
    vectorScale(&up, vectorDot(&u, &d));
    vectorAdd(&p[0], a, &up);
    vectorAdd(&p[1], a, &side);
    vectorSub(&p[2], b, &side);
    vectorSub(&p[3], b, &up);
    const vector3d *base[4] = {a, a, b, b};
    // A band without width or height puts a corner on its own base point, and no plane can be
    // formed from that.
    for (int i = 0; i < 4; i++)
      if (!planeThrough3Points(base[i], &p[i], &e, &planes[i])) return 0;
  }
  for (int i = 0; i < 4; i++) facePoint(&planes[i], &c);
  return 1;
}

// The result has one byte per mesh point, in point order, and belongs to the caller. Null means
// that a corner could not be mapped or the planes not formed. The points' local coordinates are
// tested directly, with no transform applied.
unsigned char *ed3dPickRectangleInside(const grObjDef *view, int x1, int y1, int x2, int y2, const obj3dDef *mesh) {
  vector3d a, b;
  plane3dDef planes[4];
  if (!ed3dPickViewPlanePoint(view, x1, y1, &a) || !ed3dPickViewPlanePoint(view, x2, y2, &b) ||
      !rectanglePlanes(view, &a, &b, planes))
    return NULL;
  // At least one byte is requested, so an empty mesh is not mistaken for a failure.
  unsigned char *in = (unsigned char *)gMalloc(mesh->nbPoints > 0 ? mesh->nbPoints : 1);
  for (int v = 0; v < mesh->nbPoints; v++) {
    int inside = 1;
    // Points exactly on a side count as outside. No plane limits the depth, so points hidden
    // behind others are included.
    for (int i = 0; i < 4 && inside; i++)
      inside = vectorDot(&planes[i].normal.local, &mesh->points[v].local) - planes[i].d > 0;
    in[v] = (unsigned char)inside;
  }
  return in;
}
