// What the blob editor's tests share: blobs of spheres and an ellipsoid,
// a spline component along a path of three on-curve points and two handle
// pairs, the bytes of a ".3db" file built field by field from the chunk
// layout, and a comparison of two blobs component by component.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "3dcurve.h"
#include "blob3d.h"
#include "chunk.h"

namespace blobtest {

inline blobComponentDef *sphere(float x, float y, float z, float r, float strength = 2.0f) {
  vector3d c = {x, y, z};
  return newBlobSphere(&c, r, strength);
}

// An ellipsoid with its own three radii and the identity orientation.
inline blobComponentDef *ellipsoid(float x, float y, float z, float rx, float ry, float rz, float strength) {
  vector3d c = {x, y, z};
  blobEllipseDef *e = (blobEllipseDef *)newBlobEllipse(&c, 1, strength);
  const float radii[3] = {rx, ry, rz};
  for (int k = 0; k < 3; k++) {
    e->radii[k] = radii[k];
    e->invRadii[k] = 1 / radii[k];
  }
  return &e->head;
}

// The blob of the file tests: two spheres and an ellipsoid, threshold 1.
inline blobDef *threeComponents() {
  blobDef *blob = newBlob(1.0f);
  blobAddComponent(blob, sphere(0, 0, 0, 10, 2));
  blobAddComponent(blob, sphere(40, 0, 0, 10, 2));
  blobAddComponent(blob, ellipsoid(0, 30, 0, 5, 6, 7, 1.5f));
  return blob;
}

// A spline whose open path, in z = 0, runs A0 h1 h2 A3 h4 h5 A6: on-curve
// points at 0, 3 and 6 with a handle pair between each; A3 has the given
// continuity. Every radius 10.
inline blobComponentDef *spline(int continuity, const std::vector<vector3d> &points) {
  blobSplineDef *s = (blobSplineDef *)newBlobSpline(2.0f);
  freeCurve3d(s->path);
  s->path = newCurve3d((int)points.size());
  for (int i = 0; i < (int)points.size(); i++) {
    curve3dPtDef *p = &s->path->points[i];
    p->x = points[i].x;
    p->y = points[i].y;
    p->z = points[i].z;
    p->onCurve = i % 3 == 0;
    p->visible = 1;
    p->continuity = i == 3 ? (unsigned char)continuity : CURVE_CORNER;
  }
  curve3dUpdate(s->path);
  blobSplineFitRadii(s);
  for (int k = 0; k < s->radiiCount; k++) s->radii[k] = 10;
  return &s->head;
}

// The bytes of the file of threeComponents(), from the layout: the
// "blob3d  " header, threshold and count, then a "blobsphr" chunk (centre,
// radius, strength) per sphere and a "blobelli" chunk (centre, radii,
// strength, the 3 x 4 orientation row by row) for the ellipsoid.
inline std::string threeComponentsBytes() {
  std::string out;
  auto tag = [&](const char *t) { out.append(t, 8); };
  auto u32 = [&](uint32_t v) {
    unsigned char b[4];
    putBigUint32(b, v);
    out.append((const char *)b, 4);
  };
  auto f32 = [&](float v) {
    unsigned char b[4];
    putBigFloat(b, v);
    out.append((const char *)b, 4);
  };
  tag("blob3d  ");
  u32(8 + 2 * (12 + 20) + 12 + 76);
  f32(1.0f);
  u32(3);
  const float spheres[2][5] = {{0, 0, 0, 10, 2}, {40, 0, 0, 10, 2}};
  for (const auto &s : spheres) {
    tag("blobsphr");
    u32(20);
    for (float v : s) f32(v);
  }
  tag("blobelli");
  u32(76);
  for (float v : {0.0f, 30.0f, 0.0f, 5.0f, 6.0f, 7.0f, 1.5f}) f32(v);
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 4; c++) f32(r == c ? 1.0f : 0.0f);
  return out;
}

inline vector3d centreOf(const blobComponentDef *c) {
  if (c->kind == blobKindSphere) return ((const blobSphereDef *)c)->center;
  if (c->kind == blobKindEllipse) return ((const blobEllipseDef *)c)->center;
  ADD_FAILURE() << "a component of kind " << c->kind << " has no centre field";
  return vector3d{0, 0, 0};
}

// Sphere and ellipsoid blobs equal field by field.
inline void expectSameBlob(const blobDef *a, const blobDef *b) {
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->threshold, b->threshold);
  ASSERT_EQ(a->nbComponents, b->nbComponents);
  for (int i = 0; i < a->nbComponents; i++) {
    const blobComponentDef *p = a->components[i], *q = b->components[i];
    ASSERT_EQ(p->kind, q->kind) << i;
    vector3d cp = centreOf(p), cq = centreOf(q);
    EXPECT_EQ(cp.x, cq.x) << i;
    EXPECT_EQ(cp.y, cq.y) << i;
    EXPECT_EQ(cp.z, cq.z) << i;
    if (p->kind == blobKindSphere) {
      EXPECT_EQ(((const blobSphereDef *)p)->radius, ((const blobSphereDef *)q)->radius) << i;
      EXPECT_EQ(((const blobSphereDef *)p)->strength, ((const blobSphereDef *)q)->strength) << i;
    } else {
      const blobEllipseDef *e = (const blobEllipseDef *)p, *f = (const blobEllipseDef *)q;
      for (int k = 0; k < 3; k++) EXPECT_EQ(e->radii[k], f->radii[k]) << i;
      EXPECT_EQ(e->strength, f->strength) << i;
      EXPECT_EQ(memcmp(&e->matrix, &f->matrix, sizeof e->matrix), 0) << i;
    }
  }
}

}  // namespace blobtest
