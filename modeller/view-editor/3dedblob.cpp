/* The blob editor of the 3D views: drawing, popup, ".3db" files and the blob tools. */
#include "3dedblob.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "3dedcalls.h"
#include "3dedobj.h"
#include "3dedpick.h"
#include "action3d.h"
#include "blobpoly.h"
#include "fixed.h"
#include "gr_files.h"
#include "modlog.h"
#include "safefile.h"
#include "undo3d.h"
#include "wholefile.h"
#include "zkbe_main.h"

// Edits the blob held in edit3d.blob through mouse tools, draws it as outlines or as a polygonized
// preview, and loads and saves it. A press takes an undo step and records the gesture in
// ed3dBlobDrag, drags change the components and rebuild the preview, and the release clears the
// gesture. Selection and gesture name components by index, so they are looked up again through
// componentAt at each use and must be reset before the blob is replaced. The transform tools start
// from the two boxes that ed3ddrawPutBlob draws for the selection. ed3ddrawBlobRegister must run
// first, since it puts the state to -1 and connects the tools.
const char *const ed3dBlobOpenFailText = "Unable to open the file !";
const char *const ed3dBlobNotBlobText = "Not a Trelliant blob File !";
const char *const ed3dBlobDamagedText = "Damaged blob File !";
const char *const ed3dBlobWriteFailText = "Unable to write the file !";

// The one gesture shared by the blob tools. An index or tool of -1 means none; selectedPoint and
// selectedOwner outlive a gesture, while the other indices are cleared at its end.
ed3dBlobDragDef ed3dBlobDrag;

/* The strength of the components the add tools make. */
static const float NEW_COMPONENT_STRENGTH = 2.0f;

/* --- components and the selection --- */

/* Component i of the edited blob, or null. */
static blobComponentDef *componentAt(int i) {
  // Entries and gestures can outlast the component they name, so callers pass their index
  // unchecked and test for null. With 3 components, indices 0 to 2 resolve, while -1 and 3 give
  // null.
  const blobDef *blob = edit3d.blob;
  if (!blob || i < 0 || i >= blob->nbComponents) return NULL;
  return blob->components[i];
}

static int entryIndex(const listDef *node) { return ((const selected3dDef *)node->element)->index; }

/* The path of a spline component, or null. */
static curve3dDef *splinePath(const blobComponentDef *c) {
  // The kind has to be tested before the cast, because the path field exists in spline components
  // alone.
  if (!c || c->kind != blobKindSpline) return NULL;
  curve3dDef *path = ((const blobSplineDef *)c)->path;
  // An empty path counts as no path: prevPoint, nextPoint and dragPathPoint take remainders by
  // nbPoints, which must not be zero.
  return path && path->nbPoints > 0 ? path : NULL;
}

// Takes the middle of the component's extent box, which works for any kind without knowing its
// fields. An extent from -1 to 3 in x gives 1.
void ed3dblobComponentCentre(blobComponentDef *component, vector3d *out) {
  vector3d min, max;
  component->extent(component, &min, &max);
  out->x = (min.x + max.x) / 2;
  out->y = (min.y + max.y) / 2;
  out->z = (min.z + max.z) / 2;
}

// Joins the extents of the selected components into one box and gives its middle and its maximum
// corner. Returns 0 with both outputs untouched when no entry resolves to a component, so callers
// must test the result before using them.
int ed3dblobSelectionBounds(vector3d *centre, vector3d *corner) {
  int found = 0;
  vector3d lo = {0, 0, 0}, hi = {0, 0, 0};
  for (listDef *n = edit3d.selection; n; n = n->next) {
    blobComponentDef *c = componentAt(entryIndex(n));
    if (!c) continue;
    vector3d min, max;
    c->extent(c, &min, &max);
    // The first box replaces the zeros of lo and hi; merging with them instead would stretch the
    // bounds to the origin for a selection that lies away from it.
    if (!found) {
      lo = min;
      hi = max;
      found = 1;
      continue;
    }
    lo.x = fminf(lo.x, min.x);
    lo.y = fminf(lo.y, min.y);
    lo.z = fminf(lo.z, min.z);
    hi.x = fmaxf(hi.x, max.x);
    hi.y = fmaxf(hi.y, max.y);
    hi.z = fmaxf(hi.z, max.z);
  }
  if (!found) return 0;
  centre->x = (lo.x + hi.x) / 2;
  centre->y = (lo.y + hi.y) / 2;
  centre->z = (lo.z + hi.z) / 2;
  *corner = hi;
  return 1;
}

int ed3dblobGetSelectedPoint(void) { return ed3dBlobDrag.selectedPoint; }
int ed3dblobGetSelectedOwner(void) { return ed3dBlobDrag.selectedOwner; }

/* The neighbours of path point i in the array: -1 past the ends of an open
   path. */
static int prevPoint(const curve3dDef *path, int i) {
  if (!path->closed && i == 0) return -1;
  // Adding nbPoints before the remainder keeps the operand from going negative: on a closed path
  // of 5 points, point 0 gives (0 - 1 + 5) % 5 = 4.
  return (i - 1 + path->nbPoints) % path->nbPoints;
}
static int nextPoint(const curve3dDef *path, int i) {
  if (!path->closed && i == path->nbPoints - 1) return -1;
  return (i + 1) % path->nbPoints;
}
// Accepts the -1 that prevPoint and nextPoint return past an open end, so their results can be
// passed in directly.
static int isHandle(const curve3dDef *path, int i) { return i >= 0 && !path->points[i].onCurve; }

static vector3d pathPos(const curve3dDef *path, int i) {
  const curve3dPtDef *p = &path->points[i];
  vector3d v = {p->x, p->y, p->z};
  return v;
}

/* The path of the selected path point's owner when it holds that point. */
static curve3dDef *selectedPointPath(void) {
  ed3dBlobDragDef *d = &ed3dBlobDrag;
  // Both indices are checked again at each call, since the component or its path may have changed
  // after the point was selected.
  curve3dDef *path = splinePath(componentAt(d->selectedOwner));
  if (!path || d->selectedPoint < 0 || d->selectedPoint >= path->nbPoints) return NULL;
  return path;
}

/* The selected path point or one of its neighbouring handles under (x, y),
   tested in that order; -1 for none. */
static int selectedPointHit(const grObjDef *view, int x, int y) {
  curve3dDef *path = selectedPointPath();
  if (!path) return -1;
  int i = ed3dBlobDrag.selectedPoint;
  // The point itself comes first, so it wins when a handle is projected onto the same pixels.
  int candidates[3] = {i, prevPoint(path, i), nextPoint(path, i)};
  for (int k = 0; k < 3; k++) {
    int j = candidates[k];
    // Neighbours count only when they are handles; an on-curve neighbour has to be picked in its
    // own right before it can be dragged.
    if (j < 0 || (k > 0 && !isHandle(path, j))) continue;
    vector3d p = pathPos(path, j);
    if (ed3dToolHandleHit(view, &p, x, y, 0)) return j;
  }
  return -1;
}

// Leaves the selection with exactly one entry, whatever it held before.
static void selectOnly(int index) {
  edit3dEmptySelection(&edit3d);
  addElem(&edit3d.selection, ed3dPickIndexEntry(NULL, index));
}

static selected3dDef *entryOf(int index) {
  for (listDef *n = edit3d.selection; n; n = n->next)
    if (entryIndex(n) == index) return (selected3dDef *)n->element;
  return NULL;
}

