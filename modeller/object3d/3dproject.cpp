/* Object transforms with the facing test, the two projections and the
   per-object light preparation. */
#include <math.h>

#include "3dproject.h"
#include "3drender.h"
#include "canvasdraw.h"
#include "zksys.h"

/* 1 when the face turns towards the camera at the origin. Corners nearly
   edge-on (|c . n| <= 0.01) pass the decision to the next corner. */
static int faceFacing(const face3dDef *face, const point3dDef *vertices, const vector3d *n, int space) {
  if (face->nbPoints <= 0 || !face->points) return 0;
  const vector3d *c[3];
  // At most three corners are consulted, and c holds only k pointers, so the tests below must
  // return before reaching one that was not set.
  int k = face->nbPoints < 3 ? face->nbPoints : 3;
  for (int i = 0; i < k; i++) {
    const point3dDef *p = &vertices[face->points[i]];
    c[i] = space ? &p->view : &p->world;
  }
  // With the camera at the origin a corner is also the view ray to it, so a negative dot product
  // means the normal points back at the camera: corner (0, 0, 10) with normal (0, 0, -1) gives
  // -10, visible.
  float d0 = vectorDot(c[0], n);
  if (fabsf(d0) > 0.01f || face->nbPoints == 1) return d0 < 0.0f;
  float d1 = vectorDot(c[1], n);
  if (fabsf(d1) > 0.01f || face->nbPoints == 2) return d1 < 0.0f;
  // The last corner decides without a threshold, and an exact 0 counts as visible.
  return vectorDot(c[2], n) <= 0.0f;
}

/* Sphere centres carried along: at least the first, which stands for the
   object's centre in the light preparation even when no sphere was built. */
static int centreCount(const obj3dDef *object) {
  int n = object->nbSpheres;
  return n < 1 ? 1 : n > 3 ? 3 : n;
}

typedef point3dDef *(*vertexTransformFunc)(point3dDef *p, const matrix3d *m);

// Shared body of the three public transforms. The two functions pick which position is read and
// which is written; space tells the facing test which result to read, 1 for view and 0 for world,
// so it must match them.
static int transformAll(obj3dDef *object, const matrix3d *m, vertexTransformFunc point, vertexTransformFunc vector,
                        int space) {
  int start = getTime();
  for (int i = 0; i < object->nbPoints; i++) point(&object->points[i], m);
  for (int i = 0; i < object->nbNormals; i++) vector(&object->normals[i], m);
  for (int i = 0, n = centreCount(object); i < n; i++) point(&object->sphereCentres[i], m);
  for (int i = 0; i < object->nbFaces; i++) {
    face3dDef *face = &object->faces[i];
    // The vertices are already transformed here, as faceFacing needs both the corners and the
    // normal in the target space.
    vector(&face->normal, m);
    face->visible = faceFacing(face, object->points, space ? &face->normal.view : &face->normal.world, space);
  }
  int elapsed = time3dSince(start);
  time3d.transform += elapsed;
  return elapsed;
}

int object3dToView(obj3dDef *object, const matrix3d *localToView) {
  return transformAll(object, localToView, pointLVTransform, vectorLVTransform, 1);
}

int object3dToWorld(obj3dDef *object, const matrix3d *localToWorld) {
  return transformAll(object, localToWorld, pointLWTransform, vectorLWTransform, 0);
}

int object3dWorldToView(obj3dDef *object, const matrix3d *worldToView) {
  // Reads the world positions, so object3dToWorld must have filled them first.
  return transformAll(object, worldToView, pointWVTransform, vectorWVTransform, 1);
}

/* Light, direction to it, fall-off distance and fog, once per object from
   its first sphere centre. */
