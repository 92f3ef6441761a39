/* The vertex tools of the 3D views: selection, rectangle, popup, moves, scaling, rotation, bevel, adding on an edge and
 * normal editing. */
#include "3dedvtx.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "3dbevel.h"
#include "3dededge.h"
#include "3dedfacs.h"
#include "3dedge.h"
#include "3dedobj.h"
#include "3dedpick.h"
#include "3dplane.h"
#include "3dproject.h"
#include "3dvertex.h"
#include "bone3d.h"
#include "morph3d.h"
#include "action3d.h"
#include "askstring.h"
#include "modlog.h"
#include "objops.h"
#include "undo3d.h"
#include "zkbe_main.h"
#include "zkmem.h"

ed3dVtxDragDef ed3dVtxDrag;

static const char *const VERTEX_TEXT = "vertex :\nx=%g\ny=%g\nz=%g";

static void freeDragList(void) {
  ed3dVtxDragDef *d = &ed3dVtxDrag;
  if (d->items) gFree(d->items);
  if (d->starts) gFree(d->starts);
  if (d->weights) gFree(d->weights);
  d->items = NULL;
  d->starts = NULL;
  d->weights = NULL;
  d->nbItems = 0;
  d->tool = -1;
  d->obj = NULL;
}

static void freeStarts(void) {
  ed3dVtxDragDef *d = &ed3dVtxDrag;
  if (d->startIndex) gFree(d->startIndex);
  if (d->startPos) gFree(d->startPos);
  d->startIndex = NULL;
  d->startPos = NULL;
  d->nbStarts = 0;
  d->startObj = NULL;
}

void ed3ddrawVtxResetDrag(void) {
  freeDragList();
  freeStarts();
  ed3ddrawVertexBevelFree();
  memset(&ed3dVtxDrag, 0, sizeof ed3dVtxDrag);
  ed3dVtxDrag.tool = -1;
  ed3dVtxDrag.grabbed = -1;
  ed3dVtxDrag.rotateMode = -1;
  ed3dVtxDrag.normal = -1;
}

/* --- shared pieces --- */

/* The vertex an entry names in its own mesh, or -1. */
static int entryVertex(const selected3dDef *entry) {
  if (!entry || !entry->obj || entry->index < 0 || entry->index >= entry->obj->mesh.nbPoints) return -1;
  return entry->index;
}

/* Asks three values in a dialog of three fields preset with v; each
   readable answer replaces its coordinate. The number of readable ones. */
static int askVector(const char *title, const char *const prompts[3], vector3d *v) {
  askStringEntryDef entries[3];
  float *at[3] = {&v->x, &v->y, &v->z};
  memset(entries, 0, sizeof entries);
  for (int i = 0; i < 3; i++) {
    entries[i].prompt = prompts[i];
    snprintf(entries[i].answer, sizeof entries[i].answer, "%g", (double)*at[i]);
  }
  askMultipleStrings(title, 3, entries);
  int read = 0;
  for (int i = 0; i < 3; i++) {
    entries[i].answer[ASK_ANSWER_SIZE - 1] = '\0';
    read += ed3dToolReadFloat(entries[i].answer, at[i]);
  }
  return read;
}

static void vertexText(const grObjDef *view, const char *format, const obj3dDef *mesh, int vertex) {
  if (vertex >= 0 && vertex < mesh->nbPoints) ed3dToolVectorText(view, format, &mesh->points[vertex].local);
}

/* Recomputes the normal and plane of every face holding a flagged vertex. */
static void replaneFaces(obj3dDef *mesh, const unsigned char *flags) {
  for (int f = 0; f < mesh->nbFaces; f++) {
    face3dDef *face = &mesh->faces[f];
    int touched = 0;
    for (int k = 0; k < face->nbPoints && !touched; k++) {
      int v = face->points[k];
      touched = v >= 0 && v < mesh->nbPoints && flags[v];
    }
    if (touched) initFace3dNormal(mesh, face);
  }
}

/* The same for the faces around one vertex. */
static void replaneAround(obj3dDef *mesh, int vertex) {
  if (vertex < 0 || vertex >= mesh->nbPoints) return;
  unsigned char *flags = (unsigned char *)gMalloc(mesh->nbPoints);
  memset(flags, 0, mesh->nbPoints);
  flags[vertex] = 1;
  replaneFaces(mesh, flags);
  gFree(flags);
}

/* Normals, planes, bounding sphere, centre and maximum corner. */
static void finishObject(editObj3dDef *obj) {
  initObj3dNormal(&obj->mesh);
  initObj3dBoundingSphere(&obj->mesh);
  editObj3dCenterMax(obj);
}

/* The first selected entry (in list order) whose vertex box holds (x, y). */
static selected3dDef *selectedUnder(const grObjDef *view, int x, int y) {
  for (listDef *n = edit3d.selection; n; n = n->next) {
    selected3dDef *entry = (selected3dDef *)n->element;
    int v = entryVertex(entry);
    if (v >= 0 && ed3dToolHandleHit(view, &entry->obj->mesh.points[v].local, x, y, 0)) return entry;
  }
  return NULL;
}

/* The common start of the vertex handlers: 0 when the handler stops (an
   empty selection, or the popup opened). */
static int vertexFrame(int type, int x, int y, grObjDef *view, int needSelection) {
  if (needSelection && !edit3d.selection) return 0;
  if (view->owner) setDrawWindow(view->owner->id);
  if (type == grEvButton2Down) {
    ed3ddrawObjSetVtxPopup(view, x, y);
    return 0;
  }
  return 1;
}

/* 1 while the drag's object is in the scene with its vertex count of the
   press; otherwise the drag is dropped. */
static int dragAlive(void) {
  ed3dVtxDragDef *d = &ed3dVtxDrag;
  if (d->obj && ed3dToolObjInScene(d->obj) && d->obj->mesh.nbPoints == d->count) return 1;
  freeDragList();
  d->grabbed = -1;
  modelerSetCursor(CURSOR_DEFAULT);
  return 0;
}

/* --- picking (action 48) --- */

static void pickAt(const grObjDef *view, int x, int y) {
  selected3dDef *first = ed3dPickFirst();
  editObj3dDef *obj = first->obj;
  if (!obj) return;
  int v = ed3dPickVertex(view, &obj->mesh, x, y, 0);
  if (v < 0) return;
  ed3dPickIndex(obj, v, "vertex: add vertex nu %d to seleted list", "vertex: select vertex nu %d");
  modelerUpdate();
  vertexText(view, VERTEX_TEXT, &obj->mesh, v);
}

/* The first entry names vertex v alone; the log line and the refresh. */
static void selectOnly(const grObjDef *view, int v) {
  ed3dPickKeepFirst();
  selected3dDef *first = ed3dPickFirst();
  first->index = v;
  addIntModelerLogFile("vertex: select vertex nu %d", v);
  modelerUpdate();
  vertexText(view, VERTEX_TEXT, &first->obj->mesh, v);
}

