/* Plane picking through three vertices and the ghost objects of the duplicate tools. */
#include "3dedplan.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "3dedfacs.h"
#include "3dedobj.h"
#include "3dplane.h"
#include "action3d.h"
#include "modlog.h"
#include "zkmem.h"

ed3dPlanDragDef ed3dPlanDrag = {-1, {}, {}};

void ed3ddrawPlanResetDrag(void) {
  ed3dPlanDrag.mode = -1;
  matrixSetUnit(&ed3dPlanDrag.start);
  matrixSetUnit(&ed3dPlanDrag.delta);
}

/* --- plane through three vertices --- */

/* 1 when the vertex may join the picks. The new pick and the two latest
   become the plane's three vertices, so it must be neither of those two
   nor in line with them: a repeated or an in-line vertex spans no plane,
   and the cut or the move through it would divide by a normal of length 0.
   The oldest pick, which the new one pushes out, may come back. */
static int pickAllowed(const obj3dDef *mesh, int k) {
  int picked[2], count = 0, position = 0;
  for (listDef *n = edit3d.selection; n && position < 2; n = n->next, position++) {
    int v = ((selected3dDef *)n->element)->index;
    if (v == k) return 0;
    if (v >= 0 && v < mesh->nbPoints) picked[count++] = v;
  }
  if (count < 2) return 1;
  plane3dDef plane;
  return planeThrough3Points(&mesh->points[k].local, &mesh->points[picked[0]].local, &mesh->points[picked[1]].local,
                             &plane);
}

int ed3ddraw3VtxSelEv(int type, int x, int y, int, grObjDef *view) {
  if (!edit3d.selection) return 1;
  if (type == grEvButton2Up) {
    ed3ddrawObjDefaultPopup(view, x, y);
    return 1;
  }
  if (type != grEvButtonDown) return 1;
  editObj3dDef *obj = ((selected3dDef *)edit3d.selection->element)->obj;
  if (!obj) return 1;
  int k = ed3dPickVertex(view, &obj->mesh, x, y, 1);
  if (k < 0 || !pickAllowed(&obj->mesh, k)) return 1;
  if (nbElem(edit3d.selection) < 3) {
    selected3dDef *entry = newSelected3d(obj);
    entry->index = k;
    addElem(&edit3d.selection, entry);
  } else {
    selected3dDef *e[3];
    listDef *n = edit3d.selection;
    for (int i = 0; i < 3; i++, n = n->next) e[i] = (selected3dDef *)n->element;
    e[2]->index = e[1]->index;
    e[1]->index = e[0]->index;
    e[0]->index = k;
  }
  modelerUpdate();
  return 1;
}

/* --- ghost objects --- */

/* The ghost handle i under the placement m. */
static void handleAt(const drawObj3dDef *ghost, int i, const matrix3d *m, vector3d *out) {
  pointTransform(out, &ghost->handles[i].local, m);
}

/* The handle under (x, y) under the current placement (bounds included),
   tried centre, rotate, scale; -1 for none. */
static int handleHit(const grObjDef *view, const drawObj3dDef *ghost, int x, int y) {
  int count = ghost->nbHandles < 3 ? ghost->nbHandles : 3;
  for (int i = 0; i < count; i++) {
    vector3d p;
    handleAt(ghost, i, &ghost->matrix, &p);
    if (ed3dToolHandleHit(view, &p, x, y, 0)) return i;
  }
  return -1;
}

static void placementText(const grObjDef *view, const char *name, const matrix3d *m) {
  char text[256];
  snprintf(text, sizeof text, "%s center :\nx=%g\ny=%g\nz=%g", name, (double)m->m[0][3], (double)m->m[1][3],
           (double)m->m[2][3]);
  ed3dToolText(view, text);
}

