/* The edge tools of the 3D views: selection, drag, move, rectangle, adding an edge, bevel and openings, the popup and a
 * vertex inserted on an edge. */
#include "3dededge.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "3dbevel.h"
#include "3dedcalls.h"
#include "3dedge.h"
#include "3dedgetool.h"
#include "3dedobj.h"
#include "3dedpick.h"
#include "3dedvtx.h"
#include "3dgeom.h"
#include "3dmat.h"
#include "3dproject.h"
#include "3dvertex.h"
#include "action3d.h"
#include "askstring.h"
#include "modlog.h"
#include "objops.h"
#include "undo3d.h"
#include "zkbe_main.h"
#include "zkmem.h"

ed3dEdgeDragDef ed3dEdgeDrag;

static const char *const EDGE_TEXT = "edge :\nx=%g\ny=%g\nz=%g";

static void freeMoveList(void) {
  ed3dEdgeDragDef *d = &ed3dEdgeDrag;
  if (d->vertices) gFree(d->vertices);
  d->vertices = NULL;
  d->nbVertices = 0;
}

static void freeCandidates(void) {
  ed3dEdgeDragDef *d = &ed3dEdgeDrag;
  if (d->candidates) gFree(d->candidates);
  d->candidates = NULL;
  d->nbCandidates = 0;
}

void ed3ddrawEdgeResetDrag(void) {
  freeMoveList();
  freeCandidates();
  ed3ddrawEdgeMovesFree();
  ed3ddrawEdgeBevelFree();
  memset(&ed3dEdgeDrag, 0, sizeof ed3dEdgeDrag);
  ed3dEdgeDrag.grabbed = ed3dEdgeDrag.tool = -1;
  ed3dEdgeDrag.start = ed3dEdgeDrag.end = -1;
}

/* --- shared pieces --- */

/* The edge an entry names in its own mesh, or -1. */
static int entryEdge(const selected3dDef *entry) {
  if (!entry || !entry->obj || entry->index < 0 || entry->index >= entry->obj->mesh.nbSegments) return -1;
  const segmentDef *s = &entry->obj->mesh.segments[entry->index];
  int n = entry->obj->mesh.nbPoints;
  if (s->p1 < 0 || s->p1 >= n || s->p2 < 0 || s->p2 >= n) return -1;
  return entry->index;
}

/* An edge is pickable unless both its faces are hidden. */
static int pickable(const segmentDef *s) { return !(s->face1 && s->face1->hidden && (!s->face2 || s->face2->hidden)); }

/* The middle of edge e. */
static void edgeCentre(const obj3dDef *mesh, int e, vector3d *out) {
  const segmentDef *s = &mesh->segments[e];
  vectorAdd(out, &mesh->points[s->p1].local, &mesh->points[s->p2].local);
  vectorScale(out, 0.5f);
}

static void centreText(const grObjDef *view, const char *format, const obj3dDef *mesh, int e) {
  vector3d c;
  edgeCentre(mesh, e, &c);
  ed3dToolVectorText(view, format, &c);
}

/* The first selected entry (list order) whose edge centre box holds (x, y). */
static selected3dDef *selectedUnder(const grObjDef *view, int x, int y) {
  for (listDef *n = edit3d.selection; n; n = n->next) {
    selected3dDef *entry = (selected3dDef *)n->element;
    int e = entryEdge(entry);
    vector3d c;
    if (e < 0) continue;
    edgeCentre(&entry->obj->mesh, e, &c);
    if (ed3dToolHandleHit(view, &c, x, y, 0)) return entry;
  }
  return NULL;
}

/* The edge whose centre box holds (x, y), nearest in front of the eye;
   -1 for none. */
static int pickEdge(const grObjDef *view, const obj3dDef *mesh, int x, int y) {
  int best = -1;
  float bestDepth = 0;
  for (int e = 0; e < mesh->nbSegments; e++) {
    const segmentDef *s = &mesh->segments[e];
    if (s->p1 < 0 || s->p1 >= mesh->nbPoints || s->p2 < 0 || s->p2 >= mesh->nbPoints || !pickable(s)) continue;
    vector3d c;
    point3dDef q;
    int sx, sy;
    edgeCentre(mesh, e, &c);
    ed3dToolProject(view, &c, &q, &sx, &sy);
    if (abs(x - sx) > boxWidth || abs(y - sy) > boxWidth) continue;
    /* what lies in front of the eye wins over what does not */
    if (best < 0 || (q.view.z > 0 && (bestDepth <= 0 || q.view.z < bestDepth))) {
      best = e;
      bestDepth = q.view.z;
    }
  }
  return best;
}

static int edgeFrame(int type, int x, int y, grObjDef *view) {
  if (!edit3d.selection) return 0;
  if (view->owner) setDrawWindow(view->owner->id);
  if (type == grEvButton2Down) {
    ed3ddrawObjSetEdgePopup(view, x, y);
    return 0;
  }
  return 1;
}

/* 1 while the drag's object is in the scene with its counts of the press;
   otherwise the drag is dropped. */
static int dragAlive(void) {
  ed3dEdgeDragDef *d = &ed3dEdgeDrag;
  if (d->obj && ed3dToolObjInScene(d->obj) && d->obj->mesh.nbPoints == d->nbPoints &&
      d->obj->mesh.nbSegments == d->nbSegments && d->grabbed < d->nbSegments)
    return 1;
  d->grabbed = -1;
  freeMoveList();
  modelerSetCursor(CURSOR_DEFAULT);
  return 0;
}

static void grab(int tool, selected3dDef *hit, int x, int y) {
  ed3dEdgeDragDef *d = &ed3dEdgeDrag;
  d->tool = tool;
  d->grabbed = hit->index;
  d->obj = hit->obj;
  d->nbPoints = hit->obj->mesh.nbPoints;
  d->nbSegments = hit->obj->mesh.nbSegments;
  d->pressX = x;
  d->pressY = y;
  d->moved = 0;
}

/* Adds the pointer's displacement from the grabbed centre (taken at its
   depth, snapped) to the listed vertices. */