/* 'm': the first entry's vertex moved to a typed position. A field left
   unreadable keeps its coordinate rather than sending the vertex to 0, and
   the faces around the vertex take their new planes at once, as after a
   drag: stale planes would mislead the picking and the shading. */
static void typedPosition(const grObjDef *view) {
  ed3dPickKeepFirst();
  selected3dDef *first = ed3dPickFirst();
  int v = entryVertex(first);
  if (v < 0) return;
  static const char *const prompts[3] = {"x :", "y :", "z :"};
  vector3d p = first->obj->mesh.points[v].local;
  if (!askVector("Vertex Position", prompts, &p)) return;
  first = ed3dPickFirst();
  if (entryVertex(first) != v) return;
  ed3dToolPushUndo(UNDO_CHANGED, "Move vertex", actionVertexSelect);
  editObj3dDef *obj = first->obj;
  csg3dChangeId(CSG_MESH, 0, obj);
  obj->mesh.points[v].local = p;
  replaneAround(&obj->mesh, v);
  initObj3dBoundingSphere(&obj->mesh);
  editObj3dCenterMax(obj);
  addVectorModelerLogFile("vertex: move to ", &p);
  modelerUpdate();
  vertexText(view, VERTEX_TEXT, &obj->mesh, v);
}

static void selectionKey(const grObjDef *view, int key) {
  selected3dDef *first = ed3dPickFirst();
  if (!first->obj) return;
  int count = first->obj->mesh.nbPoints, index = entryVertex(first);
  if (key == 'm' || key == 'M') {
    typedPosition(view);
    return;
  }
  /* a mesh without vertices has no vertex to step to */
  if (count <= 0) return;
  if (key == 'n') {
    selectOnly(view, index < 0 ? 0 : (index + 1) % count);
  } else if (key == '\r') {
    int number;
    if (!ed3dPickAskIndex("Vertex Selection", "Vertex number :", index, &number)) return;
    first = ed3dPickFirst();
    if (!first || !first->obj || first->obj->mesh.nbPoints <= 0) return;
    count = first->obj->mesh.nbPoints;
    selectOnly(view, number >= count ? count - 1 : number < 0 ? 0 : number);
  }
}

int ed3ddrawVertexSelEv(int type, int x, int y, int key, grObjDef *view) {
  ed3dVtxDragDef *d = &ed3dVtxDrag;
  if (!vertexFrame(type, x, y, view, 1)) return 1;
  switch (type) {
    case grEvKey: selectionKey(view, key); break;
    case grEvMove:
      if (selectedUnder(view, x, y)) {
        modelerSetCursor(CURSOR_MOVE);
      } else {
        d->grabbed = -1;
        modelerSetCursor(CURSOR_DEFAULT);
      }
      break;
    case grEvButtonDown: {
      selected3dDef *hit = selectedUnder(view, x, y);
      freeDragList();
      if (!hit) {
        d->grabbed = -1;
        modelerSetCursor(CURSOR_DEFAULT);
        pickAt(view, x, y);
        break;
      }
      d->tool = actionVertexSelect;
      d->grabbed = hit->index;
      d->obj = hit->obj;
      d->count = hit->obj->mesh.nbPoints;
      d->pressX = x;
      d->pressY = y;
      d->moved = 0;
      break;
    }
    case grEvDrag: {
      if (d->tool != actionVertexSelect || d->grabbed < 0 || !dragAlive()) break;
      if (!ed3dToolDragMotion(&d->moved, d->pressX, d->pressY, x, y, "Move vertex", actionVertexSelect)) break;
      csg3dChangeId(CSG_MESH, 0, d->obj);
      point3dDef *p = &d->obj->mesh.points[d->grabbed];
      ed3dToolMapBack(view, &p->local, x, y, 1, &p->local);
      modelerUpdate();
      ed3dToolVectorText(view, VERTEX_TEXT, &p->local);
      break;
    }
    case grEvButtonUp: {
      if (d->tool != actionVertexSelect || d->grabbed < 0) break;
      int moved = d->moved, alive = dragAlive(), grabbed = d->grabbed;
      editObj3dDef *obj = d->obj;
      freeDragList();
      d->grabbed = -1;
      modelerSetCursor(CURSOR_DEFAULT);
      if (!alive) break;
      if (moved) {
        /* the faces around the vertex take their new planes: stale ones
           would mislead the picking and the shading */
        replaneAround(&obj->mesh, grabbed);
        initObj3dBoundingSphere(&obj->mesh);
        editObj3dCenterMax(obj);
        modelerUpdate();
      } else {
        pickAt(view, x, y);
      }
      break;
    }
    default: break;
  }
  return 1;
}

/* --- rectangle selection (action 58) --- */

unsigned char *ed3ddrawRectangleVertices(const grObjDef *view, int x1, int y1, int x2, int y2, obj3dDef *mesh,
                                         int noBackCorners) {
  unsigned char *in = ed3dPickRectangleInside(view, x1, y1, x2, y2, mesh);
  if (!in) return NULL;
  ed3dDrawDef *draw = ed3ddrawOf(view);
  if (draw->drawType == ED3D_WIRE_ALL) return in;
  /* which vertices are corners of faces turned towards the viewer, or of
     faces turned away */
  object3dToView(mesh, &draw->worldToView);
  unsigned char *corner = (unsigned char *)gMalloc(mesh->nbPoints > 0 ? mesh->nbPoints : 1);
  memset(corner, 0, mesh->nbPoints > 0 ? mesh->nbPoints : 1);
  for (int f = 0; f < mesh->nbFaces; f++) {
    face3dDef *face = &mesh->faces[f];
    int visible = draw->isoView ? face->normal.view.z <= 0.0f : face->visible != 0;
    if (visible == noBackCorners) continue;
    for (int k = 0; k < face->nbPoints; k++)
      if (face->points[k] >= 0 && face->points[k] < mesh->nbPoints) corner[face->points[k]] = 1;
  }
  for (int v = 0; v < mesh->nbPoints; v++) in[v] = (unsigned char)(in[v] && corner[v] != noBackCorners);
  gFree(corner);
  return in;
}

static void rectangleRelease(const grObjDef *view) {
  ed3dVtxDragDef *d = &ed3dVtxDrag;
  addModelerLogFile("vertex: rectangle vertex selection");
  editObj3dDef *obj = ed3dPickFirst()->obj;
  if (!obj) return;
  unsigned char *in = ed3ddrawRectangleVertices(view, d->rect[0], d->rect[1], d->rect[2], d->rect[3], &obj->mesh, 0);
  if (!in) return;
  listDef *chosen = NULL;
  for (int v = obj->mesh.nbPoints - 1; v >= 0; v--)
    if (in[v]) addElem(&chosen, ed3dPickIndexEntry(obj, v));
  gFree(in);
  ed3dPickRectangleChosen(view, chosen, "nb vertices :\n%d");
}

int ed3ddrawVertexRecSelEv(int type, int x, int y, int, grObjDef *view) {
  ed3dVtxDragDef *d = &ed3dVtxDrag;
  if (!vertexFrame(type, x, y, view, 1)) return 1;
  setColor(215);
  if (ed3dPickRectangleEvent(type, x, y, view, d->rect, VERTEX_TEXT)) rectangleRelease(view);
  return 1;
}