static void prepareLight(obj3dDef *object, light3dDef *light) {
  if (!light) light = lib3dCameraLight();
  const vector3d *c = &object->sphereCentres[0].view;
  object->light = light;
  // An object centred beyond the fog end gets level 0 and fog 0 on its faces, hidden ones
  // included, and its light direction is not updated.
  if (c->z > lib3d.fogEnd) {
    object->fog = 0.0f;
    for (int i = 0; i < object->nbNormals; i++) object->normals[i].view.z = 0.0f;
    for (int i = 0; i < object->nbFaces; i++) {
      face3dDef *face = &object->faces[i];
      face->level = 0;
      face->light = light;
      face->fog = 0.0f;
    }
    return;
  }
  vector3d l;
  vectorSub(&l, &light->position.view, c);
  // The squared distance must be taken before l is normalised: l = (3, 4, 0) gives 25, and
  // afterwards its length is 1. Without a fall-off range the field keeps its old value.
  if (light->fallOffStart >= 0.0f && light->fallOffEnd > 0.0f) object->lightDist2 = vectorDot(&l, &l);
  vectorNorm(&l);
  object->lightDir.local = l;
  object->lightDir.view = l;
  float g = 1.0f;
  if (c->z > lib3d.fogStart) {
    // Here fogStart < z <= fogEnd, so the divisor is not 0. With start 100 and end 200, z = 150
    // gives -50 / -100 = 0.5; 1 means no fog and 0 full fog.
    g = (c->z - lib3d.fogEnd) / (lib3d.fogStart - lib3d.fogEnd);
    if (!(g > 0.0f)) g = 0.0f;
    if (g > 1.0f) g = 1.0f;
  }
  object->fog = g;
  for (int i = 0; i < object->nbFaces; i++) {
    face3dDef *face = &object->faces[i];
    if (face->visible) {
      face->light = light;
      face->fog = g;
    }
  }
}

/* A vertex at depth 0 goes far off screen instead of dividing by zero. */
static inline float offScreen(float v) { return v >= 0.0f ? 1024.0f : -1024.0f; }

int projectObject3d(obj3dDef *object, light3dDef *light) {
  int start = getTime();
  float fov = lib3d.fov;
  for (int i = 0; i < object->nbPoints; i++) {
    vector3d *v = &object->points[i].view;
    if (v->z != 0.0f) {
      // Only x and y are replaced; z stays the view depth that zsortFace3d averages later. With
      // fov 256 and z = 64, f is 4 and x = 10 becomes 40.
      float f = fov / v->z;
      v->x *= f;
      v->y *= f;
    } else {
      v->x = offScreen(v->x);
      v->y = offScreen(v->y);
    }
  }
  prepareLight(object, light);
  int elapsed = time3dSince(start);
  time3d.project += elapsed;
  return elapsed;
}

int projectIsoObject3d(obj3dDef *object, light3dDef *light) {
  int start = getTime();
  // In a parallel projection the view rays all run along z, so the sign of the normal's z is
  // enough. This replaces the perspective answer left by object3dToView, and must come before
  // prepareLight, which reads visible.
  for (int i = 0; i < object->nbFaces; i++) object->faces[i].visible = object->faces[i].normal.view.z <= 0.0f;
  float scale = lib3d.isoScale;
  for (int i = 0; i < object->nbPoints; i++) {
    object->points[i].view.x *= scale;
    object->points[i].view.y *= scale;
  }
  prepareLight(object, light);
  int elapsed = time3dSince(start);
  time3d.project += elapsed;
  return elapsed;
}

/* A screen position as an int, far positions held where lineCanvas clips
   them away. */
static inline int screenInt(float v) {
  // Written as a negated test so that a value that is not a number also lands here; converting
  // that or an out-of-range float to int is undefined.
  if (!(v > -1e6f)) return -1000000;
  return v > 1e6f ? 1000000 : (int)v;
}

void drawPoly(const face3dDef *face, const point3dDef *vertices) {
  if (!lib3d.canvas || face->nbPoints <= 0) return;
  int n = face->nbPoints;
  for (int i = 0; i < n; i++) {
    const vector3d *a = &vertices[face->points[i]].view;
    // The modulo joins the last corner back to the first, closing the outline.
    const vector3d *b = &vertices[face->points[(i + 1) % n]].view;
    lineCanvas(lib3d.canvas, screenInt(a->x + lib3d.centerX), screenInt(a->y + lib3d.centerY),
               screenInt(b->x + lib3d.centerX), screenInt(b->y + lib3d.centerY), 0);
  }
}

void transformObject(obj3dDef *object, const matrix3d *m) {
  for (int i = 0; i < object->nbPoints; i++) {
    // Copied first because pointTransform needs its input and output to be distinct; the normals
    // below do the same.
    point3d p = object->points[i].local;
    pointTransform(&object->points[i].local, &p, m);
  }
  for (int i = 0; i < object->nbNormals; i++) {
    vector3d v = object->normals[i].local;
    // Normalised again because a scale in m changes the length; only the 3x3 part applies, so
    // translation does not bend a normal.
    vectorNorm(vectorTransform(&object->normals[i].local, &v, m));
  }
  // Both are derived from the local vertices, so they must follow the loops above.
  initObj3dNormal(object);
  initObj3dBoundingSphere(object);
}
