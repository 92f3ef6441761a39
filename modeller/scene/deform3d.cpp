/* Lattice deformers: blend, twist, stretch, shear and tube (deform3d.h). */
#include "deform3d.h"

#include <math.h>
#include <stdint.h>

#include "edit3d.h"
#include "fixed.h"

// Bends, twists, shears, stretches or sweeps a box-shaped lattice by rewriting the local position
// of its control points. Each deformer checks the lattice, works out one transform or offset per
// layer k, applies it to the rest positions of that layer and ends by calling the update hook. As
// the input is the rest position and not the current one, repeated calls do not add up. The
// stretch takes its offsets from a sampled profile curve, and the tube takes a point and a
// direction per layer from a 3D path.
static int deformValid(const ed3ddrawDeformDef *l) {
  return l && l->cellsX >= 1 && l->cellsY >= 1 && l->cellsZ >= 1 && l->controlPoints;
}

static int deformUpdate(ed3ddrawDeformDef *l) {
  // Without an installed hook the update counts as done and gives 1, so the deformers still report
  // success.
  return edit3dHooks.ed3ddrawDeformUpdate ? edit3dHooks.ed3ddrawDeformUpdate(l) : 1;
}

static point3dDef *deformPoint(ed3ddrawDeformDef *l, int i, int j, int k) {
  // The row length is cellsX + 1 and the layer length cellsY + 1 rows: with 2 x 3 cells, point (1,
  // 2, 1) is (1 * 4 + 2) * 3 + 1 = 19. The 64-bit cast keeps the product from overflowing int.
  return &l->controlPoints[((int64_t)k * (l->cellsY + 1) + j) * (l->cellsX + 1) + i];
}

void deformRestPosition(const ed3ddrawDeformDef *l, int i, int j, int k, vector3d *out) {
  out->x = l->boxMin.x + (l->boxMax.x - l->boxMin.x) * (float)i / (float)l->cellsX;
  out->y = l->boxMin.y + (l->boxMax.y - l->boxMin.y) * (float)j / (float)l->cellsY;
  out->z = l->boxMin.z + (l->boxMax.z - l->boxMin.z) * (float)k / (float)l->cellsZ;
}

/* angle * k / cellsZ truncated, reduced into 0..359 */
static int deformLayerAngle(int angle, int k, int cellsZ) {
  // An angle of -90 over 4 cells gives -22 at k = 1, since the division truncates towards zero,
  // and becomes 338 below.
  int a = (int)((int64_t)angle * k / cellsZ % 360);
  return a < 0 ? a + 360 : a;
}

int twistDeformer(ed3ddrawDeformDef *l, int angle) {
  if (!deformValid(l)) return 0;
  float cx = (l->boxMin.x + l->boxMax.x) / 2, cy = (l->boxMin.y + l->boxMax.y) / 2;
  for (int k = 0; k <= l->cellsZ; k++) {
    int a = deformLayerAngle(angle, k, l->cellsZ);
    float c = floatCos(a), s = floatSin(a);
    for (int j = 0; j <= l->cellsY; j++)
      for (int i = 0; i <= l->cellsX; i++) {
        vector3d r;
        deformRestPosition(l, i, j, k, &r);
        float dx = r.x - cx, dy = r.y - cy;
        deformPoint(l, i, j, k)->local = {cx + dx * c - dy * s, cy + dx * s + dy * c, r.z};
      }
  }
  return deformUpdate(l);
}

/* The axis sits at maxY + radius: the bend stays with the box wherever it
   is (half the extent plus the radius only fits a box centred on y = 0). */
int blendDeformer(ed3ddrawDeformDef *l, int angle, float radius) {
  if (!deformValid(l)) return 0;
  float by = l->boxMax.y + radius, minZ = l->boxMin.z;
  for (int k = 0; k <= l->cellsZ; k++) {
    int a = deformLayerAngle(angle, k, l->cellsZ);
    float c = floatCos(a), s = floatSin(a);
    for (int j = 0; j <= l->cellsY; j++)
      for (int i = 0; i <= l->cellsX; i++) {
        vector3d r;
        deformRestPosition(l, i, j, k, &r);
        // The y and z distances from the axis are turned by the layer's angle. Layer 0 has angle 0
        // and so keeps its rest position.
        deformPoint(l, i, j, k)->local = {r.x, (r.y - by) * c + by - (r.z - minZ) * s,
                                          (r.y - by) * s + minZ + (r.z - minZ) * c};
      }
  }
  return deformUpdate(l);
}