// Does nothing when the component is not selected. The entry is taken off the list before it is
// freed, so the list does not keep a pointer to freed memory.
static void unselect(int index) {
  selected3dDef *entry = entryOf(index);
  if (!entry) return;
  delElem(&edit3d.selection, entry);
  freeSelectedElem(entry);
}

/* --- shared steps of the tools --- */

static void rebuildPreview(void) {
  // With the preview off there is no mesh to keep up to date, so tools can call this after any
  // change without testing the mode.
  if (!edit3d.blobPreview || !edit3d.blob) return;
  freeObj3d(edit3d.blobPreviewObj);
  edit3d.blobPreviewObj = blobQuickPolygonize(edit3d.blob, edit3d.blobStep);
}

// The result is kept in the gesture's pushed field, so that a gesture which turns out to change
// nothing removes a step only when one was really taken.
static int pushUndo(const char *label) { return ed3dToolPushUndo(UNDO_BLOB, label, actionBlobSelect); }

/* A gesture holds the clean-up slot while nothing else does, so that an
   undo ends it before the blob it indexes is replaced. */
static void holdCleanUp(void) {
  // A slot that is already held keeps its owner; the clean-up of another tool is not overwritten.
  if (edit3d.allocatedSet) return;
  edit3d.allocatedSet = 1;
  edit3d.allocatedAction = edit3d.action;
  edit3d.allocatedFree = ed3ddrawBlobResetDrag;
}
static void dropCleanUp(void) {
  // The slot is released only when it holds this editor's own function, so a clean-up that another
  // tool registered stays in place.
  if (edit3d.allocatedSet && edit3d.allocatedFree == ed3ddrawBlobResetDrag) {
    edit3d.allocatedSet = 0;
    edit3d.allocatedFree = NULL;
  }
}

// Ends the gesture but leaves selectedPoint and selectedOwner alone, so a path point stays
// selected after its drag. The saved positions are not cleared either; the next press overwrites
// those it uses.
static void clearGesture(void) {
  ed3dBlobDragDef *d = &ed3dBlobDrag;
  d->component = d->pathPoint = -1;
  d->pressX = d->pressY = -1;
  d->creating = 0;
  d->tool = -1;
  d->pushed = 0;
}

// The full reset, for when the blob itself goes away: the selected path point is forgotten too,
// because its indices would name something else in another blob.
void ed3ddrawBlobResetDrag(void) {
  clearGesture();
  ed3dBlobDrag.selectedPoint = ed3dBlobDrag.selectedOwner = -1;
  dropCleanUp();
}

// Moves by to - from. The drags pass the fixed start position as from, so the offset is the whole
// way since the press and not the step since the last event; this is why push is called on the
// component at the press.
static void translateBy(blobComponentDef *c, const vector3d *to, const vector3d *from) {
  vector3d delta;
  vectorSub(&delta, to, from);
  c->translate(c, &delta);
}

// Called once at the press of a transform. The drags then apply their total movement, factor or
// angle instead of small steps that would add up rounding.
static void pushSelected(void) {
  for (listDef *n = edit3d.selection; n; n = n->next) {
    blobComponentDef *c = componentAt(entryIndex(n));
    if (c) c->push(c);
  }
}

/* The forward row of the view matrix, unit: the view's depth axis. */
static void depthAxis(const grObjDef *view, vector3d *v) {
  // The third row of worldToView is the world direction that maps to view z. For an unturned view
  // it is (0, 0, 1).
  const matrix3d *w = &ed3ddrawOf(view)->worldToView;
  v->x = w->m[2][0];
  v->y = w->m[2][1];
  v->z = w->m[2][2];
  vectorNorm(v);
}

/* w less its part along the unit axis v, made unit (zero stays zero). */
static void across(vector3d *w, const vector3d *v) {
  // For w = (3, 0, 4) and v = (0, 0, 1) the dot product is 4, which leaves (3, 0, 0) and, made
  // unit, (1, 0, 0). The formula holds only if v has length 1.
  vector3d along = *v;
  vectorScale(&along, vectorDot(w, v));
  vectorSub(w, w, &along);
  vectorNorm(w);
}

/* --- files --- */

static int writeBlob(FILE *file, const void *blob) { return write3dBlobChunk(file, (const blobDef *)blob); }

static void fileWarning(const char *text) { modelerWarning("Error", text, "Ok", NULL, NULL); }

// Returns 1 only once the file has been closed successfully. Having no blob is a silent 0, while a
// failed open or write also shows a warning.
int ed3dblobSaveFile(const char *path) {
  if (!edit3d.blob) return 0;
  safeFileDef sf;
  if (!safeFileOpen(&sf, path, "wb")) {
    fileWarning(ed3dBlobOpenFailText);
    return 0;
  }
  // A failed write only marks the file as failed; the close below then reports it, so write and
  // close errors share one warning and the file is closed on either path.
  if (!writeBlob(sf.file, edit3d.blob)) safeFileFail(&sf);
  if (!safeFileClose(&sf)) {
    fileWarning(ed3dBlobWriteFailText);
    return 0;
  }
  return 1;
}

/* The component chunks (of the tags a blob reader knows) among the
   children of a payload of that budget; -1 when the children do not fit. */
static int componentChunks(FILE *file, int budget) {
  // Reads from the current file position, so the caller must already stand at the first child and
  // seek back afterwards.
  int count = 0, ok = 1;
  chunkWalkDef walk;
  chunkWalkBegin(&walk, file, budget);
  while (ok && chunkWalkNext(&walk, &ok)) {
    const chunkDef *c = &walk.child;
    // The joined tests yield 0 or 1, so a child adds at most one, and children with other tags are
    // passed over without being counted.
    count += chunkIs(c, "blobsphr") || chunkIs(c, "blobelli") || chunkIs(c, "blobspli") || chunkIs(c, "blobface");
  }
  return ok ? count : -1;
}

/* The blob of a whole ".3db" file: null with *text the warning when the
   file is not one blob chunk whose lengths and counts hold together. */
static blobDef *readBlobFile(FILE *file, int64_t size, const char **text) {
  // Room for the chunk header and the first 8 payload bytes, the last four of which hold the
  // component count.
  unsigned char head[CHUNK_HEADER + 8];
  *text = ed3dBlobNotBlobText;
  if (size < CHUNK_HEADER || fread(head, 1, CHUNK_HEADER, file) != CHUNK_HEADER || memcmp(head, "blob3d  ", 8) != 0)
    return NULL;
  *text = ed3dBlobDamagedText;
  // Read as unsigned, so a length with its top bit set becomes a large number and is refused below
  // instead of turning negative. The upper limit there also makes the later casts to int exact.
  uint32_t length = getBigUint32(head + 8);
  /* exactly one chunk: its payload ends where the file ends */
  if ((int64_t)length != size - CHUNK_HEADER || length < 8 || length > 0x7fffffff) return NULL;
  // These 8 bytes are certain to belong to the payload because shorter lengths were refused above.
  if (fread(head + CHUNK_HEADER, 1, 8, file) != 8) return NULL;
  int32_t count = getBigInt(head + CHUNK_HEADER + 4);
  /* the count must be the number of components present, not a bound */
  if (componentChunks(file, (int)length - 8) != count || fseek(file, CHUNK_HEADER, SEEK_SET) != 0) return NULL;
  // The file now stands just after the chunk header, where the payload begins, so the header
  // passed to the reader is rebuilt from the bytes already read.
  chunkDef header;
  memcpy(header.tag, head, 8);
  header.tag[8] = '\0';
  header.length = (int)length;
  blobDef *blob = NULL;
  if (!read3dBlobChunk(file, &header, &blob)) return NULL;
  // The blob that was built must agree with the stored count as well; if it does not, it is freed
  // here, because the caller gets null and could not free it.
  if (blob->nbComponents != count) {
    freeBlob(blob);
    return NULL;
  }
  return blob;
}

