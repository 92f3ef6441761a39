/* Boxes, cylinders, spheres, grids, pyramids, cones, tori, shape faces and raster height fields. */
#include "3dprim.h"

#include <string.h>

#include "2dshapfc.h"
#include "3dsweep.h"
#include "buildwork.h"
#include "fixed.h"
#include "highfild.h"
#include "zkmem.h"

/* Whole degrees of a full turn and of a half turn. */
#define PRIM_TURN_STEPS 360
#define PRIM_HALF_TURN_STEPS 180

static const vector3d zAxis = {0, 0, 1};

// Arguments are evaluated once, and in between the lower bound is tested first. The builders use
// these two to correct counts rather than refuse them.
static int atLeast(int value, int least) { return value < least ? least : value; }
static int between(int value, int least, int most) { return value < least ? least : value > most ? most : value; }

/* --- box --- */

typedef struct {
  int nx, ny, nz, ring; /* ring: vertices per ring, 2 (nx + ny) */
} boxGridDef;

/* The vertex at (x_l, y_m) on the top (ring 0) or the bottom (ring nz):
   a ring vertex on the border, an inner point otherwise. */
static int boxVertex(const boxGridDef *g, int l, int m, int bottom) {
  // p counts counter-clockwise round the border from the corner l = 0, m = 0. With nx = 2 and ny =
  // 1 the ring has 6 places, and l = 1, m = 1 gives 2 + 1 + (2 - 1) = 4. The test of m == 0 must
  // come before l == 0: at the starting corner the last border formula would give a full ring
  // instead of 0.
  int p;
  if (m == 0)
    p = l;
  else if (l == g->nx)
    p = g->nx + m;
  else if (m == g->ny)
    p = g->nx + g->ny + (g->nx - l);
  else if (l == 0)
    p = 2 * g->nx + g->ny + (g->ny - m);
  else {
    // Inner points follow all nz + 1 rings, row by row in m, first the top block and then the
    // bottom one of equal size. For nx = ny = 3 and nz = 1 the top block starts at 24, so l = m =
    // 2 is 27 on the top and 31, the last vertex, on the bottom.
    int inner = (g->nz + 1) * g->ring + (m - 1) * (g->nx - 1) + (l - 1);
    return bottom ? inner + (g->nx - 1) * (g->ny - 1) : inner;
  }
  return (bottom ? g->nz * g->ring : 0) + p;
}

obj3dDef *build3dCube(const vector3d *size, int nx, int ny, int nz) {
  if (!size) return NULL;
  boxGridDef g = {atLeast(nx, 1), atLeast(ny, 1), atLeast(nz, 1), 0};
  // Counts are worked out in 64 bits and narrowed only after buildFits has accepted them. The
  // vertices are always two more than the faces: an undivided box has 6 faces and 8 vertices.
  int64_t ring = 2 * ((int64_t)g.nx + g.ny);
  int64_t vertices = 2 * ((int64_t)g.nx * g.ny + (int64_t)g.nx * g.nz + (int64_t)g.ny * g.nz + 1);
  int64_t faces = 2 * ((int64_t)g.nx * g.ny + (int64_t)g.nx * g.nz + (int64_t)g.ny * g.nz);
  if (!buildFits(vertices, faces, 4 * faces)) return NULL;
  // Needed before the first boxVertex call, which reads it. With nz at least 1 it never exceeds
  // the vertex count checked above.
  g.ring = (int)ring;

  obj3dDef *o = newBuildMesh((int)vertices, 0, (int)faces);
  float X = size->x, Y = size->y, Z = size->z;
  for (int j = 0; j <= g.nz; j++) {
    float z = Z / 2 - (float)j * Z / (float)g.nz;
    for (int l = 0; l <= g.nx; l++)
      for (int m = 0; m <= g.ny; m++) {
        /* the rings between top and bottom have no inner points */
        if (j > 0 && j < g.nz && l > 0 && l < g.nx && m > 0 && m < g.ny) continue;
        // Top and bottom take all their points from boxVertex. A level in between holds border
        // points only, so its number is the top's ring number moved down by j rings; an inner
        // number moved this way would hit another vertex, hence the skip above.
        int v = j == g.nz ? boxVertex(&g, l, m, 1) : boxVertex(&g, l, m, 0) + j * g.ring;
        o->points[v].local = {X / 2 - (float)l * X / (float)g.nx, Y / 2 - (float)m * Y / (float)g.ny, z};
      }
  }
  int f = 0;
  for (int j = 0; j < g.nz; j++)
    for (int p = 0; p < g.ring; p++) {
      int p1 = (p + 1) % g.ring;
      // Down, along and up again is counter-clockwise seen from outside, given positive sizes. The
      // p1 of the last vertex wraps to 0 and closes the band.
      buildQuad(&o->faces[f++], j * g.ring + p, (j + 1) * g.ring + p, (j + 1) * g.ring + p1, j * g.ring + p1);
    }
  for (int l = 0; l < g.nx; l++)
    for (int m = 0; m < g.ny; m++)
      buildQuad(&o->faces[f++], boxVertex(&g, l, m, 0), boxVertex(&g, l + 1, m, 0), boxVertex(&g, l + 1, m + 1, 0),
                boxVertex(&g, l, m + 1, 0));
  // The bottom cells visit m before l, the reverse of the top cells, so that they face down.
  for (int l = 0; l < g.nx; l++)
    for (int m = 0; m < g.ny; m++)
      buildQuad(&o->faces[f++], boxVertex(&g, l, m, 1), boxVertex(&g, l, m + 1, 1), boxVertex(&g, l + 1, m + 1, 1),
                boxVertex(&g, l + 1, m, 1));
  // One negative size mirrors the box and reverses the sense of every face written above. The
  // turning comes before buildFinish so that the face planes belong to the final corner order.
  buildTurnOutward(o, &zAxis);
  return buildFinish(o);
}

