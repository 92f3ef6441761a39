/* The deformation lattice: set-up with the end-cell remapping, Catmull-Rom evaluation, drawing, the handle and
 * tube-path handler and the tube popup. */
#include "3deddefo.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "3dcurve.h"
#include "3dedcalls.h"
#include "3dedcurv.h"
#include "3dedobj.h"
#include "3dedpick.h"
#include "action3d.h"
#include "modlog.h"
#include "zkbe_main.h"
#include "zkmem.h"

// Bends the meshes of the selected objects through a box of handles. Set-up places the handles,
// saves each vertex's rest position and stores its 64 handle pointers and three spline parameters;
// an update is then a weighted sum written back into the mesh, followed by the normals. Mouse
// events either move handles directly or move points of the tube's path and leave the handles to
// tubeDeformer. Updating, drawing, cancelling and event handling first ask latticeAlive, which may
// free the lattice, so a pointer held across them can go stale. The drag state here outlives any
// one lattice.
ed3dDefoDragDef ed3dDefoDrag;

/* The largest lattice held: beyond these the blocks outgrow what the
   allocator takes, and no screen shows such a lattice anyway. */
enum { MAX_HANDLES = 1 << 20, MAX_VERTICES = 1 << 21 };

// -1 marks "nothing grabbed" because 0 is a valid handle and path point index; the zeroed static
// state alone would read as handle 0 being held.
void ed3ddrawDefoResetDrag(void) {
  ed3dDefoDrag.grabbed = -1;
  ed3dDefoDrag.pressX = ed3dDefoDrag.pressY = -1;
}

// The cast holds only while cells stays the first field of ed3ddrawLatticeDef and the record came
// from ed3ddrawDeformInit.
ed3ddrawLatticeDef *ed3ddrawLatticeOf(ed3ddrawDeformDef *deform) { return (ed3ddrawLatticeDef *)deform; }

/* --- the remapping of the end cells --- */

float beginCatMulSpline(float t) { return (2 * t * t - t * t * t + t) / 2; }
// In the last cell the fourth handle is clamped onto the third, so evenly spaced handles sit at
// -1, 0, 1, 1 and the Catmull-Rom sum gives this cubic instead of t. At t = 0.5 it yields 0.5625;
// the first cell, with handles at 0, 0, 1, 2, yields 0.4375.
float endCatMulSpline(float t) { return (2 * t - t * t * t + t * t) / 2; }
float singleCatMulSpline(float t) { return (3 * t * t - 2 * t * t * t + t) / 2; }

// Used at binding time to find the parameter whose spline value is the vertex's true place in the
// cell, so that the unmoved lattice reproduces the mesh. For y = 0.4375 and beginCatMulSpline the
// first midpoint, 0.5, already matches.
float invertFunc(float y, float (*f)(float)) {
  if (y <= 0) return 0;
  if (y >= 1) return 1;
  float lo = 0, hi = 1, mid = 0.5f;
  for (int round = 0; round < 20; round++) {
    mid = (lo + hi) / 2;
    float v = f(mid);
    // Besides an exact hit, this stops when lo and hi are neighbouring floats and the midpoint can
    // no longer separate them. Otherwise the 20th midpoint lies within 2^-20 of the root.
    if (v == y || mid == lo || mid == hi) return mid;
    if (v < y)
      lo = mid;
    else
      hi = mid;
  }
  return mid;
}

/* The cell and parameter of coordinate p on an axis of n cells from lower
   over the extent e. An axis without extent (a flat object) binds at cell
   0 with t = 0: every handle of that axis lies on the vertex. */
static void bindAxis(float p, float lower, float e, int n, int *cell, float *t) {
  // Written as a negated test so that a NaN extent also lands here, before the division below.
  if (!(e > 0)) {
    *cell = 0;
    *t = 0;
    return;
  }
  // f counts in cells: with lower = 0, e = 8 and n = 4, p = 5 gives 2.5, that is cell 2 and about
  // 0.5 within it.
  float f = (p - lower) / (e / (float)n);
  // Lifts a quotient that rounding left just under a cell border, such as 1.99999, into the next
  // cell. The price is a shift of 0.0001 of a cell; an exact 0 stays at the lower face.
  if (f != 0) f += 0.0001f;
  int c = f < 0 ? 0 : f >= (float)n ? n : (int)f;
  float s;
  // The upper face belongs to the last cell at parameter 1, not to a cell n that does not exist.
  // With n = 4, a vertex at the upper bound gets f = 4.0001 and ends as cell 3, s = 1.
  if (c == n) {
    c = n - 1;
    s = 1.0f;
  } else if (f == 1.0f) {
    c = c - 1;
    s = 1.0f;
  } else {
    // A vertex slightly below the lower bound makes s negative here; its cell is 0, so invertFunc
    // below turns it into 0.
    s = f - (float)c;
  }
  // The single-cell case must be tested first, since cell 0 is then both the first and the last.
  // Inner cells need no remapping: four evenly spaced handles already interpolate to t itself.
  if (n == 1)
    s = invertFunc(s, singleCatMulSpline);
  else if (c == 0)
    s = invertFunc(s, beginCatMulSpline);
  else if (c == n - 1)
    s = invertFunc(s, endCatMulSpline);
  *cell = c;
  *t = s;
}