/* --- the popup --- */

int selectConnected3dVertexCallback(void) {
  listDef *found = NULL;
  for (listDef *n = edit3d.selection; n; n = n->next) {
    selected3dDef *entry = (selected3dDef *)n->element;
    int v = entryVertex(entry);
    if (v < 0) continue;
    const obj3dDef *mesh = &entry->obj->mesh;
    for (int s = 0; s < mesh->nbSegments; s++) {
      const segmentDef *seg = &mesh->segments[s];
      int other[2] = {seg->p1 == v ? seg->p2 : -1, seg->p2 == v ? seg->p1 : -1};
      for (int k = 0; k < 2; k++) {
        int w = other[k];
        if (w >= 0 && w < mesh->nbPoints && !ed3dPickIndexListed(edit3d.selection, w))
          ed3dPickAddIndexOnce(&found, entry->obj, w);
      }
    }
  }
  ed3dPickReplaceSelection(found, selKindVertex, actionVertexSelect);
  return 1;
}

int selectFaces3dVertexCallback(void) {
  listDef *found = NULL;
  for (listDef *n = edit3d.selection; n; n = n->next) {
    selected3dDef *entry = (selected3dDef *)n->element;
    int v = entryVertex(entry);
    if (v < 0) continue;
    obj3dDef *mesh = &entry->obj->mesh;
    for (int f = 0; f < mesh->nbFaces; f++) {
      face3dDef *face = &mesh->faces[f];
      int holds = 0;
      for (int k = 0; k < face->nbPoints && !holds; k++) holds = face->points[k] == v;
      if (holds) ed3dPickAddFaceOnce(&found, entry->obj, face);
    }
  }
  ed3dPickReplaceSelection(found, selKindFace, actionFaceSelect);
  return 1;
}

static int grabItem(grObjDef *) {
  if (!(edit3d.grabRadius > 0)) edit3d.grabRadius = 10;
  addFfvalModelerLogFile("vertex: grab radius=%g", edit3d.grabRadius);
  edit3d.action = actionVertexGrab;
  modelerChangeAction();
  return 1;
}

static int scaleItem(grObjDef *) {
  if (nbElem(edit3d.selection) > 1) {
    ed3dToolPushUndo(UNDO_CHANGED, "Scale vertices", actionVertexSelect);
    ed3ddrawVertexScaleInit();
    edit3d.action = actionVertexScale;
  } else {
    edit3d.action = actionVertexSelect;
  }
  modelerChangeAction();
  return 1;
}

static int connectedItem(grObjDef *) { return selectConnected3dVertexCallback(); }
static int facesItem(grObjDef *) { return selectFaces3dVertexCallback(); }
static int parallelItem(grObjDef *) { return ed3ddrawVertexPlanePickStart(actionVertexParallelPick); }
static int normalItem(grObjDef *) { return ed3ddrawVertexPlanePickStart(actionVertexNormalPick); }
static int deleteItem(grObjDef *) { return del3dVertexCallback(); }
static int bevelItem(grObjDef *) { return bevel3dVertexCallback(); }

static void *actionData(int action) { return (void *)(intptr_t)action; }

popupMenuDef *ed3ddrawObjSetVtxPopup(grObjDef *view, int x, int y) {
  static popupMenuDef popup;
  ed3dToolPopupFrame(&popup, view);
  ed3dToolPopupItem(&popup, "Select vertices tool", MENU_ITEM_NORMAL, ed3dToolActionItem,
                    actionData(actionVertexSelect));
  ed3dToolPopupItem(&popup, "Select vertices by rectangle tool", MENU_ITEM_NORMAL, ed3dToolActionItem,
                    actionData(actionVertexRectSelect));
  ed3dToolPopupItem(&popup, "Select Connected vertices", MENU_ITEM_NORMAL, connectedItem, NULL);
  ed3dToolPopupItem(&popup, NULL, MENU_ITEM_NORMAL, NULL, NULL);
  ed3dToolPopupItem(&popup, "Move vertices tool", MENU_ITEM_NORMAL, ed3dToolActionItem, actionData(actionVertexMove));
  ed3dToolPopupItem(&popup, "Grab vertices tool", MENU_ITEM_NORMAL, grabItem, NULL);
  ed3dToolPopupItem(&popup, "Move plane vertices tool", MENU_ITEM_NORMAL, parallelItem, NULL);
  ed3dToolPopupItem(&popup, "Move normal vertices tool", MENU_ITEM_NORMAL, normalItem, NULL);
  ed3dToolPopupItem(&popup, "Scale vertices tool", nbElem(edit3d.selection) < 2 ? MENU_ITEM_DISABLED : MENU_ITEM_NORMAL,
                    scaleItem, NULL);
  ed3dToolPopupItem(&popup, NULL, MENU_ITEM_NORMAL, NULL, NULL);
  ed3dToolPopupItem(&popup, "Add vertex tool", MENU_ITEM_NORMAL, ed3dToolActionItem, actionData(actionVertexAdd));
  ed3dToolPopupItem(&popup, "Del vertices tool", MENU_ITEM_NORMAL, deleteItem, NULL);
  ed3dToolPopupItem(&popup, "Bevel vertices tool", MENU_ITEM_NORMAL, bevelItem, NULL);
  ed3dToolPopupItem(&popup, NULL, MENU_ITEM_NORMAL, NULL, NULL);
  ed3dToolPopupItem(&popup, "Select faces", MENU_ITEM_NORMAL, facesItem, NULL);
  return ed3dToolPopupShow(&popup, view, x, y);
}

/* --- moving (actions 49, 50, 54, 56) --- */

/* The displacement a tool applies: all of d, its part parallel to the
   picked plane, or its part along the plane's normal. */
static void constrain(int tool, vector3d *d) {
  if (tool != actionVertexMoveParallel && tool != actionVertexMoveNormal) return;
  vector3d n = edit3d.pickedPlaneNormal.local, along = n;
  float len = vectorLen(&n);
  if (len == 0) return;
  vectorScale(&n, 1 / len);
  along = n;
  vectorScale(&along, vectorDot(d, &n));
  if (tool == actionVertexMoveNormal)
    *d = along;
  else
    vectorSub(d, d, &along);
}

/* Appends a vertex of weight w to the drag list being built. */
static void listAppend(const obj3dDef *mesh, int v, float w) {
  ed3dVtxDragDef *d = &ed3dVtxDrag;
  d->items[d->nbItems] = v;
  d->starts[d->nbItems] = mesh->points[v].local;
  d->weights[d->nbItems] = w;
  d->nbItems++;
}