// The new blob is read and checked completely before anything in the editor changes, so a file
// that fails leaves the edited blob, the selection and the undo list as they were.
int ed3dblobLoadFile(const char *path) {
  int64_t size = 0;
  FILE *file = openRegularFile(path, &size);
  if (!file) {
    fileWarning(ed3dBlobOpenFailText);
    return 0;
  }
  // Set by readBlobFile before its first test, so it holds the right warning whenever that returns
  // null.
  const char *text;
  blobDef *blob = readBlobFile(file, size, &text);
  fclose(file);
  if (!blob) {
    fileWarning(text);
    return 0;
  }
  // The undo step has to be taken while the old blob is still in place. Selection and gesture are
  // cleared next, since their indices belong to the old blob, and only then is it freed and
  // replaced.
  pushUndo("Load");
  edit3dEmptySelection(&edit3d);
  ed3ddrawBlobResetDrag();
  freeBlob(edit3d.blob);
  edit3d.blob = blob;
  rebuildPreview();
  return 1;
}

// A null or empty path means that no file was chosen. The callback returns 1 in that case too, and
// also when saving fails, because ed3dblobSaveFile has already shown the warning.
int blobSaveCallback(void) {
  const char *path = selectFileFiltered("*.3db", 1);
  if (path && path[0]) ed3dblobSaveFile(path);
  return 1;
}

int blobLoadCallback(void) {
  const char *path = selectFileFiltered("*.3db", 0);
  if (path && path[0]) ed3dblobLoadFile(path);
  return 1;
}

// Toggles between outlines and the polygonized preview, then makes the selection tool current
// whichever way it went.
int blobViewCallback(void) {
  if (edit3d.blobPreview) {
    edit3d.blobPreview = 0;
    freeObj3d(edit3d.blobPreviewObj);
    // drawPreview and rebuildPreview look at this pointer, so it must not go on naming the freed
    // mesh.
    edit3d.blobPreviewObj = NULL;
  } else {
    addFfvalModelerLogFile("blob: 3d view, step = %g", edit3d.blobStep);
    // The flag must be set before the rebuild, which returns at once while the preview is off.
    edit3d.blobPreview = 1;
    rebuildPreview();
  }
  edit3d.action = actionBlobSelect;
  modelerChangeAction();
  modelerRedraw();
  return 1;
}

/* --- the popup --- */

static popupMenuDef blobPopup;

// Carries an action number in the menu item's data pointer; going through intptr_t keeps the
// conversion between int and pointer well defined in width.
static void *actionData(int action) { return (void *)(intptr_t)action; }
static int delItem(grObjDef *) { return ed3dCallTool(ed3dToolCalls.blobDelCallback); }
static int addFaceItem(grObjDef *) { return ed3dCallTool(ed3dToolCalls.blobAddFaceCallback); }
static int addSplineItem(grObjDef *) { return ed3dCallTool(ed3dToolCalls.blobAddSplineCallback); }
static int viewItem(grObjDef *) { return blobViewCallback(); }
static int loadItem(grObjDef *) { return blobLoadCallback(); }
static int saveItem(grObjDef *) { return blobSaveCallback(); }

// Fills the one static menu anew at each opening, so the enabled and marked items match the
// selection and preview mode of that moment.
popupMenuDef *ed3ddrawObjSetBlobPopup(grObjDef *view, int x, int y) {
  popupMenuDef *p = &blobPopup;
  ed3dToolPopupFrame(p, view);
  // Tools that work on the selection are greyed out while it is empty; the adding, viewing and
  // file items stay available.
  int chosen = edit3d.selection ? MENU_ITEM_NORMAL : MENU_ITEM_DISABLED;
  ed3dToolPopupItem(p, "Select element tool", MENU_ITEM_NORMAL, ed3dToolActionItem, actionData(actionBlobSelect));
  ed3dToolPopupItem(p, "Move Selected Element tool", chosen, ed3dToolActionItem, actionData(actionBlobMove));
  ed3dToolPopupItem(p, "Scale Selected Element tool", chosen, ed3dToolActionItem, actionData(actionBlobScale));
  ed3dToolPopupItem(p, "Rotate Selected Element tool", chosen, ed3dToolActionItem, actionData(actionBlobRotate));
  ed3dToolPopupItem(p, "Delete Selected Element tool", chosen, delItem, NULL);
  ed3dToolPopupItem(p, "Duplicate Selected Element tool", chosen, ed3dToolActionItem, actionData(actionBlobDup));
  ed3dToolPopupItem(p, NULL, MENU_ITEM_NORMAL, NULL, NULL);
  ed3dToolPopupItem(p, "Add Sphere component tool", MENU_ITEM_NORMAL, ed3dToolActionItem,
                    actionData(actionBlobAddSphere));
  ed3dToolPopupItem(p, "Add Ellipse component tool", MENU_ITEM_NORMAL, ed3dToolActionItem,
                    actionData(actionBlobAddEllipse));
  ed3dToolPopupItem(p, "Add Face component tool", MENU_ITEM_NORMAL, addFaceItem, NULL);
  ed3dToolPopupItem(p, "Add Spline component tool", MENU_ITEM_NORMAL, addSplineItem, NULL);
  ed3dToolPopupItem(p, NULL, MENU_ITEM_NORMAL, NULL, NULL);
  int preview = edit3d.blobPreview != 0;
  // The mode already shown is marked and has no handler. Both items would call the same toggle, so
  // choosing the current mode would otherwise switch away from it.
  ed3dToolPopupItem(p, "View squetch", preview ? MENU_ITEM_NORMAL : MENU_ITEM_MARKED, preview ? viewItem : NULL, NULL);
  ed3dToolPopupItem(p, "View object", preview ? MENU_ITEM_MARKED : MENU_ITEM_NORMAL, preview ? NULL : viewItem, NULL);
  ed3dToolPopupItem(p, NULL, MENU_ITEM_NORMAL, NULL, NULL);
  ed3dToolPopupItem(p, "Load ...", MENU_ITEM_NORMAL, loadItem, NULL);
  ed3dToolPopupItem(p, "Save ...", MENU_ITEM_NORMAL, saveItem, NULL);
  return ed3dToolPopupShow(p, view, x, y);
}

/* --- drawing --- */

static void pixelOf(const grObjDef *view, const vector3d *p, int *x, int *y) {
  point3dDef q;
  ed3dToolProject(view, p, &q, x, y);
}

static void boxAt(const grObjDef *view, const vector3d *p) {
  int x, y;
  pixelOf(view, p, &x, &y);
  putBox(x, y, boxWidth);
}

static void lineBetween(const grObjDef *view, const vector3d *a, const vector3d *b) {
  int x0, y0, x1, y1;
  pixelOf(view, a, &x0, &y0);
  pixelOf(view, b, &x1, &y1);
  putLine(x0, y0, x1, y1);
}

/* The closed 36-sided polygon through centre + m (a cos t, b sin t) for t =
   0, 10, ..., 350 degrees, u and v picking the local axes of a and b. */
