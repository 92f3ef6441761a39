/* Size checks, new meshes, faces, outward orientation and finishing of the builders. */
#include "buildwork.h"

#include <limits.h>
#include <string.h>

#include "3dface.h"
#include "meshface.h"
#include "zkmem.h"

// Negative counts are refused before the size tests, which they would otherwise pass. A cube of
// quads is asked about as 8 vertices, 6 faces and 24 corners, since a corner shared by several
// faces counts once for each.
int buildFits(int64_t vertices, int64_t faces, int64_t corners) {
  if (vertices < 0 || faces < 0 || corners < 0) return 0;
  /* the edge list is built through one slot per corner: an edge record and a link */
  const int64_t slot = (int64_t)sizeof(segmentDef) + 8;
  // Dividing the limit instead of multiplying the count keeps the test itself from overflowing,
  // however large the 64-bit counts are.
  return vertices <= INT_MAX / (int64_t)sizeof(point3dDef) && faces <= INT_MAX / (int64_t)sizeof(face3dDef) &&
         corners <= INT_MAX / slot;
}

// A count of zero gives NULL, so a mesh built without normals has no normal array.
static point3dDef *zeroedPoints(int count) {
  if (count <= 0) return NULL;
  point3dDef *points = (point3dDef *)gMallocArray(count, sizeof(point3dDef));
  memset(points, 0, sizeof(point3dDef) * (size_t)count);
  return points;
}

obj3dDef *newBuildMesh(int nbPoints, int nbNormals, int nbFaces) {
  obj3dDef *mesh = (obj3dDef *)gMalloc((int)sizeof(obj3dDef));
  memset(mesh, 0, sizeof *mesh);
  mesh->nbPoints = nbPoints;
  mesh->points = zeroedPoints(nbPoints);
  mesh->nbNormals = nbNormals;
  mesh->normals = zeroedPoints(nbNormals);
  mesh->nbFaces = nbFaces;
  mesh->faces = newFace3d(nbFaces);
  return mesh;
}

// The old corner pointer is overwritten without being freed, so call this once per new face.
void buildFace(face3dDef *face, int count) {
  face->nbPoints = count;
  face->points = (int *)gMallocArray(count, sizeof(int));
}

// Corner order sets the facing: a, b, c counter-clockwise as seen from outside give the outward
// area vector that radialFlux counts as positive.
void buildTriangle(face3dDef *face, int a, int b, int c) {
  buildFace(face, 3);
  face->points[0] = a;
  face->points[1] = b;
  face->points[2] = c;
}

void buildQuad(face3dDef *face, int a, int b, int c, int d) {
  buildFace(face, 4);
  face->points[0] = a;
  face->points[1] = b;
  face->points[2] = c;
  face->points[3] = d;
}

// Call after the corners are filled in, because they are copied here. Normal i must belong to
// vertex i. The material is shared, not a copy for this face.
void buildSmoothFace(face3dDef *face) {
  face->normals = (int *)gMallocArray(face->nbPoints, sizeof(int));
  memcpy(face->normals, face->points, sizeof(int) * (size_t)face->nbPoints);
  face->material = &defaultSmoothMat;
  face->drawFunc = draw3dFacePhong;
}

/* The field's value at p, in double precision. */
static void radialField(const vector3d *p, const vector3d *axis, double out[3]) {
  // With axis (0, 0, 1) and p = (4, 2, 7), along is 7 and the field is (2, 1, 0). The axis must
  // have unit length, or the part along it is not fully removed.
  double along = (double)p->x * axis->x + (double)p->y * axis->y + (double)p->z * axis->z;
  out[0] = (p->x - along * axis->x) / 2;
  out[1] = (p->y - along * axis->y) / 2;
  out[2] = (p->z - along * axis->z) / 2;
}

/* The field is linear, so its flux through a flat triangle is its value at
   the centroid times the triangle's area vector; faces are fanned from
   their first corner. */
static double radialFlux(const obj3dDef *object, const vector3d *axis) {
  double flux = 0;
  for (int f = 0; f < object->nbFaces; f++) {
    const face3dDef *face = &object->faces[f];
    if (face->nbPoints < 3) continue;
    const vector3d *a = &object->points[face->points[0]].local;
    // A quad gives two triangles, corners 0 1 2 and 0 2 3.
    for (int k = 1; k + 1 < face->nbPoints; k++) {
      const vector3d *b = &object->points[face->points[k]].local;
      const vector3d *c = &object->points[face->points[k + 1]].local;
      double u[3] = {(double)b->x - a->x, (double)b->y - a->y, (double)b->z - a->z};
      double v[3] = {(double)c->x - a->x, (double)c->y - a->y, (double)c->z - a->z};
      double area[3] = {(u[1] * v[2] - u[2] * v[1]) / 2, (u[2] * v[0] - u[0] * v[2]) / 2,
                        (u[0] * v[1] - u[1] * v[0]) / 2};
      vector3d centroid = {(a->x + b->x + c->x) / 3, (a->y + b->y + c->y) / 3, (a->z + b->z + c->z) / 3};
      double field[3];
      radialField(&centroid, axis, field);
      flux += field[0] * area[0] + field[1] * area[1] + field[2] * area[2];
    }
  }
  return flux;
}

int buildTurnOutward(obj3dDef *object, const vector3d *axis) {
  // Written as a negated comparison so that a NaN flux, like a zero one, leaves the faces alone.
  if (!(radialFlux(object, axis) < 0)) return 0;
  // All faces turn together, so they must already agree with one another.
  for (int f = 0; f < object->nbFaces; f++) obj3dFlipFace(&object->faces[f]);
  return 1;
}

// Run this after buildTurnOutward, as the face planes depend on the final corner order.
obj3dDef *buildFinish(obj3dDef *object) {
  initObj3d(object);
  initSegObj3d(object, NULL);
  return object;
}
