/* The texture projector's guide in the 3D views: the handler moving, turning and sizing it, its drawing, the
 * re-projection after each change, and the script tool's handler. */
#include "3dedptxt.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "3dedobj.h"
#include "3dtxtobj.h"
#include "action3d.h"
#include "modlog.h"
#include "txtproj.h"
#include "zkbe_main.h"

ed3dPtxtDragDef ed3dPtxtDrag;

/* The name that begins the texts of the guide, and its colour. */
static const char *const PROJ_NAME = "txtProj";
enum { GUIDE_COLOR = 215 };

void ed3ddrawPtxtResetDrag(void) {
  // Clearing alone would leave mode 0, which means a move in progress, so -1 has to be written
  // afterwards.
  memset(&ed3dPtxtDrag, 0, sizeof ed3dPtxtDrag);
  ed3dPtxtDrag.mode = -1;
}

/* --- re-projection --- */

static float atLeastMin(float s) { return s >= ED3D_PROJ_MIN_SCALE ? s : ED3D_PROJ_MIN_SCALE; }

/* 1 when the projector is one of the object's. */
static int projectorOf(const editObj3dDef *obj, const textureProjectionDef *p) {
  // The projector is compared by address and not read, so a pointer that no longer belongs to the
  // object is rejected without being followed.
  if (!obj || !p) return 0;
  for (int i = 0; i < obj->nbTextureProjections; i++)
    if (obj->textureProjections && obj->textureProjections[i] == p) return 1;
  return 0;
}

// A null list means the whole mesh. Otherwise each element is a face number carried in the
// pointer, and numbers outside the mesh are skipped.
static void setGloss(obj3dDef *mesh, listDef *faces, int index) {
  if (!faces) {
    for (int f = 0; f < mesh->nbFaces; f++) mesh->faces[f].glossTexture = index;
    return;
  }
  for (listDef *node = faces; node; node = node->next) {
    int f = (int)(intptr_t)node->element;
    if (f >= 0 && f < mesh->nbFaces) mesh->faces[f].glossTexture = index;
  }
}

static vector3d rowOf(const matrix3d *m, int r) { return vector3d{m->m[r][0], m->m[r][1], m->m[r][2]}; }

// The caller must have checked the colour texture and its midmap, which are used here without a
// test. Row 0 of the projector's matrix serves as the reference direction and row 2 as the axis.
static void project(obj3dDef *mesh, textureProjectionDef *p) {
  midmapDef *map = p->colourTexture->midmap;
  vector3d ref = rowOf(&p->matrix, 0), axis = rowOf(&p->matrix, 2), centre = p->position.local;
  const vector3d *size = &p->size.local;
  switch (p->projType) {
    case TXTPROJ_PLANE: {
      plane3dDef plane;
      memset(&plane, 0, sizeof plane);
      plane.normal.local = axis;
      // This distance puts the plane through the centre: with axis (0, 0, 1) and centre (1, 2, 5)
      // it is 5.
      plane.d = vectorDot(&axis, &centre);
      texturePlaneObj3d(mesh, map, p->faces, &plane, &ref, &centre, 1 / size->x, 1 / size->y);
      break;
    }
    // The cylinder uses the z extent alone, and the sphere takes no extent at all.
    case TXTPROJ_CYLINDER:
      textureCylinderObj3d(mesh, map, p->faces, &axis, &ref, &centre, 1 / size->z, p->loops);
      break;
    case TXTPROJ_SPHERE: textureSphereObj3d(mesh, map, p->faces, &axis, &ref, &centre); break;
    // An unknown type leaves before the gloss step too, so the mesh stays entirely unchanged.
    default: return;
  }
  if (p->glossTexture && p->glossTexture->midmap && mesh->nbFaces > 0 && mesh->faces)
    setGloss(mesh, p->faces, obj3dTextureIndex(mesh, p->glossTexture->midmap));
}

