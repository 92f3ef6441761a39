/* The face tools of the 3D views: picking, rectangle selection, the face popup, extrusion, scaling, rotation and the
 * inset handler. */
#include "3dedfacs.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "3dedcalls.h"
#include "3dedobj.h"
#include "3dedpick.h"
#include "3dgeom.h"
#include "3dplane.h"
#include "3dproject.h"
#include "action3d.h"
#include "meshface.h"
#include "modlog.h"
#include "objops.h"
#include "undo3d.h"
#include "zkbe_main.h"
#include "zkmem.h"

// Turns pointer and key events into changes of the face selection and of the selected faces. The
// handlers read the object from the first entry of edit3d's selection and keep the pointer's state
// in ed3dFacsDrag, while extrusion, scaling and rotation keep theirs in static records. An
// operation runs as start, proceed and clean-up: the start pushes an undo step and copies the
// vertices' positions into their world field, proceed computes local from world again, and the
// clean-up renews the object's bounds. ed3ddrawFacsRegister ties the handlers to their actions.
ed3dFacsDragDef ed3dFacsDrag;

// The scale factor starts at 1, the value that changes nothing; zero would shrink a face to its
// centre.
void ed3ddrawFacsResetDrag(void) {
  memset(&ed3dFacsDrag, 0, sizeof ed3dFacsDrag);
  ed3dFacsDrag.scaleStart = 1.0f;
}

// The index is the distance of the entry's pointer from the start of the mesh's face array. A
// pointer outside the present array gives -1, so callers test for a negative result before using
// it.
int ed3dFaceIndexOf(const selected3dDef *entry) {
  if (!entry || !entry->obj || !entry->face) return -1;
  const obj3dDef *mesh = &entry->obj->mesh;
  if (entry->face < mesh->faces || entry->face >= mesh->faces + mesh->nbFaces) return -1;
  return (int)(entry->face - mesh->faces);
}

// The face index must be valid. The entry holds an address in the mesh's face array, which is why
// the selection is rebuilt after an operation that replaces that array.
static selected3dDef *faceEntry(editObj3dDef *obj, int face) {
  selected3dDef *entry = newSelected3d(obj);
  entry->face = &obj->mesh.faces[face];
  return entry;
}

/* Marks the faces of the mesh turned towards the viewer of the view (the
   visible flag), as the drawing decides it. */
static void markFrontFaces(const grObjDef *view, obj3dDef *mesh) {
  ed3dDrawDef *draw = ed3ddrawOf(view);
  object3dToView(mesh, &draw->worldToView);
  // A perspective view keeps the flags as object3dToView left them. In a parallel view depth grows
  // away from the viewer, so a normal with z of 0 or less belongs to a face turned towards it.
  if (!draw->isoView) return;
  for (int i = 0; i < mesh->nbFaces; i++) mesh->faces[i].visible = mesh->faces[i].normal.view.z <= 0.0f;
}

/* --- picking --- */

/* The face under (x, y) of the mesh, nearest to the viewer; -1 for none.
   Back faces count only in Wire All; in a perspective view a plane met
   behind the eye is no hit. The vertices are projected once, so that only
   the faces whose outline's screen box holds the pointer are met with the
   line of sight. */
static int pickFace(const grObjDef *view, obj3dDef *mesh, int x, int y) {
  ed3dDrawDef *draw = ed3ddrawOf(view);
  int backFaces = draw->drawType == ED3D_WIRE_ALL;
  if (!backFaces) markFrontFaces(view, mesh);
  float scale = ed3ddrawScale(draw), bestDepth = 0;
  ed3dViewMapDef map;
  ed3ddrawViewMap(view, &map);
  /* per vertex: its pixel, and whether it lies in front of the eye */
  float *screen = mesh->nbPoints > 0 ? (float *)gMallocArray((long long)3 * mesh->nbPoints, sizeof(float)) : NULL;
  // Three floats for each vertex: pixel x, pixel y, and 1 when it can be projected. Pixel y is
  // subtracted because view y runs upwards.
  for (int v = 0; v < mesh->nbPoints; v++) {
    point3dDef q;
    q.local = mesh->points[v].local;
    ed3ddrawPointCoord(view, &q, scale);
    screen[3 * v] = (float)map.cx + (map.ox + q.view.x) * map.zoom;
    screen[3 * v + 1] = (float)map.cy - (map.oy + q.view.y) * map.zoom;
    screen[3 * v + 2] = draw->isoView || q.view.z > 0 ? 1.0f : 0.0f;
  }
  int best = -1;
  for (int i = 0; i < mesh->nbFaces; i++) {
    face3dDef *face = &mesh->faces[i];
    if (face->hidden || (!backFaces && !face->visible) || face->nbPoints <= 0) continue;
    // The box starts inside out, so the first vertex sets both its ends.
    float x0 = 1e30f, x1 = -1e30f, y0 = 1e30f, y1 = -1e30f;
    int boxed = 1;
    for (int k = 0; k < face->nbPoints && boxed; k++) {
      int v = face->points[k];
      if (v < 0 || v >= mesh->nbPoints) break;
      const float *s = &screen[3 * v];
      // A vertex behind the eye has no meaningful pixel. The face then skips the box test and goes
      // straight to the exact one.
      boxed = s[2] != 0;
      x0 = s[0] < x0 ? s[0] : x0;
      x1 = s[0] > x1 ? s[0] : x1;
      y0 = s[1] < y0 ? s[1] : y0;
      y1 = s[1] > y1 ? s[1] : y1;
    }
    /* a pixel of margin for the truncation of the pointer's pixel */
    if (boxed && ((float)x < x0 - 2 || (float)x > x1 + 2 || (float)y < y0 - 2 || (float)y > y1 + 2)) continue;
    float at[3];
    // The box was only a quick refusal. What decides is the point where the line of sight meets
    // the face's plane and whether it lies within the outline.
    if (!ed3ddrawProjectToPlane(view, x, y, &face->normal, face->D, at)) continue;
    vector3d p = {at[0], at[1], at[2]};
    if (!pointInFace(&p, mesh, i)) continue;
    point3dDef q;
    // The point found is projected again to get its depth, by which overlapping faces are
    // compared.
    memset(&q, 0, sizeof q);
    q.local = p;
    ed3ddrawPointCoord(view, &q, scale);
    if (!draw->isoView && q.view.z <= 0) continue;
    // A strict comparison: of two faces at the same depth the one with the lower index stays.
    if (best < 0 || q.view.z < bestDepth) {
      best = i;
      bestDepth = q.view.z;
    }
  }
  if (screen) gFree(screen);
  return best;
}

static void pickPress(const grObjDef *view, int x, int y) {
  selected3dDef *first = ed3dPickFirst();
  // Picking stays within the object of the first entry. A press that hits no face leaves the
  // selection as it is.
  editObj3dDef *obj = first->obj;
  if (!obj) return;
  int face = pickFace(view, &obj->mesh, x, y);
  if (face < 0) return;
  // Shift toggles: a face already selected is taken out, another one is added at the front and so
  // becomes the first entry.
  if (shiftHeld()) {
    selected3dDef *same = NULL;
    for (listDef *n = edit3d.selection; n && !same; n = n->next) {
      selected3dDef *entry = (selected3dDef *)n->element;
      if (entry->obj == obj && ed3dFaceIndexOf(entry) == face) same = entry;
    }
    if (same) {
      // The entry is unlinked before it is freed, so the list does not hold a dead element.
      delElem(&edit3d.selection, same);
      freeSelectedElem(same);
      addIntModelerLogFile("face: remocve face nu %d to selection list", face);
    } else {
      addElem(&edit3d.selection, faceEntry(obj, face));
      addIntModelerLogFile("face: add face nu %d to selection list", face);
    }
  } else {
    addIntModelerLogFile("face: add face nu %d to selection list", face);
    // Emptying frees the entries, first among them; obj and face were read before and are what the
    // new entry is made from.
    edit3dEmptySelection(&edit3d);
    addElem(&edit3d.selection, faceEntry(obj, face));
  }
  modelerUpdate();
}

/* The first entry moves to the face; the log line and the refresh. */
static void moveFirstTo(const grObjDef *view, int face) {
  // Changes the entry in place, so the selection must not be empty and face must be a valid index
  // of its object.
  selected3dDef *first = ed3dPickFirst();
  first->face = &first->obj->mesh.faces[face];
  addIntModelerLogFile("face: select face nu %d", face);
  modelerUpdate();
  ed3dToolText(view, NULL);
}

static void pickKey(const grObjDef *view, int key) {
  selected3dDef *first = ed3dPickFirst();
  if (!first->obj) return;
  // An entry that names no face gives index -1, which the steps below treat as standing before
  // face 0.
  int count = first->obj->mesh.nbFaces, index = ed3dFaceIndexOf(first);
  /* a mesh without faces has no face to step to */
  if (count <= 0) return;
  if (key == 'n') {
    ed3dPickKeepFirst();
    // Wraps at the end: with six faces, 5 is followed by 0.
    moveFirstTo(view, index < 0 ? 0 : (index + 1) % count);
  } else if (key == '\r') {
    ed3dPickKeepFirst();
    int number, read = ed3dPickAskIndex("select Face", "face number : ", index, &number);
    // The first entry and the face count are read again after the question, since neither is sure
    // to be what it was before the wait.
    first = ed3dPickFirst();
    if (!first || !first->obj || !read) return;
    if (number >= 0 && number < first->obj->mesh.nbFaces) moveFirstTo(view, number);
  }
}