// The upper limit is n itself, not n - 1, because an axis of n cells has n + 1 handles.
static int clampIndex(int i, int n) { return i < 0 ? 0 : i > n ? n : i; }

/* The lattice lines, layer by layer, then the lines along z. */
static void buildEdges(ed3ddrawLatticeDef *l) {
  // layer is the index step from a handle to the one above it along z. The number of pairs written
  // must match the size computed in ed3ddrawDeformInit; a 1 x 1 x 1 lattice gives 4 lines in each
  // of 2 layers plus 4 along z, 12 in all.
  int cx = l->cells.cellsX, cy = l->cells.cellsY, cz = l->cells.cellsZ, layer = (cx + 1) * (cy + 1);
  int n = 0;
  for (int k = 0; k <= cz; k++) {
    for (int j = 0; j <= cy; j++)
      for (int i = 0; i < cx; i++) {
        int p = i + (cx + 1) * (j + (cy + 1) * k);
        l->edges[n][0] = p;
        l->edges[n++][1] = p + 1;
      }
    for (int i = 0; i <= cx; i++)
      for (int j = 0; j < cy; j++) {
        int p = i + (cx + 1) * (j + (cy + 1) * k);
        l->edges[n][0] = p;
        l->edges[n++][1] = p + cx + 1;
      }
  }
  for (int k = 0; k < cz; k++)
    for (int j = 0; j <= cy; j++)
      for (int i = 0; i <= cx; i++) {
        int p = i + (cx + 1) * (j + (cy + 1) * k);
        l->edges[n][0] = p;
        l->edges[n++][1] = p + layer;
      }
  l->nbEdges = n;
}

/* Binds every vertex of the mesh (its rest position taken) from *next on. */
static void bindMesh(ed3ddrawLatticeDef *l, obj3dDef *mesh, int *next) {
  const int n[3] = {l->cells.cellsX, l->cells.cellsY, l->cells.cellsZ};
  const float lower[3] = {l->cells.boxMin.x, l->cells.boxMin.y, l->cells.boxMin.z};
  const float e[3] = {l->cells.boxMax.x - lower[0], l->cells.boxMax.y - lower[1], l->cells.boxMax.z - lower[2]};
  for (int v = 0; v < mesh->nbPoints; v++) {
    point3dDef *p = &mesh->points[v];
    // world becomes the saved rest position that ed3ddrawDeformCancel copies back, so nothing else
    // may write it while the lattice lives.
    p->world = p->local;
    // next runs on across the meshes, so the bindings of all objects form one array without gaps.
    ed3ddrawDeformVertexDef *b = &l->bindings[(*next)++];
    b->vertex = p;
    const float at[3] = {p->local.x, p->local.y, p->local.z};
    int cell[3];
    float t[3];
    for (int a = 0; a < 3; a++) bindAxis(at[a], lower[a], e[a], n[a], &cell[a], &t[a]);
    for (int dz = -1; dz <= 2; dz++)
      for (int dy = -1; dy <= 2; dy++)
        for (int dx = -1; dx <= 2; dx++) {
          // Clamping repeats the border handle where the neighbourhood sticks out: in cell 0 of an
          // axis, dx = -1 and dx = 0 both give handle 0. The end-cell splines in bindAxis rely on
          // exactly this repetition.
          int i = clampIndex(cell[0] + dx, n[0]), j = clampIndex(cell[1] + dy, n[1]),
              k = clampIndex(cell[2] + dz, n[2]);
          b->handles[(dz + 1) * 16 + (dy + 1) * 4 + (dx + 1)] =
              &l->cells.controlPoints[i + (n[0] + 1) * (j + (n[1] + 1) * k)];
        }
    b->u = t[0];
    b->v = t[1];
    b->w = t[2];
  }
}