static void moveBy(const grObjDef *view, int x, int y, const int *vertices, int count) {
  ed3dEdgeDragDef *d = &ed3dEdgeDrag;
  obj3dDef *mesh = &d->obj->mesh;
  vector3d c, at, shift;
  edgeCentre(mesh, d->grabbed, &c);
  ed3dToolMapBack(view, &c, x, y, 1, &at);
  vectorSub(&shift, &at, &c);
  for (int i = 0; i < count; i++) vectorAdd(&mesh->points[vertices[i]].local, &mesh->points[vertices[i]].local, &shift);
}

/* After a move: the planes of the faces around the vertices, the bounds. */
static void replaneAround(editObj3dDef *obj, const int *vertices, int count) {
  obj3dDef *mesh = &obj->mesh;
  for (int f = 0; f < mesh->nbFaces; f++) {
    face3dDef *face = &mesh->faces[f];
    int touched = 0;
    for (int k = 0; k < face->nbPoints && !touched; k++)
      for (int i = 0; i < count && !touched; i++) touched = face->points[k] == vertices[i];
    if (touched) initFace3dNormal(mesh, face);
  }
  initObj3dBoundingSphere(mesh);
  editObj3dCenterMax(obj);
}

/* The first motion of a drag pushes its step. */
static int startMotion(int x, int y, int undoAction) {
  ed3dEdgeDragDef *d = &ed3dEdgeDrag;
  int first = !d->moved;
  if (!ed3dToolDragMotion(&d->moved, d->pressX, d->pressY, x, y, "Move edge", undoAction)) return 0;
  if (first) csg3dChangeId(CSG_MESH, 0, d->obj);
  return 1;
}

/* --- selection (action 256) --- */

static void pickPress(const grObjDef *view, int x, int y) {
  editObj3dDef *obj = ed3dPickFirst()->obj;
  if (!obj) return;
  int e = pickEdge(view, &obj->mesh, x, y);
  if (e < 0) return;
  ed3dPickIndex(obj, e, "vertex: add edge nu %d to seleted list", "vertex: select edge nu %d");
  modelerUpdate();
  centreText(view, EDGE_TEXT, &obj->mesh, e);
}

static void selectOnly(const grObjDef *view, int e, const char *log) {
  ed3dPickKeepFirst();
  selected3dDef *first = ed3dPickFirst();
  first->index = e;
  addIntModelerLogFile(log, e);
  modelerUpdate();
  centreText(view, "edge center:\nx=%g\ny=%g\nz=%g", &first->obj->mesh, e);
}

static void selectionKey(const grObjDef *view, int key) {
  selected3dDef *first = ed3dPickFirst();
  if (!first->obj) return;
  int count = first->obj->mesh.nbSegments, index = entryEdge(first);
  /* a mesh without edges has no edge to step to */
  if (count <= 0) return;
  if (key == 'n') {
    selectOnly(view, index < 0 ? 0 : (index + 1) % count, "vertex: select edge nu %d");
  } else if (key == '\r') {
    int number;
    if (!ed3dPickAskIndex("Edge Selection", "Edge number :", index, &number)) return;
    first = ed3dPickFirst();
    if (!first || !first->obj || first->obj->mesh.nbSegments <= 0) return;
    count = first->obj->mesh.nbSegments;
    selectOnly(view, number >= count ? count - 1 : number < 0 ? 0 : number, "edge: select edge nu %d");
  }
}

static void hover(const grObjDef *view, int x, int y) {
  if (selectedUnder(view, x, y)) {
    modelerSetCursor(CURSOR_MOVE);
  } else {
    ed3dEdgeDrag.grabbed = -1;
    modelerSetCursor(CURSOR_DEFAULT);
  }
}

int ed3ddrawEdgeSelEv(int type, int x, int y, int key, grObjDef *view) {
  ed3dEdgeDragDef *d = &ed3dEdgeDrag;
  if (!edgeFrame(type, x, y, view)) return 1;
  switch (type) {
    case grEvKey: selectionKey(view, key); break;
    case grEvMove: hover(view, x, y); break;
    case grEvButtonDown: {
      selected3dDef *hit = selectedUnder(view, x, y);
      if (hit) {
        grab(actionEdgeSelect, hit, x, y);
        break;
      }
      d->grabbed = -1;
      modelerSetCursor(CURSOR_DEFAULT);
      pickPress(view, x, y);
      break;
    }
    case grEvDrag: {
      if (d->tool != actionEdgeSelect || d->grabbed < 0 || !dragAlive()) break;
      if (!startMotion(x, y, actionEdgeSelect)) break;
      const segmentDef *s = &d->obj->mesh.segments[d->grabbed];
      int ends[2] = {s->p1, s->p2};
      moveBy(view, x, y, ends, 2);
      modelerUpdate();
      centreText(view, EDGE_TEXT, &d->obj->mesh, d->grabbed);
      break;
    }
    case grEvButtonUp: {
      if (d->tool != actionEdgeSelect || d->grabbed < 0) break;
      if (dragAlive()) {
        const segmentDef *s = &d->obj->mesh.segments[d->grabbed];
        int ends[2] = {s->p1, s->p2};
        if (d->moved) {
          replaneAround(d->obj, ends, 2);
          modelerUpdate();
        } else if (edit3d.selection->next) {
          /* a click on a selected edge takes it out of a larger selection */
          selected3dDef *same = NULL;
          for (listDef *n = edit3d.selection; n && !same; n = n->next) {
            selected3dDef *entry = (selected3dDef *)n->element;
            if (entry->index == d->grabbed && entry->obj == d->obj) same = entry;
          }
          if (same) {
            delElem(&edit3d.selection, same);
            freeSelectedElem(same);
            modelerUpdate();
          }
        }
      }
      d->grabbed = -1;
      modelerSetCursor(CURSOR_DEFAULT);
      break;
    }
    default: break;
  }
  return 1;
}

/* --- moving the selected edges (action 257) --- */

static int listed(const int *values, int count, int v) {
  for (int i = 0; i < count; i++)
    if (values[i] == v) return 1;
  return 0;
}