/* The common start of the face handlers: 0 when the handler stops (an
   empty selection, or the popup opened). */
static int faceFrame(int type, int x, int y, grObjDef *view) {
  // The check for an empty selection is what lets the handlers use ed3dPickFirst without testing
  // it.
  if (!edit3d.selection) return 0;
  if (type != grEvButton2Down) return 1;
  ed3ddrawObjSetFacePopup(view, x, y);
  return 0;
}

// Also serves the action that picks a face for a plane; there the popup offers other items.
int ed3ddrawFaceSelEv(int type, int x, int y, int key, grObjDef *view) {
  if (!faceFrame(type, x, y, view)) return 1;
  switch (type) {
    case grEvButtonDown: pickPress(view, x, y); break;
    case grEvKey: pickKey(view, key); break;
    default: break;
  }
  return 1;
}

/* --- rectangle selection --- */

static void rectangleRelease(const grObjDef *view) {
  ed3dFacsDragDef *d = &ed3dFacsDrag;
  addModelerLogFile("vertex: rectangle faces selection");
  editObj3dDef *obj = ed3dPickFirst()->obj;
  if (!obj) return;
  obj3dDef *mesh = &obj->mesh;
  // One flag for each vertex of the mesh, freed below once the faces are tested.
  unsigned char *in = ed3dPickRectangleInside(view, d->rect[0], d->rect[1], d->rect[2], d->rect[3], mesh);
  if (!in) return;
  int backFaces = ed3ddrawOf(view)->drawType == ED3D_WIRE_ALL;
  if (!backFaces) markFrontFaces(view, mesh);
  listDef *chosen = NULL;
  // Runs from the last face down because addElem puts each at the front: the finished list is in
  // rising order.
  for (int i = mesh->nbFaces - 1; i >= 0; i--) {
    const face3dDef *face = &mesh->faces[i];
    if (face->hidden || (!backFaces && !face->visible) || face->nbPoints <= 0) continue;
    int all = 1;
    for (int k = 0; k < face->nbPoints && all; k++) {
      int v = face->points[k];
      // A face is taken when its whole outline is inside; one corner outside, or an index that
      // names no vertex, rules it out.
      all = v >= 0 && v < mesh->nbPoints && in[v];
    }
    if (all) addElem(&chosen, faceEntry(obj, i));
  }
  gFree(in);
  ed3dPickRectangleChosen(view, chosen, "nb faces :\n%d");
}

int ed3ddrawFaceRecSelEv(int type, int x, int y, int, grObjDef *view) {
  ed3dFacsDragDef *d = &ed3dFacsDrag;
  if (!faceFrame(type, x, y, view)) return 1;
  ed3dToolDrawIn(view, 215);
  // The helper follows the drag and returns nonzero when the rectangle is complete, which is when
  // the faces are chosen.
  if (ed3dPickRectangleEvent(type, x, y, view, d->rect, "vertex :\nx=%g\ny=%g\nz=%g")) rectangleRelease(view);
  return 1;
}

/* --- connected faces --- */

/* One pass over the entries as they stood: the faces across the edges of
   each selected face of the selected object join the selection. The
   number of faces added. */
static int connectedPass(void) {
  editObj3dDef *obj = ed3dPickFirst()->obj;
  if (!obj) return 0;
  obj3dDef *mesh = &obj->mesh;
  int nbFaces = mesh->nbFaces, nbSegments = mesh->nbSegments;
  // Neighbours are found through the mesh's edges, so without them nothing can be added.
  if (nbFaces <= 0 || nbSegments <= 0 || !mesh->segments) return 0;
  /* the edges of each face, in edge order */
  int *start = (int *)gMallocArray((nbFaces + 1), sizeof(int));
  int *edges = (int *)gMallocArray((long long)2 * nbSegments, sizeof(int));
  unsigned char *named = (unsigned char *)gMalloc(nbFaces);
  // start becomes an index into edges: the edges of face f lie from start[f] up to start[f + 1].
  // Three faces with 4, 3 and 5 edges give 0, 4, 7, 12.
  memset(start, 0, (size_t)(nbFaces + 1) * sizeof(int));
  memset(named, 0, (size_t)nbFaces);
  for (int s = 0; s < nbSegments; s++) {
    int f1 = (int)(mesh->segments[s].face1 - mesh->faces), f2 = (int)(mesh->segments[s].face2 - mesh->faces);
    if (f1 >= 0 && f1 < nbFaces) start[f1 + 1]++;
    // An edge with the same face on both sides is counted once, and the filling pass below uses
    // the same test, so counts and places agree.
    if (f2 != f1 && f2 >= 0 && f2 < nbFaces) start[f2 + 1]++;
  }
  for (int f = 0; f < nbFaces; f++) start[f + 1] += start[f];
  // The filling moves a copy of the starts, leaving start itself intact for the lookups.
  int *fill = (int *)gMallocArray(nbFaces, sizeof(int));
  memcpy(fill, start, (size_t)nbFaces * sizeof(int));
  for (int s = 0; s < nbSegments; s++) {
    int f1 = (int)(mesh->segments[s].face1 - mesh->faces), f2 = (int)(mesh->segments[s].face2 - mesh->faces);
    if (f1 >= 0 && f1 < nbFaces) edges[fill[f1]++] = s;
    if (f2 != f1 && f2 >= 0 && f2 < nbFaces) edges[fill[f2]++] = s;
  }
  gFree(fill);
  int count = 0;
  for (listDef *n = edit3d.selection; n; n = n->next) {
    int f = ((selected3dDef *)n->element)->obj == obj ? ed3dFaceIndexOf((selected3dDef *)n->element) : -1;
    if (f >= 0) named[f] = 1;
    count++;
  }
  // The faces are copied out first because the loop below adds to the selection. Faces added by
  // this pass do not spread further in it, so one pass adds one ring.
  int *entries = (int *)gMallocArray(count, sizeof(int)), nbEntries = 0;
  for (listDef *n = edit3d.selection; n; n = n->next) {
    selected3dDef *entry = (selected3dDef *)n->element;
    int f = entry->obj == obj ? ed3dFaceIndexOf(entry) : -1;
    if (f >= 0) entries[nbEntries++] = f;
  }
  int added = 0;
  for (int e = 0; e < nbEntries; e++) {
    int f = entries[e];
    // A hidden face stays selected but does not pass the selection on to its neighbours.
    if (mesh->faces[f].hidden) continue;
    for (int k = start[f]; k < start[f + 1]; k++) {
      const segmentDef *seg = &mesh->segments[edges[k]];
      int f1 = (int)(seg->face1 - mesh->faces), f2 = (int)(seg->face2 - mesh->faces);
      // The face on the other side of the edge. If that is f itself, it is already named and is
      // skipped.
      int take = f1 == f ? f2 : f1;
      if (take < 0 || take >= nbFaces || named[take]) continue;
      named[take] = 1;
      addElem(&edit3d.selection, faceEntry(obj, take));
      added++;
    }
  }
  gFree(entries);
  gFree(start);
  gFree(edges);
  gFree(named);
  return added;
}

int selectConnected3dFaceCallback(void) {
  if (!edit3d.selection) return 1;
  connectedPass();
  modelerUpdate();
  return 1;
}

int selectAllConnected3dFaceCallback(void) {
  if (!edit3d.selection) return 1;
  // Ends when a pass adds nothing. As a pass that goes on has named at least one more face of a
  // mesh with finitely many, the loop must stop.
  while (connectedPass() > 0) {
  }
  modelerUpdate();
  return 1;
}

/* --- popup --- */

static int connectedItem(grObjDef *) { return selectConnected3dFaceCallback(); }
static int allConnectedItem(grObjDef *) { return selectAllConnected3dFaceCallback(); }
// These items go through the ed3dToolCalls table, read when the item is chosen, so the face tools
// need not know the functions behind it.
static int xyPlaneItem(grObjDef *) { return ed3dCallTool(ed3dToolCalls.selFaceXYPlaneCallback); }
static int xzPlaneItem(grObjDef *) { return ed3dCallTool(ed3dToolCalls.selFaceXZPlaneCallback); }
static int yzPlaneItem(grObjDef *) { return ed3dCallTool(ed3dToolCalls.selFaceYZPlaneCallback); }
static int cancelItem(grObjDef *) { return ed3dCallTool(ed3dToolCalls.selFaceCancelCallback); }
static int extrudeItem(grObjDef *) { return ed3dCallTool(ed3dToolCalls.extrude3dFaceCallback); }
static int rotateItem(grObjDef *) { return ed3dCallTool(ed3dToolCalls.rotate3dFaceCallback); }
static int scaleItem(grObjDef *) { return ed3dCallTool(ed3dToolCalls.scale3dFaceCallback); }
static int splitItem(grObjDef *) { return ed3dCallTool(ed3dToolCalls.midPoint3dFaceCallback); }
static int smallItem(grObjDef *) { return ed3dCallTool(ed3dToolCalls.small3dFaceCallback); }
static int flipItem(grObjDef *) { return ed3dCallTool(ed3dToolCalls.invert3dFaceCallback); }
static int verticesItem(grObjDef *) { return ed3dCallTool(ed3dToolCalls.vertex3dFaceCallback); }