/* The delta of a drag in the current mode from the pointer. */
static void ghostDelta(const grObjDef *view, const drawObj3dDef *ghost, int x, int y) {
  ed3dPlanDragDef *d = &ed3dPlanDrag;
  vector3d c, h, q;
  handleAt(ghost, 0, &d->start, &c);
  if (d->mode == 0) {
    ed3dToolMapBack(view, &c, x, y, 1, &q);
    matrixSetUnit(&d->delta);
    d->delta.m[0][3] = q.x - c.x;
    d->delta.m[1][3] = q.y - c.y;
    d->delta.m[2][3] = q.z - c.z;
    return;
  }
  handleAt(ghost, d->mode, &d->start, &h);
  ed3dToolMapBack(view, &h, x, y, 1, &q);
  matrix3d m;
  if (d->mode == 1) {
    const matrix3d *w = &ed3ddrawOf(view)->worldToView;
    vector3d f = {w->m[2][0], w->m[2][1], w->m[2][2]}, s, wv, along;
    vectorNorm(&f);
    vectorSub(&s, &h, &c);
    vectorNorm(&s);
    vectorSub(&wv, &q, &c);
    along = f;
    vectorScale(&along, vectorDot(&wv, &f));
    vectorSub(&wv, &wv, &along);
    vectorNorm(&wv);
    axeRotate(&f, ed3dToolAngle(&s, &wv, &f), &m);
  } else {
    float from[3] = {c.x, c.y, c.z}, to[3] = {h.x, h.y, h.z}, at[3] = {q.x, q.y, q.z}, factor[3];
    for (int i = 0; i < 3; i++) factor[i] = to[i] == from[i] ? 1.0f : fabsf((at[i] - from[i]) / (to[i] - from[i]));
    matrixSetUnit(&m);
    m.m[0][0] = factor[0];
    m.m[1][1] = factor[1];
    m.m[2][2] = factor[2];
  }
  ed3dToolAbout(&m, &c, &d->delta);
}

int ed3ddrawTmpObjEv(int type, int x, int y, int, grObjDef *view, const char *name) {
  ed3dPlanDragDef *d = &ed3dPlanDrag;
  drawObj3dDef *ghost = edit3d.guideObj;
  if (!ghost || !ghost->handles) return 1;
  static const int cursors[3] = {CURSOR_MOVE, CURSOR_ROTATE, CURSOR_SCALE};
  static const char *const logs[3] = {"tmpObject: move", "tmpObject: rotate", "tmpObject: scale"};
  switch (type) {
    case grEvMove: {
      int hit = handleHit(view, ghost, x, y);
      modelerSetCursor(hit < 0 ? CURSOR_DEFAULT : cursors[hit]);
      break;
    }
    case grEvButtonDown: {
      int hit = handleHit(view, ghost, x, y);
      if (hit < 0) break;
      addModelerLogFile(logs[hit]);
      d->mode = hit;
      d->start = ghost->matrix;
      matrixSetUnit(&d->delta);
      ed3ddrawDraw(view);
      if (hit == 0) placementText(view, name, &d->start);
      break;
    }
    case grEvDrag:
      if (d->mode < 0) break;
      ghostDelta(view, ghost, x, y);
      matrix4x4Mul(&ghost->matrix, &d->start, &d->delta);
      ed3ddrawDraw(view);
      if (d->mode == 0) placementText(view, name, &ghost->matrix);
      break;
    case grEvButtonUp:
      if (d->mode < 0) break;
      matrix4x4Mul(&ghost->matrix, &d->start, &d->delta);
      ed3ddrawDraw(view);
      d->mode = -1;
      break;
    default: break;
  }
  return 1;
}

static int ellipseEv(int type, int x, int y, int key, grObjDef *view) {
  return ed3ddrawTmpObjEv(type, x, y, key, view, "Ellipse");
}

static int rectangleEv(int type, int x, int y, int key, grObjDef *view) {
  return ed3ddrawTmpObjEv(type, x, y, key, view, "Rect");
}

void ed3ddrawPlanRegister(void) {
  ed3ddrawRegisterTool(actionPlanePick3Vtx, actionPlanePick3Vtx, ed3ddraw3VtxSelEv);
  ed3ddrawRegisterTool(actionGhostEllipse, actionGhostEllipse, ellipseEv);
  ed3ddrawRegisterTool(actionGhostRectangle, actionGhostRectangle, rectangleEv);
}