void updateTextureProjection(edit3dDef *edit, drawObj3dDef *guide) {
  if (!guide) return;
  // The minimum is written back into the guide through this pointer, so the matrix, the projector
  // and later drags all work with the raised scale.
  vector3d *scale = &guide->position2.local;
  scale->x = atLeastMin(scale->x);
  scale->y = atLeastMin(scale->y);
  scale->z = atLeastMin(scale->z);
  matrix3d t, s, rs;
  matrixSetUnit(&t);
  t.m[0][3] = guide->position1.local.x;
  t.m[1][3] = guide->position1.local.y;
  t.m[2][3] = guide->position1.local.z;
  matrixSetUnit(&s);
  s.m[0][0] = scale->x;
  s.m[1][1] = scale->y;
  s.m[2][2] = scale->z;
  // The first factor acts first on a point: scale, then rotation, then translation. With scale 2,
  // no rotation and centre x = 5, a local x of 1 becomes 2 and then 7. In another order the centre
  // itself would be scaled or turned.
  matrix4x4Mul(&rs, &s, &guide->matrix2);
  matrix4x4Mul(&guide->matrix, &rs, &t);
  textureProjectionDef *p = edit->projection;
  // The guide's own matrix is already up to date here, so the guide can still be moved and drawn
  // when no projector belongs to the object.
  if (!projectorOf(edit->projObj, p)) return;
  p->position.local = guide->position1.local;
  p->matrix = guide->matrix2;
  // A scale of 2 gives an extent of 20. The smallest scale, 0.001, gives 0.01, which keeps the
  // reciprocals taken in project at 100 or below.
  p->size.local = {scale->x * 10, scale->y * 10, scale->z * 10};
  // Without a colour picture the new placement stays stored in the projector, but neither the
  // colour nor the gloss is applied to the mesh.
  if (!p->colourTexture || !p->colourTexture->midmap) return;
  project(&edit->projObj->mesh, p);
}

/* --- drawing --- */

static void handleAt(const drawObj3dDef *guide, int i, const matrix3d *m, vector3d *out) {
  // The placement is a parameter because hit tests use the guide's current matrix while drags
  // measure from the one saved at the press.
  pointTransform(out, &guide->handles[i].local, m);
}

static void pixelOf(const grObjDef *view, const drawObj3dDef *guide, const vector3d *local, int *x, int *y) {
  vector3d w;
  point3dDef q;
  pointTransform(&w, local, &guide->matrix);
  ed3dToolProject(view, &w, &q, x, y);
}

void ed3ddrawTextureProjDraw(grObjDef *view) {
  const drawObj3dDef *guide = edit3d.guideObj;
  if (!guide) return;
  // putLine and putBox take neither a window nor a colour, so both are chosen here before anything
  // is drawn.
  ed3dToolDrawIn(view, GUIDE_COLOR);
  const obj3dDef *mesh = guide->mesh;
  if (mesh && mesh->points) {
    // The mesh's segments are preferred. Without them the outline is taken from the faces, and the
    // modulo closes each one: a triangle gives 0-1, 1-2 and 2-0.
    if (mesh->nbSegments > 0 && mesh->segments) {
      for (int e = 0; e < mesh->nbSegments; e++) {
        int a = mesh->segments[e].p1, b = mesh->segments[e].p2, x1, y1, x2, y2;
        if (a < 0 || b < 0 || a >= mesh->nbPoints || b >= mesh->nbPoints) continue;
        pixelOf(view, guide, &mesh->points[a].local, &x1, &y1);
        pixelOf(view, guide, &mesh->points[b].local, &x2, &y2);
        putLine(x1, y1, x2, y2);
      }
    } else {
      for (int f = 0; f < mesh->nbFaces; f++) {
        const face3dDef *face = &mesh->faces[f];
        for (int k = 0; k < face->nbPoints; k++) {
          int a = face->points[k], b = face->points[(k + 1) % face->nbPoints], x1, y1, x2, y2;
          if (a < 0 || b < 0 || a >= mesh->nbPoints || b >= mesh->nbPoints) continue;
          pixelOf(view, guide, &mesh->points[a].local, &x1, &y1);
          pixelOf(view, guide, &mesh->points[b].local, &x2, &y2);
          putLine(x1, y1, x2, y2);
        }
      }
    }
  }
  for (int i = 0; i < guide->nbHandles && guide->handles; i++) {
    int x, y;
    pixelOf(view, guide, &guide->handles[i].local, &x, &y);
    putBox(x, y, boxWidth);
  }
}