popupMenuDef *ed3ddrawObjSetFacePopup(grObjDef *view, int x, int y) {
  // One static popup serves the four views; the pointer returned is to this record, which the next
  // call fills again.
  static popupMenuDef popup;
  const int plain = MENU_ITEM_NORMAL;
  ed3dToolPopupFrame(&popup, view);
  if (edit3d.action == actionPlanePickFace) {
    ed3dToolPopupItem(&popup, "Select (xy) plane", plain, xyPlaneItem, NULL);
    ed3dToolPopupItem(&popup, "Select (xz) plane", plain, xzPlaneItem, NULL);
    ed3dToolPopupItem(&popup, "Select (yz) plane", plain, yzPlaneItem, NULL);
    ed3dToolPopupItem(&popup, NULL, plain, NULL, NULL);
    ed3dToolPopupItem(&popup, "Cancel", plain, cancelItem, NULL);
  } else {
    // The action number travels in the item's data pointer, by way of intptr_t to keep the cast
    // well defined in size.
    ed3dToolPopupItem(&popup, "Select faces tool", plain, ed3dToolActionItem, (void *)(intptr_t)actionFaceSelect);
    ed3dToolPopupItem(&popup, "Select faces by rectangle tool", plain, ed3dToolActionItem,
                      (void *)(intptr_t)actionFaceRectSelect);
    ed3dToolPopupItem(&popup, "Select connected faces", plain, connectedItem, NULL);
    ed3dToolPopupItem(&popup, "Select all connected faces", plain, allConnectedItem, NULL);
    ed3dToolPopupItem(&popup, NULL, plain, NULL, NULL);
    ed3dToolPopupItem(&popup, "Extrude faces tool", plain, extrudeItem, NULL);
    ed3dToolPopupItem(&popup, "Rotate faces tool", plain, rotateItem, NULL);
    ed3dToolPopupItem(&popup, "Scale faces tool", plain, scaleItem, NULL);
    ed3dToolPopupItem(&popup, NULL, plain, NULL, NULL);
    ed3dToolPopupItem(&popup, "Split middle", plain, splitItem, NULL);
    ed3dToolPopupItem(&popup, "Small middle", plain, smallItem, NULL);
    ed3dToolPopupItem(&popup, "Flip", plain, flipItem, NULL);
    ed3dToolPopupItem(&popup, NULL, plain, NULL, NULL);
    ed3dToolPopupItem(&popup, "Select vertices", plain, verticesItem, NULL);
  }
  return ed3dToolPopupShow(&popup, view, x, y);
}

/* --- extrusion --- */

/* The extrusion in progress: its groups, the edited object with its backup
   copy, the stored distance, and the face indices the selection named at
   the start (in the order first selected first), which a cancelled
   extrusion gives back. */
static struct {
  listDef *groups;
  editObj3dDef *obj;
  editObj3dDef *backup;
  // The distance settled by typing or by a finished drag, without the step of a running drag. If
  // it is 0 at the clean-up, the extrusion is taken back.
  float distance;
  int nbStart;
  int *start;
} extrusion;

listDef *extrude3dFaceGroups(void) { return extrusion.groups; }

// The mesh belongs to the object, so the group's pointer to it is left alone.
static void freeGroup(void *element) {
  faceExtrudeGroupDef *group = (faceExtrudeGroupDef *)element;
  if (group->vertices) gFree(group->vertices);
  if (group->edges) gFree(group->edges);
  if (group->faces) gFree(group->faces);
  gFree(group);
}

/* Ends the extrusion's state without touching the object. */
static void dropExtrusion(void) {
  // Frees the backup as well, so a restore has to come before it. The cleared groups pointer is
  // what tells the other functions that no extrusion is running.
  freeListAndElems(&extrusion.groups, freeGroup);
  freeEditObj3d(extrusion.backup);
  if (extrusion.start) gFree(extrusion.start);
  memset(&extrusion, 0, sizeof extrusion);
}

/* 1 while the extrusion's object is still the scene's (an undo that ran
   without the clean-up would have replaced it). */
static int extrusionAlive(void) {
  // Besides answering, this drops the state when the object has left the scene, so callers must
  // not use extrusion.obj after a 0.
  if (!extrusion.groups) return 0;
  if (ed3dToolObjInScene(extrusion.obj)) return 1;
  dropExtrusion();
  return 0;
}

/* Face indices above after grow by shift. */
static void shiftIndexes(int *indexes, int count, int after, int shift) {
  // With after 5 and shift 3, the indices 2, 5, 7 become 2, 5, 10: the face at after itself keeps
  // its place.
  for (int i = 0; i < count; i++)
    if (indexes[i] > after) indexes[i] += shift;
}

static int comparePairs(const void *a, const void *b) {
  // Orders by the first number, then the second. Sorting and searching must use the same order, or
  // bsearch would miss pairs.
  const int *p = (const int *)a, *q = (const int *)b;
  return p[0] != q[0] ? (p[0] < q[0] ? -1 : 1) : (p[1] < q[1] ? -1 : p[1] > q[1]);
}

// Compares instead of subtracting, which could overflow.
static int compareInts(const void *a, const void *b) {
  int p = *(const int *)a, q = *(const int *)b;
  return p < q ? -1 : p > q;
}

static int isInternal(const faceExtrudeGroupDef *group, int a, int b) {
  // The smaller vertex comes first, as in the stored pairs, so the direction in which a face runs
  // along the edge does not matter.
  int key[2] = {a < b ? a : b, a < b ? b : a};
  return group->nbEdges > 0 && bsearch(key, group->edges, (size_t)group->nbEdges, 2 * sizeof(int), comparePairs);
}

/* Appends count ints to a tracked array of *n ints. */
static void appendInts(int **array, int *n, const int *values, int count) {
  *array = (int *)gReallocArray(*array, (*n + count), sizeof(int));
  // The array may have moved when it grew, so values must not point into it.
  memcpy(*array + *n, values, (size_t)count * sizeof(int));
  *n += count;
}

/* Extrudes face i of the group's mesh (vmap: vertex -> entry): the top
   face in its place and the side faces after it. The number of faces now
   standing for it (1 when the face was left as it was). */
/* Set when a face's extrusion did not fit its mesh: the whole extrusion is
   then undone. */
static int extrusionRefused;

// The top takes new vertices, and an edge not shared within the group gets a four-cornered side. A
// lone quad adds 4 vertices and yields 5 faces. Of two joined quads each yields 4, and the second
// adds 2 vertices, since those on the shared edge exist already. A result of 0 means that the mesh
// refused the faces.
static int extrudeFace(faceExtrudeGroupDef *group, const int *vmap, int i) {
  obj3dDef *mesh = group->mesh;
  const face3dDef *f = &mesh->faces[i];
  int k = f->nbPoints;
  // Checked before anything is allocated: a face with a vertex outside the mesh or without an
  // entry in the group stays untouched.
  for (int j = 0; j < k; j++)
    if (f->points[j] < 0 || f->points[j] >= mesh->nbPoints || vmap[f->points[j]] < 0) return 1;
  int *top = (int *)gMallocArray(k, sizeof(int)), nbNew = 0, sides = 0;
  point3dDef *fresh = (point3dDef *)gMallocArray(k, sizeof(point3dDef));
  for (int j = 0; j < k; j++) {
    faceExtrudeVertexDef *entry = &group->vertices[vmap[f->points[j]]];
    // The first face to reach a vertex creates its copy and later faces reuse it, which keeps the
    // tops of a group joined. The number is the one the copy gets when it is appended after the
    // mesh's present points.
    if (entry->newVertex < 0) {
      entry->newVertex = mesh->nbPoints + nbNew;
      fresh[nbNew++] = mesh->points[f->points[j]];
    }
    top[j] = entry->newVertex;
    sides += !isInternal(group, f->points[j], f->points[(j + 1) % k]);
  }
  int m = 1 + sides, withNormals = f->normals != NULL, textured = f->texture >= 0 && f->texturePos;
  point3dDef *normals = NULL;
  if (withNormals) {
    normals = (point3dDef *)gMallocArray(k, sizeof(point3dDef));
    for (int j = 0; j < k; j++) {
      // The normals are copied by value, so the top gets its own instead of sharing the old ones;
      // a corner without a valid normal gets a zero vector.
      int n = f->normals[j];
      if (n >= 0 && n < mesh->nbNormals)
        normals[j] = mesh->normals[n];
      else
        memset(&normals[j], 0, sizeof normals[j]);
    }
  }
  face3dDef *faces = (face3dDef *)gMallocArray(m, sizeof(face3dDef));
  for (int s = 0; s < m; s++) {
    // The new faces inherit the old one's other fields, but its arrays must not be shared, so
    // those pointers are cleared and filled separately below.
    faces[s] = *f;
    faces[s].normals = NULL;
    faces[s].texturePos = NULL;
    // Without texture positions the texture numbers could not be used, so they are set to none.
    if (!textured) faces[s].texture = faces[s].glossTexture = faces[s].bumpTexture = -1;
  }
  faces[0].points = top;
  if (withNormals) {
    faces[0].normals = (int *)gMallocArray(k, sizeof(int));
    // These numbers fit the k normals handed to replace3dFace, counted on from the mesh's present
    // ones.
    for (int j = 0; j < k; j++) faces[0].normals[j] = mesh->nbNormals + j;
  }
  if (textured) {
    faces[0].texturePos = (texturePosDef *)gMallocArray(k, sizeof(texturePosDef));
    memcpy(faces[0].texturePos, f->texturePos, (size_t)k * sizeof(texturePosDef));
  }
  for (int j = 0, s = 1; j < k; j++) {
    int a = f->points[j], b = f->points[(j + 1) % k];
    if (isInternal(group, a, b)) continue;
    // Which corner of the old face each corner of the side takes its normal and texture position
    // from: the lower and the upper vertex at one end share the same.
    int corner[4] = {j, (j + 1) % k, (j + 1) % k, j};
    face3dDef *side = &faces[s++];
    side->nbPoints = 4;
    side->points = (int *)gMallocArray(4, sizeof(int));
    // The side runs along the old edge and back along the new one: edge 4 to 5 with copies 20 and
    // 21 gives 4, 5, 21, 20.
    side->points[0] = a;
    side->points[1] = b;
    side->points[2] = top[(j + 1) % k];
    side->points[3] = top[j];
    if (withNormals) {
      side->normals = (int *)gMallocArray(4, sizeof(int));
      for (int c = 0; c < 4; c++) side->normals[c] = f->normals[corner[c]];
    }
    if (textured) {
      side->texturePos = (texturePosDef *)gMallocArray(4, sizeof(texturePosDef));
      for (int c = 0; c < 4; c++) side->texturePos[c] = f->texturePos[corner[c]];
    }
  }
  // f points into the face array that this call changes, so what is needed from f has been read
  // before it.
  if (!replace3dFace(mesh, i, faces, m, fresh, nbNew, normals, withNormals ? k : 0)) {
    /* the mesh could not take them: the vertices this face numbered were
       not added */
    for (int e = 0; e < group->nbVertices; e++)
      if (group->vertices[e].newVertex >= mesh->nbPoints) group->vertices[e].newVertex = -1;
    // The caller sees 0 and skips the face; extrude3dFaceInit reads the flag afterwards and puts
    // the whole object back.
    extrusionRefused = 1;
    m = 0;
  }
  gFree(faces);
  gFree(fresh);
  if (normals) gFree(normals);
  return m;
}