int ed3ddrawEdgeMoveEv(int type, int x, int y, int, grObjDef *view) {
  ed3dEdgeDragDef *d = &ed3dEdgeDrag;
  if (!edgeFrame(type, x, y, view)) return 1;
  switch (type) {
    case grEvMove: hover(view, x, y); break;
    case grEvButtonDown: {
      selected3dDef *hit = selectedUnder(view, x, y);
      freeMoveList();
      if (!hit) {
        d->grabbed = -1;
        modelerSetCursor(CURSOR_DEFAULT);
        break;
      }
      grab(actionEdgeMove, hit, x, y);
      d->vertices = (int *)gMallocArray((long long)2 * nbElem(edit3d.selection), sizeof(int));
      for (listDef *n = edit3d.selection; n; n = n->next) {
        selected3dDef *entry = (selected3dDef *)n->element;
        int e = entryEdge(entry);
        if (e < 0 || entry->obj != hit->obj) continue;
        const segmentDef *s = &entry->obj->mesh.segments[e];
        if (!listed(d->vertices, d->nbVertices, s->p1)) d->vertices[d->nbVertices++] = s->p1;
        if (!listed(d->vertices, d->nbVertices, s->p2)) d->vertices[d->nbVertices++] = s->p2;
      }
      break;
    }
    case grEvDrag:
      if (d->tool != actionEdgeMove || d->grabbed < 0 || !dragAlive()) break;
      /* undoing the move comes back to the edge tool, whose selection
         names edges */
      if (!startMotion(x, y, actionEdgeSelect)) break;
      moveBy(view, x, y, d->vertices, d->nbVertices);
      modelerUpdate();
      centreText(view, EDGE_TEXT, &d->obj->mesh, d->grabbed);
      break;
    case grEvButtonUp:
      if (d->tool != actionEdgeMove || d->grabbed < 0) break;
      if (dragAlive() && d->moved) {
        replaneAround(d->obj, d->vertices, d->nbVertices);
        modelerUpdate();
      }
      d->grabbed = -1;
      freeMoveList();
      modelerSetCursor(CURSOR_DEFAULT);
      break;
    default: break;
  }
  return 1;
}

/* --- rectangle selection (action 260) --- */

static void rectangleRelease(const grObjDef *view) {
  ed3dEdgeDragDef *d = &ed3dEdgeDrag;
  addModelerLogFile("edge: rectangle vertex selection");
  editObj3dDef *obj = ed3dPickFirst()->obj;
  if (!obj) return;
  obj3dDef *mesh = &obj->mesh;
  unsigned char *in = ed3ddrawRectangleVertices(view, d->rect[0], d->rect[1], d->rect[2], d->rect[3], mesh, 1);
  if (!in) return;
  listDef *chosen = NULL;
  for (int e = mesh->nbSegments - 1; e >= 0; e--) {
    const segmentDef *s = &mesh->segments[e];
    if (s->p1 >= 0 && s->p1 < mesh->nbPoints && s->p2 >= 0 && s->p2 < mesh->nbPoints && pickable(s) && in[s->p1] &&
        in[s->p2])
      addElem(&chosen, ed3dPickIndexEntry(obj, e));
  }
  gFree(in);
  ed3dPickRectangleChosen(view, chosen, "nb vertices :\n%d");
}

int ed3ddrawEdgeRecSelEv(int type, int x, int y, int, grObjDef *view) {
  ed3dEdgeDragDef *d = &ed3dEdgeDrag;
  if (!edgeFrame(type, x, y, view)) return 1;
  setColor(215);
  if (ed3dPickRectangleEvent(type, x, y, view, d->rect, NULL)) rectangleRelease(view);
  return 1;
}

/* --- adding an edge (action 258) --- */

/* The vertices sharing a face with s but not an edge of that face, in the
   order found from the highest face down. */
static void findCandidates(const obj3dDef *mesh, int s) {
  ed3dEdgeDragDef *d = &ed3dEdgeDrag;
  freeCandidates();
  d->candidates = (int *)gMallocArray((mesh->nbPoints > 0 ? mesh->nbPoints : 1), sizeof(int));
  for (int f = mesh->nbFaces - 1; f >= 0; f--) {
    const face3dDef *face = &mesh->faces[f];
    int at = -1;
    for (int k = 0; k < face->nbPoints && at < 0; k++)
      if (face->points[k] == s) at = k;
    if (at < 0) continue;
    int before = face->points[(at + face->nbPoints - 1) % face->nbPoints];
    int after = face->points[(at + 1) % face->nbPoints];
    for (int k = 0; k < face->nbPoints; k++) {
      int v = face->points[k];
      if (v == s || v == before || v == after || v < 0 || v >= mesh->nbPoints ||
          listed(d->candidates, d->nbCandidates, v))
        continue;
      d->candidates[d->nbCandidates++] = v;
    }
  }
}

/* The edge joining a and b in the mesh; -1 for none. */
static int edgeJoining(const obj3dDef *mesh, int a, int b) {
  for (int e = 0; e < mesh->nbSegments; e++) {
    const segmentDef *s = &mesh->segments[e];
    if ((s->p1 == a && s->p2 == b) || (s->p1 == b && s->p2 == a)) return e;
  }
  return -1;
}

/* Adds the edge a-b across their face. The mesh's edge list is rebuilt,
   so the edge selection kept aside by the tool is found again by the ends
   of its edges, which keep their numbers. */
/* The index of the first face holding both vertices a and b, or -1: the
   face that an edge a-b divides. */
static int faceWith(const obj3dDef *mesh, int a, int b) {
  for (int f = 0; f < mesh->nbFaces; f++) {
    int found = 0;
    for (int k = 0; k < mesh->faces[f].nbPoints; k++)
      found |= (mesh->faces[f].points[k] == a) | (mesh->faces[f].points[k] == b) << 1;
    if (found == 3) return f;
  }
  return -1;
}