static void ring36(const grObjDef *view, const vector3d *centre, const matrix3d *m, float a, int u, float b, int v) {
  int last[2] = {0, 0};
  // Runs to 360 inclusive: 37 points are computed, the first only starts the outline, and the
  // other 36 each draw a line.
  for (int t = 0; t <= 360; t += 10) {
    // Wrapping 360 to 0 makes the last point equal to the first, so the ring closes exactly and
    // the table functions get angles from 0 to 350.
    int deg = t % 360;
    float local[3] = {0, 0, 0};
    // With a = 2 on axis 0 and b = 3 on axis 2, 0 degrees gives (2, 0, 0) and 90 degrees gives (0,
    // 0, 3). The third axis stays 0, which keeps the ring flat.
    local[u] = a * floatCos(deg);
    local[v] = b * floatSin(deg);
    point3d l = {local[0], local[1], local[2]}, turned;
    pointTransform(&turned, &l, m);
    // The centre is added after the transform, so m turns the ring about its own middle and not
    // about the world origin.
    vector3d w = {centre->x + turned.x, centre->y + turned.y, centre->z + turned.z};
    int x, y;
    pixelOf(view, &w, &x, &y);
    if (t > 0) putLine(last[0], last[1], x, y);
    last[0] = x;
    last[1] = y;
  }
}

static void ed3ddrawBlobEllipsoid(const grObjDef *view, const vector3d *centre, const matrix3d *m, float rx, float ry,
                                  float rz) {
  // One ring in each of the three planes spanned by a pair of local axes: xy, xz and yz.
  ring36(view, centre, m, rx, 0, ry, 1);
  ring36(view, centre, m, rx, 0, rz, 2);
  ring36(view, centre, m, ry, 1, rz, 2);
}

/* A circle of radius r around p, in the plane across d. */
static void ed3ddrawBlobRing(const grObjDef *view, const vector3d *p, const vector3d *d, float r) {
  // The ring is made in the local xy plane, so m must turn the z axis onto the direction n. The
  // cross product gives the axis of that turn: for d = (5, 0, 0) it lies along y, and a quarter
  // turn puts the circle in the yz plane.
  vector3d n = *d, z = {0, 0, 1}, axis;
  vectorNorm(&n);
  vectorCross(&axis, &n, &z);
  /* along z the circle already lies across d: any axis turns it onto itself */
  if (vectorLen(&axis) == 0) axis.x = 1;
  vectorNorm(&axis);
  int angle = ed3dToolAngle(&z, &n, &axis);
  matrix3d m;
  axeRotate(&axis, angle, &m);
  ring36(view, p, &m, r, 0, r, 1);
}

/* The mesh's points in view coordinates, projected. */
static void projectMesh(const grObjDef *view, obj3dDef *mesh) {
  const ed3dDrawDef *draw = ed3ddrawOf(view);
  ed3ddrawProjectWire(draw, mesh, &draw->worldToView);
}

// An edge counts as front when at least one of its faces is visible, so the silhouette goes with
// the front edges. The result is exactly 0 or 1, since drawFace compares it with its pass number.
static int segmentFacing(const segmentDef *s) {
  return (s->face1 && s->face1->visible) || (s->face2 && s->face2->visible);
}

static void drawFace(const grObjDef *view, const blobFaceDef *f, int selected) {
  obj3dDef *mesh = f->mesh;
  if (!mesh) return;
  projectMesh(view, mesh);
  ed3dViewMapDef map;
  ed3ddrawViewMap(view, &map);
  // Turns the view coordinates into pixel positions in place, once per point, although several
  // segments may share it. This is valid only straight after projectMesh, which has to run again
  // for the next drawing.
  for (int i = 0; i < mesh->nbPoints; i++) {
    vector3d *v = &mesh->points[i].view;
    v->x = (float)map.cx + (map.ox + v->x) * map.zoom;
    // Screen y grows downwards, hence the minus. With cy = 150, oy = 0 and zoom = 20, a view y of
    // 1.5 lands on 120.
    v->y = (float)map.cy - (map.oy + v->y) * map.zoom;
  }
  /* a flat outline in one colour; a solid mesh with its back edges first */
  for (int pass = f->shapes ? 1 : 0; pass < 2; pass++) {
    // A component with shapes skips the colour choice and is drawn in the colour drawSketch has
    // already set.
    if (!f->shapes)
      setColor(pass ? (selected ? selectedColor : unselectedColor)
                    : (selected ? selectedBackColor : unselectedBackColor));
    for (int i = 0; i < mesh->nbSegments; i++) {
      const segmentDef *s = &mesh->segments[i];
      // A segment naming a point outside the mesh is left out, as its indices go straight into the
      // points array below.
      if (s->p1 < 0 || s->p1 >= mesh->nbPoints || s->p2 < 0 || s->p2 >= mesh->nbPoints) continue;
      // Pass 0 takes the back edges and pass 1 the front ones, so front edges are painted over
      // back edges where they cross.
      if (!f->shapes && segmentFacing(s) != pass) continue;
      const vector3d *a = &mesh->points[s->p1].view, *b = &mesh->points[s->p2].view;
      putLine(ed3ddrawPixel(a->x), ed3ddrawPixel(a->y), ed3ddrawPixel(b->x), ed3ddrawPixel(b->y));
    }
  }
}

// Draws the flattened curve, then a ring and a box at each on-curve point, then a box at the
// component's centre. It expects the component's colour to be set already.
static void drawSpline(const grObjDef *view, int index, blobComponentDef *c, int colour) {
  const blobSplineDef *s = (const blobSplineDef *)c;
  curve3dDef *path = splinePath(c);
  if (!path) return;
  polygon3dDef *flat = curve3dToPolygon3d(path, edit3d.splineRes / 2);
  if (flat) {
    int n = flat->nbPoints;
    for (int i = 0; i + 1 < n; i++) lineBetween(view, &flat->points[i].local, &flat->points[i + 1].local);
    // The loop above draws n - 1 lines, which is enough for an open path; a closed one needs this
    // last line back to its start.
    if (path->closed && n > 1) lineBetween(view, &flat->points[n - 1].local, &flat->points[0].local);
    freePolygon3d(flat);
  }
  int n = path->nbPoints, last = n - 1;
  // i runs over the path points, k over the on-curve points alone, because radii has its entries
  // by on-curve point. For the sequence curve, handle, handle, curve, point 3 uses radii[1].
  for (int i = 0, k = 0; i < n; i++) {
    if (!path->points[i].onCurve) continue;
    int prev, next;
    // prev and next give the direction of the curve at point i. At the ends of an open path the
    // missing neighbour is replaced by the point itself; on a closed path it wraps round.
    if (i == 0) {
      prev = path->closed ? last : 0;
      next = 1;
    } else if (i == last) {
      prev = path->closed ? 0 : i - 1;
      next = i;
    } else {
      prev = i - 1;
      next = i + 1;
    }
    /* a path of one point has no next point: the ring lies across z */
    if (next > last) next = last;
    vector3d p = pathPos(path, i), a = pathPos(path, prev), b = pathPos(path, next), d;
    vectorSub(&d, &b, &a);
    // A point beyond the stored radii gets no ring but is still counted and boxed.
    if (k < s->radiiCount) ed3ddrawBlobRing(view, &p, &d, s->radii[k]);
    k++;
    boxAt(view, &p);
    // Both indices must match, since the same point number exists in other splines as well.
    if (i != ed3dBlobDrag.selectedPoint || index != ed3dBlobDrag.selectedOwner) continue;
    setColor(selectedPartColor);
    boxAt(view, &p);
    int around[2] = {prevPoint(path, i), nextPoint(path, i)};
    for (int j : around) {
      if (!isHandle(path, j)) continue;
      vector3d h = pathPos(path, j);
      boxAt(view, &h);
      lineBetween(view, &p, &h);
    }
    // Back to the component's colour, or the remaining rings and boxes would come out in the
    // colour of the selected point.
    setColor(colour);
  }
  vector3d centre;
  ed3dblobComponentCentre(c, &centre);
  setColor(unselectedBoxColor);
  boxAt(view, &centre);
}