int ed3ddrawDeformInit(edit3dDef *edit, int cellsX, int cellsY, int cellsZ) {
  if (!edit->selection) return 0;
  int cx = cellsX < 1 ? 1 : cellsX, cy = cellsY < 1 ? 1 : cellsY, cz = cellsZ < 1 ? 1 : cellsZ;
  // Bounding each count first keeps the 64-bit product below from overflowing: three factors of at
  // most 2^20 give at most 2^60.
  if (cx >= MAX_HANDLES || cy >= MAX_HANDLES || cz >= MAX_HANDLES) return 0;
  int64_t handles = (int64_t)(cx + 1) * (cy + 1) * (cz + 1), vertices = 0;
  for (listDef *node = edit->selection; node; node = node->next) {
    const selected3dDef *entry = (const selected3dDef *)node->element;
    if (entry->obj && entry->obj->mesh.nbPoints > 0) vertices += entry->obj->mesh.nbPoints;
  }
  if (handles > MAX_HANDLES || vertices > MAX_VERTICES) return 0;
  // All refusals lie above this point, so a failed call leaves the old lattice in place. Freeing
  // restores nothing: meshes bent by the old lattice keep that shape, and it becomes the rest
  // shape of the new one.
  if (edit->deform) ed3ddrawDeformFree(edit->deform);
  ed3ddrawLatticeDef *l = (ed3ddrawLatticeDef *)gMalloc(sizeof *l);
  memset(l, 0, sizeof *l);
  l->cells.cellsX = cx;
  l->cells.cellsY = cy;
  l->cells.cellsZ = cz;
  l->nbHandles = (int)handles;
  l->visible = 1;
  /* the extent of the deformed meshes (a mesh without vertices adds none) */
  int first = 1;
  for (listDef *node = edit->selection; node; node = node->next) {
    editObj3dDef *obj = ((selected3dDef *)node->element)->obj;
    if (!obj) continue;
    addElem(&l->objects, obj);
    if (obj->mesh.nbPoints <= 0) continue;
    vector3d lo, hi;
    obj3dExtent(&obj->mesh, &lo, &hi);
    // The first mesh with vertices sets the box outright. Merging it into the zeroed corners would
    // pull the origin into the extent.
    if (first) {
      l->cells.boxMin = lo;
      l->cells.boxMax = hi;
      first = 0;
    } else {
      vectorMin(&l->cells.boxMin, &l->cells.boxMin, &lo);
      vectorMax(&l->cells.boxMax, &l->cells.boxMax, &hi);
    }
    l->nbVertices += obj->mesh.nbPoints;
  }
  l->cells.controlPoints = (point3dDef *)gMallocArray(l->nbHandles, sizeof(point3dDef));
  memset(l->cells.controlPoints, 0, (size_t)l->nbHandles * sizeof(point3dDef));
  for (int k = 0; k <= cz; k++)
    for (int j = 0; j <= cy; j++)
      for (int i = 0; i <= cx; i++)
        deformRestPosition(&l->cells, i, j, k, &l->cells.controlPoints[i + (cx + 1) * (j + (cy + 1) * k)].local);
  l->selected = (unsigned char *)gMalloc(l->nbHandles);
  memset(l->selected, 0, (size_t)l->nbHandles);
  // Lines along z for each gap between layers, plus the lines along x and y in each of the cz + 1
  // layers. The handle limit keeps this well inside an int.
  int edges = (cx + 1) * (cy + 1) * cz + ((cy + 1) * cx + (cx + 1) * cy) * (cz + 1);
  l->edges = (int(*)[2])gMallocArray(edges, sizeof *l->edges);
  buildEdges(l);
  l->bindings =
      (ed3ddrawDeformVertexDef *)gMallocArray((l->nbVertices > 0 ? l->nbVertices : 1), sizeof(ed3ddrawDeformVertexDef));
  int next = 0;
  // Binding has to wait until the handle block exists, since the bindings store pointers into it,
  // and must come before the selection is emptied, since it walks that list. The handle block may
  // not be reallocated afterwards.
  for (listDef *node = edit->selection; node; node = node->next) {
    editObj3dDef *obj = ((selected3dDef *)node->element)->obj;
    if (obj) bindMesh(l, &obj->mesh, &next);
  }
  edit3dEmptySelection(edit);
  edit->deform = &l->cells;
  /* an undo puts the rest shapes back and lets go of the lattice first */
  edit->allocatedSet = 1;
  // Ties the clean-up to the action current now; ed3ddrawDeformSetAction moves it on to the
  // lattice's own action.
  edit->allocatedAction = edit->action;
  edit->allocatedFree = ed3ddrawDeformCancel;
  return 1;
}

/* 1 while every deformed object is in the scene with the vertices bound;
   a lattice whose objects left the scene or changed their meshes is let
   go (nothing restored: the bindings point into what may be gone). */