/* --- cylinder and sphere --- */

obj3dDef *build3dCylinder(float radius, float height, int bands, int sides, int topCap, int bottomCap) {
  int b = atLeast(bands, 1), n = between(sides, 3, PRIM_TURN_STEPS);
  int caps = (topCap != 0) + (bottomCap != 0);
  int64_t vertices = (int64_t)n * (b + 1), sideFaces = (int64_t)b * n;
  if (!buildFits(vertices, sideFaces + caps, 4 * sideFaces + (int64_t)caps * n)) return NULL;

  int V = (int)vertices;
  obj3dDef *o = newBuildMesh(V, V, (int)sideFaces + caps);
  // With a negative radius each point lies opposite its angle, so the normal needs the same change
  // of sign to keep pointing away from the axis.
  float outward = radius < 0 ? -1.0f : 1.0f;
  for (int i = 0; i < n; i++) {
    // Integer division drops the fraction: 7 sides stand at 0, 51, 102, 154, 205, 257 and 308
    // degrees. Beyond 360 sides neighbours would share an angle and their quadrangles would have
    // no width.
    int theta = i * 360 / n;
    float c = floatCos(theta), s = floatSin(theta);
    for (int k = 0; k <= b; k++) {
      o->points[k * n + i].local = {radius * c, radius * s, height / 2 - height * (float)k / (float)b};
      o->normals[k * n + i].local = {outward * c, outward * s, 0};
    }
  }
  int f = 0;
  if (topCap) {
    buildFace(&o->faces[f], n);
    for (int i = 0; i < n; i++) o->faces[f].points[i] = i;
    f++;
  }
  // The bottom cap walks the last ring backwards to face down: with 4 sides and 1 band its corners
  // are 7, 6, 5, 4. Caps share the ring vertices with the sides but stay flat, as the radial
  // normals there would be wrong for them.
  if (bottomCap) {
    buildFace(&o->faces[f], n);
    for (int i = 0; i < n; i++) o->faces[f].points[i] = V - 1 - i;
    f++;
  }
  for (int k = 0; k < b; k++)
    for (int i = 0; i < n; i++) {
      int i1 = (i + 1) % n;
      buildQuad(&o->faces[f], k * n + i1, k * n + i, (k + 1) * n + i, (k + 1) * n + i1);
      buildSmoothFace(&o->faces[f++]);
    }
  // A negative height swaps top and bottom and so reverses the faces; a negative radius alone is a
  // half turn about z and leaves their sense unchanged.
  buildTurnOutward(o, &zAxis);
  return buildFinish(o);
}