int shearDeformer(ed3ddrawDeformDef *l, float dx, float dy) {
  if (!deformValid(l)) return 0;
  for (int k = 0; k <= l->cellsZ; k++) {
    float t = (float)k / (float)l->cellsZ;
    for (int j = 0; j <= l->cellsY; j++)
      for (int i = 0; i <= l->cellsX; i++) {
        vector3d r;
        deformRestPosition(l, i, j, k, &r);
        deformPoint(l, i, j, k)->local = {r.x + dx * t, r.y + dy * t, r.z};
      }
  }
  return deformUpdate(l);
}

float deformProfileValue(const polygon2dDef *p, float h) {
  if (!p || p->nbPoints < 2 || !p->points) return 0.0f;
  int n = p->nbPoints;
  // Heights outside the profile take the x of the nearest end point, so the curve is never
  // extrapolated.
  if (h <= p->points[0].y) return p->points[0].x;
  if (h >= p->points[n - 1].y) return p->points[n - 1].x;
  int i = 0;
  while (i < n - 2 && !(p->points[i].y <= h && h < p->points[i + 1].y)) i++;
  // At either end of the profile the missing neighbour is replaced by the segment's own end point,
  // which keeps the four reads inside the array.
  const point2dDef &p0 = p->points[i > 0 ? i - 1 : i], &p1 = p->points[i], &p2 = p->points[i + 1],
                   &p3 = p->points[i + 2 < n ? i + 2 : i + 1];
  float t = 0.0f, x, y;
  for (;;) {
    float t2 = t * t, t3 = t2 * t;
    x = (2 * p1.x + (p2.x - p0.x) * t + (2 * p0.x - 5 * p1.x + 4 * p2.x - p3.x) * t2 +
         (-p0.x + 3 * p1.x - 3 * p2.x + p3.x) * t3) /
        2;
    y = (2 * p1.y + (p2.y - p0.y) * t + (2 * p0.y - 5 * p1.y + 4 * p2.y - p3.y) * t2 +
         (-p0.y + 3 * p1.y - 3 * p2.y + p3.y) * t3) /
        2;
    // The result is the x of the first sample whose y exceeds h, without interpolation between
    // samples; reaching t = 1 ends the loop when no sample does.
    if (!(h >= y && t < 1.0f)) return x;
    t += 0.05f;
  }
}

int stretchDeformer(ed3ddrawDeformDef *l, const polygon2dDef *profile) {
  if (!deformValid(l)) return 0;
  float cx = (l->boxMin.x + l->boxMax.x) / 2, cy = (l->boxMin.y + l->boxMax.y) / 2;
  int n = profile && profile->points ? profile->nbPoints : 0;
  for (int k = 0; k <= l->cellsZ; k++) {
    float g = 0.0f;
    if (n >= 2) {
      float first = profile->points[0].y, last = profile->points[n - 1].y;
      // The layer's fraction is mapped onto the profile's own y range: for y from 0 to 10 and 4
      // cells, layer 1 reads height 2.5.
      g = 5.0f * deformProfileValue(profile, (float)k / (float)l->cellsZ * (last - first) + first);
    }
    for (int j = 0; j <= l->cellsY; j++)
      for (int i = 0; i <= l->cellsX; i++) {
        vector3d r, u;
        deformRestPosition(l, i, j, k, &r);
        u = {r.x - cx, r.y - cy, 0.0f};
        vectorNorm(&u);
        deformPoint(l, i, j, k)->local = {r.x + g * u.x, r.y + g * u.y, r.z};
      }
  }
  return deformUpdate(l);
}