static int latticeAlive(ed3ddrawLatticeDef *l) {
  // On a 0 result l has been freed, and callers must drop the pointer at once.
  int count = 0, alive = 1;
  for (listDef *node = l->objects; node && alive; node = node->next) {
    const editObj3dDef *obj = (const editObj3dDef *)node->element;
    // The scene test comes before any read through obj, because an object that left the scene may
    // have been freed already.
    alive = ed3dToolObjInScene(obj);
    if (alive && obj->mesh.nbPoints > 0) count += obj->mesh.nbPoints;
  }
  if (alive && count == l->nbVertices) return 1;
  ed3ddrawDeformFree(&l->cells);
  return 0;
}

/* The Catmull-Rom weights of the four points at t (they sum to 1). */
static inline void weightsAt(float t, float w[4]) {
  // At t = 0 the weights are 0, 1, 0, 0 and at t = 1 they are 0, 0, 1, 0, so the curve passes
  // through the two middle handles. At 0.5 they are -0.0625, 0.5625, 0.5625, -0.0625; the negative
  // ends let a vertex overshoot its handles.
  float t2 = t * t, t3 = t2 * t;
  w[0] = (-t + 2 * t2 - t3) / 2;
  w[1] = (2 - 5 * t2 + 3 * t3) / 2;
  w[2] = (t + 4 * t2 - 3 * t3) / 2;
  w[3] = (t3 - t2) / 2;
}

int ed3ddrawDeformUpdate(ed3ddrawDeformDef *deform) {
  ed3ddrawLatticeDef *l = ed3ddrawLatticeOf(deform);
  // The result is 1 even when there was nothing to update, so it does not tell the caller whether
  // the lattice still exists.
  if (!l || !latticeAlive(l)) return 1;
  for (int b = 0; b < l->nbVertices; b++) {
    const ed3ddrawDeformVertexDef *bind = &l->bindings[b];
    float wu[4], wv[4], ww[4];
    weightsAt(bind->u, wu);
    weightsAt(bind->v, wv);
    weightsAt(bind->w, ww);
    float x = 0, y = 0, z = 0;
    for (int dz = 0; dz < 4; dz++) {
      float lx = 0, ly = 0, lz = 0;
      for (int dy = 0; dy < 4; dy++) {
        // dx is the fastest index of the binding, so the four handles of a row along x lie side by
        // side. Rows are blended by u, then four rows by v, then four layers by w.
        point3dDef *const *h = &bind->handles[dz * 16 + dy * 4];
        float rx = wu[0] * h[0]->local.x + wu[1] * h[1]->local.x + wu[2] * h[2]->local.x + wu[3] * h[3]->local.x;
        float ry = wu[0] * h[0]->local.y + wu[1] * h[1]->local.y + wu[2] * h[2]->local.y + wu[3] * h[3]->local.y;
        float rz = wu[0] * h[0]->local.z + wu[1] * h[1]->local.z + wu[2] * h[2]->local.z + wu[3] * h[3]->local.z;
        lx += wv[dy] * rx;
        ly += wv[dy] * ry;
        lz += wv[dy] * rz;
      }
      x += ww[dz] * lx;
      y += ww[dz] * ly;
      z += ww[dz] * lz;
    }
    bind->vertex->local.x = x;
    bind->vertex->local.y = y;
    bind->vertex->local.z = z;
  }
  // Normals depend on neighbouring vertices, so they wait until every bound vertex has its new
  // position.
  for (listDef *node = l->objects; node; node = node->next) initObj3dNormal(&((editObj3dDef *)node->element)->mesh);
  return 1;
}

void ed3ddrawDeformFree(ed3ddrawDeformDef *deform) {
  ed3ddrawLatticeDef *l = ed3ddrawLatticeOf(deform);
  if (!l) return;
  freeList(&l->objects);
  gFree(l->bindings);
  gFree(l->cells.controlPoints);
  gFree(l->selected);
  gFree(l->edges);
  // Another lattice's pointer, or a clean-up registered by some other tool, is left alone.
  // Dropping our own registration keeps ed3ddrawDeformCancel from being called for a lattice
  // already gone.
  if (edit3d.deform == deform) {
    edit3d.deform = NULL;
    if (edit3d.allocatedFree == ed3ddrawDeformCancel) {
      edit3d.allocatedSet = 0;
      edit3d.allocatedFree = NULL;
    }
  }
  memset(l, 0, sizeof *l);
  gFree(l);
}