/* The direction of a vertex entry: the sum of the distinct plane normals of
   the faces listed (a normal within 1/1024 of one already summed is left
   out). */
static void sumNormals(const obj3dDef *mesh, listDef *faces, vector3d *out) {
  // At a cube's edge the normals (1, 0, 0) and (0, 1, 0) sum to (1, 1, 0), so a distance of 2
  // moves both faces by 2 along their own normals. A normal repeated by coplanar faces must count
  // once, or the vertex would move twice as far. No faces give a zero direction.
  vectorZero(out);
  int count = nbElem(faces), nbSummed = 0;
  if (count == 0) return;
  const vector3d **summed = (const vector3d **)gMallocArray(count, sizeof(vector3d *));
  for (listDef *n = faces; n; n = n->next) {
    const vector3d *normal = &mesh->faces[elemToInt(n->element)].normal.local;
    int same = 0;
    // For normals of length 1 the product is 1 when they agree and falls as they part, so the
    // difference measures how far apart they are.
    for (int k = 0; k < nbSummed && !same; k++) same = 1 - vectorDot(normal, summed[k]) < 1.0f / 1024;
    if (same) continue;
    summed[nbSummed++] = normal;
    vectorAdd(out, out, normal);
  }
  gFree(summed);
}

/* The working arrays of grouping candidates, freed together by
   groupFreeWork; the joined faces go to the caller. */
typedef struct {
  obj3dDef *mesh;
  const int *cand;
  int nbCand;
  int *position;           /* each face's candidate position, -1 for others */
  int *start, *edges;      /* candidate c's edges: edges[start[c]] to edges[start[c + 1] - 1] */
  unsigned char *state;    /* each edge: 0 none, 1 boundary, 2 internal */
  int *touched, nbTouched; /* the edges given a state, in order */
  unsigned char *in;       /* each candidate: 1 once joined */
  int *joined, count;      /* the faces joined, in join order */
  int *pending, nbPending; /* candidates seen before they touched the group, filled from the back */
  int *vmap;               /* each vertex's entry in the group, -1 for others */
  listDef **faceLists;     /* each entry's faces, summed into its direction */
  int nbLists;
} groupWorkDef;

// Sets up what does not depend on the edges. start, edges and touched come from
// groupCandidateEdges and faceLists from groupVertexEntries, so both must run before
// groupFreeWork. cand is borrowed and must outlive the work.
static void groupInitWork(groupWorkDef *w, obj3dDef *mesh, const int *cand, int nbCand) {
  w->mesh = mesh;
  w->cand = cand;
  w->nbCand = nbCand;
  w->position = (int *)gMallocArray(mesh->nbFaces, sizeof(int));
  for (int f = 0; f < mesh->nbFaces; f++) w->position[f] = -1;
  for (int c = 0; c < nbCand; c++) w->position[cand[c]] = c;
  w->state = (unsigned char *)gMalloc(mesh->nbSegments + 1);
  memset(w->state, 0, (size_t)mesh->nbSegments + 1);
  w->nbTouched = 0;
  w->in = (unsigned char *)gMalloc(nbCand);
  memset(w->in, 0, (size_t)nbCand);
  w->joined = (int *)gMallocArray(nbCand, sizeof(int));
  w->count = 0;
  w->pending = (int *)gMallocArray(nbCand, sizeof(int));
  w->nbPending = 0;
  w->vmap = (int *)gMallocArray((mesh->nbPoints + 1), sizeof(int));
  for (int v = 0; v < mesh->nbPoints; v++) w->vmap[v] = -1;
  w->nbLists = 0;
}

static void groupFreeWork(groupWorkDef *w) {
  for (int e = 0; e < w->nbLists; e++) freeList(&w->faceLists[e]);
  gFree(w->faceLists);
  gFree(w->vmap);
  gFree(w->pending);
  gFree(w->in);
  gFree(w->touched);
  gFree(w->state);
  gFree(w->edges);
  gFree(w->start);
  gFree(w->position);
}

/* The candidate position of a face index; -1 for a face that is none. */
static int candidateOf(const groupWorkDef *w, int f) { return f >= 0 && f < w->mesh->nbFaces ? w->position[f] : -1; }

/* The candidates on either side of edge s (-1 for a side that is none; the
   second also -1 when both sides are one face). */
static void edgeCandidates(const groupWorkDef *w, int s, int *c1, int *c2) {
  // Both passes over the edges use this one function, so the number of edges counted for a
  // candidate equals the number stored.
  const obj3dDef *mesh = w->mesh;
  int f1 = (int)(mesh->segments[s].face1 - mesh->faces), f2 = (int)(mesh->segments[s].face2 - mesh->faces);
  *c1 = candidateOf(w, f1);
  *c2 = f2 != f1 ? candidateOf(w, f2) : -1;
}

/* The edges of each candidate, as start and edges. */
static void groupCandidateEdges(groupWorkDef *w) {
  int nbCand = w->nbCand, nbSegments = w->mesh->nbSegments, c1, c2;
  w->start = (int *)gMallocArray((nbCand + 1), sizeof(int));
  memset(w->start, 0, (size_t)(nbCand + 1) * sizeof(int));
  for (int s = 0; s < nbSegments; s++) {
    edgeCandidates(w, s, &c1, &c2);
    if (c1 >= 0) w->start[c1 + 1]++;
    if (c2 >= 0) w->start[c2 + 1]++;
  }
  for (int c = 0; c < nbCand; c++) w->start[c + 1] += w->start[c];
  // The last start is the total over the candidates. It bounds touched too, as an edge enters that
  // list once at most.
  w->edges = (int *)gMallocArray((w->start[nbCand] + 1), sizeof(int));
  w->touched = (int *)gMallocArray((w->start[nbCand] + 1), sizeof(int));
  int *fill = (int *)gMallocArray((nbCand + 1), sizeof(int));
  memcpy(fill, w->start, (size_t)nbCand * sizeof(int));
  for (int s = 0; s < nbSegments; s++) {
    edgeCandidates(w, s, &c1, &c2);
    if (c1 >= 0) w->edges[fill[c1]++] = s;
    if (c2 >= 0) w->edges[fill[c2]++] = s;
  }
  gFree(fill);
}

/* 1 when candidate c shares a boundary edge with the group. */
static int touchesGroup(const groupWorkDef *w, int c) {
  // Edges are what joins a group: faces meeting at a single vertex do not touch here and end up in
  // separate groups.
  for (int k = w->start[c]; k < w->start[c + 1]; k++)
    if (w->state[w->edges[k]] == 1) return 1;
  return 0;
}

/* Candidate c into the group: its edges on the boundary become internal,
   its others join the boundary. */
static void joinCandidate(groupWorkDef *w, int c) {
  // Two quads sharing an edge: the first puts its four edges at state 1, the second turns the
  // shared one to 2 and adds three more, leaving six boundary edges and one internal.
  w->in[c] = 1;
  w->joined[w->count++] = w->cand[c];
  for (int k = w->start[c]; k < w->start[c + 1]; k++) {
    int s = w->edges[k];
    if (w->state[s] == 1) {
      w->state[s] = 2;
    } else if (w->state[s] == 0) {
      w->state[s] = 1;
      w->touched[w->nbTouched++] = s;
    }
  }
}

/* The group grown from the first candidate: one pass in candidate order,
   then the pending ones, most recent first, until none joins. */