/* --- the handler --- */

/* The handle under (x, y) (bounds included), tried centre, rotate, scale;
   -1 for none. */
static int handleHit(const grObjDef *view, const drawObj3dDef *guide, int x, int y) {
  // The index returned is used directly as drag mode, cursor index and log index, so the handle
  // order is fixed. Where handles overlap on the screen, the lower index wins.
  int count = guide->nbHandles < 3 ? guide->nbHandles : 3;
  for (int i = 0; i < count; i++) {
    vector3d p;
    handleAt(guide, i, &guide->matrix, &p);
    if (ed3dToolHandleHit(view, &p, x, y, 0)) return i;
  }
  return -1;
}

static void centreText(const grObjDef *view, const vector3d *c) {
  char text[256];
  snprintf(text, sizeof text, "%s center :\nx=%g\ny=%g\nz=%g", PROJ_NAME, (double)c->x, (double)c->y, (double)c->z);
  ed3dToolText(view, text);
}

/* v less its component along the unit f, made a unit vector. */
static void across(vector3d *v, const vector3d *f) {
  // For example v = (3, 0, 4) with f = (0, 0, 1) has the component (0, 0, 4) along f, which leaves
  // (3, 0, 0) and finally (1, 0, 0).
  vector3d along = *f;
  vectorScale(&along, vectorDot(v, f));
  vectorSub(v, v, &along);
  vectorNorm(v);
}

// Turns the guide about the viewing direction by the angle between the handle at the press and the
// pointer, both seen from the centre. Each event starts again from the saved rotation, so rounding
// does not build up during a drag.
static void rotateDrag(const grObjDef *view, drawObj3dDef *guide, int x, int y) {
  ed3dPtxtDragDef *d = &ed3dPtxtDrag;
  const matrix3d *w = &ed3ddrawOf(view)->worldToView;
  vector3d f = {w->m[2][0], w->m[2][1], w->m[2][2]}, c, h, q, s, v;
  vectorNorm(&f);
  handleAt(guide, 0, &d->startPlacement, &c);
  handleAt(guide, 1, &d->startPlacement, &h);
  vectorSub(&s, &h, &c);
  across(&s, &f);
  ed3dToolMapBack(view, &h, x, y, 0, &q);
  vectorSub(&v, &q, &c);
  across(&v, &f);
  int angle = ed3dToolAngle(&s, &v, &f);
  matrix3d turn;
  axeRotate(&f, angle, &turn);
  // matrix2 holds the orientation alone. The centre lives in position1, and
  // updateTextureProjection adds it, so the turn must bring no translation.
  turn.m[0][3] = turn.m[1][3] = turn.m[2][3] = 0;
  matrix4x4Mul(&guide->matrix2, &d->startRotation, &turn);
  updateTextureProjection(&edit3d, guide);
  modelerUpdate();
  char text[64];
  snprintf(text, sizeof text, "%s rotation :\nangle=%d", PROJ_NAME, angle);
  ed3dToolText(view, text);
}

// On each axis the scale saved at the press is multiplied by how far the pointer is from the
// centre compared with the handle. With the centre at 0, the handle at 10, the pointer at 15 and a
// start scale of 2, the result is 3; a pointer at -15 gives 3 as well.
static void scaleDrag(const grObjDef *view, drawObj3dDef *guide, int x, int y) {
  ed3dPtxtDragDef *d = &ed3dPtxtDrag;
  vector3d c, h, q;
  handleAt(guide, 0, &d->startPlacement, &c);
  handleAt(guide, 2, &d->startPlacement, &h);
  ed3dToolMapBack(view, &h, x, y, 1, &q);
  const float from[3] = {c.x, c.y, c.z}, to[3] = {h.x, h.y, h.z}, at[3] = {q.x, q.y, q.z};
  const float start[3] = {d->startScale.x, d->startScale.y, d->startScale.z};
  float scale[3];
  // Where the handle and the centre share a coordinate the ratio would divide by zero, so that
  // axis keeps its start scale.
  for (int a = 0; a < 3; a++)
    scale[a] = atLeastMin(to[a] == from[a] ? start[a] : start[a] * fabsf((at[a] - from[a]) / (to[a] - from[a])));
  guide->position2.local = {scale[0], scale[1], scale[2]};
  updateTextureProjection(&edit3d, guide);
  modelerUpdate();
  char text[256];
  snprintf(text, sizeof text, "%s scale :\nx=%g\ny=%g\nz=%g", PROJ_NAME, (double)(scale[0] / 10),
           (double)(scale[1] / 10), (double)(scale[2] / 10));
  ed3dToolText(view, text);
}