/* Point and unit tangent of the path segment starting at s, at t. */
static void deformSegment(const curve3dDef *path, int s, float t, vector3d *point, vector3d *tangent) {
  *point = {0, 0, 0};
  *tangent = {0, 0, 1};
  if (s < 0 || s >= path->nbPoints || !path->points[s].onCurve) return;
  const curve3dPtDef *q = path->points;
  vector3d p0 = {q[s].x, q[s].y, q[s].z};
  if (s + 1 >= path->nbPoints) {
    *point = p0;
    return;
  }
  // A segment is a cubic only when its second point is off the curve and four points remain;
  // otherwise it is a straight line to the next point.
  if (q[s + 1].onCurve || s + 3 >= path->nbPoints) {
    vector3d p1 = {q[s + 1].x, q[s + 1].y, q[s + 1].z}, d;
    vectorSub(&d, &p1, &p0);
    *point = {p0.x + t * d.x, p0.y + t * d.y, p0.z + t * d.z};
    // A segment of no length has no direction, so the upward default set above stays.
    if (vectorLen(&d) > 0.0f) *tangent = *vectorNorm(&d);
    return;
  }
  float c[4][3];
  for (int m = 0; m < 4; m++) {
    c[m][0] = q[s + m].x;
    c[m][1] = q[s + m].y;
    c[m][2] = q[s + m].z;
  }
  float v[3], d[3];
  for (int a = 0; a < 3; a++) {
    // k1, k2 and k3 are the Bezier's polynomial coefficients, shared by the position and its
    // derivative.
    float k1 = 3 * c[1][a] - 3 * c[0][a], k2 = 3 * c[0][a] - 6 * c[1][a] + 3 * c[2][a],
          k3 = -c[0][a] + 3 * c[1][a] - 3 * c[2][a] + c[3][a];
    v[a] = c[0][a] + t * k1 + t * t * k2 + t * t * t * k3;
    d[a] = 3 * t * t * k3 + 2 * t * k2 + k1;
  }
  *point = {v[0], v[1], v[2]};
  vector3d dir = {d[0], d[1], d[2]};
  if (vectorLen(&dir) > 0.0f) *tangent = *vectorNorm(&dir);
}

int tubeDeformer(ed3ddrawDeformDef *l, const curve3dDef *path) {
  if (!deformValid(l) || !path || !path->points) return 0;
  int onCurve = 0;
  for (int p = 0; p < path->nbPoints; p++) onCurve += path->points[p].onCurve == 1;
  if (onCurve < 2) return 0;
  float cx = (l->boxMin.x + l->boxMax.x) / 2, cy = (l->boxMin.y + l->boxMax.y) / 2;
  for (int k = 0; k <= l->cellsZ; k++) {
    // Segments start every third point. With 6 cells, layers 0 to 2 use point 0 and layers 3 to 5
    // point 3, at t = 0, 1/3 and 2/3; layer 6 would start past the path, so it takes the end of
    // segment 3.
    int s = 3 * (k / 3);
    float t = (float)(k % 3) / 3.0f;
    if (k == l->cellsZ) {
      s = 3 * ((k - 1) / 3);
      t = 1.0f;
    }
    float zk = l->boxMin.z + (l->boxMax.z - l->boxMin.z) * (float)k / (float)l->cellsZ;
    vector3d q, tangent;
    deformSegment(path, s, t, &q, &tangent);
    matrix3d m;
    matrixSetUnit(&m);
    if (tangent.z == 1.0f) {
      m.m[0][3] = q.x - cx;
      m.m[1][3] = q.y - cy;
      m.m[2][3] = q.z - zk;
    } else {
      /* up x T; a path straight down turns half a turn about x */
      vector3d axis = {-tangent.y, tangent.x, 0.0f};
      // The cross product vanishes for a path straight down, and a zero axis cannot be normalised.
      if (vectorLen(&axis) == 0.0f) axis = {1.0f, 0.0f, 0.0f};
      vectorNorm(&axis);
      // Rounding can push the unit tangent's z slightly past 1, outside the domain of the arc
      // cosine.
      float cosine = tangent.z < -1.0f ? -1.0f : tangent.z > 1.0f ? 1.0f : tangent.z;
      axeRotate(&axis, (int)lroundf(floatArcCos(cosine)), &m);
      /* R (p - (cx, cy, zk)) + Q */
      vector3d centre = {cx, cy, zk}, turned;
      vectorTransform(&turned, &centre, &m);
      // The translation is what remains between the turned layer centre and the path point, so the
      // centre lands exactly on the path.
      m.m[0][3] = q.x - turned.x;
      m.m[1][3] = q.y - turned.y;
      m.m[2][3] = q.z - turned.z;
    }
    for (int j = 0; j <= l->cellsY; j++)
      for (int i = 0; i <= l->cellsX; i++) {
        vector3d r;
        deformRestPosition(l, i, j, k, &r);
        r.z = zk;
        pointTransform(&deformPoint(l, i, j, k)->local, &r, &m);
      }
  }
  return deformUpdate(l);
}