/* As addEgde, whose result it gives. */
static int addEdgeKeepingSaved(editObj3dDef *obj, int a, int b) {
  int count = nbElem(edit3d.savedSelection);
  int *ends = (int *)gMallocArray((long long)2 * (count > 0 ? count : 1), sizeof(int));
  int k = 0;
  for (listDef *n = edit3d.savedSelection; n; n = n->next, k++) {
    const selected3dDef *entry = (const selected3dDef *)n->element;
    int e = entry->obj == obj ? entryEdge(entry) : -1;
    ends[2 * k] = e < 0 ? -1 : obj->mesh.segments[e].p1;
    ends[2 * k + 1] = e < 0 ? -1 : obj->mesh.segments[e].p2;
  }
  int divided = faceWith(&obj->mesh, a, b), nbFaces = obj->mesh.nbFaces;
  int added = addEgde(&obj->mesh, a, b);
  /* the face's second part comes right after it */
  if (divided >= 0 && obj->mesh.nbFaces == nbFaces + 1) editObj3dFacesInserted(obj, divided, 1, 1);
  k = 0;
  for (listDef *n = edit3d.savedSelection; n; n = n->next, k++) {
    selected3dDef *entry = (selected3dDef *)n->element;
    int e = ends[2 * k] < 0 ? -1 : edgeJoining(&obj->mesh, ends[2 * k], ends[2 * k + 1]);
    if (e >= 0) entry->index = e;
  }
  gFree(ends);
  return added;
}

int ed3ddrawEdgeAddEv(int type, int x, int y, int, grObjDef *view) {
  ed3dEdgeDragDef *d = &ed3dEdgeDrag;
  if (!edgeFrame(type, x, y, view)) return 1;
  switch (type) {
    case grEvButtonDown: {
      editObj3dDef *obj = ed3dPickFirst()->obj;
      d->start = d->end = -1;
      if (!obj) break;
      obj3dDef *mesh = &obj->mesh;
      for (int v = 0; v < mesh->nbPoints && d->start < 0; v++)
        if (ed3dToolHandleHit(view, &mesh->points[v].local, x, y, 0)) d->start = v;
      if (d->start < 0) break;
      d->addObj = obj;
      d->nbPoints = mesh->nbPoints;
      findCandidates(mesh, d->start);
      /* the candidates are shown as the selected vertices, latest first */
      edit3dEmptySelection(&edit3d);
      for (int i = 0; i < d->nbCandidates; i++) addElem(&edit3d.selection, ed3dPickIndexEntry(obj, d->candidates[i]));
      modelerUpdate();
      break;
    }
    case grEvDrag: {
      if (d->start < 0 || !ed3dToolObjInScene(d->addObj) || d->addObj->mesh.nbPoints != d->nbPoints) break;
      obj3dDef *mesh = &d->addObj->mesh;
      d->end = -1;
      for (int i = d->nbCandidates - 1; i >= 0 && d->end < 0; i--)
        if (ed3dToolHandleHit(view, &mesh->points[d->candidates[i]].local, x, y, 0)) d->end = d->candidates[i];
      modelerUpdate();
      char text[96];
      point3dDef q;
      int sx, sy, ex = x, ey = y;
      ed3dToolProject(view, &mesh->points[d->start].local, &q, &sx, &sy);
      if (d->end >= 0) {
        snprintf(text, sizeof text, "edge :\n  from vertex: %d\n  to vertex: %d", d->start, d->end);
        ed3dToolProject(view, &mesh->points[d->end].local, &q, &ex, &ey);
      } else {
        snprintf(text, sizeof text, "edge :\n  from vertex: %d", d->start);
      }
      ed3dToolText(view, text);
      if (view->owner) setDrawWindow(view->owner->id);
      setColor(selectedPartColor);
      putLine(ex, ey, sx, sy);
      break;
    }
    case grEvButtonUp: {
      if (d->start < 0) break;
      editObj3dDef *obj = d->addObj;
      if (d->end >= 0 && ed3dToolObjInScene(obj) && obj->mesh.nbPoints == d->nbPoints) {
        vector3d pair = {(float)d->start, (float)d->end, 0};
        addVectorModelerLogFile("vertex: add edge, nu vertices=", &pair);
        ed3dToolPushUndo(UNDO_CHANGED, "Add edge", actionEdgeSelect);
        if (addEdgeKeepingSaved(obj, d->start, d->end) < 0)
          modelerWarning("Add edge", "The object has too many faces to split one: it is left as it was.", "Ok", NULL,
                         NULL);
        initObj3dNormal(&obj->mesh);
        matSmoothObj3d(&obj->mesh);
        csg3dChangeId(CSG_MESH, 0, obj);
      }
      ed3dPickKeepFirst();
      modelerUpdate();
      d->start = d->end = -1;
      freeCandidates();
      modelerSetCursor(CURSOR_DEFAULT);
      break;
    }
    default: break;
  }
  return 1;
}

/* --- bevel and linear moves (actions 259 to 264) --- */

void ed3ddrawEdgeMovesFree(void) {
  ed3dEdgeDragDef *d = &ed3dEdgeDrag;
  if (d->moves) freeLinearVertexMoveArray(d->moves);
  d->moves = NULL;
  d->movesObj = NULL;
}

void ed3ddrawEdgeBevelFree(void) {
  ed3dEdgeDragDef *d = &ed3dEdgeDrag;
  while (d->bevels) {
    ed3dEdgeBevelDef *bevel = (ed3dEdgeBevelDef *)rmNthElem(&d->bevels, 0);
    freeLinearVertexMoveArray(bevel->moves);
    gFree(bevel);
  }
}

/* 1 while the moving vertices' object is in the scene. */
static int movesAlive(void) {
  ed3dEdgeDragDef *d = &ed3dEdgeDrag;
  return d->moves && ed3dToolObjInScene(d->movesObj);
}

/* Runs the clean-up of the tool in progress before a new one starts. */
static void endPreviousTool(void) {
  if (edit3d.allocatedSet && edit3d.allocatedFree) edit3d.allocatedFree();
  edit3d.allocatedSet = 0;
  edit3d.allocatedFree = NULL;
  ed3ddrawEdgeMovesFree();
  ed3ddrawEdgeBevelFree();
}