/* The drag list of a press on vertex g of the entry's mesh; 0 when empty. */
static int buildDragList(int tool, selected3dDef *hit) {
  ed3dVtxDragDef *d = &ed3dVtxDrag;
  obj3dDef *mesh = &hit->obj->mesh;
  int g = hit->index, capacity = tool == actionVertexGrab ? mesh->nbPoints : nbElem(edit3d.selection) + 1;
  d->items = (int *)gMallocArray(capacity, sizeof(int));
  d->starts = (vector3d *)gMallocArray(capacity, sizeof(vector3d));
  d->weights = (float *)gMallocArray(capacity, sizeof(float));
  d->nbItems = 0;
  listAppend(mesh, g, 1);
  if (tool == actionVertexGrab) {
    float r2 = edit3d.grabRadius * edit3d.grabRadius;
    for (int v = 0; v < mesh->nbPoints; v++) {
      vector3d diff;
      vectorSub(&diff, &mesh->points[v].local, &mesh->points[g].local);
      float d2 = vectorDot(&diff, &diff);
      if (v != g && d2 < r2) listAppend(mesh, v, 1 - d2 / r2);
    }
    return edit3d.grabRadius > 0;
  }
  unsigned char *listed = (unsigned char *)gMalloc(mesh->nbPoints);
  memset(listed, 0, mesh->nbPoints);
  listed[g] = 1;
  for (listDef *n = edit3d.selection; n; n = n->next) {
    int v = ((selected3dDef *)n->element)->index;
    if (v < 0 || v >= mesh->nbPoints || listed[v]) continue;
    listed[v] = 1;
    listAppend(mesh, v, 1);
  }
  gFree(listed);
  return 1;
}

/* Every listed vertex at its start plus its weight times the pointer's
   displacement (constrained by the tool). */
static void placeDragList(const grObjDef *view, int x, int y) {
  ed3dVtxDragDef *d = &ed3dVtxDrag;
  vector3d at, shift;
  ed3dToolMapBack(view, &d->starts[0], x, y, 1, &at);
  vectorSub(&shift, &at, &d->starts[0]);
  constrain(d->tool, &shift);
  obj3dDef *mesh = &d->obj->mesh;
  for (int i = 0; i < d->nbItems; i++) {
    vector3d step = shift;
    vectorScale(&step, d->weights[i]);
    vectorAdd(&mesh->points[d->items[i]].local, &d->starts[i], &step);
  }
}

/* Enter: a typed position of one vertex or a typed translation of all. A
   field that is no number keeps its coordinate (0 for a translation); when
   no field is a number nothing is done and no step is pushed, as for a
   cancel, rather than a move by nothing whose step would push a real one
   out of the bounded undo ring. */
static void typedMove(const grObjDef *view, int tool) {
  selected3dDef *first = ed3dPickFirst();
  int v = entryVertex(first);
  if (v < 0) return;
  vector3d value = {0, 0, 0};
  int single = !edit3d.selection->next;
  if (single) {
    static const char *const prompts[3] = {"x :", "y :", "z :"};
    value = first->obj->mesh.points[v].local;
    if (!askVector("Vertex Position", prompts, &value)) return;
  } else {
    static const char *const prompts[3] = {"dx :", "dy :", "dz :"};
    if (!askVector("Vertices Translation", prompts, &value)) return;
    constrain(tool, &value);
  }
  first = ed3dPickFirst();
  if (!first || entryVertex(first) != v) return;
  ed3dToolPushUndo(UNDO_CHANGED, "Move vertices", actionVertexSelect);
  editObj3dDef *obj = first->obj;
  csg3dChangeId(CSG_MESH, 0, obj);
  if (single) {
    obj->mesh.points[v].local = value;
    addVectorModelerLogFile("vertex: move to ", &value);
  } else {
    addVectorModelerLogFile("vertex: move of ", &value);
    for (listDef *n = edit3d.selection; n; n = n->next) {
      selected3dDef *entry = (selected3dDef *)n->element;
      int w = entryVertex(entry);
      if (w >= 0) vectorAdd(&entry->obj->mesh.points[w].local, &entry->obj->mesh.points[w].local, &value);
    }
  }
  /* faces taken out of their plane become triangles */
  for (int f = 0; f < obj->mesh.nbFaces; f++) faceToPlanarFace(&obj->mesh, f);
  finishObject(obj);
  modelerUpdate();
  ed3dToolText(view, NULL);
}

/* The first motion of a move pushes its step and marks the mesh changed;
   0 while the drag has not left its press. */
static int moveMotion(int x, int y) {
  ed3dVtxDragDef *d = &ed3dVtxDrag;
  int first = !d->moved;
  if (!ed3dToolDragMotion(&d->moved, d->pressX, d->pressY, x, y, "Move vertices", actionVertexSelect)) return 0;
  if (first) csg3dChangeId(CSG_MESH, 0, d->obj);
  return 1;
}

static int moveHandler(int tool, int type, int x, int y, int key, grObjDef *view) {
  ed3dVtxDragDef *d = &ed3dVtxDrag;
  if (!vertexFrame(type, x, y, view, 1)) return 1;
  switch (type) {
    case grEvKey:
      if (key == '\r') typedMove(view, tool);
      break;
    case grEvButtonDown: {
      selected3dDef *hit = selectedUnder(view, x, y);
      if (!hit) break;
      freeDragList();
      d->tool = tool;
      d->obj = hit->obj;
      d->count = hit->obj->mesh.nbPoints;
      d->pressX = x;
      d->pressY = y;
      d->moved = 0;
      d->grabbed = hit->index;
      if (!buildDragList(tool, hit)) freeDragList();
      break;
    }
    case grEvDrag:
      if (d->tool != tool || !dragAlive()) break;
      if (!moveMotion(x, y)) break;
      placeDragList(view, x, y);
      modelerRedraw();
      ed3dToolVectorText(view, VERTEX_TEXT, &d->obj->mesh.points[d->items[0]].local);
      break;
    case grEvButtonUp: {
      if (d->tool != tool || !dragAlive()) break;
      editObj3dDef *obj = d->obj;
      /* a press and release in place moves nothing: a click on a vertex
         must not pull it onto the grid point under the pointer */
      if (!moveMotion(x, y)) {
        freeDragList();
        break;
      }
      placeDragList(view, x, y);
      unsigned char *flags = (unsigned char *)gMalloc(obj->mesh.nbPoints);
      memset(flags, 0, obj->mesh.nbPoints);
      for (int i = 0; i < d->nbItems; i++) flags[d->items[i]] = 1;
      replaneFaces(&obj->mesh, flags);
      gFree(flags);
      freeDragList();
      initObj3dBoundingSphere(&obj->mesh);
      editObj3dCenterMax(obj);
      selected3dDef *first = ed3dPickFirst();
      int v = entryVertex(first);
      if (v >= 0) addVectorModelerLogFile("vertex: move to ", &first->obj->mesh.points[v].local);
      modelerUpdate();
      if (v >= 0) vertexText(view, VERTEX_TEXT, &first->obj->mesh, v);
      break;
    }
    default: break;
  }
  return 1;
}