static void drawSketch(grObjDef *view) {
  const blobDef *blob = edit3d.blob;
  matrix3d unit;
  matrixSetUnit(&unit);
  for (int i = 0; i < blob->nbComponents; i++) {
    blobComponentDef *c = blob->components[i];
    int selected = entryOf(i) != NULL;
    int colour = selected ? selectedColor : unselectedColor;
    // Set before the switch because the cases draw their outlines in it; they change it afterwards
    // for the centre boxes.
    setColor(colour);
    switch (c->kind) {
      case blobKindSphere: {
        const blobSphereDef *s = (const blobSphereDef *)c;
        ed3ddrawBlobEllipsoid(view, &s->center, &unit, s->radius, s->radius, s->radius);
        setColor(unselectedBoxColor);
        boxAt(view, &s->center);
        break;
      }
      case blobKindEllipse: {
        const blobEllipseDef *e = (const blobEllipseDef *)c;
        ed3ddrawBlobEllipsoid(view, &e->center, &e->matrix, e->radii[0], e->radii[1], e->radii[2]);
        setColor(unselectedBoxColor);
        boxAt(view, &e->center);
        break;
      }
      case blobKindFace: drawFace(view, (const blobFaceDef *)c, selected); break;
      case blobKindSpline: drawSpline(view, i, c, colour); break;
      default: break;
    }
  }
}

static void drawPreview(grObjDef *view) {
  obj3dDef *mesh = edit3d.blobPreviewObj;
  if (mesh) {
    setColor(selectedColor);
    projectMesh(view, mesh);
    if (ed3ddrawOf(view)->drawType == ED3D_WIRE_VISIBLE)
      ed3ddrawPutVisibleObj(view, mesh);
    else
      ed3ddrawPutAllObj(view, mesh);
  }
  setColor(unselectedBoxColor);
  // The centre boxes are drawn over the preview too, because the selection tool picks and drags
  // components by them in either mode.
  for (int i = 0; i < edit3d.blob->nbComponents; i++) {
    vector3d centre;
    ed3dblobComponentCentre(edit3d.blob->components[i], &centre);
    boxAt(view, &centre);
  }
}

void ed3ddrawPutBlob(grObjDef *view) {
  if (!edit3d.blob) return;
  if (edit3d.blobPreview)
    drawPreview(view);
  else
    drawSketch(view);
  vector3d centre, corner;
  // The two boxes below are also the handles startTransform tests: the centre for moving and
  // duplicating, the maximum corner for scaling and rotating.
  if (!ed3dblobSelectionBounds(&centre, &corner)) return;
  setColor(selectedBoxColor);
  boxAt(view, &centre);
  boxAt(view, &corner);
}

/* --- the selection tool --- */

static int centreHit(const grObjDef *view, blobComponentDef *c, int x, int y, vector3d *centre) {
  ed3dblobComponentCentre(c, centre);
  return ed3dToolHandleHit(view, centre, x, y, 0);
}

static void hover(const grObjDef *view, int x, int y) {
  ed3dBlobDragDef *d = &ed3dBlobDrag;
  for (listDef *n = edit3d.selection; n; n = n->next) {
    int index = entryIndex(n);
    blobComponentDef *c = componentAt(index);
    if (!c) continue;
    // The test writes each centre it tries into grabbed.local; grab does the same at a press, so
    // the position a drag starts from is always that of the component which was hit.
    if (centreHit(view, c, x, y, &d->grabbed.local) ||
        (index == d->selectedOwner && selectedPointHit(view, x, y) >= 0)) {
      modelerSetCursor(CURSOR_MOVE);
      return;
    }
  }
  d->component = -1;
  modelerSetCursor(CURSOR_DEFAULT);
}

/* A press on a selected component's centre or on the selected path point
   (or a handle beside it) starts a drag: 1. */
static int grab(const grObjDef *view, int x, int y) {
  ed3dBlobDragDef *d = &ed3dBlobDrag;
  for (listDef *n = edit3d.selection; n; n = n->next) {
    int index = entryIndex(n);
    blobComponentDef *c = componentAt(index);
    // Centres are tried before path points, so a centre box lying over a path point wins. A hit
    // leaves the centre in grabbed.local, from which selectionDrag measures the whole drag.
    if (!c || !centreHit(view, c, x, y, &d->grabbed.local)) continue;
    d->pushed = pushUndo("Move");
    d->component = index;
    // -1 marks a drag of the whole component, even when it is a spline with a selected point.
    d->pathPoint = -1;
    c->push(c);
    d->pressX = x;
    d->pressY = y;
    holdCleanUp();
    return 1;
  }
  // No push is made for a path point: selectionDrag moves it step by step from its current
  // position and needs no saved start.
  int hit = selectedPointHit(view, x, y);
  if (hit < 0) return 0;
  d->pushed = pushUndo("Move curve point");
  d->component = d->selectedOwner;
  d->pathPoint = hit;
  d->pressX = x;
  d->pressY = y;
  holdCleanUp();
  return 1;
}

static void pick(const grObjDef *view, int x, int y) {
  ed3dBlobDragDef *d = &ed3dBlobDrag;
  // A press that reached this point hit no handle of the current selection, so the selected path
  // point is dropped before a new one is looked for.
  d->selectedPoint = -1;
  const blobDef *blob = edit3d.blob;
  vector3d centre;
  for (int i = 0; i < blob->nbComponents; i++) {
    // The first component in blob order whose centre is hit wins, selected or not.
    if (!centreHit(view, blob->components[i], x, y, &centre)) continue;
    d->selectedOwner = -1;
    // With shift the component is toggled and the rest of the selection stays; without it the
    // component becomes the only one selected.
    if (shiftHeld()) {
      if (entryOf(i)) {
        addIntModelerLogFile("blob: unselect compo nu %d", i);
        unselect(i);
      } else {
        addElem(&edit3d.selection, ed3dPickIndexEntry(NULL, i));
        addIntModelerLogFile("blob: select compo nu %d", i);
      }
    } else {
      addIntModelerLogFile("blob: unique select compo nu %d", i);
      selectOnly(i);
    }
    ed3dToolVectorText(view, "x=%g\ny=%g\nz=%g", &centre);
    modelerUpdate();
    return;
  }
  // Path points can be picked only on splines that are already selected, and only when on the
  // curve; handles become reachable through the point beside them.
  for (listDef *n = edit3d.selection; n; n = n->next) {
    int index = entryIndex(n);
    curve3dDef *path = splinePath(componentAt(index));
    if (!path) continue;
    for (int j = 0; j < path->nbPoints; j++) {
      vector3d p = pathPos(path, j);
      if (!path->points[j].onCurve || !ed3dToolHandleHit(view, &p, x, y, 0)) continue;
      d->selectedPoint = j;
      d->selectedOwner = index;
      modelerUpdate();
      return;
    }
  }
  // A press on empty space drops the selected path point but keeps the selected components.
  d->selectedOwner = -1;
}