static void groupJoin(groupWorkDef *w) {
  int nbCand = w->nbCand;
  for (int c = 0; c < nbCand; c++) {
    // The first candidate joins without a test, so a group has at least one face and the loop in
    // extrudeGroups makes progress.
    if (c == 0 || touchesGroup(w, c))
      joinCandidate(w, c);
    else
      w->pending[nbCand - 1 - w->nbPending++] = c;
  }
  // Repeated because a face that joins can make one already passed over touch the group. With 1, 3
  // and 4 pending out of five, the slots from 2 on hold 4, 3, 1, so the scan starts with the
  // latest.
  for (int added = 1; added;) {
    added = 0;
    for (int p = nbCand - w->nbPending; p < nbCand; p++) {
      int c = w->pending[p];
      if (w->in[c] || !touchesGroup(w, c)) continue;
      joinCandidate(w, c);
      added = 1;
    }
  }
}

/* The vertex entries: the ends of the boundary edges (with the group's face
   of each), then of the internal ones (with both faces), which also give
   the group's internal edges, sorted. */
static void groupVertexEntries(groupWorkDef *w, faceExtrudeGroupDef *group) {
  obj3dDef *mesh = w->mesh;
  // Two ends for each touched edge is the most entries there can be; the extra one keeps the size
  // above zero.
  group->vertices = (faceExtrudeVertexDef *)gMallocArray((2 * w->nbTouched + 1), sizeof(faceExtrudeVertexDef));
  w->faceLists = (listDef **)gMallocArray((2 * w->nbTouched + 1), sizeof(listDef *));
  for (int pass = 1; pass <= 2; pass++)
    for (int t = 0; t < w->nbTouched; t++) {
      const segmentDef *seg = &mesh->segments[w->touched[t]];
      if (w->state[w->touched[t]] != pass) continue;
      int f1 = (int)(seg->face1 - mesh->faces), f2 = (int)(seg->face2 - mesh->faces);
      int ends[2] = {seg->p1, seg->p2};
      for (int e = 0; e < 2; e++) {
        int v = ends[e];
        if (v < 0 || v >= mesh->nbPoints) continue;
        // A vertex gets one entry however many edges meet there; vmap leads the later edges to it,
        // and they add their faces to the same list.
        if (w->vmap[v] < 0) {
          w->vmap[v] = group->nbVertices;
          faceExtrudeVertexDef *entry = &group->vertices[group->nbVertices++];
          entry->vertex = v;
          entry->newVertex = -1;
          w->faceLists[w->nbLists++] = NULL;
        }
        listDef **list = &w->faceLists[w->vmap[v]];
        if (pass == 1) {
          // On a boundary edge one side alone is in the group. The outer face must not count, or
          // its normal would bend the direction.
          int own1 = candidateOf(w, f1) >= 0 && w->in[candidateOf(w, f1)];
          int f = own1 ? f1 : f2;
          if (!elemInList(list, intToElem(f))) addElemAtEnd(list, intToElem(f));
        } else {
          if (!elemInList(list, intToElem(f1))) addElemAtEnd(list, intToElem(f1));
          if (!elemInList(list, intToElem(f2))) addElemAtEnd(list, intToElem(f2));
        }
      }
      if (pass == 2) {
        // Stored with the smaller vertex first, the form in which isInternal looks it up.
        int pair[2] = {seg->p1 < seg->p2 ? seg->p1 : seg->p2, seg->p1 < seg->p2 ? seg->p2 : seg->p1};
        appendInts(&group->edges, &group->nbEdges, pair, 2);
      }
    }
  // appendInts counted single numbers; from here on nbEdges counts pairs.
  group->nbEdges /= 2;
  if (group->nbEdges > 0) qsort(group->edges, (size_t)group->nbEdges, 2 * sizeof(int), comparePairs);
}

/* The candidates (alive faces of L) grouped from the first: returns the
   group with its faces in join order in *joined (count *nbJoined), its
   vertex entries and internal edges filled. */
static faceExtrudeGroupDef *formGroup(obj3dDef *mesh, const int *cand, int nbCand, int **joinedOut, int *nbJoined) {
  // The steps depend on each other: edge lists, then joining, which sets the edge states, then the
  // entries read from those states, then the directions. The caller owns the group and the joined
  // array.
  groupWorkDef work;
  groupInitWork(&work, mesh, cand, nbCand);
  groupCandidateEdges(&work);
  groupJoin(&work);
  faceExtrudeGroupDef *group = (faceExtrudeGroupDef *)gMalloc((int)sizeof(faceExtrudeGroupDef));
  // The zeroed counts and null arrays are what the later appending starts from.
  memset(group, 0, sizeof *group);
  group->mesh = mesh;
  groupVertexEntries(&work, group);
  // Taken before a face of this group is extruded, while the face numbers in the lists still hold.
  for (int e = 0; e < group->nbVertices; e++) sumNormals(mesh, work.faceLists[e], &group->vertices[e].direction);
  groupFreeWork(&work);
  *joinedOut = work.joined;
  *nbJoined = work.count;
  return group;
}

/* Builds and extrudes the groups of the faces of s (updated as faces
   move) of obj's mesh; they go to the front of the extrusion's groups. */
static void extrudeGroups(editObj3dDef *obj, int *s, int nbS) {
  obj3dDef *mesh = &obj->mesh;
  // l holds the faces not yet grouped and shrinks with each round; s keeps the full list so that
  // the tops can be selected at the end.
  int *l = (int *)gMallocArray(nbS, sizeof(int)), nbL = nbS;
  memcpy(l, s, (size_t)nbS * sizeof(int));
  int *cand = (int *)gMallocArray(nbS, sizeof(int));
  while (nbL > 0) {
    memcpy(cand, l, (size_t)nbL * sizeof(int));
    int *joined, nbJoined;
    faceExtrudeGroupDef *group = formGroup(mesh, cand, nbL, &joined, &nbJoined);
    /* the group's faces leave l */
    int *sorted = (int *)gMallocArray((nbJoined + 1), sizeof(int)), kept = 0;
    // A sorted copy serves the search, since joined must keep its join order for the extrusion
    // below.
    memcpy(sorted, joined, (size_t)nbJoined * sizeof(int));
    qsort(sorted, (size_t)nbJoined, sizeof(int), compareInts);
    for (int i = 0; i < nbL; i++)
      if (!bsearch(&l[i], sorted, (size_t)nbJoined, sizeof(int), compareInts)) l[kept++] = l[i];
    gFree(sorted);
    nbL = kept;
    // Covers the vertices as they stand before this group is extruded. That is enough, because a
    // joined face is extruded once and until then names old vertices.
    int *vmap = (int *)gMallocArray((mesh->nbPoints + 1), sizeof(int));
    for (int v = 0; v < mesh->nbPoints; v++) vmap[v] = -1;
    for (int e = 0; e < group->nbVertices; e++) vmap[group->vertices[e].vertex] = e;
    for (int j = nbJoined - 1; j >= 0; j--) {
      int i = joined[j];
      int m = extrudeFace(group, vmap, i);
      if (m == 0) continue;
      // The m - 1 sides were inserted right after face i, so each list holding face numbers has to
      // move on. If the quad at face 2 becomes five faces, the former face 3 is now 7.
      if (m > 1) {
        shiftIndexes(joined, nbJoined, i, m - 1);
        shiftIndexes(l, nbL, i, m - 1);
        shiftIndexes(s, nbS, i, m - 1);
        for (listDef *n = extrusion.groups; n; n = n->next) {
          faceExtrudeGroupDef *other = (faceExtrudeGroupDef *)n->element;
          shiftIndexes(other->faces, other->nbFaces, i, m - 1);
        }
        shiftIndexes(group->faces, group->nbFaces, i, m - 1);
        /* the object's projectors name faces by index too; the side faces
           are new faces beside the top, which keeps the face's index */
        editObj3dFacesInserted(obj, i, m - 1, 0);
      }
      int *added = (int *)gMallocArray(m, sizeof(int));
      // The top and its sides stand at i to i + m - 1; placeExtrusion recomputes the planes of the
      // faces listed here.
      for (int k = 0; k < m; k++) added[k] = i + k;
      appendInts(&group->faces, &group->nbFaces, added, m);
      gFree(added);
    }
    gFree(vmap);
    gFree(joined);
    addElem(&extrusion.groups, group);
  }
  gFree(cand);
  gFree(l);
}

/* Places the new vertices at their origin + distance x direction and
   recomputes the listed faces' planes. */
static void placeExtrusion(float distance) {
  // Positions are computed from the origin kept in world, not added to the last ones, so errors do
  // not pile up over a drag: origin 10 with direction 1 gives 10.5 at distance 0.5 and 12 at 2.
  for (listDef *n = extrusion.groups; n; n = n->next) {
    faceExtrudeGroupDef *group = (faceExtrudeGroupDef *)n->element;
    obj3dDef *mesh = group->mesh;
    for (int e = 0; e < group->nbVertices; e++) {
      const faceExtrudeVertexDef *entry = &group->vertices[e];
      if (entry->newVertex < 0 || entry->newVertex >= mesh->nbPoints) continue;
      point3dDef *p = &mesh->points[entry->newVertex];
      p->local.x = p->world.x + distance * entry->direction.x;
      p->local.y = p->world.y + distance * entry->direction.y;
      p->local.z = p->world.z + distance * entry->direction.z;
    }
    // The planes follow after the group's vertices are placed, since one face uses several of
    // them.
    for (int i = 0; i < group->nbFaces; i++)
      if (group->faces[i] >= 0 && group->faces[i] < mesh->nbFaces)
        initFace3dNormal(mesh, &mesh->faces[group->faces[i]]);
  }
}