void ed3ddrawDeformSetAction(int action) {
  edit3d.action = action;
  // The registration must carry the new action before modelerChangeAction runs. Without a lattice
  // only the action changes, and any clean-up registered by others stays.
  if (edit3d.deform) {
    edit3d.allocatedSet = 1;
    edit3d.allocatedAction = action;
    edit3d.allocatedFree = ed3ddrawDeformCancel;
  }
  modelerChangeAction();
}

void ed3ddrawDeformCancel(void) {
  ed3ddrawLatticeDef *l = ed3ddrawLatticeOf(edit3d.deform);
  // If the check fails, the lattice has been freed there and the meshes are left as they are.
  if (!l || !latticeAlive(l)) return;
  // Needs the bindings, so it must run before the free below. The handles are not put back, as
  // they go with the lattice.
  for (int b = 0; b < l->nbVertices; b++) l->bindings[b].vertex->local = l->bindings[b].vertex->world;
  for (listDef *node = l->objects; node; node = node->next) initObj3dNormal(&((editObj3dDef *)node->element)->mesh);
  ed3ddrawDeformFree(edit3d.deform);
}

/* --- drawing --- */

static int pathValid(const curve3dDef *path) { return path && path->points && path->nbPoints > 0; }

void ed3ddrawDeformDraw(grObjDef *view) {
  // Comes before the lattice test so that the path shows even when no lattice exists or it is
  // hidden.
  if (edit3d.action == actionDeformTube) ed3ddraw3dCurveDraw(view);
  ed3ddrawLatticeDef *l = ed3ddrawLatticeOf(edit3d.deform);
  if (!l || !latticeAlive(l) || !l->visible) return;
  ed3dToolDrawIn(view, selectedColor);
  for (int h = 0; h < l->nbHandles; h++) {
    point3dDef *p = &l->cells.controlPoints[h];
    point3dDef q;
    int sx, sy;
    ed3dToolProject(view, &p->local, &q, &sx, &sy);
    // The view fields of the handles serve as scratch space for screen positions. The line loop
    // below reads them, so all handles must be projected first, and the values hold for this view
    // only.
    p->view.x = (float)sx;
    p->view.y = (float)sy;
    setColor(l->selected[h] ? selectedPartColor : selectedColor);
    putBox(sx, sy, boxWidth);
  }
  setColor(selectedColor);
  for (int e = 0; e < l->nbEdges; e++) {
    const point3dDef *a = &l->cells.controlPoints[l->edges[e][0]], *b = &l->cells.controlPoints[l->edges[e][1]];
    putLine((int)a->view.x, (int)a->view.y, (int)b->view.x, (int)b->view.y);
  }
}

/* --- the free deformer's handles (106, 107) --- */

static void selectHandles(grObjDef *view, ed3ddrawLatticeDef *l, int x, int y) {
  addModelerLogFile("defor: select");
  // With shift held, a handle under the pointer flips and the rest keep their state; without it,
  // those under the pointer become selected and all others are cleared. Handles that overlap on
  // screen are all affected by one click.
  int toggle = shiftHeld();
  int count = 0;
  ed3dToolDrawIn(view, selectedColor);
  for (int h = 0; h < l->nbHandles; h++) {
    const vector3d *p = &l->cells.controlPoints[h].local;
    int under = ed3dToolHandleHit(view, p, x, y, 1);
    int before = l->selected[h];
    if (under)
      l->selected[h] = toggle && before ? 0 : 1;
    else if (!toggle)
      l->selected[h] = 0;
    // Repaints only the boxes that were hit or changed, in place, instead of redrawing the view.
    if (under || before != l->selected[h]) {
      point3dDef q;
      int sx, sy;
      ed3dToolProject(view, p, &q, &sx, &sy);
      setColor(l->selected[h] ? selectedPartColor : selectedColor);
      putBox(sx, sy, boxWidth);
    }
    count += l->selected[h];
  }
  char text[64];
  snprintf(text, sizeof text, "# selected pt:\n%d", count);
  ed3dToolText(view, text);
}