obj3dDef *build3dSphere(float radius, int meridians, int parallels) {
  // The caps bound the mesh at 64442 vertices and 64800 faces, so plain int arithmetic is enough
  // and no buildFits check is made.
  int m = between(meridians, 3, PRIM_TURN_STEPS), p = between(parallels, 3, PRIM_HALF_TURN_STEPS);
  int V = m * (p - 1) + 2, F = m * p;
  obj3dDef *o = newBuildMesh(V, V, F);
  float outward = radius < 0 ? -1.0f : 1.0f;
  o->points[0].local = {0, 0, radius};
  o->normals[0].local = {0, 0, outward};
  for (int j = 1; j < p; j++) {
    // As p is at most 180, phi stays within 1 to 179 degrees and no ring falls onto a pole.
    int phi = j * 180 / p;
    float sinPhi = floatSin(phi), cosPhi = floatCos(phi);
    for (int l = 0; l < m; l++) {
      int lambda = l * 360 / m;
      vector3d unit = {sinPhi * floatCos(lambda), sinPhi * floatSin(lambda), cosPhi};
      int v = 1 + (j - 1) * m + l;
      o->points[v].local = {radius * unit.x, radius * unit.y, radius * unit.z};
      o->normals[v].local = {outward * unit.x, outward * unit.y, outward * unit.z};
    }
  }
  // last is the first vertex of the southernmost ring: with 4 meridians and 3 parallels it is 5,
  // and the pole S is 9.
  int S = V - 1, last = 1 + (p - 2) * m;
  o->points[S].local = {0, 0, -radius};
  o->normals[S].local = {0, 0, -outward};
  int f = 0;
  for (int l = 0; l < m; l++) buildTriangle(&o->faces[f++], 0, 1 + l, 1 + (l + 1) % m);
  // There are p - 2 bands between the rings, which with the two fans of m triangles makes the m p
  // faces allocated.
  for (int j = 0; j + 3 <= p; j++)
    for (int l = 0; l < m; l++) {
      int l1 = (l + 1) % m;
      buildQuad(&o->faces[f++], 1 + j * m + l1, 1 + j * m + l, 1 + (j + 1) * m + l, 1 + (j + 1) * m + l1);
    }
  for (int l = 0; l < m; l++) buildTriangle(&o->faces[f++], S, last + (l + 1) % m, last + l);
  for (f = 0; f < F; f++) buildSmoothFace(&o->faces[f]);
  buildTurnOutward(o, &zAxis);
  return buildFinish(o);
}

/* --- grid --- */

obj3dDef *build3dGrid(float sizeX, float sizeY, int columns, int rows, int twoSided) {
  // The least of 2 also keeps the divisors c - 1 and r - 1 below from being zero.
  int c = atLeast(columns, 2), r = atLeast(rows, 2);
  int64_t vertices = (int64_t)c * r, cells = (int64_t)(c - 1) * (r - 1), faces = twoSided ? 2 * cells : cells;
  if (!buildFits(vertices, faces, 4 * faces)) return NULL;

  obj3dDef *o = newBuildMesh((int)vertices, 0, (int)faces);
  for (int j = 0; j < c; j++)
    for (int k = 0; k < r; k++)
      o->points[j * r + k].local = {sizeX * (float)j / (float)(c - 1) - sizeX / 2,
                                    sizeY * (float)k / (float)(r - 1) - sizeY / 2, 0};
  int f = 0;
  for (int side = 0; side < (twoSided ? 2 : 1); side++)
    for (int j = 0; j + 1 < c; j++)
      for (int k = 0; k + 1 < r; k++) {
        // a and b are the same row in neighbouring columns. With 2 rows, the cell j = 1, k = 0 has
        // a = 2 and b = 4 and the upper side's corners 2, 4, 5, 3; the second side reuses these
        // vertices in the opposite order.
        int a = j * r + k, b = (j + 1) * r + k;
        if (side == 0)
          buildQuad(&o->faces[f++], a, b, b + 1, a + 1);
        else
          buildQuad(&o->faces[f++], a, a + 1, b + 1, b);
      }
  return buildFinish(o);
}

/* --- shapes --- */

/* The pyramid over the shape; the base (the shape's faces) only with
   withBase. */
static obj3dDef *pyramidOf(const shape2dDef *shape, float height, int subdivision, int withBase) {
  // The shape is flattened twice with the same subdivision, once into faces and once into
  // outlines. Side triangles index the faces' points by outline position, so nothing is built
  // unless both give the same number of points.
  obj3dDef *base = shapeToFacesObj(shape, subdivision, 0);
  polygon2dArrayDef *polygons = base ? shape2dToPolygons(shape, subdivision) : NULL;
  obj3dDef *o = NULL;
  int64_t P = 0, sides = 0, corners = 0;
  for (int i = 0; polygons && i < polygons->nbPolygons; i++) {
    int c = polygons->polygons[i].nbPoints;
    P += c;
    /* a polygon of a single point would give triangles of a repeated corner */
    if (c >= 2) sides += c;
  }
  int F = withBase && base ? base->nbFaces : 0;
  for (int i = 0; i < F; i++) corners += base->faces[i].nbPoints;
  if (polygons && P == base->nbPoints && buildFits(P + 1, sides + F, 3 * sides + corners)) {
    o = newBuildMesh((int)P + 1, 0, (int)sides + F);
    for (int v = 0; v < P; v++) o->points[v].local = base->points[v].local;
    o->points[P].local = {0, 0, height};
    int f = 0, first = 0;
    for (int i = 0; i < polygons->nbPolygons; i++) {
      int c = polygons->polygons[i].nbPoints;
      for (int k = 0; c >= 2 && k < c; k++) buildTriangle(&o->faces[f++], first + k, first + (k + 1) % c, (int)P);
      // Advances past single-point polygons too, since their points still occupy places in the
      // vertex array.
      first += c;
    }
    for (int i = 0; i < F; i++) { /* the base takes the faces' corner arrays over */
      o->faces[f + i].nbPoints = base->faces[i].nbPoints;
      o->faces[f + i].points = base->faces[i].points;
      // Cleared because base is freed below; otherwise the mesh would be left with freed corner
      // arrays.
      base->faces[i].points = NULL;
      base->faces[i].nbPoints = 0;
    }
    buildTurnOutward(o, &zAxis);
    buildFinish(o);
  }
  freePolygon2dArray(polygons);
  freeObj3d(base);
  return o;
}