/* The selection becomes the faces of s (first selected first) of obj. */
static void selectFaces(editObj3dDef *obj, const int *s, int nbS) {
  // Adding at the front turns the order round, so the face selected last is again the first entry,
  // as after picking.
  edit3dEmptySelection(&edit3d);
  for (int k = 0; k < nbS; k++)
    if (s[k] >= 0 && s[k] < obj->mesh.nbFaces) addElem(&edit3d.selection, faceEntry(obj, s[k]));
}

/* The object record stays (every list holding it keeps it) and takes the
   backup's content; the backup record leaves with the old one. */
static void restoreExtrusionBackup(void) {
  // Exchanges the contents of the two records. visible and fileId keep their present values rather
  // than those of the time of the backup. The selection must be rebuilt here, because its entries
  // point into the old face array, which goes when dropExtrusion frees the backup record.
  editObj3dDef *obj = extrusion.obj;
  editObj3dDef old = *obj;
  *obj = *extrusion.backup;
  obj->visible = old.visible;
  obj->fileId = old.fileId;
  *extrusion.backup = old;
  selectFaces(obj, extrusion.start, extrusion.nbStart);
}

// Builds the new faces at once, lying on the old ones at distance 0; moving them is left to the
// proceed functions. Does nothing without a selection.
void extrude3dFaceInit(void) {
  selected3dDef *first = ed3dPickFirst();
  if (!first) return;
  // An extrusion still open is finished first: kept if it has a distance, otherwise put back.
  if (extrusion.groups) extrudeFaceFree();
  addModelerLogFile("face: extrude faces");
  edit3dAddUndo(UNDO_CHANGED, "Extrude faces", actionFaceSelect);
  // Read again, because the undo step was pushed since the first reading.
  first = ed3dPickFirst();
  editObj3dDef *obj = first ? first->obj : NULL;
  if (!obj) return;
  obj3dDef *mesh = &obj->mesh;
  // Grouping works on the mesh's edges, so they are built when missing.
  if (mesh->nbFaces > 0 && (mesh->nbSegments == 0 || !mesh->segments)) initSegObj3d(mesh, NULL);
  int n = nbElem(edit3d.selection), nbS = 0;
  int *s = (int *)gMallocArray(n, sizeof(int));
  unsigned char *taken = (unsigned char *)gMalloc(mesh->nbFaces + 1);
  memset(taken, 0, (size_t)mesh->nbFaces + 1);
  /* list order is latest first; s runs first selected first */
  for (listDef *l = edit3d.selection; l; l = l->next) {
    selected3dDef *entry = (selected3dDef *)l->element;
    int f = entry->obj == obj ? ed3dFaceIndexOf(entry) : -1;
    // Leaves out entries of other objects, entries without a valid face and repeats; a face listed
    // twice would be extruded twice.
    if (f < 0 || taken[f]) continue;
    taken[f] = 1;
    s[nbS++] = f;
  }
  gFree(taken);
  for (int i = 0; i < nbS / 2; i++) {
    int t = s[i];
    s[i] = s[nbS - 1 - i];
    s[nbS - 1 - i] = t;
  }
  extrusion.obj = obj;
  // Copied before the mesh is touched, as it is what a refusal or an extrusion without distance
  // returns to.
  extrusion.backup = dupEditObj3d(obj);
  extrusion.nbStart = nbS;
  extrusion.start = (int *)gMallocArray(nbS, sizeof(int));
  if (nbS > 0) {
    memcpy(extrusion.start, s, (size_t)nbS * sizeof(int));
    extrusionRefused = 0;
    extrudeGroups(obj, s, nbS);
  }
  if (extrusionRefused) {
    restoreExtrusionBackup();
    modelerWarning("Extrude", "The object has too many faces to extrude them: it is left as it was.", "Ok", NULL, NULL);
  }
  // On both ways out the state is dropped, so that later proceed calls find nothing to move.
  if (!extrusion.groups || extrusionRefused) {
    gFree(s);
    dropExtrusion();
    return;
  }
  // The entries still held addresses from before the faces were inserted. s was shifted along with
  // the insertions and names the tops.
  selectFaces(obj, s, nbS);
  gFree(s);
  // The copies lie where their originals are; storing that place in world gives placeExtrusion its
  // origin.
  for (listDef *l = extrusion.groups; l; l = l->next) {
    faceExtrudeGroupDef *group = (faceExtrudeGroupDef *)l->element;
    for (int e = 0; e < group->nbVertices; e++) {
      int v = group->vertices[e].newVertex;
      if (v >= 0 && v < mesh->nbPoints) mesh->points[v].world = mesh->points[v].local;
    }
  }
  extrusion.distance = 0;
}

// Sets an absolute distance and stores it, so a typed value replaces what was reached before.
void extrude3dFaceProceed(float distance) {
  if (!extrusionAlive()) return;
  /* a kept extrusion is a mesh edit the history must not rebuild away */
  if (distance != 0) csg3dChangeId(CSG_MESH, 0, extrusion.obj);
  placeExtrusion(distance);
  extrusion.distance = distance;
}

// Shows the stored distance plus step without storing the sum: from 2, a step of 0.5 places the
// faces at 2.5 while 2 stays stored. A running drag can thus pass its full step each time.
void extrude3dFaceProceedAdd(float step) {
  if (!extrusionAlive()) return;
  csg3dChangeId(CSG_MESH, 0, extrusion.obj);
  placeExtrusion(extrusion.distance + step);
}

float extrude3dFaceGetFactor(void) { return extrusion.distance; }

// A distance of 0 would leave sides without height, so the object gets its former content back.
// Otherwise the mesh stays and its bounds, not touched during the drag, are renewed.
void extrudeFaceFree(void) {
  if (!extrusionAlive()) {
    dropExtrusion();
    return;
  }
  editObj3dDef *obj = extrusion.obj;
  if (extrusion.distance != 0) {
    initObj3dBoundingSphere(&obj->mesh);
    editObj3dCenterMax(obj);
  } else {
    restoreExtrusionBackup();
  }
  dropExtrusion();
}

/* --- scaling --- */

static struct {
  editObj3dDef *scaled; /* the object scaled since the tool started */
  float factor;
  int started; /* the corners' start positions are taken; the clean-up drops them */
} scaling = {NULL, 1.0f, 0};

/* The start of a scaling: 1 when it pushed an undo step. */
static int scaleStart(void) {
  if (!edit3d.selection) return 0;
  int pushed = ed3dToolPushUndo(UNDO_CHANGED, "Scale Faces", actionFaceSelect);
  addModelerLogFile("face: scale faces");
  // The present corners become the start for scale3dFaceProceed. A vertex shared by two faces is
  // copied twice with the same value.
  for (listDef *n = edit3d.selection; n; n = n->next) {
    selected3dDef *entry = (selected3dDef *)n->element;
    int f = ed3dFaceIndexOf(entry);
    if (f < 0) continue;
    obj3dDef *mesh = &entry->obj->mesh;
    const face3dDef *face = &mesh->faces[f];
    for (int k = 0; k < face->nbPoints; k++)
      if (face->points[k] >= 0 && face->points[k] < mesh->nbPoints)
        mesh->points[face->points[k]].world = mesh->points[face->points[k]].local;
  }
  scaling.factor = 1.0f;
  scaling.started = 1;
  return pushed;
}

void scale3dFaceInit(void) { scaleStart(); }

// Scales each selected face about the mean of its own corners, from the start positions, so the
// factor is absolute: corners at 0 and 4 have centre 2, and factor 0.5 puts them at 1 and 3.
void scale3dFaceProceed(float factor) {
  /* After the clean-up the start positions are stale: nothing to scale. */
  if (!scaling.started) return;
  obj3dDef *last = NULL;
  for (listDef *n = edit3d.selection; n; n = n->next) {
    selected3dDef *entry = (selected3dDef *)n->element;
    int f = ed3dFaceIndexOf(entry);
    if (f < 0) continue;
    scaling.scaled = entry->obj;
    csg3dChangeId(CSG_MESH, 0, entry->obj);
    obj3dDef *mesh = &entry->obj->mesh;
    const face3dDef *face = &mesh->faces[f];
    vector3d c = {0, 0, 0};
    int count = 0;
    for (int k = 0; k < face->nbPoints; k++)
      if (face->points[k] >= 0 && face->points[k] < mesh->nbPoints) {
        vectorAdd(&c, &c, &mesh->points[face->points[k]].world);
        count++;
      }
    // The guard avoids a division by zero for a face without a valid corner.
    if (count > 0) vectorScale(&c, 1.0f / (float)count);
    for (int k = 0; k < face->nbPoints; k++) {
      if (face->points[k] < 0 || face->points[k] >= mesh->nbPoints) continue;
      point3dDef *p = &mesh->points[face->points[k]];
      vector3d d;
      vectorSub(&d, &p->world, &c);
      vectorScale(&d, factor);
      vectorAdd(&p->local, &c, &d);
    }
    last = mesh;
  }
  if (last) initObj3dNormal(last);
  scaling.factor = factor;
}

float scale3dFaceGetFactor(void) { return scaling.factor; }

// The bounds are renewed here once rather than at each step of a drag, and only if the object is
// still in the scene. Clearing started makes later proceed calls do nothing until the next start.
void scaleFaceFree(void) {
  if (scaling.scaled && ed3dToolObjInScene(scaling.scaled)) {
    initObj3dBoundingSphere(&scaling.scaled->mesh);
    editObj3dCenterMax(scaling.scaled);
  }
  scaling.scaled = NULL;
  scaling.started = 0;
}