static void moveHandles(int type, int x, int y, grObjDef *view, ed3ddrawLatticeDef *l) {
  ed3dDefoDragDef *d = &ed3dDefoDrag;
  switch (type) {
    case grEvButtonDown:
      d->grabbed = -1;
      // Only an already selected handle can start a move. There is no early exit, so the highest
      // index wins when several lie under the pointer.
      for (int h = 0; h < l->nbHandles; h++)
        if (l->selected[h] && ed3dToolHandleHit(view, &l->cells.controlPoints[h].local, x, y, 1)) d->grabbed = h;
      if (d->grabbed >= 0) addIntModelerLogFile("defor: move, selected = %d", d->grabbed);
      break;
    case grEvDrag: {
      // The upper test guards against an index kept from an earlier, larger lattice, as the drag
      // state is not tied to one.
      if (d->grabbed < 0 || d->grabbed >= l->nbHandles) break;
      vector3d *g = &l->cells.controlPoints[d->grabbed].local, q, delta;
      ed3dToolMapBack(view, g, x, y, 1, &q);
      // delta is taken once, before the loop, because the loop moves the grabbed handle too and g
      // points at it. That same aliasing makes the text below show the new position. Each event
      // works from the current position, so no press point is needed.
      vectorSub(&delta, &q, g);
      for (int h = 0; h < l->nbHandles; h++)
        if (l->selected[h]) vectorAdd(&l->cells.controlPoints[h].local, &l->cells.controlPoints[h].local, &delta);
      ed3ddrawDeformUpdate(&l->cells);
      ed3ddrawDraw(view);
      ed3dToolVectorText(view, "pos:\nx=%g\ny=%g\nz=%g", g);
      break;
    }
    case grEvButtonUp: d->grabbed = -1; break;
    default: break;
  }
}

/* --- the tube's path (244) --- */

static vector3d pathPoint(const curve3dDef *path, int i) {
  const curve3dPtDef *c = &path->points[i];
  return vector3d{c->x, c->y, c->z};
}

static void setPathPoint(curve3dDef *path, int i, const vector3d *v) {
  path->points[i].x = v->x;
  path->points[i].y = v->y;
  path->points[i].z = v->z;
}

static void movePathPoint(curve3dDef *path, int i, const vector3d *delta) {
  vector3d p = pathPoint(path, i);
  vectorAdd(&p, &p, delta);
  setPathPoint(path, i, &p);
}

/* The points of the selected path points a press may grab, in order: each
   point, and around a visible on-curve point its neighbouring handles
   (wrapping). Returns the first under (x, y) (bounds included), or -1. */
static int pathPointUnder(const grObjDef *view, const curve3dDef *path, int x, int y) {
  int n = path->nbPoints;
  for (listDef *node = edit3d.selection; node; node = node->next) {
    int i = ((const selected3dDef *)node->element)->index;
    // Selection entries may carry an index that the path does not have; these are skipped.
    if (i < 0 || i >= n) continue;
    // The point itself is tried before its handles, so it wins when a handle lies on top of it. On
    // a path of 6 points, point 0 has the neighbours 5 and 1.
    int tried[3] = {i, -1, -1};
    if (path->points[i].visible && path->points[i].onCurve) {
      int prev = (i - 1 + n) % n, next = (i + 1) % n;
      if (!path->points[prev].onCurve) tried[1] = prev;
      if (!path->points[next].onCurve) tried[2] = next;
    }
    for (int k = 0; k < 3; k++) {
      if (tried[k] < 0) continue;
      vector3d p = pathPoint(path, tried[k]);
      if (ed3dToolHandleHit(view, &p, x, y, 0)) return tried[k];
    }
  }
  return -1;
}

/* Moves the grabbed path point by delta with the handle rules: an on-curve
   point takes its neighbouring handles along; a handle beside an on-curve
   anchor that is continuous keeps the opposite handle in line through the
   anchor at its distance, one that is smooth mirrors it. */
static void dragPathPoint(curve3dDef *path, int g, const vector3d *delta) {
  int n = path->nbPoints, prev = (g - 1 + n) % n, next = (g + 1) % n;
  const curve3dPtDef *pts = path->points;
  if (pts[g].onCurve) {
    movePathPoint(path, g, delta);
    if (prev != g && !pts[prev].onCurve) movePathPoint(path, prev, delta);
    // On a path of two points prev and next are the same handle; the extra test stops it from
    // moving twice.
    if (next != g && next != prev && !pts[next].onCurve) movePathPoint(path, next, delta);
    return;
  }
  int anchor = -1, opposite = -1;
  // The following point is preferred as anchor when both neighbours are on the curve. With 6
  // points and anchor 0, dragging 5 gives opposite (5 + 2) % 6 = 1, and dragging 1 gives (1 - 2 +
  // 12) % 6 = 5.
  if (pts[next].onCurve && next != g) {
    anchor = next;
    opposite = (g + 2) % n;
  } else if (pts[prev].onCurve && prev != g) {
    anchor = prev;
    opposite = (g - 2 + 2 * n) % n;
  }
  // On very short paths the wrap can lead back to g or the anchor, and an on-curve point there is
  // no handle; in these cases only g moves.
  if (opposite >= 0 && (opposite == g || opposite == anchor || pts[opposite].onCurve)) opposite = -1;
  movePathPoint(path, g, delta);
  if (anchor < 0 || opposite < 0 || pts[anchor].continuity == CURVE_CORNER) return;
  // Read after the move, so h is the new handle position, while o is still the old opposite one.
  vector3d a = pathPoint(path, anchor), h = pathPoint(path, g), o = pathPoint(path, opposite), out;
  if (pts[anchor].continuity == CURVE_SMOOTH) {
    // Point reflection through the anchor: a = (2, 0, 0) and h = (1, 1, 0) give (3, -1, 0).
    out = {2 * a.x - h.x, 2 * a.y - h.y, 2 * a.z - h.z};
  } else {
    vector3d dir, away;
    vectorSub(&dir, &a, &h);
    vectorSub(&away, &o, &a);
    float length = vectorLen(&dir), keep = vectorLen(&away);
    // A handle dropped exactly on its anchor gives no direction, so the opposite one stays.
    // Otherwise, with a at the origin, h = (-3, -4, 0) and o at distance 10, dir has length 5, is
    // scaled by 2 and gives (6, 8, 0).
    if (!(length > 0)) return;
    vectorScale(&dir, keep / length);
    vectorAdd(&out, &a, &dir);
  }
  setPathPoint(path, opposite, &out);
}

