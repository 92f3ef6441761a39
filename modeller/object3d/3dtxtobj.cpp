/* Texture positions of faces projected from a plane, a cylinder or a sphere. */
#include "3dtxtobj.h"

#include <limits.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#include "3dface.h"
#include "fixed.h"
#include "zkmem.h"

/* Float to int truncating toward zero, held within the int range (NaN 0). */
static int64_t truncated(float x) {
  if (!(x == x)) return 0;
  if (x >= 2147483647.0f) return INT_MAX;
  if (x <= -2147483648.0f) return INT_MIN;
  return (int64_t)x;
}

static int intOf(int64_t x) { return x > INT_MAX ? INT_MAX : x < INT_MIN ? INT_MIN : (int)x; }

int obj3dTextureIndex(obj3dDef *mesh, midmapDef *map) {
  for (int i = 0; i < mesh->nbTextures; i++)
    if (mesh->textures && mesh->textures[i] == map) return i;
  midmapDef **textures = (midmapDef **)gMallocArray((mesh->nbTextures + 1), sizeof(midmapDef *));
  if (mesh->nbTextures > 0 && mesh->textures)
    memcpy(textures, mesh->textures, (size_t)mesh->nbTextures * sizeof(midmapDef *));
  textures[mesh->nbTextures] = map;
  if (mesh->textures) gFree(mesh->textures);
  mesh->textures = textures;
  return mesh->nbTextures++;
}

/* Points the face at texture index and gives it new, unfilled positions. */
static texturePosDef *retexture(face3dDef *face, int index) {
  if (face->texturePos) gFree(face->texturePos);
  face->texturePos = (texturePosDef *)gMallocArray(face->nbPoints, sizeof(texturePosDef));
  face->drawFunc = draw3dFaceTexture;
  face->texture = index;
  return face->texturePos;
}

/* A projected face: a valid index whose corners all name vertices, and
   whose texture positions one block can hold (a face of more corners
   stays as it was). */
static face3dDef *selectedFace(obj3dDef *mesh, int index) {
  if (index < 0 || index >= mesh->nbFaces) return NULL;
  face3dDef *face = &mesh->faces[index];
  if (face->nbPoints <= 0 || !face->points || !gArrayFits(face->nbPoints, sizeof(texturePosDef))) return NULL;
  for (int k = 0; k < face->nbPoints; k++)
    if (face->points[k] < 0 || face->points[k] >= mesh->nbPoints) return NULL;
  return face;
}

/* Calls project(face, data) for every selected face. */
typedef void (*projectFaceFunc)(obj3dDef *mesh, face3dDef *face, int index, const void *data);

static void forSelectedFaces(obj3dDef *mesh, listDef *faces, int texture, projectFaceFunc project, const void *data) {
  if (!faces) {
    for (int i = 0; i < mesh->nbFaces; i++) {
      face3dDef *face = selectedFace(mesh, i);
      if (face) project(mesh, face, texture, data);
    }
    return;
  }
  for (listDef *node = faces; node; node = node->next) {
    face3dDef *face = selectedFace(mesh, (int)(intptr_t)node->element);
    if (face) project(mesh, face, texture, data);
  }
}

static int meshUsable(const obj3dDef *mesh, const midmapDef *map) {
  return mesh && map && mesh->nbFaces > 0 && mesh->faces && mesh->nbPoints > 0 && mesh->points;
}

/* ---- plane ---- */

typedef struct {
  const plane3dDef *plane;
  const vector3d *axis;
  vector3d vdir, origin;
  int halfW, halfH;
  float su, sv;
} planeProjectionDef;

/* p moved onto the plane along its normal. */
static void ontoPlane(vector3d *out, const vector3d *p, const plane3dDef *plane) {
  const vector3d *n = &plane->normal.local;
  float s = plane->d - vectorDot(n, p);
  out->x = p->x + n->x * s;
  out->y = p->y + n->y * s;
  out->z = p->z + n->z * s;
}

static void planeFace(obj3dDef *mesh, face3dDef *face, int texture, const void *data) {
  const planeProjectionDef *pp = (const planeProjectionDef *)data;
  texturePosDef *pos = retexture(face, texture);
  for (int k = 0; k < face->nbPoints; k++) {
    vector3d on, rel;
    ontoPlane(&on, &mesh->points[face->points[k]].local, pp->plane);
    vectorSub(&rel, &on, &pp->origin);
    pos[k].u = intOf(pp->halfW + truncated(pp->su * vectorDot(pp->axis, &rel)));
    pos[k].v = intOf(pp->halfH + truncated(pp->sv * vectorDot(&pp->vdir, &rel)));
  }
}