static void movePathPoint(curve3dDef *path, int i, const vector3d *delta) {
  curve3dPtDef *p = &path->points[i];
  p->x += delta->x;
  p->y += delta->y;
  p->z += delta->z;
}

/* Moves path point i by delta with the rules of its kind: an on-curve
   point takes its handles along; a handle turns the opposite handle of its
   anchor as the anchor's continuity asks. */
static void dragPathPoint(curve3dDef *path, int i, const vector3d *delta) {
  int n = path->nbPoints;
  if (path->points[i].onCurve) {
    movePathPoint(path, i, delta);
    int around[2] = {nextPoint(path, i), prevPoint(path, i)};
    for (int j : around)
      if (j != i && isHandle(path, j)) movePathPoint(path, j, delta);
    return;
  }
  int anchor = -1, opposite = -1;
  // Finds the on-curve point the handle belongs to, the next one first. In curve 0, handles 1 and
  // 2, curve 3, handle 4, dragging 2 gives anchor 3 and opposite 4. A handle between two other
  // handles has no anchor and simply moves alone.
  if (path->points[(i + 1) % n].onCurve) {
    anchor = (i + 1) % n;
    opposite = (i + 2) % n;
  } else if (path->points[(i - 1 + n) % n].onCurve) {
    anchor = (i - 1 + n) % n;
    opposite = (i - 2 + 2 * n) % n;
  }
  // An on-curve point across the anchor means there is no handle to turn, and on a very short path
  // the search can come back to the dragged handle itself.
  if (opposite >= 0 && (path->points[opposite].onCurve || opposite == i)) opposite = -1;
  // Moved before the positions are read below, because the opposite handle must follow the new
  // position of this one.
  movePathPoint(path, i, delta);
  if (anchor < 0 || opposite < 0) return;
  vector3d a = pathPos(path, anchor), h = pathPos(path, i), o = pathPos(path, opposite), out;
  switch (path->points[anchor].continuity) {
    // The opposite handle keeps its distance from the anchor and only changes direction. With the
    // anchor at the origin, h = (2, 0, 0) and o = (0, 3, 0), the arm length is 3 and the result is
    // (-3, 0, 0).
    case CURVE_CONTINUOUS: {
      vector3d arm, dir;
      vectorSub(&arm, &o, &a);
      vectorSub(&dir, &a, &h);
      vectorNorm(&dir);
      vectorScale(&dir, vectorLen(&arm));
      vectorAdd(&out, &a, &dir);
      break;
    }
    // The opposite handle becomes the mirror image through the anchor, length included: an anchor
    // at 1 and a handle at 3 give 2 * 1 - 3 = -1.
    case CURVE_SMOOTH:
      out.x = 2 * a.x - h.x;
      out.y = 2 * a.y - h.y;
      out.z = 2 * a.z - h.z;
      break;
    // With any other continuity the two handles are independent, so the opposite one stays where
    // it is.
    default: return;
  }
  path->points[opposite].x = out.x;
  path->points[opposite].y = out.y;
  path->points[opposite].z = out.z;
}

static void selectionDrag(const grObjDef *view, int x, int y) {
  ed3dBlobDragDef *d = &ed3dBlobDrag;
  blobComponentDef *c = componentAt(d->component);
  // The component may have gone since the press; the gesture then ends without touching the blob.
  if (!c) {
    clearGesture();
    return;
  }
  curve3dDef *path = splinePath(c);
  vector3d p;
  // A whole component is moved by the total offset from the grabbed centre, while a path point
  // below moves by the difference from where it is now.
  if (!path || d->pathPoint < 0) {
    ed3dToolMapBack(view, &d->grabbed.local, x, y, 1, &p);
    translateBy(c, &p, &d->grabbed.local);
  } else {
    if (d->pathPoint >= path->nbPoints) {
      clearGesture();
      return;
    }
    vector3d at = pathPos(path, d->pathPoint), delta;
    ed3dToolMapBack(view, &at, x, y, 1, &p);
    vectorSub(&delta, &p, &at);
    dragPathPoint(path, d->pathPoint, &delta);
    // The points were changed directly, so the curve is updated before rebuildPreview polygonizes
    // it.
    curve3dUpdate(path);
  }
  rebuildPreview();
  modelerUpdate();
  ed3dToolVectorText(view, "object :\nx=%g\ny=%g\nz=%g", &p);
}

static void selectionRelease(int x, int y) {
  ed3dBlobDragDef *d = &ed3dBlobDrag;
  // The press only picked or hit nothing, so there is no drag to finish.
  if (d->component < 0) return;
  // Released on the pixel of the press, the gesture was a click and not a move: its undo step is
  // removed, if one was taken, and the component leaves the selection.
  if (x == d->pressX && y == d->pressY) {
    if (d->pushed) edit3dUndoRemove();
    unselect(d->component);
  }
  clearGesture();
  dropCleanUp();
  modelerSetCursor(CURSOR_DEFAULT);
  modelerUpdate();
}

static void selectAll(void) {
  addModelerLogFile("blob: select all");
  // Emptied first so that components already selected do not get a second entry.
  edit3dEmptySelection(&edit3d);
  for (int i = 0; i < edit3d.blob->nbComponents; i++) addElem(&edit3d.selection, ed3dPickIndexEntry(NULL, i));
  modelerUpdate();
}

/* The start every blob tool shares: a right release opens the blob popup,
   and with no blob in edit there is nothing to do; 1 when the event is
   used up so. */
static int blobEventTaken(int type, int x, int y, grObjDef *view) {
  // Tested before the blob, so the popup, and with it the Load item, can be reached while no blob
  // is in edit.
  if (type == grEvButton2Up) {
    ed3ddrawObjSetBlobPopup(view, x, y);
    return 1;
  }
  return !edit3d.blob;
}

int ed3ddrawBlobSelEv(int type, int x, int y, int key, grObjDef *view) {
  ed3dBlobDragDef *d = &ed3dBlobDrag;
  if (blobEventTaken(type, x, y, view)) return 1;
  switch (type) {
    case grEvKey:
      if (key == 'a' || key == 'A') selectAll();
      break;
    case grEvMove: hover(view, x, y); break;
    case grEvButtonDown:
      // A press on a handle of the current selection starts a drag; any other press picks. A
      // component is therefore selected by one press and dragged by a later one.
      if (grab(view, x, y)) break;
      d->component = d->pathPoint = -1;
      modelerSetCursor(CURSOR_DEFAULT);
      pick(view, x, y);
      break;
    case grEvDrag:
      // After a press that only picked, component is -1 and moving the mouse changes nothing.
      if (d->component >= 0) selectionDrag(view, x, y);
      break;
    case grEvButtonUp: selectionRelease(x, y); break;
    default: break;
  }
  return 1;
}

/* --- move, scale, rotate and duplicate --- */

/* A press of a transform tool on its handle (the selection's centre, or
   its maximum corner): the state of the drag kept and an undo step named
   label taken, 1. */
static int startTransform(const grObjDef *view, int tool, int onCorner, int x, int y, const char *label) {
  ed3dBlobDragDef *d = &ed3dBlobDrag;
  vector3d centre, corner;
  if (!ed3dblobSelectionBounds(&centre, &corner)) return 0;
  const vector3d *handle = onCorner ? &corner : &centre;
  int hx, hy;
  // The projected handle is kept in ref; the drags map the mouse back to world space relative to
  // it.
  ed3dToolProject(view, handle, &d->ref, &hx, &hy);
  // The press may be off by boxWidth pixels in each direction, borders included: with a width of 4
  // and the handle at x = 100, 96 to 104 count as a hit.
  if (abs(x - hx) > boxWidth || abs(y - hy) > boxWidth) return 0;
  // The tool is recorded so that its drags can tell whether they belong to a press that hit the
  // handle; after a missed press the field is still -1 and they do nothing.
  d->tool = tool;
  d->centre = centre;
  d->corner = corner;
  holdCleanUp();
  d->pushed = pushUndo(label);
  return 1;
}