/* --- rotation --- */

static struct {
  // Whole degrees from the position at the start of the tool, as last given, not brought into 0 to
  // 359.
  int angles[3];
  vector3d centre, u, v, n;
} rotation;

void rotate3dFaceInit(void) {
  if (!edit3d.selection) return;
  // The centre and axes come from one face, so the selection is cut down to its first entry.
  ed3dPickKeepFirst();
  edit3dAddUndo(UNDO_CHANGED, "Rotate Face", actionFaceSelect);
  addModelerLogFile("face: rotate faces");
  memset(rotation.angles, 0, sizeof rotation.angles);
  selected3dDef *entry = ed3dPickFirst();
  int f = entry ? ed3dFaceIndexOf(entry) : -1;
  if (f < 0) return;
  obj3dDef *mesh = &entry->obj->mesh;
  const face3dDef *face = &mesh->faces[f];
  vector3d c = {0, 0, 0};
  int count = 0;
  for (int k = 0; k < face->nbPoints; k++)
    if (face->points[k] >= 0 && face->points[k] < mesh->nbPoints) {
      point3dDef *p = &mesh->points[face->points[k]];
      // The start position, from which each later rotation is computed.
      p->world = p->local;
      vectorAdd(&c, &c, &p->local);
      count++;
    }
  if (count == 0) return;
  vectorScale(&c, 1.0f / (float)count);
  rotation.centre = c;
  rotation.n = face->normal.local;
  // u points from the centre to the first corner and n along the normal. v, their cross product,
  // is perpendicular to both, so the face turns about its own axes and not those of the world.
  vectorSub(&rotation.u, &mesh->points[face->points[0]].local, &c);
  vectorNorm(&rotation.u);
  vectorCross(&rotation.v, &rotation.u, &rotation.n);
  vectorNorm(&rotation.v);
}

// Expects rotate3dFaceInit to have set the centre and axes. The angles are totals from the start,
// so calling it again with the same values leaves the face where it is.
void rotate3dFaceProceed(int a1, int a2, int a3) {
  rotation.angles[0] = a1;
  rotation.angles[1] = a2;
  rotation.angles[2] = a3;
  matrix3d ru, rv, rn, uv, turn, m;
  // Brings a negative angle into range: -30 becomes 330.
  axeRotate(&rotation.u, ((a1 % 360) + 360) % 360, &ru);
  axeRotate(&rotation.v, ((a2 % 360) + 360) % 360, &rv);
  axeRotate(&rotation.n, ((a3 % 360) + 360) % 360, &rn);
  matrix4x4Mul(&uv, &ru, &rv);
  matrix4x4Mul(&turn, &uv, &rn);
  // Makes the turn leave the centre in place instead of the world's origin.
  ed3dToolAbout(&turn, &rotation.centre, &m);
  for (listDef *n = edit3d.selection; n; n = n->next) {
    selected3dDef *entry = (selected3dDef *)n->element;
    int f = ed3dFaceIndexOf(entry);
    if (f < 0) continue;
    csg3dChangeId(CSG_MESH, 0, entry->obj);
    obj3dDef *mesh = &entry->obj->mesh;
    face3dDef *face = &mesh->faces[f];
    for (int k = 0; k < face->nbPoints; k++) {
      if (face->points[k] < 0 || face->points[k] >= mesh->nbPoints) continue;
      point3dDef *p = &mesh->points[face->points[k]];
      pointTransform(&p->local, &p->world, &m);
    }
    // After the last corner has moved, as the plane depends on them together.
    initFace3dNormal(mesh, face);
  }
}

// A new drag reads the angles here and goes on from them.
void rotate3dFaceGetFactor(int *a1, int *a2, int *a3) {
  *a1 = rotation.angles[0];
  *a2 = rotation.angles[1];
  *a3 = rotation.angles[2];
}

// Renews the bounds, which the rotation steps leave alone.
void rotateFaceFree(void) {
  selected3dDef *entry = ed3dPickFirst();
  if (!entry || !ed3dToolObjInScene(entry->obj)) return;
  initObj3dBoundingSphere(&entry->obj->mesh);
  editObj3dCenterMax(entry->obj);
}

/* --- the handlers of the face operations --- */

static void stepText(const grObjDef *view, const char *format, double value) {
  // format must take exactly one double; a longer text is cut to the buffer.
  char text[64];
  snprintf(text, sizeof text, format, value);
  ed3dToolText(view, text);
}

int ed3ddrawFaceExtEv(int type, int x, int y, int key, grObjDef *view) {
  ed3dFacsDragDef *d = &ed3dFacsDrag;
  if (!faceFrame(type, x, y, view)) return 1;
  switch (type) {
    case grEvKey: {
      if (key != '\r') break;
      float value;
      /* an answer that is not a number changes nothing (read as 0 it would
         flatten the extrusion the user has made) */
      if (!ed3dToolAskFloat("Extrude Faces", "Extrude by :", "0", &value)) break;
      // The typed number is the whole distance, not an addition to the present one.
      d->extrudeStep = value;
      extrude3dFaceProceed(value);
      ed3ddrawDraw(view);
      ed3dToolText(view, NULL);
      break;
    }
    case grEvButtonDown:
      // Resetting the step matters: a release without motion adds extrudeStep to the distance,
      // which must then be 0.
      d->extrudePressed = 1;
      d->extrudeX = x;
      d->extrudeStep = 0;
      stepText(view, "extrude faces :\n%g", 0);
      ed3ddrawDraw(view);
      break;
    case grEvDrag:
      if (!d->extrudePressed || !extrusion.groups) break;
      // A pixel is worth 0.05, so 40 pixels to the right give 2 and motion to the left gives
      // negative steps.
      d->extrudeStep = (float)(x - d->extrudeX) * 0.05f;
      extrude3dFaceProceedAdd(d->extrudeStep);
      stepText(view, "extrude faces :\n%g", d->extrudeStep);
      ed3ddrawDraw(view);
      break;
    case grEvButtonUp:
      if (!d->extrudePressed) break;
      d->extrudePressed = 0;
      if (!extrusionAlive()) break;
      // Here the step of the drag becomes part of the stored distance, and the next drag starts
      // from the sum.
      extrusion.distance += d->extrudeStep;
      d->extrudeStep = 0;
      modelerUpdate();
      break;
    default: break;
  }
  return 1;
}

/* The "Face Scale" panel shows the factor the views reached, as it does
   the factor typed into it. */
static void showScaleFactor(float factor) {
  // The panel's function may be unset, in which case nothing is shown.
  if (ed3dToolCalls.scaleFaceShowFactor) ed3dToolCalls.scaleFaceShowFactor(factor);
}

int ed3ddrawFaceScaleEv(int type, int x, int y, int key, grObjDef *view) {
  ed3dFacsDragDef *d = &ed3dFacsDrag;
  if (!faceFrame(type, x, y, view)) return 1;
  switch (type) {
    case grEvKey: {
      if (key != '\r') break;
      float value;
      /* an answer that is not a number changes nothing (read as 0 it would
         shrink every selected face to its centre) */
      if (!ed3dToolAskFloat("Scale face", "scale factor :", "1.0", &value)) break;
      d->scaleStart = value;
      // The factor applies to the start positions, not to the size reached: typing 2 twice gives
      // twice the size, not four times.
      scale3dFaceProceed(value);
      showScaleFactor(value);
      ed3dToolText(view, NULL);
      modelerRedraw();
      break;
    }
    case grEvButtonDown:
      // Takes the present corners as the new start and sets the factor back to 1, so a drag scales
      // from the size the faces have now. The result tells the release whether there is a step to
      // take back.
      d->scaleUndo = scaleStart();
      d->scaleX = x;
      d->scaleDragging = 1;
      d->scaleMoved = 0;
      d->scaleStart = scaling.factor;
      showScaleFactor(d->scaleStart);
      stepText(view, "scale factor :\n%g", d->scaleStart);
      ed3ddrawDraw(view);
      break;
    case grEvDrag: {
      if (!d->scaleDragging) break;
      int dx = x - d->scaleX;
      // Small tremors at the press do nothing. Once moved, a return to the press point is handled
      // too, and brings back the starting size.
      if (!d->scaleMoved && dx == 0) break;
      d->scaleMoved = 1;
      float factor;
      if (dx < 0) {
        // The limit keeps the factor above zero: -149 / 3 is -49, and 1 - 49 x 0.02 is 0.02. To
        // the right there is no limit, and 30 pixels give 1.5.
        if (dx < -149) dx = -149;
        factor = d->scaleStart + (float)(dx / 3) * 0.02f;
      } else {
        factor = d->scaleStart + (float)(dx / 3) * 0.05f;
      }
      scale3dFaceProceed(factor);
      showScaleFactor(factor);
      stepText(view, "scale factor :\n%g", factor);
      modelerRedraw();
      break;
    }
    case grEvButtonUp:
      if (!d->scaleDragging) break;
      d->scaleDragging = 0;
      /* a press released without motion leaves no undo step */
      if (!d->scaleMoved && d->scaleUndo) edit3dUndoRemove();
      d->scaleUndo = 0;
      modelerRedraw();
      break;
    default: break;
  }
  return 1;
}

// Limits the turn of one drag.
static int clamp45(int value) { return value < -45 ? -45 : value > 45 ? 45 : value; }