void texturePlaneObj3d(obj3dDef *mesh, midmapDef *map, listDef *faces, plane3dDef *plane, vector3d *axis,
                       const vector3d *origin, float scaleU, float scaleV) {
  if (!meshUsable(mesh, map) || !plane || !axis || !origin) return;
  vector3d *normal = &plane->normal.local;
  vectorNorm(axis);
  vectorNorm(normal);
  if (fabsf(vectorDot(normal, axis)) > 0.999f) return;
  planeProjectionDef pp;
  pp.plane = plane;
  pp.axis = axis;
  vectorCross(&pp.vdir, normal, axis);
  vectorNorm(&pp.vdir);
  ontoPlane(&pp.origin, origin, plane);
  int texture = obj3dTextureIndex(mesh, map);
  pp.halfW = map->width / 2;
  pp.halfH = map->height / 2;
  pp.su = map->width * scaleU;
  pp.sv = map->height * scaleV;
  forSelectedFaces(mesh, faces, texture, planeFace, &pp);
}

/* ---- angles around an axis ---- */

/* Angle of unit vector a from unit vector b in degrees, negative on the
   side opposite s. */
static float signedAngle(const vector3d *a, const vector3d *b, const vector3d *s) {
  float c = vectorDot(a, b);
  if (c >= 1) return 0;
  if (c <= -1) return 180;
  float angle = floatArcCos(c);
  return angle != 0 && vectorDot(a, s) < 0 ? -angle : angle;
}

/* Angle 0..360 of unit vector r from ref around the axis (q = axis x ref). */
static float baseAngle(const vector3d *r, const vector3d *ref, const vector3d *q) {
  float c = vectorDot(r, ref);
  if (c >= 1) return 0;
  if (c <= -1) return 180;
  float angle = floatArcCos(c);
  return angle != 0 && vectorDot(r, q) < 0 ? 360 - angle : angle;
}

/* Unit direction from the axis through o to p, perpendicular to the axis;
   zero for a point on the axis. */
static void radialDirection(vector3d *out, const vector3d *p, const vector3d *o, const vector3d *axis) {
  vector3d rel, along = *axis;
  vectorSub(&rel, p, o);
  vectorScale(&along, vectorDot(&rel, axis));
  vectorSub(out, &rel, &along);
  vectorNorm(out);
}

/* The unit vector axis x r. */
static void sideOf(vector3d *out, const vector3d *axis, const vector3d *r) {
  vectorCross(out, axis, r);
  vectorNorm(out);
}

typedef struct {
  const vector3d *axis, *ref, *origin;
  vector3d q;
  int width, height;
  float sv, repeatU;
} roundProjectionDef;

/* The angle of every corner of the face around the axis, run on from the
   corner with the smallest angle (below 0) from corner 0, so that a face
   across the reference direction does not jump back. angles holds
   face->nbPoints values. */
static void unwrapFace(const obj3dDef *mesh, const face3dDef *face, const roundProjectionDef *rp, float *angles) {
  vector3d r0, s0, r, s;
  radialDirection(&r0, &mesh->points[face->points[0]].local, rp->origin, rp->axis);
  sideOf(&s0, rp->axis, &r0);
  int start = 0;
  float smallest = 0;
  for (int k = 1; k < face->nbPoints; k++) {
    radialDirection(&r, &mesh->points[face->points[k]].local, rp->origin, rp->axis);
    float a = signedAngle(&r, &r0, &s0);
    if (a < smallest) {
      smallest = a;
      start = k;
    }
  }
  vector3d rs;
  radialDirection(&rs, &mesh->points[face->points[start]].local, rp->origin, rp->axis);
  sideOf(&s, rp->axis, &rs);
  float base = baseAngle(&rs, rp->ref, &rp->q);
  for (int k = 0; k < face->nbPoints; k++) {
    radialDirection(&r, &mesh->points[face->points[k]].local, rp->origin, rp->axis);
    angles[k] = base + signedAngle(&r, &rs, &s);
  }
}

/* Corner angles of faces of up to this many corners stay on the stack. */
#define UNWRAP_STACK 64

static float *angleBuffer(float *stackBuffer, int n) {
  return n <= UNWRAP_STACK ? stackBuffer : (float *)gMallocArray(n, sizeof(float));
}

static void releaseAngles(float *angles, float *stackBuffer) {
  if (angles != stackBuffer) gFree(angles);
}