/* Nothing was made: the step pushed is taken back, the tool in progress
   ends and the edge selection tool takes over. A step that restores
   nothing would only push the oldest real step out of the undo ring and
   make the next undo do nothing. */
static void dropMoves(int pushed) {
  if (pushed) edit3dUndoRemove();
  endPreviousTool();
  edit3d.action = actionEdgeSelect;
  modelerChangeAction();
}

/* The object's mesh was remade by the tool: its planes and normals follow,
   the selection keeps its first entry on an edge, and the action becomes
   current with its clean-up. */
static void enterMovesTool(editObj3dDef *obj, int action, void (*cleanUp)(void)) {
  csg3dChangeId(CSG_MESH, 0, obj);
  initObj3dNormal(&obj->mesh);
  matSmoothObj3d(&obj->mesh);
  /* the edge list was rebuilt: the first entry names its first edge */
  ed3dPickKeepFirst();
  if (entryEdge(ed3dPickFirst()) < 0) ed3dPickFirst()->index = 0;
  edit3d.allocatedSet = 1;
  edit3d.allocatedAction = action;
  edit3d.allocatedFree = cleanUp;
  edit3d.action = action;
  modelerChangeAction();
}

/* Vertex v as the bevel of a-b left it: -1 for one of the ends, which
   left the mesh, else one lower for each end below it. */
static int afterBevel(int v, int a, int b) {
  if (v == a || v == b) return -1;
  return v < 0 ? v : v - (v > a) - (v > b);
}

/* The bevel of a-b took both ends out of the mesh: the earlier bevels on
   it follow the renumbering, and a corner that was one of the ends is
   no longer theirs to move. */
static void renumberBevels(const obj3dDef *mesh, int a, int b) {
  for (listDef *n = ed3dEdgeDrag.bevels; n; n = n->next) {
    linearVertexMoveArrayDef *moves = ((ed3dEdgeBevelDef *)n->element)->moves;
    if (moves->obj != mesh) continue;
    for (int i = 0; i < moves->nbMoves; i++) moves->moves[i].vertex = afterBevel(moves->moves[i].vertex, a, b);
  }
}

/* The bevel of a-b on the object's mesh, which had oldCount vertices,
   renumbered them: the object's records of vertex indexes follow. A plane
   vertex of a mirrored object that was an end of the edge is gone: the cap
   corner that starts where it stood (ends[k]) takes its place, so that the
   plane keeps passing through the seam rather than losing a vertex. */
static void followBevel(editObj3dDef *obj, int a, int b, int oldCount, const vector3d ends[2],
                        const linearVertexMoveArrayDef *moves) {
  int *map = (int *)gMallocArray(oldCount, sizeof(int));
  for (int v = 0; v < oldCount; v++) map[v] = afterBevel(v, a, b);
  int plane[3];
  memcpy(plane, &obj->csg3d.intParams[13], sizeof plane);
  editObj3dVerticesRenumbered(obj, map, oldCount);
  gFree(map);
  if (obj->csg3d.id != CSG_SYMMETRICAL && obj->csg3d.id != CSG_SYMMETRICAL_SDS) return;
  for (int k = 0; k < 3; k++) {
    const vector3d *end = plane[k] == a ? &ends[0] : plane[k] == b ? &ends[1] : NULL;
    for (int i = 0; end && i < moves->nbMoves; i++) {
      const vector3d *o = &moves->moves[i].origin.local;
      if (o->x == end->x && o->y == end->y && o->z == end->z) {
        obj->csg3d.intParams[13 + k] = moves->moves[i].vertex;
        break;
      }
    }
  }
}

int bevel3dEdgeCallback(void) {
  ed3dEdgeDragDef *d = &ed3dEdgeDrag;
  /* a bevel made while the bevel tool is current joins the ones it drives;
     any other tool's clean-up runs first, as it may give the selection back */
  if (!(edit3d.action == actionEdgeBevel && edit3d.allocatedSet && edit3d.allocatedFree == ed3ddrawEdgeBevelFree))
    endPreviousTool();
  selected3dDef *first = ed3dPickFirst();
  int e = entryEdge(first);
  if (e < 0) {
    dropMoves(0);
    return 1;
  }
  editObj3dDef *obj = first->obj;
  int a = obj->mesh.segments[e].p1, b = obj->mesh.segments[e].p2;
  /* an end out of the mesh is refused by the bevel below */
  const int np = obj->mesh.nbPoints;
  const vector3d ends[2] = {a >= 0 && a < np ? obj->mesh.points[a].local : vector3d{},
                            b >= 0 && b < np ? obj->mesh.points[b].local : vector3d{}};
  addModelerLogFile("bevel edge");
  int pushed = ed3dToolPushUndo(UNDO_CHANGED, "Bevel edge", actionEdgeSelect);
  linearVertexMoveArrayDef *moves = obj3dBevelEdge(&obj->mesh, a, b);
  if (!moves) {
    dropMoves(pushed);
    return 1;
  }
  renumberBevels(&obj->mesh, a, b);
  followBevel(obj, a, b, np, ends, moves);
  ed3dEdgeBevelDef *bevel = (ed3dEdgeBevelDef *)gMalloc((int)sizeof(ed3dEdgeBevelDef));
  bevel->moves = moves;
  bevel->obj = obj;
  addElem(&d->bevels, bevel);
  /* the cap is made half way, where the "Bevel" panel starts; the drag
     and the panel drive it from there */
  d->percentage = 50;
  enterMovesTool(obj, actionEdgeBevel, ed3ddrawEdgeBevelFree);
  return 1;
}

/* The selected edges of the first entry's object as a list of indexes. */
static listDef *selectedEdgeList(editObj3dDef *obj) {
  listDef *edges = NULL;
  for (listDef *n = edit3d.selection; n; n = n->next) {
    selected3dDef *entry = (selected3dDef *)n->element;
    if (entry->obj == obj && entryEdge(entry) >= 0) addElem(&edges, (void *)(intptr_t)entry->index);
  }
  return edges;
}