int ed3ddrawVertexMoveEv(int type, int x, int y, int key, grObjDef *view) {
  return moveHandler(actionVertexMove, type, x, y, key, view);
}
int ed3ddrawVertexGrabEv(int type, int x, int y, int key, grObjDef *view) {
  return moveHandler(actionVertexGrab, type, x, y, key, view);
}
int ed3ddrawVertexMoveFaceEv(int type, int x, int y, int key, grObjDef *view) {
  return moveHandler(actionVertexMoveParallel, type, x, y, key, view);
}
int ed3ddrawVertexMoveNormalEv(int type, int x, int y, int key, grObjDef *view) {
  return moveHandler(actionVertexMoveNormal, type, x, y, key, view);
}

/* --- plane picking for the plane-bound moves --- */

int ed3ddrawVertexPlanePickStart(int pending) {
  selected3dDef *first = ed3dPickFirst();
  if (!first || !first->obj) return 1;
  freeListAndElems(&edit3d.savedSelection, freeSelectedElem);
  edit3d.savedSelection = edit3d.selection;
  edit3d.selection = NULL;
  addElem(&edit3d.selection, newSelected3d(first->obj));
  addModelerLogFile(pending == actionVertexNormalPick ? "vertex : open move along face normal"
                                                      : "vertex : open move on face");
  edit3d.pendingAction = pending;
  edit3d.selectKind = selKindFace;
  edit3d.action = actionPlanePickFace;
  modelerChangeAction();
  return 1;
}

/* Gives the kept vertex selection back with the action. */
static void endPlanePick(int action) {
  edit3dEmptySelection(&edit3d);
  edit3d.selection = edit3d.savedSelection;
  edit3d.savedSelection = NULL;
  edit3d.selectKind = selKindVertex;
  edit3d.action = action;
  edit3d.pendingAction = 0;
  modelerChangeAction();
}

int ed3ddrawVertexPlanePickDone(void) {
  selected3dDef *first = ed3dPickFirst();
  if (!first || !first->obj || !edit3d.savedSelection) return 0;
  if (edit3d.pendingAction != actionVertexParallelPick && edit3d.pendingAction != actionVertexNormalPick) return 0;
  plane3dDef plane;
  if (edit3d.action == actionPlanePick3Vtx) {
    const obj3dDef *mesh = &first->obj->mesh;
    int v[3], count = 0;
    for (listDef *n = edit3d.selection; n && count < 3; n = n->next) {
      int w = ((selected3dDef *)n->element)->index;
      if (w < 0 || w >= mesh->nbPoints) return 0;
      for (int k = 0; k < count; k++)
        if (v[k] == w) return 0;
      v[count++] = w;
    }
    if (count < 3) return 0;
    /* points in line give no plane */
    if (!planeThrough3Points(&mesh->points[v[0]].local, &mesh->points[v[1]].local, &mesh->points[v[2]].local, &plane))
      return 0;
  } else {
    if (ed3dFaceIndexOf(first) < 0) return 0;
    plane.normal = first->face->normal;
    plane.d = first->face->D;
  }
  edit3d.pickedPlaneNormal.local = plane.normal.local;
  edit3d.pickedPlaneDistance = plane.d;
  endPlanePick(edit3d.pendingAction == actionVertexNormalPick ? actionVertexMoveNormal : actionVertexMoveParallel);
  return 1;
}

/* --- scaling and rotation --- */

/* Keeps the selected vertices of the first entry's mesh and their start
   positions; their mean into the centre. 0 for none. */
static int keepStarts(void) {
  ed3dVtxDragDef *d = &ed3dVtxDrag;
  freeStarts();
  selected3dDef *first = ed3dPickFirst();
  if (!first || !first->obj) return 0;
  obj3dDef *mesh = &first->obj->mesh;
  int capacity = nbElem(edit3d.selection);
  d->startIndex = (int *)gMallocArray(capacity, sizeof(int));
  d->startPos = (vector3d *)gMallocArray(capacity, sizeof(vector3d));
  vector3d sum = {0, 0, 0};
  for (listDef *n = edit3d.selection; n; n = n->next) {
    int v = ((selected3dDef *)n->element)->index;
    if (v < 0 || v >= mesh->nbPoints) continue;
    d->startIndex[d->nbStarts] = v;
    d->startPos[d->nbStarts++] = mesh->points[v].local;
    vectorAdd(&sum, &sum, &mesh->points[v].local);
  }
  d->startObj = first->obj;
  d->startCount = mesh->nbPoints;
  if (d->nbStarts == 0) {
    freeStarts();
    return 0;
  }
  vectorScale(&sum, 1.0f / (float)d->nbStarts);
  d->centre = sum;
  return 1;
}

/* 1 while the kept vertices can be written back. */
static int startsAlive(void) {
  ed3dVtxDragDef *d = &ed3dVtxDrag;
  return d->nbStarts > 0 && ed3dToolObjInScene(d->startObj) && d->startObj->mesh.nbPoints == d->startCount;
}

void ed3ddrawVertexScaleInit(void) {
  ed3dVtxDragDef *d = &ed3dVtxDrag;
  keepStarts();
  d->scaleStored = d->scaleCurrent = 0;
}

/* Each kept vertex at distance from its start, away from the centre. The
   direction comes from the start position, not the current one, so that a
   distance always gives the same placement: taken from the current
   position, a vertex that a negative distance carried through the centre
   would jump back across it at the next step. */
static void placeScaled(float distance) {
  ed3dVtxDragDef *d = &ed3dVtxDrag;
  obj3dDef *mesh = &d->startObj->mesh;
  for (int i = 0; i < d->nbStarts; i++) {
    vector3d dir;
    vectorSub(&dir, &d->startPos[i], &d->centre);
    float len = vectorLen(&dir);
    vector3d p = d->startPos[i];
    if (len > 0) {
      vectorScale(&dir, distance / len);
      vectorAdd(&p, &p, &dir);
    }
    mesh->points[d->startIndex[i]].local = p;
  }
}

void ed3ddrawVertexScaleProceed(float distance) {
  ed3dVtxDragDef *d = &ed3dVtxDrag;
  if (!startsAlive()) return;
  csg3dChangeId(CSG_MESH, 0, d->startObj);
  placeScaled(distance);
  d->scaleStored = d->scaleCurrent = distance;
  finishObject(d->startObj);
}

float ed3ddrawVertexScaleGetFactor(void) { return ed3dVtxDrag.scaleStored; }