static void removePathEntry(int index) {
  for (listDef *node = edit3d.selection; node; node = node->next) {
    selected3dDef *entry = (selected3dDef *)node->element;
    if (entry->index != index) continue;
    // The entry is unlinked before it is freed, and the walk ends here because the node it stands
    // on has been taken out of the list.
    delElem(&edit3d.selection, entry);
    freeSelectedElem(entry);
    return;
  }
}

static void tubeEvent(int type, int x, int y, int key, grObjDef *view, ed3ddrawLatticeDef *l) {
  ed3dDefoDragDef *d = &ed3dDefoDrag;
  curve3dDef *path = edit3d.curve3d;
  if (!pathValid(path)) return;
  switch (type) {
    case grEvKey:
      if (key == ' ' && l) tubeDeformer(&l->cells, path);
      break;
    case grEvMove: modelerSetCursor(pathPointUnder(view, path, x, y) >= 0 ? CURSOR_MOVE : CURSOR_DEFAULT); break;
    case grEvButtonDown: {
      // Points of the current selection come first; only when none is hit does the press look for
      // a new on-curve point to select.
      d->grabbed = pathPointUnder(view, path, x, y);
      if (d->grabbed >= 0) {
        d->pressX = x;
        d->pressY = y;
        break;
      }
      modelerSetCursor(CURSOR_DEFAULT);
      for (int i = 0; i < path->nbPoints; i++) {
        if (!path->points[i].visible || !path->points[i].onCurve) continue;
        vector3d p = pathPoint(path, i);
        if (!ed3dToolHandleHit(view, &p, x, y, 0)) continue;
        // The new point replaces the selection but is not grabbed: the release of this same click
        // then finds grabbed at -1 and does not deselect it. Dragging takes a second press.
        edit3dEmptySelection(&edit3d);
        addElem(&edit3d.selection, ed3dPickIndexEntry(NULL, i));
        curve3dOnCurveVisible(path);
        modelerUpdate();
        ed3dToolVectorText(view, "vertex :\nx=%g\ny=%g\nz=%g", &p);
        break;
      }
      break;
    }
    case grEvDrag: {
      if (d->grabbed < 0) break;
      // The path may have lost points since the press, so the index is checked again before use.
      if (d->grabbed >= path->nbPoints) {
        d->grabbed = -1;
        break;
      }
      vector3d p = pathPoint(path, d->grabbed), q, delta;
      ed3dToolMapBack(view, &p, x, y, 1, &q);
      vectorSub(&delta, &q, &p);
      dragPathPoint(path, d->grabbed, &delta);
      if (l) tubeDeformer(&l->cells, path);
      modelerUpdate();
      // p is a copy from before the move and must be read again for the text.
      p = pathPoint(path, d->grabbed);
      ed3dToolVectorText(view, "vertex :\nx=%g\ny=%g\nz=%g", &p);
      break;
    }
    case grEvButtonUp:
      if (d->grabbed < 0) break;
      // A release on the press position counts as a click and deselects the point. A grabbed
      // handle that has no selection entry of its own simply finds nothing to remove.
      if (x == d->pressX && y == d->pressY) removePathEntry(d->grabbed);
      d->grabbed = -1;
      modelerSetCursor(CURSOR_DEFAULT);
      break;
    default: break;
  }
}