/* The opening or extrusion made on the object becomes the tool's, its
   vertices at the factor given. */
static void startPath(linearVertexMoveArrayDef *moves, editObj3dDef *obj, int pushed, int action, float factor) {
  ed3dEdgeDragDef *d = &ed3dEdgeDrag;
  if (!moves) {
    dropMoves(pushed);
    return;
  }
  d->moves = moves;
  d->movesObj = obj;
  d->factor = factor;
  if (factor != 0) linearVertexMoveArrayProceed(moves, factor);
  enterMovesTool(obj, action, ed3ddrawEdgeMovesFree);
}

/* The first entry's object once the tool in progress has let go (its
   clean-up may give the selection back); null with no selection, and then
   nothing is ended. */
static editObj3dDef *objectAfterPreviousTool(void) {
  if (!ed3dPickFirst() || !ed3dPickFirst()->obj) return NULL;
  endPreviousTool();
  return ed3dPickFirst() ? ed3dPickFirst()->obj : NULL;
}

static int openEdges(int mode, int action) {
  editObj3dDef *obj = objectAfterPreviousTool();
  if (!obj) return 1;
  int pushed = ed3dToolPushUndo(UNDO_CHANGED, "Double edges", actionEdgeSelect);
  addModelerLogFile("edge : egde to face");
  listDef *edges = selectedEdgeList(obj);
  linearVertexMoveArrayDef *moves = edge3dListToFace(&obj->mesh, edges, mode);
  freeList(&edges);
  startPath(moves, obj, pushed, action, 1);
  return 1;
}

int double3dEdgeCallback(void) { return openEdges(EDGE_OPEN_DOUBLE, actionEdgeDouble); }
int triple3dEdgeCallback(void) { return openEdges(EDGE_OPEN_TRIPLE, actionEdgeTriple); }
int hole3dEdgeCallback(void) { return openEdges(EDGE_OPEN_HOLE, actionEdgeHole); }

int extrude3dEdgeCallback(void) {
  editObj3dDef *obj = objectAfterPreviousTool();
  if (!obj) return 1;
  int pushed = ed3dToolPushUndo(UNDO_CHANGED, "Extrude edge", actionEdgeSelect);
  addModelerLogFile("edge : extrude egdes");
  listDef *edges = selectedEdgeList(obj);
  int steps;
  int read = ed3dToolReadInt(askString("Extrude Edges", "Subdivision of the added faces:", "1"), &steps);
  /* Cancel, or an answer that is not a number, extrudes nothing and drops
     the undo step: read as a count it would be 0, one step, and add faces
     the user turned down. The dialog's loop may also have let the object
     go. */
  if (!read || !ed3dToolObjInScene(obj)) {
    freeList(&edges);
    dropMoves(read ? 0 : pushed);
    return 1;
  }
  steps = steps < 1 ? 1 : steps > EDGE_EXTRUDE_MAX_STEPS ? EDGE_EXTRUDE_MAX_STEPS : steps;
  /* with edges listed, none back means the object could not take them */
  int listed = edges != NULL;
  linearVertexMoveArrayDef *moves = edge3dExtrude(&obj->mesh, edges, 1.0f, steps);
  freeList(&edges);
  if (!moves && listed)
    modelerWarning("Extrude", "The object has too many faces to extrude the edges: it is left as it was.", "Ok", NULL,
                   NULL);
  /* the strips start flat on their edges; the drag pulls them out */
  startPath(moves, obj, pushed, actionEdgeBorder, 0);
  return 1;
}

void ed3ddrawEdgeBevelProceed(float percentage) {
  ed3dEdgeDragDef *d = &ed3dEdgeDrag;
  d->percentage = percentage < 0 ? 0 : percentage > 100 ? 100 : percentage;
  for (listDef *n = d->bevels; n; n = n->next) {
    ed3dEdgeBevelDef *bevel = (ed3dEdgeBevelDef *)n->element;
    if (!ed3dToolObjInScene(bevel->obj)) continue;
    linearVertexMoveArrayProceed(bevel->moves, d->percentage / 100);
    initObj3dNormal(&bevel->obj->mesh);
  }
}

float ed3ddrawEdgeBevelGetPercentage(void) { return ed3dEdgeDrag.percentage; }

void linearMove3dEdgeProceed(float factor) {
  ed3dEdgeDragDef *d = &ed3dEdgeDrag;
  d->factor = factor;
  if (!movesAlive()) return;
  linearVertexMoveArrayProceed(d->moves, factor);
  initObj3dNormal(&d->movesObj->mesh);
}

/* The popup of the bevel and linear-move handlers (no selection needed). */
static int movesFrame(int type, int x, int y, grObjDef *view) {
  if (type != grEvButton2Down) return 1;
  ed3ddrawObjSetEdgePopup(view, x, y);
  return 0;
}

int ed3ddrawEdgeBevelEv(int type, int x, int y, int, grObjDef *view) {
  ed3dEdgeDragDef *d = &ed3dEdgeDrag;
  if (!movesFrame(type, x, y, view)) return 1;
  switch (type) {
    case grEvButtonDown:
      d->valueX = x;
      d->valueStart = d->percentage;
      break;
    case grEvDrag:
      ed3ddrawEdgeBevelProceed((float)(d->valueX - x) / 3 + d->valueStart);
      /* the panel follows the drag, so that it never shows a stale value */
      if (ed3dToolCalls.bevelEdgeShowPercentage) ed3dToolCalls.bevelEdgeShowPercentage(d->percentage);
      modelerRedraw();
      ed3dToolText(view, "Bevel tool");
      break;
    case grEvButtonUp:
      ed3dToolText(view, "Bevel tool");
      modelerUpdate();
      addModelerLogFile("edge: bevel");
      break;
    default: break;
  }
  return 1;
}