int ed3ddrawVertexScaleEv(int type, int x, int y, int key, grObjDef *view) {
  ed3dVtxDragDef *d = &ed3dVtxDrag;
  if (!vertexFrame(type, x, y, view, 1)) return 1;
  switch (type) {
    case grEvKey: {
      if (key != '\r' || !startsAlive()) break;
      /* A text that is no number changes nothing and leaves no step, as a
         cancel does, rather than reading as 0, which would put every vertex
         back at its start: a slip of the keyboard would undo the scaling. */
      float distance;
      if (!ed3dToolAskFloat("Scale vertices", "Scale factor :", "1", &distance) || !startsAlive()) break;
      ed3dToolPushUndo(UNDO_CHANGED, "Scale vertices", actionVertexSelect);
      addFfvalModelerLogFile("vertex: scale of : %g", distance);
      ed3ddrawVertexScaleProceed(distance);
      break;
    }
    case grEvButtonDown:
      d->scaleX = x;
      d->scalePressed = 1;
      d->moved = 0;
      break;
    case grEvDrag:
      if (!d->scalePressed || !startsAlive() || (!d->moved && x == d->scaleX)) break;
      if (!d->moved) {
        ed3dToolPushUndo(UNDO_CHANGED, "Scale vertices", actionVertexSelect);
        csg3dChangeId(CSG_MESH, 0, d->startObj);
      }
      d->moved = 1;
      d->scaleCurrent = (float)(x - d->scaleX) * 0.1f + d->scaleStored;
      placeScaled(d->scaleCurrent);
      modelerRedraw();
      {
        char text[64];
        snprintf(text, sizeof text, "vertex sale:\nd=%g", (double)d->scaleCurrent);
        ed3dToolText(view, text);
      }
      break;
    case grEvButtonUp:
      if (!d->scalePressed) break;
      d->scalePressed = 0;
      /* a click leaves the vertices where the last drag put them, so it
         keeps that drag's distance too: the next drag goes on from there */
      if (!d->moved || !startsAlive()) break;
      d->moved = 0;
      d->scaleStored = d->scaleCurrent;
      finishObject(d->startObj);
      vertexText(view, VERTEX_TEXT, &d->startObj->mesh, d->startIndex[0]);
      modelerUpdate();
      addModelerLogFile("vertex: scale");
      break;
    default: break;
  }
  return 1;
}

void ed3ddrawVertexRotateInit(void) {
  ed3dVtxDragDef *d = &ed3dVtxDrag;
  d->angle = 0;
  d->axis = vector3d{0, 0, 0};
  d->rotateMode = -1;
  if (!keepStarts()) return;
  vector3d h = d->startPos[0];
  for (int i = 1; i < d->nbStarts; i++) vectorMax(&h, &h, &d->startPos[i]);
  d->handle = d->handleStart = h;
}

void ed3ddrawVertexRotateProceed(const vector3d *axis, int angle) {
  ed3dVtxDragDef *d = &ed3dVtxDrag;
  angle = ((angle % 360) + 360) % 360;
  d->axis = *axis;
  d->angle = angle;
  if (!startsAlive()) return;
  vector3d a = *axis;
  if (vectorLen(&a) == 0) return;
  vectorNorm(&a);
  matrix3d r, m;
  axeRotate(&a, angle, &r);
  ed3dToolAbout(&r, &d->centre, &m);
  csg3dChangeId(CSG_MESH, 0, d->startObj);
  obj3dDef *mesh = &d->startObj->mesh;
  for (int i = 0; i < d->nbStarts; i++) pointTransform(&mesh->points[d->startIndex[i]].local, &d->startPos[i], &m);
  pointTransform(&d->handle, &d->handleStart, &m);
  finishObject(d->startObj);
}

int ed3ddrawVertexRotateGetAngle(void) { return ed3dVtxDrag.angle; }
const vector3d *ed3ddrawVertexRotateGetAxis(void) { return &ed3dVtxDrag.axis; }

void ed3ddrawVertexRotateDraw(grObjDef *view) {
  ed3dVtxDragDef *d = &ed3dVtxDrag;
  if (d->nbStarts <= 0) return;
  point3dDef q;
  int x, y;
  setColor(selectedBoxColor);
  ed3dToolProject(view, &d->handle, &q, &x, &y);
  putBox(x, y, boxWidth);
  setColor(unselectedBoxColor);
  ed3dToolProject(view, &d->centre, &q, &x, &y);
  putBox(x, y, boxWidth);
}

/* v with its part along the unit axis a removed, made a unit vector. */
static void flatten(vector3d *v, const vector3d *a) {
  vector3d along = *a;
  vectorScale(&along, vectorDot(v, a));
  vectorSub(v, v, &along);
  if (vectorLen(v) > 0) vectorNorm(v);
}

int ed3ddrawVertexRotateEv(int type, int x, int y, int, grObjDef *view) {
  ed3dVtxDragDef *d = &ed3dVtxDrag;
  if (!vertexFrame(type, x, y, view, 1)) return 1;
  const matrix3d *w = &ed3ddrawOf(view)->worldToView;
  vector3d a = {w->m[2][0], w->m[2][1], w->m[2][2]};
  if (vectorLen(&a) > 0) vectorNorm(&a);
  switch (type) {
    case grEvMove:
      if (d->nbStarts > 0 && ed3dToolHandleHit(view, &d->centre, x, y, 0)) {
        modelerSetCursor(CURSOR_MOVE);
      } else if (d->nbStarts > 0 && ed3dToolHandleHit(view, &d->handle, x, y, 0)) {
        modelerSetCursor(CURSOR_ROTATE);
      } else {
        d->rotateMode = -1;
        modelerSetCursor(CURSOR_DEFAULT);
      }
      break;
    case grEvButtonDown:
      d->rotateMode = -1;
      if (d->nbStarts <= 0) break;
      if (ed3dToolHandleHit(view, &d->centre, x, y, 0)) {
        d->rotateMode = 0;
      } else if (ed3dToolHandleHit(view, &d->handle, x, y, 0)) {
        vectorSub(&d->refDir, &d->handle, &d->centre);
        flatten(&d->refDir, &a);
        d->rotateMode = 1;
      } else {
        modelerSetCursor(CURSOR_DEFAULT);
      }
      break;
    case grEvDrag:
      if (d->rotateMode == 0) {
        ed3dToolMapBack(view, &d->centre, x, y, 1, &d->centre);
        modelerUpdate();
        ed3dToolVectorText(view, "center :\nx=%g\ny=%g\nz=%g", &d->centre);
      } else if (d->rotateMode == 1) {
        /* the pointer taken at the centre's depth in this view */
        vector3d at, v;
        ed3dToolMapBack(view, &d->centre, x, y, 0, &at);
        vectorSub(&v, &at, &d->centre);
        flatten(&v, &a);
        int angle = ed3dToolAngle(&d->refDir, &v, &a);
        ed3ddrawVertexRotateProceed(&a, angle);
        modelerUpdate();
        char text[160];
        snprintf(text, sizeof text, "angle=%d\nx=%g\ny=%g\nz=%g", angle, (double)a.x, (double)a.y, (double)a.z);
        ed3dToolText(view, text);
      }
      break;
    case grEvButtonUp:
      if (d->rotateMode < 0) break;
      d->rotateMode = -1;
      modelerSetCursor(CURSOR_DEFAULT);
      break;
    default: break;
  }
  return 1;
}

/* --- deleting --- */

void ed3ddrawVertexRemoved(editObj3dDef *obj, int a) {
  /* the mesh has one vertex less: the records naming vertices follow */
  int oldCount = obj->mesh.nbPoints + 1;
  int plane[3] = {obj->csg3d.intParams[13], obj->csg3d.intParams[14], obj->csg3d.intParams[15]};
  int *map = (int *)gMallocArray(oldCount, sizeof(int));
  for (int v = 0; v < oldCount; v++) map[v] = v < a ? v : v > a ? v - 1 : -1;
  editObj3dVerticesRenumbered(obj, map, oldCount);
  gFree(map);
  /* a plane vertex that was the removed one keeps its index, which now
     names the vertex after it, as the plane vertices above it move down */
  int kind = obj->csg3d.id;
  if (kind == CSG_SYMMETRICAL || kind == CSG_SYMMETRICAL_SDS)
    for (int k = 13; k <= 15; k++)
      if (plane[k - 13] == a) obj->csg3d.intParams[k] = a;
}