static void endTransform(int tool) {
  ed3dBlobDragDef *d = &ed3dBlobDrag;
  if (d->tool != tool) return;
  clearGesture();
  dropCleanUp();
  modelerUpdate();
}

// Draws only the view the drag happens in; endTransform calls modelerUpdate once at the release.
static void afterTransform(grObjDef *view) {
  rebuildPreview();
  ed3ddrawDraw(view);
}

/* A drag of the move or duplicate tool: the selection follows the mouse
   from the handle; the text shows the mouse point, or with showCentre the
   handle. */
static void translateDrag(grObjDef *view, int x, int y, int showCentre) {
  ed3dBlobDragDef *d = &ed3dBlobDrag;
  vector3d p;
  ed3dToolMapBackAt(view, &d->ref, x, y, 1, &p);
  // Each component gets the same offset, from the selection's centre at the press to the mouse, so
  // their distances to one another are kept.
  for (listDef *n = edit3d.selection; n; n = n->next) {
    blobComponentDef *c = componentAt(entryIndex(n));
    if (c) translateBy(c, &p, &d->centre);
  }
  afterTransform(view);
  ed3dToolVectorText(view, "x=%g\ny=%g\nz=%g", showCentre ? &d->centre : &p);
}

/* A drag of the scale (or with rotate the rotate) tool: step applied about
   the handle's centre to the selected components, the text shown. */
static void transformDrag(grObjDef *view, const matrix3d *step, int rotate, const char *text) {
  matrix3d m;
  // Wraps the step so that it works about the selection's centre at the press; applied as it is,
  // it would scale or turn about the world origin.
  ed3dToolAbout(step, &ed3dBlobDrag.centre, &m);
  for (listDef *n = edit3d.selection; n; n = n->next) {
    blobComponentDef *c = componentAt(entryIndex(n));
    // Both methods take the same kind of matrix, so only the choice of method differs between the
    // two tools.
    if (c) (rotate ? c->rotate : c->scale)(c, &m);
  }
  afterTransform(view);
  ed3dToolText(view, text);
}

// The ratio of the mouse's distance from the centre to the corner's distance at the press. Centre
// 1, corner 3 and mouse 5 give 4 / 2 = 2. A selection with no size along an axis gets factor 1
// there, which avoids dividing by zero.
static float scaleFactor(float p, float c, float m) { return m != c ? (p - c) / (m - c) : 1.0f; }

int ed3ddrawBlobScaleEv(int type, int x, int y, int, grObjDef *view) {
  ed3dBlobDragDef *d = &ed3dBlobDrag;
  if (blobEventTaken(type, x, y, view)) return 1;
  switch (type) {
    case grEvButtonDown:
      if (!startTransform(view, actionBlobScale, 1, x, y, "Scale")) break;
      pushSelected();
      ed3dToolText(view, "sx=1.0\nsy=1.0\nsz=1.0");
      break;
    case grEvDrag: {
      if (d->tool != actionBlobScale) break;
      vector3d p;
      ed3dToolMapBackAt(view, &d->ref, x, y, 0, &p);
      // Centre and corner are those saved at the press, so the factors give the total scaling and
      // not the change since the last event.
      float sx = scaleFactor(p.x, d->centre.x, d->corner.x), sy = scaleFactor(p.y, d->centre.y, d->corner.y),
            sz = scaleFactor(p.z, d->centre.z, d->corner.z);
      matrix3d s;
      matrixSetUnit(&s);
      addScaleMatrix(&s, sx, sy, sz);
      char text[96];
      snprintf(text, sizeof text, "sx=%g\nsy=%g\nsz=%g", (double)sx, (double)sy, (double)sz);
      transformDrag(view, &s, 0, text);
      break;
    }
    case grEvButtonUp: endTransform(actionBlobScale); break;
    default: break;
  }
  return 1;
}

int ed3ddrawBlobRotateEv(int type, int x, int y, int, grObjDef *view) {
  ed3dBlobDragDef *d = &ed3dBlobDrag;
  if (blobEventTaken(type, x, y, view)) return 1;
  vector3d v;
  // The selection turns about the view's depth axis, so it rotates in the plane of the screen
  // whatever the view's direction.
  depthAxis(view, &v);
  switch (type) {
    case grEvButtonDown:
      if (!startTransform(view, actionBlobRotate, 1, x, y, "Rotate")) break;
      pushSelected();
      ed3dToolText(view, "teta=0");
      // Angles are measured from the direction of centre to corner, with its depth part removed so
      // that it can be compared with the equally flattened mouse direction in the drag.
      vectorSub(&d->refDir, &d->corner, &d->centre);
      across(&d->refDir, &v);
      break;
    case grEvDrag: {
      if (d->tool != actionBlobRotate) break;
      vector3d p, r;
      ed3dToolMapBackAt(view, &d->ref, x, y, 0, &p);
      vectorSub(&r, &p, &d->centre);
      across(&r, &v);
      // The total angle since the press, in whole degrees, so the selection turns in steps of one
      // degree.
      int angle = ed3dToolAngle(&d->refDir, &r, &v);
      matrix3d turn;
      axeRotate(&v, angle, &turn);
      char text[32];
      snprintf(text, sizeof text, "teta=%d", angle);
      transformDrag(view, &turn, 1, text);
      break;
    }
    case grEvButtonUp: endTransform(actionBlobRotate); break;
    default: break;
  }
  return 1;
}

/* The selected components copied to the end of the blob; the entries then
   name the copies. */
static void duplicateSelected(void) {
  for (listDef *n = edit3d.selection; n; n = n->next) {
    selected3dDef *entry = (selected3dDef *)n->element;
    blobComponentDef *c = componentAt(entry->index);
    if (!c) continue;
    blobComponentDef *copy = c->dup(c);
    blobAddComponent(edit3d.blob, copy);
    // Components are added at the end, so the copy has the last index and the originals keep
    // theirs, which leaves the entries still to be visited valid. In a blob of 4 with 1 and 2
    // selected, the entries become 4 and 5.
    entry->index = edit3d.blob->nbComponents - 1;
    // The copies are what the following drags move, so their starting state is kept and not that
    // of the originals.
    copy->push(copy);
  }
}

/* The move and duplicate tools: a press on the selection's centre starts
   the drag (the duplicate tool first copies the selected components and
   moves the copies), the selection then follows the mouse. */
static int translateEvent(int tool, int type, int x, int y, grObjDef *view) {
  ed3dBlobDragDef *d = &ed3dBlobDrag;
  int dup = tool == actionBlobDup;
  if (blobEventTaken(type, x, y, view)) return 1;
  switch (type) {
    case grEvButtonDown:
      /* only a press on the handle changes the blob, so only it takes a step */
      if (!startTransform(view, tool, 0, x, y, dup ? "Duplicate" : "Move")) break;
      addModelerLogFile(dup ? "blob: duplicate" : "blob: move selected");
      if (dup)
        duplicateSelected();
      else
        pushSelected();
      ed3dToolVectorText(view, "x=%g\ny=%g\nz=%g", &d->centre);
      break;
    case grEvDrag:
      if (d->tool == tool) translateDrag(view, x, y, dup);
      break;
    case grEvButtonUp: endTransform(tool); break;
    default: break;
  }
  return 1;
}