int ed3ddrawFaceRotEv(int type, int x, int y, int key, grObjDef *view) {
  ed3dFacsDragDef *d = &ed3dFacsDrag;
  if (!faceFrame(type, x, y, view)) return 1;
  switch (type) {
    case grEvKey:
      if (key != '\r') break;
      ed3ddrawDraw(view);
      ed3dToolText(view, NULL);
      break;
    case grEvButtonDown:
      d->rotateDragging = 1;
      d->rotateX = x;
      d->rotateY = y;
      // The drag adds to these, so several drags can go beyond 45 degrees together.
      rotate3dFaceGetFactor(&d->rotateStart[0], &d->rotateStart[1], &d->rotateStart[2]);
      ed3ddrawDraw(view);
      break;
    case grEvDrag: {
      if (!d->rotateDragging) break;
      // Five pixels make a degree: 60 pixels turn by 12, and 300 would give 60 but stop at 45.
      // Horizontal motion drives the first angle, vertical the second; the third is passed on
      // unchanged.
      int a1 = d->rotateStart[0] + clamp45((x - d->rotateX) / 5);
      int a2 = d->rotateStart[1] + clamp45((y - d->rotateY) / 5);
      rotate3dFaceProceed(a1, a2, d->rotateStart[2]);
      char text[64];
      snprintf(text, sizeof text, "rotate face :\nteta1=%d\nteta2=%d", a1, a2);
      ed3dToolText(view, text);
      modelerUpdate();
      break;
    }
    case grEvButtonUp:
      if (!d->rotateDragging) break;
      d->rotateDragging = 0;
      modelerUpdate();
      break;
    default: break;
  }
  return 1;
}

int ed3ddrawFaceSmallEv(int type, int x, int y, int, grObjDef *view) {
  ed3dFacsDragDef *d = &ed3dFacsDrag;
  if (!faceFrame(type, x, y, view)) return 1;
  switch (type) {
    case grEvButtonDown:
      d->smallX = x;
      d->smallDragging = 1;
      // Starts from the panel's present value, or from 50 when its function is not set.
      d->smallStart = ed3dToolCalls.smallFaceGetPercentage ? ed3dToolCalls.smallFaceGetPercentage() : 50.0f;
      stepText(view, "Small Face :\n%g %%", d->smallStart);
      ed3ddrawDraw(view);
      break;
    case grEvDrag: {
      if (!d->smallDragging) break;
      // Three pixels are worth a quarter of a percent: 30 pixels to the right take 50 to 52.5.
      float percentage = d->smallStart + (float)((x - d->smallX) / 3) * 0.25f;
      if (ed3dToolCalls.small3dFaceProceed) ed3dToolCalls.small3dFaceProceed(percentage);
      // The panel is told the same value, so that it and the drag stay in step.
      if (ed3dToolCalls.smallFaceSetPercentage) ed3dToolCalls.smallFaceSetPercentage(percentage);
      stepText(view, "Small Face :\n%g %%", percentage);
      modelerRedraw();
      break;
    }
    case grEvButtonUp:
      if (!d->smallDragging) break;
      d->smallDragging = 0;
      modelerRedraw();
      break;
    default: break;
  }
  return 1;
}

/* --- the new-face tool --- */

int ed3dPickVertex(const grObjDef *view, const obj3dDef *mesh, int x, int y, int strict) {
  // Looks at the vertices' pixels: one counts when it is within boxWidth of the pointer both
  // across and down, and strict leaves out a distance of exactly boxWidth. Returns -1 when none is
  // near.
  ed3dDrawDef *draw = ed3ddrawOf(view);
  float scale = ed3ddrawScale(draw), bestDepth = 0;
  int best = -1;
  for (int i = 0; i < mesh->nbPoints; i++) {
    point3dDef q;
    memset(&q, 0, sizeof q);
    q.local = mesh->points[i].local;
    ed3ddrawPointCoord(view, &q, scale);
    int sx, sy;
    ed3ddrawPointPixel(view, &q, &sx, &sy);
    int dx = abs(x - sx), dy = abs(y - sy);
    if (strict ? dx >= boxWidth || dy >= boxWidth : dx > boxWidth || dy > boxWidth) continue;
    /* what lies in front of the eye wins over what does not */
    if (best < 0 || (q.view.z > 0 && (bestDepth <= 0 || q.view.z < bestDepth))) {
      best = i;
      bestDepth = q.view.z;
    }
  }
  return best;
}

static int newFaceOkItem(grObjDef *) { return ed3dCallTool(ed3dToolCalls.faceNewOkCallback); }
static int newFaceCancelItem(grObjDef *) { return ed3dCallTool(ed3dToolCalls.faceNewCancelCallback); }

popupMenuDef *ed3ddrawObjSetNewFacePopup(grObjDef *view, int x, int y) {
  static popupMenuDef popup;
  ed3dToolPopupFrame(&popup, view);
  ed3dToolPopupItem(&popup, "Ok", MENU_ITEM_NORMAL, newFaceOkItem, NULL);
  ed3dToolPopupItem(&popup, "Cancel", MENU_ITEM_NORMAL, newFaceCancelItem, NULL);
  return ed3dToolPopupShow(&popup, view, x, y);
}

int ed3ddrawNewFaceEv(int type, int x, int y, int, grObjDef *view) {
  // Handled before the selection is read, so Ok and Cancel can be reached with nothing selected.
  if (type == grEvButton2Down) {
    ed3ddrawObjSetNewFacePopup(view, x, y);
    return 1;
  }
  selected3dDef *first = ed3dPickFirst();
  if (type != grEvButtonDown || !first || !first->obj) return 1;
  editObj3dDef *obj = first->obj;
  int k = ed3dPickVertex(view, &obj->mesh, x, y, 0);
  if (k < 0) return 1;
  // A second press on a selected vertex takes it out again. The order of the presses is kept in
  // the list, and ed3ddrawNewFaceDraw shows it.
  ed3dPickToggleIndex(obj, k, "vertex: add vertex nu %d to seleted list");
  modelerUpdate();
  ed3dToolVectorText(view, "vertex :\nx=%g\ny=%g\nz=%g", &obj->mesh.points[k].local);
  return 1;
}

void ed3ddrawNewFaceDraw(grObjDef *view) {
  selected3dDef *first = ed3dPickFirst();
  if (!first || !first->obj) return;
  const obj3dDef *mesh = &first->obj->mesh;
  int n = nbElem(edit3d.selection);
  // A single vertex gets no number, and as count is at least 2 below, the means can be divided by
  // it.
  if (n <= 1) return;
  int *xs = (int *)gMallocArray(n, sizeof(int)), *ys = (int *)gMallocArray(n, sizeof(int)), count = 0;
  long sumX = 0, sumY = 0;
  for (listDef *l = edit3d.selection; l; l = l->next) {
    int v = ((selected3dDef *)l->element)->index;
    point3dDef q;
    // An index that names no vertex is drawn at the origin, so the numbers of the others still
    // match their places in the list.
    vector3d at = v >= 0 && v < mesh->nbPoints ? mesh->points[v].local : vector3d{0, 0, 0};
    ed3dToolProject(view, &at, &q, &xs[count], &ys[count]);
    sumX += xs[count];
    sumY += ys[count];
    count++;
  }
  int mx = (int)(sumX / count), my = (int)(sumY / count);
  ed3dToolDrawIn(view, selectedPartColor);
  for (int i = 0; i < count; i++) {
    char text[16];
    // The list starts with the latest entry, so numbers count down: of three, the first in the
    // list shows 3 and the last shows 1.
    snprintf(text, sizeof text, "%d", count - i);
    int w, h;
    stringSize(text, &w, &h);
    // Numbers move away from the middle of the points by their own width and height, which keeps
    // them off the outline's inside.
    int lx = xs[i] < mx ? xs[i] - w : xs[i] > mx ? xs[i] + w : xs[i];
    int ly = ys[i] < my ? ys[i] - h : ys[i] > my ? ys[i] + h : ys[i];
    putString(text, lx, ly);
  }
  gFree(xs);
  gFree(ys);
}

// Until this has run, events under these actions find no handler. Picking a face for a plane
// shares the handler of the ordinary face selection, and the new-face tool also registers the
// drawing of its numbers.
void ed3ddrawFacsRegister(void) {
  ed3ddrawRegisterTool(actionFaceNew, actionFaceNew, ed3ddrawNewFaceEv);
  ed3ddrawRegisterOverlay(actionFaceNew, actionFaceNew, ED3D_OVERLAY_TOOL, ed3ddrawNewFaceDraw);
  ed3ddrawRegisterTool(actionFaceSelect, actionFaceSelect, ed3ddrawFaceSelEv);
  ed3ddrawRegisterTool(actionPlanePickFace, actionPlanePickFace, ed3ddrawFaceSelEv);
  ed3ddrawRegisterTool(actionFaceRectSelect, actionFaceRectSelect, ed3ddrawFaceRecSelEv);
  ed3ddrawRegisterTool(actionFaceExtrude, actionFaceExtrude, ed3ddrawFaceExtEv);
  ed3ddrawRegisterTool(actionFaceScale, actionFaceScale, ed3ddrawFaceScaleEv);
  ed3ddrawRegisterTool(actionFaceRotate, actionFaceRotate, ed3ddrawFaceRotEv);
  ed3ddrawRegisterTool(actionFaceSmall, actionFaceSmall, ed3ddrawFaceSmallEv);
}