int ed3ddrawEdgeLinearMoveEv(int type, int x, int y, int, grObjDef *view) {
  ed3dEdgeDragDef *d = &ed3dEdgeDrag;
  if (!movesFrame(type, x, y, view)) return 1;
  switch (type) {
    case grEvButtonDown: d->valueX = x; break;
    case grEvDrag: {
      /* each press starts again from factor 1 */
      linearMove3dEdgeProceed((float)(x - d->valueX) / 10 + 1.0f);
      modelerRedraw();
      char text[64];
      /* the factor on a line of its own, as the other tools show values */
      snprintf(text, sizeof text, "Move by:\nd=%g", (double)d->factor);
      ed3dToolText(view, text);
      break;
    }
    case grEvButtonUp:
      ed3dToolText(view, "Edge tool");
      modelerUpdate();
      addModelerLogFile("edge: end tool");
      break;
    default: break;
  }
  return 1;
}

/* --- a vertex on an edge --- */

int ed3ddrawAddVertexOnEdge(const grObjDef *view, int x, int y, editObj3dDef *obj) {
  obj3dDef *mesh = &obj->mesh;
  int bestA = -1, bestB = -1;
  float bestT = 0, bestDepth = 0;
  for (int e = 0; e < mesh->nbSegments; e++) {
    const segmentDef *s = &mesh->segments[e];
    if (s->p1 < 0 || s->p1 >= mesh->nbPoints || s->p2 < 0 || s->p2 >= mesh->nbPoints) continue;
    const face3dDef *faces[2] = {s->face1, s->face2 != s->face1 ? s->face2 : NULL};
    for (int k = 0; k < 2; k++) {
      const face3dDef *face = faces[k];
      if (!face || !face->visible) continue;
      float at[3];
      if (!ed3ddrawProjectToPlane(view, x, y, &face->normal, face->D, at)) continue;
      vector3d p = {at[0], at[1], at[2]}, near;
      float t = nearestPointOfSegment(&near, &p, &mesh->points[s->p1].local, &mesh->points[s->p2].local);
      point3dDef q;
      int sx, sy;
      ed3dToolProject(view, &near, &q, &sx, &sy);
      long dx = x - sx, dy = y - sy;
      if (dx * dx + dy * dy > 10) continue;
      if (bestA < 0 || (q.view.z > 0 && (bestDepth <= 0 || q.view.z < bestDepth))) {
        bestA = s->p1;
        bestB = s->p2;
        bestT = t;
        bestDepth = q.view.z;
      }
    }
  }
  if (bestA < 0 || bestDepth <= 0) return 0;
  ed3dToolPushUndo(UNDO_CHANGED, "Add edge", actionVertexSelect);
  if (obj3dAddVertex(mesh, bestA, bestB, bestT) < 0)
    modelerWarning("Add vertex", "The object has too many vertices to add one: it is left as it was.", "Ok", NULL,
                   NULL);
  return 1;
}

/* --- the popup --- */

int selectConnected3dEdgeCallback(void) {
  selected3dDef *first = ed3dPickFirst();
  if (!first || !first->obj) return 1;
  editObj3dDef *obj = first->obj;
  const obj3dDef *mesh = &obj->mesh;
  unsigned char *touched = (unsigned char *)gMalloc(mesh->nbPoints > 0 ? mesh->nbPoints : 1);
  unsigned char *selected = (unsigned char *)gMalloc(mesh->nbSegments > 0 ? mesh->nbSegments : 1);
  memset(touched, 0, mesh->nbPoints > 0 ? mesh->nbPoints : 1);
  memset(selected, 0, mesh->nbSegments > 0 ? mesh->nbSegments : 1);
  for (listDef *n = edit3d.selection; n; n = n->next) {
    selected3dDef *entry = (selected3dDef *)n->element;
    if (entry->obj != obj || entryEdge(entry) < 0) continue;
    selected[entry->index] = 1;
    touched[mesh->segments[entry->index].p1] = touched[mesh->segments[entry->index].p2] = 1;
  }
  listDef *found = NULL;
  for (int e = 0; e < mesh->nbSegments; e++) {
    const segmentDef *s = &mesh->segments[e];
    if (selected[e] || !pickable(s) || s->p1 < 0 || s->p1 >= mesh->nbPoints || s->p2 < 0 || s->p2 >= mesh->nbPoints)
      continue;
    if (touched[s->p1] || touched[s->p2]) addElem(&found, ed3dPickIndexEntry(obj, e));
  }
  gFree(touched);
  gFree(selected);
  ed3dPickReplaceSelection(found, selKindEdge, actionEdgeSelect);
  return 1;
}

/* Entries for the shown faces (faces set) or the end vertices of the
   selected edges, each once. */
static listDef *edgeNeighbours(int faces) {
  listDef *found = NULL;
  for (listDef *n = edit3d.selection; n; n = n->next) {
    selected3dDef *entry = (selected3dDef *)n->element;
    int e = entryEdge(entry);
    if (e < 0) continue;
    const segmentDef *s = &entry->obj->mesh.segments[e];
    if (faces) {
      face3dDef *sides[2] = {s->face1, s->face2};
      for (int k = 0; k < 2; k++)
        if (sides[k] && !sides[k]->hidden) ed3dPickAddFaceOnce(&found, entry->obj, sides[k]);
    } else {
      ed3dPickAddIndexOnce(&found, entry->obj, s->p1);
      ed3dPickAddIndexOnce(&found, entry->obj, s->p2);
    }
  }
  return found;
}

int selectConnectedFaces3dEdgeCallback(void) {
  ed3dPickReplaceSelection(edgeNeighbours(1), selKindFace, actionFaceSelect);
  return 1;
}

int selectConnectedVertices3dEdgeCallback(void) {
  ed3dPickReplaceSelection(edgeNeighbours(0), selKindVertex, actionVertexSelect);
  return 1;
}

void add3dEdgeInit(void) {
  selected3dDef *first = ed3dPickFirst();
  editObj3dDef *obj = first ? first->obj : NULL;
  freeListAndElems(&edit3d.savedSelection, freeSelectedElem);
  edit3d.savedSelection = edit3d.selection;
  edit3d.selection = NULL;
  edit3d.selectKind = selKindVertex;
  if (obj) addElem(&edit3d.selection, ed3dPickIndexEntry(obj, 0));
}