int del3dVertexCallback(void) {
  int count = nbElem(edit3d.selection);
  if (count == 0) return 1;
  addIntModelerLogFile("vertex: delete %d vertices", count);
  ed3dToolPushUndo(UNDO_CHANGED, "Remove vertices", actionVertexSelect);
  int refused = 0;
  for (listDef *n = edit3d.selection; n; n = n->next) {
    selected3dDef *entry = (selected3dDef *)n->element;
    int v = entryVertex(entry);
    if (v < 0) continue;
    csg3dChangeId(CSG_MESH, 0, entry->obj);
    int removed = removeVertex(&entry->obj->mesh, v);
    refused += removed < 0;
    if (removed <= 0) continue;
    ed3ddrawVertexRemoved(entry->obj, v);
    /* the entries still to come name the vertices as they now are; one
       naming the removed vertex again names nothing */
    for (listDef *m = n->next; m; m = m->next) {
      selected3dDef *later = (selected3dDef *)m->element;
      if (later->obj != entry->obj) continue;
      if (later->index == v)
        later->index = -1;
      else if (later->index > v)
        later->index--;
    }
  }
  if (refused)
    modelerWarning("Remove vertices",
                   "The object has too many faces to remove every vertex: those it could not take are left.", "Ok",
                   NULL, NULL);
  ed3dPickKeepFirst();
  if (ed3dPickFirst()->obj) finishObject(ed3dPickFirst()->obj);
  ed3dPickFirst()->index = 0;
  edit3d.action = actionVertexSelect;
  modelerUpdate();
  modelerChangeAction();
  return 1;
}

/* --- bevel (action 61) --- */

void ed3ddrawVertexBevelFree(void) {
  ed3dVtxDragDef *d = &ed3dVtxDrag;
  for (int i = 0; i < d->nbBevels; i++) freeLinearVertexMoveArray(d->bevels[i]);
  if (d->bevels) gFree(d->bevels);
  d->bevels = NULL;
  d->nbBevels = 0;
  d->bevelObj = NULL;
}

static int descending(const void *a, const void *b) {
  int p = *(const int *)a, q = *(const int *)b;
  return p < q ? 1 : p > q ? -1 : 0;
}

int bevel3dVertexCallback(void) {
  ed3dVtxDragDef *d = &ed3dVtxDrag;
  /* A bevel in progress is finished first, at its last percentage, rather
     than joined by the new one: the new bevel may remove a corner that the
     old arrays would go on moving. Its clean-up may also give the selection
     back. */
  if (edit3d.allocatedSet && edit3d.allocatedFree) edit3d.allocatedFree();
  edit3d.allocatedSet = 0;
  edit3d.allocatedFree = NULL;
  ed3ddrawVertexBevelFree();
  addIntModelerLogFile("bevel vertices : %d selected vertices", nbElem(edit3d.selection));
  ed3dToolPushUndo(UNDO_CHANGED, "Bevel vertices", actionVertexSelect);
  selected3dDef *first = ed3dPickFirst();
  if (!first || !first->obj) {
    edit3d.action = actionVertexSelect;
    modelerChangeAction();
    return 1;
  }
  editObj3dDef *obj = first->obj;
  obj3dDef *mesh = &obj->mesh;
  /* the selected vertices, highest first, each once: bevelling one takes it
     out of the mesh, and the lower ones keep their indexes */
  int count = nbElem(edit3d.selection), nb = 0;
  int *vertices = (int *)gMallocArray(count, sizeof(int));
  for (listDef *n = edit3d.selection; n; n = n->next) {
    int v = ((selected3dDef *)n->element)->index;
    int listed = v < 0 || v >= mesh->nbPoints;
    for (int k = 0; k < nb && !listed; k++) listed = vertices[k] == v;
    if (!listed) vertices[nb++] = v;
  }
  qsort(vertices, nb, sizeof(int), descending);
  if (nb > 0) csg3dChangeId(CSG_MESH, 0, obj);
  d->bevels = (linearVertexMoveArrayDef **)gMallocArray((nb > 0 ? nb : 1), sizeof(void *));
  for (int i = 0; i < nb; i++) {
    linearVertexMoveArrayDef *moves = obj3dBevelVertex(mesh, vertices[i]);
    if (!moves) continue;
    /* the vertex left the mesh: the corners of earlier caps above it go down */
    for (int b = 0; b < d->nbBevels; b++)
      for (int k = 0; k < d->bevels[b]->nbMoves; k++)
        if (d->bevels[b]->moves[k].vertex > vertices[i]) d->bevels[b]->moves[k].vertex--;
    ed3ddrawVertexRemoved(obj, vertices[i]);
    d->bevels[d->nbBevels++] = moves;
  }
  gFree(vertices);
  initObj3dNormal(mesh);
  d->bevelObj = obj;
  /* the caps are made with their corners half way along their edges, where
     the panel's percentage starts: nothing more is applied until the
     percentage changes */
  d->bevelPercentage = 50;
  modelerVertexBevelPercent(d->bevelPercentage);
  if (d->nbBevels > 0) {
    /* the bevelled vertices left the mesh, so the selection's indexes no
       longer name them: it names a corner of the first cap instead */
    edit3dEmptySelection(&edit3d);
    addElem(&edit3d.selection, ed3dPickIndexEntry(obj, d->bevels[0]->moves[0].vertex));
  }
  edit3d.allocatedSet = 1;
  edit3d.allocatedAction = actionVertexBevel;
  edit3d.allocatedFree = ed3ddrawVertexBevelFree;
  edit3d.action = actionVertexBevel;
  modelerChangeAction();
  return 1;
}

void ed3ddrawVertexBevelProceed(float percentage) {
  ed3dVtxDragDef *d = &ed3dVtxDrag;
  percentage = percentage < 0 ? 0 : percentage > 100 ? 100 : percentage;
  d->bevelPercentage = percentage;
  if (!d->bevelObj || !ed3dToolObjInScene(d->bevelObj)) return;
  for (int i = 0; i < d->nbBevels; i++) linearVertexMoveArrayProceed(d->bevels[i], percentage / 100);
  initObj3dNormal(&d->bevelObj->mesh);
}

float ed3ddrawVertexBevelGetPercentage(void) { return ed3dVtxDrag.bevelPercentage; }