static void cylinderFace(obj3dDef *mesh, face3dDef *face, int texture, const void *data) {
  const roundProjectionDef *rp = (const roundProjectionDef *)data;
  float stackBuffer[UNWRAP_STACK];
  float *angles = angleBuffer(stackBuffer, face->nbPoints);
  unwrapFace(mesh, face, rp, angles);
  texturePosDef *pos = retexture(face, texture);
  for (int k = 0; k < face->nbPoints; k++) {
    vector3d rel;
    vectorSub(&rel, &mesh->points[face->points[k]].local, rp->origin);
    float h = vectorDot(&rel, rp->axis);
    pos[k].u = intOf(truncated(rp->repeatU * angles[k] * (rp->width - 1) / 359));
    pos[k].v = intOf(truncated(rp->sv * h) + rp->height / 2);
  }
  releaseAngles(angles, stackBuffer);
}

void textureCylinderObj3d(obj3dDef *mesh, midmapDef *map, listDef *faces, vector3d *axis, vector3d *ref,
                          const vector3d *origin, float scaleV, float repeatU) {
  if (!meshUsable(mesh, map) || !axis || !ref || !origin) return;
  vectorNorm(axis);
  vectorNorm(ref);
  if (fabsf(vectorDot(axis, ref)) > 0.999f) return;
  roundProjectionDef rp;
  rp.axis = axis;
  rp.ref = ref;
  rp.origin = origin;
  sideOf(&rp.q, axis, ref);
  int texture = obj3dTextureIndex(mesh, map);
  rp.width = map->width;
  rp.height = map->height;
  rp.sv = map->height * scaleV;
  rp.repeatU = repeatU;
  forSelectedFaces(mesh, faces, texture, cylinderFace, &rp);
}

static void sphereFace(obj3dDef *mesh, face3dDef *face, int texture, const void *data) {
  const roundProjectionDef *rp = (const roundProjectionDef *)data;
  float stackBuffer[UNWRAP_STACK];
  float *angles = angleBuffer(stackBuffer, face->nbPoints);
  unwrapFace(mesh, face, rp, angles);
  texturePosDef *pos = retexture(face, texture);
  for (int k = 0; k < face->nbPoints; k++) {
    vector3d d;
    vectorSub(&d, &mesh->points[face->points[k]].local, rp->origin);
    if (vectorLen(&d) == 0) {
      pos[k].u = pos[k].v = 0;
      continue;
    }
    vectorNorm(&d);
    float c = vectorDot(&d, rp->axis);
    if (fabsf(c) < 1) {
      pos[k].u = intOf(truncated((rp->width - 1) * angles[k] / 360));
      pos[k].v = intOf(truncated((rp->height - 1) * floatArcCos(c) / 180));
    } else {
      pos[k].u = intOf(truncated((rp->width - 1) * 0.5f));
      pos[k].v = c > 0 ? 0 : rp->height - 1;
    }
  }
  releaseAngles(angles, stackBuffer);
}

void textureSphereObj3d(obj3dDef *mesh, midmapDef *map, listDef *faces, const vector3d *axis, const vector3d *ref,
                        const vector3d *centre) {
  if (!meshUsable(mesh, map) || !axis || !ref || !centre) return;
  roundProjectionDef rp;
  rp.axis = axis;
  rp.ref = ref;
  rp.origin = centre;
  /* Only the side of q matters here, so it is not normalised. */
  vectorCross(&rp.q, axis, ref);
  int texture = obj3dTextureIndex(mesh, map);
  rp.width = map->width;
  rp.height = map->height;
  rp.sv = 0;
  rp.repeatU = 0;
  forSelectedFaces(mesh, faces, texture, sphereFace, &rp);
}

void obj3dVertexOfFaceList(obj3dDef *mesh, listDef *faces, int *count, point3dDef ***vertices) {
  *count = 0;
  *vertices = NULL;
  if (!mesh || mesh->nbPoints <= 0 || !mesh->points) return;
  unsigned char *used = (unsigned char *)gMalloc(mesh->nbPoints);
  memset(used, 0, (size_t)mesh->nbPoints);
  for (listDef *node = faces; node; node = node->next) {
    const face3dDef *face = selectedFace(mesh, (int)(intptr_t)node->element);
    for (int k = 0; face && k < face->nbPoints; k++) used[face->points[k]] = 1;
  }
  int n = 0;
  for (int i = 0; i < mesh->nbPoints; i++) n += used[i];
  if (n > 0) {
    *vertices = (point3dDef **)gMallocArray(n, sizeof(point3dDef *));
    for (int i = 0, at = 0; i < mesh->nbPoints; i++)
      if (used[i]) (*vertices)[at++] = &mesh->points[i];
  }
  *count = n;
  gFree(used);
}