void add3dEdgeFree(void) {
  freeListAndElems(&edit3d.selection, freeSelectedElem);
  edit3d.selection = edit3d.savedSelection;
  edit3d.savedSelection = NULL;
  edit3d.selectKind = selKindEdge;
}

int add3dEdgeCallback(void) {
  if (!objectAfterPreviousTool()) return 1;
  add3dEdgeInit();
  edit3d.allocatedSet = 1;
  edit3d.allocatedAction = actionEdgeAdd;
  edit3d.allocatedFree = add3dEdgeFree;
  edit3d.action = actionEdgeAdd;
  modelerChangeAction();
  modelerUpdate();
  return 1;
}

int del3dEdgeCallback(void) {
  selected3dDef *first = ed3dPickFirst();
  int e = entryEdge(first);
  if (e < 0) return 1;
  editObj3dDef *obj = first->obj;
  const segmentDef *s = &obj->mesh.segments[e];
  vector3d pair = {(float)s->p1, (float)s->p2, 0};
  ed3dToolPushUndo(UNDO_CHANGED, "Remove edge", actionEdgeSelect);
  addVectorModelerLogFile("edge: remove edge, nu vertices=", &pair);
  int nbFaces = obj->mesh.nbFaces, low = -1, high = -1;
  for (int f = 0; f < nbFaces; f++)
    if (&obj->mesh.faces[f] == s->face1 || &obj->mesh.faces[f] == s->face2) {
      if (low < 0)
        low = f;
      else
        high = f;
    }
  if (removeEgde(&obj->mesh, (int)pair.x, (int)pair.y) < 0)
    modelerWarning("Remove edge", "The faces of the edge are too large to merge: the object is left as it was.", "Ok",
                   NULL, NULL);
  /* the two faces became the lower one, the faces after the higher moving
     down: the projectors follow */
  if (high >= 0 && obj->mesh.nbFaces == nbFaces - 1) {
    int *map = (int *)gMallocArray(nbFaces, sizeof(int));
    for (int f = 0; f < nbFaces; f++) map[f] = f < high ? f : f == high ? low : f - 1;
    editObj3dFacesRenumbered(obj, map, nbFaces);
    gFree(map);
  }
  initObj3dNormal(&obj->mesh);
  matSmoothObj3d(&obj->mesh);
  csg3dChangeId(CSG_MESH, 0, obj);
  ed3dPickKeepFirst();
  if (entryEdge(ed3dPickFirst()) < 0) ed3dPickFirst()->index = 0;
  edit3d.action = actionEdgeSelect;
  modelerUpdate();
  modelerChangeAction();
  return 1;
}

static int connectedEdgesItem(grObjDef *) { return selectConnected3dEdgeCallback(); }
static int connectedFacesItem(grObjDef *) { return selectConnectedFaces3dEdgeCallback(); }
static int connectedVerticesItem(grObjDef *) { return selectConnectedVertices3dEdgeCallback(); }
static int addItem(grObjDef *) { return add3dEdgeCallback(); }
static int delItem(grObjDef *) { return del3dEdgeCallback(); }
static int bevelItem(grObjDef *) { return bevel3dEdgeCallback(); }
static int selectItem(grObjDef *popup) {
  ed3dToolActionItem(popup);
  modelerUpdate();
  return 1;
}

static void *actionData(int action) { return (void *)(intptr_t)action; }

popupMenuDef *ed3ddrawObjSetEdgePopup(grObjDef *view, int x, int y) {
  static popupMenuDef popup;
  ed3dToolPopupFrame(&popup, view);
  ed3dToolPopupItem(&popup, "Select edges tool", MENU_ITEM_NORMAL, selectItem, actionData(actionEdgeSelect));
  ed3dToolPopupItem(&popup, "Select edges by rectangle tool", MENU_ITEM_NORMAL, ed3dToolActionItem,
                    actionData(actionEdgeRectSelect));
  ed3dToolPopupItem(&popup, NULL, MENU_ITEM_NORMAL, NULL, NULL);
  ed3dToolPopupItem(&popup, "Move edges tool", MENU_ITEM_NORMAL, ed3dToolActionItem, actionData(actionEdgeMove));
  ed3dToolPopupItem(&popup, "Add edge tool", MENU_ITEM_NORMAL, addItem, NULL);
  ed3dToolPopupItem(&popup, "Del edges tool", MENU_ITEM_NORMAL, delItem, NULL);
  ed3dToolPopupItem(&popup, "Bevel edges tool", MENU_ITEM_NORMAL, bevelItem, NULL);
  ed3dToolPopupItem(&popup, NULL, MENU_ITEM_NORMAL, NULL, NULL);
  ed3dToolPopupItem(&popup, "Select connected edges", MENU_ITEM_NORMAL, connectedEdgesItem, NULL);
  ed3dToolPopupItem(&popup, "Select connected faces", MENU_ITEM_NORMAL, connectedFacesItem, NULL);
  ed3dToolPopupItem(&popup, "Select connected vertices", MENU_ITEM_NORMAL, connectedVerticesItem, NULL);
  return ed3dToolPopupShow(&popup, view, x, y);
}

void ed3ddrawEdgeRegister(void) {
  ed3ddrawEdgeResetDrag();
  ed3ddrawRegisterTool(actionEdgeSelect, actionEdgeSelect, ed3ddrawEdgeSelEv);
  ed3ddrawRegisterTool(actionEdgeMove, actionEdgeMove, ed3ddrawEdgeMoveEv);
  ed3ddrawRegisterTool(actionEdgeAdd, actionEdgeAdd, ed3ddrawEdgeAddEv);
  ed3ddrawRegisterTool(actionEdgeRectSelect, actionEdgeRectSelect, ed3ddrawEdgeRecSelEv);
  ed3ddrawRegisterTool(actionEdgeBevel, actionEdgeBevel, ed3ddrawEdgeBevelEv);
  ed3ddrawRegisterTool(actionEdgeDouble, actionEdgeBorder, ed3ddrawEdgeLinearMoveEv);
}