int ed3ddrawDeformEv(int type, int x, int y, int key, grObjDef *view) {
  if (type == grEvButton2Up) {
    if (edit3d.action == actionDeformTube)
      ed3ddrawObjSetTubeDeformerPopup(view, x, y);
    else
      ed3ddrawObjDefaultPopup(view, x, y);
    return 1;
  }
  ed3ddrawLatticeDef *l = ed3ddrawLatticeOf(edit3d.deform);
  // The check may free the lattice, hence the reset to null. The tube action goes on without one,
  // so its path can still be edited; selecting and moving handles then do nothing.
  if (l && !latticeAlive(l)) l = NULL;
  switch (edit3d.action) {
    case actionDeformSelect:
      if (l && type == grEvButtonDown) selectHandles(view, l, x, y);
      break;
    case actionDeformMove:
      if (l) moveHandles(type, x, y, view, l);
      break;
    case actionDeformTube: tubeEvent(type, x, y, key, view, l); break;
    default: break;
  }
  return 1;
}

/* --- the tube popup --- */

static int cornerItem(grObjDef *) { return ed3dCallTool(ed3dToolCalls.curve3dCornerPtCallback); }
static int continuousItem(grObjDef *) { return ed3dCallTool(ed3dToolCalls.curve3dContinuousPtCallback); }
static int smoothItem(grObjDef *) { return ed3dCallTool(ed3dToolCalls.curve3dSmoothPtCallback); }
static int onCurveItem(grObjDef *) { return ed3dCallTool(ed3dToolCalls.curve3dViewOnCurvePtCallback); }
static int allItem(grObjDef *) { return ed3dCallTool(ed3dToolCalls.curve3dViewAllPtCallback); }
static int noneItem(grObjDef *) { return ed3dCallTool(ed3dToolCalls.curve3dViewNonePtCallback); }

static void subMenu(popupMenuDef *menu) {
  // The menus are static and refilled at each opening, so the old items must be wiped or they
  // would pile up.
  memset((void *)menu, 0, sizeof *menu);
  menu->type = grMenu;
  menu->openSub = -1;
}

popupMenuDef *ed3ddrawObjSetTubeDeformerPopup(grObjDef *view, int x, int y) {
  // Static because the popup keeps pointers to its submenus, which have to outlive this call.
  static popupMenuDef popup, pointType, show;
  subMenu(&pointType);
  ed3dToolPopupItem(&pointType, "Corner", MENU_ITEM_NORMAL, cornerItem, NULL);
  ed3dToolPopupItem(&pointType, "Continuous", MENU_ITEM_NORMAL, continuousItem, NULL);
  ed3dToolPopupItem(&pointType, "Smooth", MENU_ITEM_NORMAL, smoothItem, NULL);
  subMenu(&show);
  ed3dToolPopupItem(&show, "On curve points", MENU_ITEM_NORMAL, onCurveItem, NULL);
  ed3dToolPopupItem(&show, "All points", MENU_ITEM_NORMAL, allItem, NULL);
  ed3dToolPopupItem(&show, "None", MENU_ITEM_NORMAL, noneItem, NULL);
  ed3dToolPopupFrame(&popup, view);
  int n = ed3dToolPopupItem(&popup, "Point Type", edit3d.selection ? MENU_ITEM_NORMAL : MENU_ITEM_DISABLED, NULL, NULL);
  // ed3dToolPopupItem returns the item count after adding, so n - 1 is the entry just made.
  popup.items[n - 1].subMenu = &pointType;
  n = ed3dToolPopupItem(&popup, "Show", MENU_ITEM_NORMAL, NULL, NULL);
  popup.items[n - 1].subMenu = &show;
  return ed3dToolPopupShow(&popup, view, x, y);
}

void ed3ddrawDefoRegister(void) {
  // Must leave nothing grabbed before the handler can receive its first drag.
  ed3ddrawDefoResetDrag();
  ed3ddrawRegisterTool(actionDeformSelect, actionDeformMove, ed3ddrawDeformEv);
  // The lattice's actions form two separate ranges, so the handler and the overlay are each
  // registered twice.
  ed3ddrawRegisterTool(actionDeformStretch, actionDeformTube, ed3ddrawDeformEv);
  ed3ddrawRegisterOverlay(actionDeformSelect, actionDeformMove, ED3D_OVERLAY_AFTER_ORIGIN, ed3ddrawDeformDraw);
  ed3ddrawRegisterOverlay(actionDeformStretch, actionDeformTube, ED3D_OVERLAY_AFTER_ORIGIN, ed3ddrawDeformDraw);
  edit3dHooks.ed3ddrawDeformUpdate = ed3ddrawDeformUpdate;
}