obj3dDef *build3dPyramid(const shape2dDef *shape, float height, int subdivision) {
  return pyramidOf(shape, height, subdivision, 1);
}

/* A new shape holding a circle of the radius centred at (x, 0). */
static shape2dDef *circleShape(float radius, float x) {
  shape2dDef *shape = newShape2d();
  shape2dAdd(shape, newCurve2dCircle(radius));
  if (x != 0) shape2dMove(shape, x, 0);
  return shape;
}

obj3dDef *build3dCone(float radius, float height, int subdivision, int base) {
  shape2dDef *circle = circleShape(radius, 0);
  obj3dDef *o = pyramidOf(circle, height, atLeast(subdivision, 1), base != 0);
  freeShape2d(circle);
  return o;
}

obj3dDef *build3dTorus(float majorRadius, float tubeRadius, int steps, int subdivision) {
  shape2dDef *circle = circleShape(tubeRadius, majorRadius);
  // The lathe turns the circle about z at its own distance in x, hence the shift by majorRadius.
  // It clamps steps itself, so only subdivision is raised here.
  obj3dDef *o = build3dClosedRotate(circle, steps, atLeast(subdivision, 1));
  freeShape2d(circle);
  return o;
}

obj3dDef *build3dSingleFace(const shape2dDef *shape, int subdivision) {
  obj3dDef *o = shapeToFacesObj(shape, subdivision, 0);
  return o ? buildFinish(o) : NULL;
}

obj3dDef *build3dBifacesPoly(const shape2dDef *shape, int subdivision) {
  obj3dDef *front = shapeToFacesObj(shape, subdivision, 0);
  if (!front) return NULL;
  int F = front->nbFaces;
  obj3dDef *o = newBuildMesh(front->nbPoints, 0, 2 * F);
  if (front->nbPoints > 0) memcpy(o->points, front->points, sizeof(point3dDef) * (size_t)front->nbPoints);
  for (int i = 0; i < F; i++) {
    face3dDef *face = &front->faces[i];
    o->faces[i] = *face; /* takes the corner array over */
    // The copy shares the corner array only until buildFace gives it one of its own; without that
    // both faces would own the same array.
    o->faces[F + i] = *face;
    buildFace(&o->faces[F + i], face->nbPoints);
    for (int k = 0; k < face->nbPoints; k++) o->faces[F + i].points[k] = face->points[face->nbPoints - 1 - k];
    face->points = NULL;
    face->nbPoints = 0;
  }
  freeObj3d(front);
  return buildFinish(o);
}

/* --- height field of a raster --- */

obj3dDef *build3dHighFieldFromRaster(const rasterDef *heights, float cellSize, const rasterDef *texture) {
  if (!heights || heights->width <= 0 || heights->height <= 0 || !heights->pixels) return NULL;
  int64_t W = heights->width, H = heights->height;
  int64_t cells = (W - 1) * (H - 1);
  // The first test keeps the byte size of the samples within an int; the second allows two
  // triangles, six corners, per cell. A single row or column has no cells and passes with vertices
  // only.
  if (W * H > INT32_MAX / (int64_t)sizeof(float) || !buildFits(W * H, 2 * cells, 6 * cells)) return NULL;
  /* the height field's mesh, over a field that borrows the texture to read it */
  heightfieldDef field;
  memset(&field, 0, sizeof field);
  field.width = (int)W;
  field.height = (int)H;
  field.samples = (float *)gMallocArray((long long)W * H, (int64_t)sizeof(float));
  // Pixels are reinterpreted as signed, so one with all 32 bits set is height -1. A float holds
  // whole heights exactly up to 16777216 either way; larger ones may be rounded.
  for (int64_t i = 0; i < W * H; i++) field.samples[i] = (float)(int32_t)heights->pixels[i];
  // The cast drops const only to fit the field's type. The field is a local that borrows the
  // texture, so only its samples are freed afterwards.
  if (texture && texture->width > 0 && texture->height > 0 && texture->pixels) field.texture = (rasterDef *)texture;
  obj3dDef *o = build3dHighField(&field, cellSize);
  gFree(field.samples);
  return o;
}