int ed3ddrawTextureProjEv(int type, int x, int y, int, grObjDef *view) {
  ed3dPtxtDragDef *d = &ed3dPtxtDrag;
  // Handled before the guide is checked, so the popup also opens when there is no guide.
  if (type == grEvButton2Up) {
    ed3ddrawObjDefaultPopup(view, x, y);
    return 1;
  }
  drawObj3dDef *guide = edit3d.guideObj;
  // Three handles are required because the turning and sizing drags read handles 1 and 2 without a
  // further check.
  if (!guide || !guide->handles || guide->nbHandles < 3) return 1;
  static const int cursors[3] = {CURSOR_MOVE, CURSOR_ROTATE, CURSOR_SCALE};
  static const char *const logs[3] = {"tmpObject: move", "tmpObject: rotate", "tmpObject: scale"};
  switch (type) {
    case grEvMove: {
      int hit = handleHit(view, guide, x, y);
      modelerSetCursor(hit < 0 ? CURSOR_DEFAULT : cursors[hit]);
      break;
    }
    case grEvButtonDown: {
      int hit = handleHit(view, guide, x, y);
      if (hit < 0) break;
      addModelerLogFile(logs[hit]);
      d->mode = hit;
      // All three start values are taken at the press, whatever the mode. Turning and sizing
      // compute from them and not from the previous drag event.
      d->startPlacement = guide->matrix;
      d->startRotation = guide->matrix2;
      d->startScale = guide->position2.local;
      ed3ddrawDraw(view);
      if (hit == 0) {
        vector3d t = {d->startPlacement.m[0][3], d->startPlacement.m[1][3], d->startPlacement.m[2][3]};
        centreText(view, &t);
      }
      break;
    }
    case grEvDrag:
      // The move needs no start value: the point under the pointer, found from the present centre,
      // becomes the new centre. With mode -1 no branch applies, so a drag that did not begin on a
      // handle changes nothing.
      if (d->mode == 0) {
        vector3d q;
        ed3dToolMapBack(view, &guide->position1.local, x, y, 1, &q);
        guide->position1.local = q;
        updateTextureProjection(&edit3d, guide);
        modelerUpdate();
        centreText(view, &q);
      } else if (d->mode == 1) {
        rotateDrag(view, guide, x, y);
      } else if (d->mode == 2) {
        scaleDrag(view, guide, x, y);
      }
      break;
    // Every drag event has already updated the guide and the projector, so the release has nothing
    // left to apply.
    case grEvButtonUp: d->mode = -1; break;
    default: break;
  }
  return 1;
}

int ed3ddrawScriptModifierEv(int type, int x, int y, int, grObjDef *view) {
  if (type == grEvButton2Up) ed3ddrawObjDefaultPopup(view, x, y);
  return 1;
}

void ed3ddrawPtxtRegister(void) {
  // The reset comes first because a zeroed drag state would read as a move already under way.
  ed3ddrawPtxtResetDrag();
  ed3ddrawRegisterTool(actionTextureProj, actionTextureProj, ed3ddrawTextureProjEv);
  ed3ddrawRegisterTool(actionScriptModifier, actionScriptModifier, ed3ddrawScriptModifierEv);
  ed3ddrawRegisterOverlay(actionTextureProj, actionTextureProj, ED3D_OVERLAY_AFTER_ORIGIN, ed3ddrawTextureProjDraw);
}