int ed3ddrawVertexBevelEv(int type, int x, int y, int, grObjDef *view) {
  ed3dVtxDragDef *d = &ed3dVtxDrag;
  if (!vertexFrame(type, x, y, view, 0)) return 1;
  switch (type) {
    case grEvButtonDown:
      d->bevelX = x;
      d->bevelStart = d->bevelPercentage;
      break;
    case grEvDrag:
      ed3ddrawVertexBevelProceed((float)(d->bevelX - x) / 3 + d->bevelStart);
      modelerVertexBevelPercent(d->bevelPercentage);
      modelerRedraw();
      ed3dToolText(view, "Bevel tool");
      break;
    case grEvButtonUp:
      ed3dToolText(view, "Bevel tool");
      if (d->bevelObj && ed3dToolObjInScene(d->bevelObj)) finishObject(d->bevelObj);
      modelerUpdate();
      addModelerLogFile("vertex: bevel");
      break;
    default: break;
  }
  return 1;
}

/* --- adding a vertex on an edge (action 51) --- */

int ed3ddrawVertexAddEv(int type, int x, int y, int, grObjDef *view) {
  if (!vertexFrame(type, x, y, view, 1) || type != grEvButtonDown) return 1;
  selected3dDef *first = ed3dPickFirst();
  editObj3dDef *obj = first->obj;
  if (!obj) return 1;
  /* the faces' front flags of this view decide which edges are reachable */
  ed3dDrawDef *draw = ed3ddrawOf(view);
  object3dToView(&obj->mesh, &draw->worldToView);
  if (draw->isoView)
    for (int f = 0; f < obj->mesh.nbFaces; f++) obj->mesh.faces[f].visible = obj->mesh.faces[f].normal.view.z <= 0;
  /* The object becomes an edited mesh only when a vertex was added: a press
     beside every edge pushes no undo step, and the object must not lose
     its construction without one. */
  if (!ed3ddrawAddVertexOnEdge(view, x, y, obj)) return 1;
  csg3dChangeId(CSG_MESH, 0, obj);
  finishObject(obj);
  addModelerLogFile("vertex: add vertex");
  ed3dPickKeepFirst();
  first = ed3dPickFirst();
  first->index = obj->mesh.nbPoints - 1;
  modelerUpdate();
  vertexText(view, "new vertex :\nx=%g\ny=%g\nz=%g", &obj->mesh, first->index);
  return 1;
}

/* --- vertex normals (action 57) --- */

/* The handle of normal k of the vertex: vertex + 5 normal. */
static void normalHandle(const obj3dDef *mesh, int vertex, int k, vector3d *out) {
  vector3d n = mesh->normals[k].local;
  vectorScale(&n, 5);
  vectorAdd(out, &mesh->points[vertex].local, &n);
}

static void xorNormal(const grObjDef *view, const obj3dDef *mesh, int vertex, int k) {
  vector3d h;
  point3dDef q;
  int x0, y0, x1, y1;
  normalHandle(mesh, vertex, k, &h);
  ed3dToolProject(view, &mesh->points[vertex].local, &q, &x0, &y0);
  ed3dToolProject(view, &h, &q, &x1, &y1);
  xorLine(x0, y0, x1, y1);
}

int ed3ddrawNormalEv(int type, int x, int y, int, grObjDef *view) {
  ed3dVtxDragDef *d = &ed3dVtxDrag;
  if (!vertexFrame(type, x, y, view, 1)) return 1;
  editObj3dDef *obj = ed3dPickFirst()->obj;
  if (!obj) return 1;
  obj3dDef *mesh = &obj->mesh;
  switch (type) {
    case grEvButtonDown: {
      addModelerLogFile("vertex: edit normal ");
      d->normal = -1;
      int *owners = obj3dNormalsIndex(mesh);
      if (!owners) break;
      for (int k = 0; k < mesh->nbNormals && d->normal < 0; k++) {
        int v = owners[k];
        if (v < 0 || v >= mesh->nbPoints) continue;
        vector3d h;
        normalHandle(mesh, v, k, &h);
        if (!ed3dToolHandleHit(view, &h, x, y, 0)) continue;
        d->normal = k;
        d->normalVertex = v;
        d->normalObj = obj;
        d->count = mesh->nbPoints;
        d->moved = 0;
        ed3dToolVectorText(view, "normal :\nx=%g\ny=%g\nz=%g", &mesh->normals[k].local);
      }
      gFree(owners);
      break;
    }
    case grEvDrag: {
      if (d->normal < 0 || d->normalObj != obj || mesh->nbPoints != d->count || d->normal >= mesh->nbNormals) break;
      /* the drag takes the normal's old direction away for good: a step at
         its first motion lets the user take it back */
      if (!d->moved) ed3dToolPushUndo(UNDO_CHANGED, "Edit normal", actionVertexNormal);
      d->moved = 1;
      setColor(selectedPartColor);
      xorNormal(view, mesh, d->normalVertex, d->normal);
      vector3d h, at, n;
      normalHandle(mesh, d->normalVertex, d->normal, &h);
      ed3dToolMapBack(view, &h, x, y, 0, &at);
      vectorSub(&n, &at, &mesh->points[d->normalVertex].local);
      if (vectorLen(&n) > 0) {
        vectorNorm(&n);
        mesh->normals[d->normal].local = n;
      }
      xorNormal(view, mesh, d->normalVertex, d->normal);
      ed3dToolVectorText(view, "normal :\nx=%g\ny=%g\nz=%g", &mesh->normals[d->normal].local);
      break;
    }
    case grEvButtonUp:
      if (d->normal < 0) break;
      modelerUpdate();
      d->normal = -1;
      break;
    default: break;
  }
  return 1;
}

void ed3ddrawVtxRegister(void) {
  ed3ddrawVtxResetDrag();
  ed3ddrawRegisterTool(actionVertexSelect, actionVertexSelect, ed3ddrawVertexSelEv);
  ed3ddrawRegisterTool(actionVertexRectSelect, actionVertexRectSelect, ed3ddrawVertexRecSelEv);
  ed3ddrawRegisterTool(actionVertexMove, actionVertexMove, ed3ddrawVertexMoveEv);
  ed3ddrawRegisterTool(actionVertexGrab, actionVertexGrab, ed3ddrawVertexGrabEv);
  ed3ddrawRegisterTool(actionVertexMoveParallel, actionVertexMoveParallel, ed3ddrawVertexMoveFaceEv);
  ed3ddrawRegisterTool(actionVertexMoveNormal, actionVertexMoveNormal, ed3ddrawVertexMoveNormalEv);
  ed3ddrawRegisterTool(actionVertexAdd, actionVertexAdd, ed3ddrawVertexAddEv);
  ed3ddrawRegisterTool(actionVertexNormal, actionVertexNormal, ed3ddrawNormalEv);
  ed3ddrawRegisterTool(actionVertexScale, actionVertexScale, ed3ddrawVertexScaleEv);
  ed3ddrawRegisterTool(actionVertexRotate, actionVertexRotate, ed3ddrawVertexRotateEv);
  ed3ddrawRegisterTool(actionVertexBevel, actionVertexBevel, ed3ddrawVertexBevelEv);
  ed3ddrawRegisterOverlay(actionVertexRotate, actionVertexRotate, ED3D_OVERLAY_TOOL, ed3ddrawVertexRotateDraw);
}