int ed3ddrawBlobMoveEv(int type, int x, int y, int, grObjDef *view) {
  return translateEvent(actionBlobMove, type, x, y, view);
}

int ed3ddrawBlobDupEv(int type, int x, int y, int, grObjDef *view) {
  return translateEvent(actionBlobDup, type, x, y, view);
}

/* --- adding spheres and ellipsoids --- */

/* The point of the view plane under (x, y), snapped: 0 when the view looks
   along the plane. */
static int planePoint(const grObjDef *view, int x, int y, vector3d *out) {
  if (!ed3dPickViewPlanePoint(view, x, y, out)) return 0;
  // The grid function works on an array of three floats, so the point is copied into one and back.
  float f[3] = {out->x, out->y, out->z};
  ed3ddrawToGrid(view, f);
  out->x = f[0];
  out->y = f[1];
  out->z = f[2];
  return 1;
}

/* The component being sized, or null when the blob changed under it. */
static blobComponentDef *sizedComponent(int kind) {
  blobComponentDef *c = componentAt(ed3dBlobDrag.component);
  // The kind is checked as well as the index, because the callers go on to cast the component to a
  // sphere or an ellipsoid.
  return c && c->kind == kind ? c : NULL;
}

// Sets the size together with the fields derived from it, which must stay in step: radius 2 gives
// radius2 = 4 for a sphere and 0.5 as each inverse radius of an ellipsoid. Radius 0 stores 0 as
// the inverse instead of dividing by it.
static void sizeComponent(blobComponentDef *c, float r) {
  if (c->kind == blobKindSphere) {
    blobSphereDef *s = (blobSphereDef *)c;
    s->radius = r;
    s->radius2 = r * r;
    return;
  }
  blobEllipseDef *e = (blobEllipseDef *)c;
  for (int k = 0; k < 3; k++) {
    e->radii[k] = r;
    e->invRadii[k] = r != 0 ? 1 / r : 0;
  }
}

static const vector3d *componentCentreField(blobComponentDef *c) {
  return c->kind == blobKindSphere ? &((blobSphereDef *)c)->center : &((blobEllipseDef *)c)->center;
}

// True only for a size of exactly zero, as left by a press without a drag; one zero radius is
// enough for an ellipsoid.
static int nullSize(blobComponentDef *c) {
  if (c->kind == blobKindSphere) return ((blobSphereDef *)c)->radius == 0;
  const blobEllipseDef *e = (const blobEllipseDef *)c;
  return e->radii[0] == 0 || e->radii[1] == 0 || e->radii[2] == 0;
}

static void showSize(const grObjDef *view, const vector3d *c, float r) {
  char text[160];
  snprintf(text, sizeof text, "x=%g\ny=%g\nz=%g\nrad=%g", (double)c->x, (double)c->y, (double)c->z, (double)r);
  ed3dToolText(view, text);
}

// Creates a component of size zero at the press, sizes it during the drag and removes it again at
// the release if it still has no size.
static int addEvent(int kind, int type, int x, int y, grObjDef *view) {
  ed3dBlobDragDef *d = &ed3dBlobDrag;
  int sphere = kind == blobKindSphere;
  if (blobEventTaken(type, x, y, view)) return 1;
  vector3d p;
  switch (type) {
    case grEvButtonDown: {
      if (!planePoint(view, x, y, &p)) break;
      // Taken before the component is added, so that undoing brings back the blob without it.
      d->pushed = pushUndo(sphere ? "Add Sphere" : "Add Ellipse");
      blobComponentDef *c =
          sphere ? newBlobSphere(&p, 0, NEW_COMPONENT_STRENGTH) : newBlobEllipse(&p, 0, NEW_COMPONENT_STRENGTH);
      blobAddComponent(edit3d.blob, c);
      // The new component was appended, so it has the last index.
      d->component = edit3d.blob->nbComponents - 1;
      selectOnly(d->component);
      addVectorModelerLogFile("blob: add compo, center", &p);
      d->creating = 1;
      holdCleanUp();
      showSize(view, &p, 0);
      modelerUpdate();
      break;
    }
    case grEvDrag: {
      if (!d->creating) break;
      blobComponentDef *c = sizedComponent(kind);
      if (!c || !planePoint(view, x, y, &p)) break;
      const vector3d *centre = componentCentreField(c);
      vector3d arm;
      vectorSub(&arm, &p, centre);
      // The radius is the distance from the centre to the snapped mouse point: an offset of (3, 4,
      // 0) gives 5.
      float r = vectorLen(&arm);
      sizeComponent(c, r);
      rebuildPreview();
      modelerUpdate();
      showSize(view, centre, r);
      break;
    }
    case grEvButtonUp: {
      if (!d->creating) break;
      blobComponentDef *c = sizedComponent(kind);
      // The component is deleted only while it is still the last one, the place where the press
      // put it.
      if (c && nullSize(c) && d->component == edit3d.blob->nbComponents - 1) {
        if (d->pushed) edit3dUndoRemove();
        addModelerLogFile(sphere ? "blob sphere: null radius" : "blob ellipse: null radius");
        blobDelComponent(edit3d.blob, d->component);
        // The selection holds the index of the component just deleted, so it must be emptied along
        // with it.
        edit3dEmptySelection(&edit3d);
        rebuildPreview();
      }
      clearGesture();
      dropCleanUp();
      modelerUpdate();
      break;
    }
    default: break;
  }
  return 1;
}

int ed3ddrawBlobAddSphereEv(int type, int x, int y, int, grObjDef *view) {
  return addEvent(blobKindSphere, type, x, y, view);
}

int ed3ddrawBlobAddEllipseEv(int type, int x, int y, int, grObjDef *view) {
  return addEvent(blobKindEllipse, type, x, y, view);
}

/* --- registration --- */

void ed3ddrawBlobRegister(void) {
  // Static storage starts out as zero, which would name component 0 and point 0, so the indices
  // are set to -1 before any tool can run.
  clearGesture();
  ed3dBlobDrag.selectedPoint = ed3dBlobDrag.selectedOwner = -1;
  ed3ddrawRegisterTool(actionBlobSelect, actionBlobSelect, ed3ddrawBlobSelEv);
  // This action has no handler of its own and behaves like the selection tool.
  ed3ddrawRegisterTool(actionBlobOther, actionBlobOther, ed3ddrawBlobSelEv);
  ed3ddrawRegisterTool(actionBlobMove, actionBlobMove, ed3ddrawBlobMoveEv);
  ed3ddrawRegisterTool(actionBlobRotate, actionBlobRotate, ed3ddrawBlobRotateEv);
  ed3ddrawRegisterTool(actionBlobScale, actionBlobScale, ed3ddrawBlobScaleEv);
  ed3ddrawRegisterTool(actionBlobAddSphere, actionBlobAddSphere, ed3ddrawBlobAddSphereEv);
  ed3ddrawRegisterTool(actionBlobAddEllipse, actionBlobAddEllipse, ed3ddrawBlobAddEllipseEv);
  ed3ddrawRegisterTool(actionBlobDup, actionBlobDup, ed3ddrawBlobDupEv);
  ed3ddrawRegisterOverlay(actionBlobSelect, actionBlobDup, ED3D_OVERLAY_AFTER_ORIGIN, ed3ddrawPutBlob);
}
