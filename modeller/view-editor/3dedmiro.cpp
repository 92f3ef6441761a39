/* The mirror tool of the 3D views: picking the plane's vertices, setting its thickness, and marking the vertices on it.
 */
#include "3dedmiro.h"

#include <math.h>
#include <stdio.h>

#include "3dedfacs.h"
#include "3dedobj.h"
#include "3dedpick.h"
#include "action3d.h"
#include "modlog.h"
#include "zkbe_main.h"

ed3dMiroDragDef ed3dMiroDrag;

/* The colour of the on-plane marks. */
enum { MIROR_MARK_COLOR = 180 };

void ed3ddrawMiroResetDrag(void) {
  ed3dMiroDrag.pressX = -1;
  ed3dMiroDrag.pressThickness = 0;
}

/* The entry at position i of the selection, or null. */
static selected3dDef *entryAt(int i) {
  listDef *n = edit3d.selection;
  while (n && i-- > 0) n = n->next;
  return n ? (selected3dDef *)n->element : NULL;
}

int ed3ddrawMirorPlane(vector3d *n, float *d) {
  selected3dDef *e1 = entryAt(0), *e2 = entryAt(1), *e3 = entryAt(2);
  if (!e1 || !e2 || !e3 || !e1->obj) return 0;
  const obj3dDef *mesh = &e1->obj->mesh;
  const selected3dDef *picks[3] = {e1, e2, e3};
  for (int i = 0; i < 3; i++)
    if (picks[i]->index < 0 || picks[i]->index >= mesh->nbPoints) return 0;
  const vector3d *v1 = &mesh->points[e1->index].local, *v2 = &mesh->points[e2->index].local,
                 *v3 = &mesh->points[e3->index].local;
  vector3d a, b, c;
  vectorSub(&a, v2, v1);
  vectorSub(&b, v2, v3);
  vectorCross(&c, &a, &b);
  float length = vectorLen(&c);
  /* collinear picks span no plane */
  if (!(length > 0) || !isfinite(length)) return 0;
  vectorScale(&c, 1 / length);
  *n = c;
  *d = vectorDot(&c, v2);
  return 1;
}

/* 1 when vertex v of the first entry's mesh is marked on the plane (n, d). */
static int marked(const vector3d *n, float d, int v) {
  const selected3dDef *e1 = entryAt(0), *e2 = entryAt(1), *e3 = entryAt(2);
  const obj3dDef *mesh = &e1->obj->mesh;
  if (v < 0 || v >= mesh->nbPoints || v == e1->index || v == e2->index || v == e3->index) return 0;
  return fabsf(vectorDot(n, &mesh->points[v].local) - d) < edit3d.mirorThickness;
}

int ed3ddrawMirorOnPlane(int vertex) {
  vector3d n;
  float d;
  return ed3ddrawMirorPlane(&n, &d) && marked(&n, d, vertex);
}

static void pickPress(const grObjDef *view, int x, int y) {
  selected3dDef *first = ed3dPickFirst();
  if (!first->obj) return;
  /* the box test is strict, the nearest in front of the eye wins */
  int v = ed3dPickVertex(view, &first->obj->mesh, x, y, 1);
  if (v < 0) return;
  selected3dDef *second = entryAt(1), *third = entryAt(2);
  if (!third) {
    if (v == first->index || (second && v == second->index)) return;
    addElem(&edit3d.selection, ed3dPickIndexEntry(first->obj, v));
  } else if (v != first->index && v != second->index && v != third->index) {
    third->index = second->index;
    second->index = first->index;
    first->index = v;
  }
  modelerUpdate();
}

static void thicknessEvent(int type, int x, const grObjDef *view) {
  ed3dMiroDragDef *d = &ed3dMiroDrag;
  char text[64];
  switch (type) {
    case grEvButtonDown:
      d->pressX = x;
      d->pressThickness = edit3d.mirorThickness;
      break;
    case grEvDrag:
      if (d->pressX < 0) break;
      edit3d.mirorThickness = fabsf((float)(x - d->pressX) * 0.05f + d->pressThickness);
      modelerUpdate();
      snprintf(text, sizeof text, "plane thickness :\n%g", edit3d.mirorThickness);
      ed3dToolText(view, text);
      break;
    case grEvButtonUp:
      if (d->pressX < 0) break;
      d->pressX = -1;
      addFfvalModelerLogFile("miror: set miror thickness : %g", edit3d.mirorThickness);
      break;
    default: break;
  }
}

int ed3ddrawMirorEv(int type, int x, int y, int key, grObjDef *view) {
  if (!edit3d.selection) return 1;
  if (type == grEvButton2Up) {
    ed3ddrawObjDefaultPopup(view, x, y);
    return 1;
  }
  if (edit3d.action == actionMirorSelect) {
    if (type == grEvButtonDown) pickPress(view, x, y);
  } else if (edit3d.action == actionMirorThickness) {
    if (type == grEvKey && key == '\r') {
      char preset[32];
      snprintf(preset, sizeof preset, "%g", edit3d.mirorThickness);
      /* an answer that is not a number changes nothing: read as 0 it would
         lose the thickness set, with no Cancel to take the slip back */
      if (ed3dToolAskFloat("Miror", "Plane thickness :", preset, &edit3d.mirorThickness)) modelerUpdate();
    } else {
      thicknessEvent(type, x, view);
    }
  }
  return 1;
}

void ed3ddrawMirorDraw(grObjDef *view) {
  vector3d n;
  float d;
  if (!ed3ddrawMirorPlane(&n, &d)) return;
  const obj3dDef *mesh = &ed3dPickFirst()->obj->mesh;
  ed3dToolDrawIn(view, MIROR_MARK_COLOR);
  for (int v = 0; v < mesh->nbPoints; v++) {
    if (!marked(&n, d, v)) continue;
    point3dDef q;
    int sx, sy;
    ed3dToolProject(view, &mesh->points[v].local, &q, &sx, &sy);
    putBox(sx, sy, boxWidth);
  }
}

void ed3ddrawMiroRegister(void) {
  ed3ddrawRegisterTool(actionMirorSelect, actionMirorSelect, ed3ddrawMirorEv);
  ed3ddrawRegisterTool(actionMirorThickness, actionMirorThickness, ed3ddrawMirorEv);
  ed3ddrawRegisterOverlay(actionMirorSelect, actionMirorSelect, ED3D_OVERLAY_AFTER_ORIGIN, ed3ddrawMirorDraw);
  ed3ddrawRegisterOverlay(actionMirorThickness, actionMirorThickness, ED3D_OVERLAY_AFTER_ORIGIN, ed3ddrawMirorDraw);
}
