// Mass properties: mass, centre of mass and inertia tensor of closed meshes
// against their closed forms.
#include <math.h>

#include "meshface.h"
#include "meshtest.h"
#include "volint.h"

namespace {

using MassProperties = ModellingTest;

// The tensor is about the centre of mass, with the same signs as the computed one: off-diagonal
// entries are the negated products of inertia.
struct Expected {
  double mass;
  vector3d centre;
  double inertia[3][3];
};

// The mesh stays the caller's and only the result is freed here. A failed ASSERT_NE returns from
// this helper alone, so the caller's loop still frees its mesh and goes on to the next case.
void expectProperties(const obj3dDef *o, float density, const Expected &e, const char *what) {
  massPropertiesDef *m = obj3dMassProperties(o, density);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->density, density) << what;
  EXPECT_NEAR(m->mass, e.mass, 1e-5) << what;
  EXPECT_NEAR(m->centre.local.x, e.centre.x, 1e-5) << what;
  EXPECT_NEAR(m->centre.local.y, e.centre.y, 1e-5) << what;
  EXPECT_NEAR(m->centre.local.z, e.centre.z, 1e-5) << what;
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) EXPECT_NEAR(m->inertia[i][j], e.inertia[i][j], 1e-5) << what << " " << i << j;
  gFree(m);
}

TEST_F(MassProperties, CubesAndATetrahedron) {
  // A cube of mass m and side a has m * a * a / 6 on the diagonal: 1 / 6 for the unit cube, 8 * 4
  // / 6 = 16 / 3 for side 2.
  const double s = 1.0 / 6, c = 16.0 / 3;
  struct Case {
    const char *name;
    obj3dDef *mesh;
    float density;
    Expected expected;
  };
  // the right tetrahedron at the origin: volume 1/6, centre (1/4, 1/4,
  // 1/4), about it Ixx = 1/80 and Ixy = 1/480
  const double t = 1.0 / 80, p = 1.0 / 480;
  // The moved cube expects the same tensor as the one about the origin, which holds only if the
  // shift to the centre of mass is right.
  Case cases[] = {
      {"unit cube", unitCube(), 1, {1, {0.5f, 0.5f, 0.5f}, {{s, 0, 0}, {0, s, 0}, {0, 0, s}}}},
      {"cube of side 2 about the origin", cubeAt(2, -1, -1, -1), 1, {8, {0, 0, 0}, {{c, 0, 0}, {0, c, 0}, {0, 0, c}}}},
      {"the same cube moved by (1, 2, 3)", cubeAt(2, 0, 1, 2), 1, {8, {1, 2, 3}, {{c, 0, 0}, {0, c, 0}, {0, 0, c}}}},
      {"density 2", cubeAt(2, -1, -1, -1), 2, {16, {0, 0, 0}, {{2 * c, 0, 0}, {0, 2 * c, 0}, {0, 0, 2 * c}}}},
      {"tetrahedron", tetrahedron(), 1, {1.0 / 6, {0.25f, 0.25f, 0.25f}, {{t, p, p}, {p, t, p}, {p, p, t}}}},
  };
  for (Case &k : cases) {
    expectProperties(k.mesh, k.density, k.expected, k.name);
    freeObj3d(k.mesh);
  }
}

TEST_F(MassProperties, InwardFacesGiveANegativeMass) {
  obj3dDef *o = unitCube();
  // Reversing every face changes the sign of the first moments as well as the volume, so their
  // quotient, the centre, stays at 0.5.
  for (int f = 0; f < o->nbFaces; f++) obj3dFlipFace(&o->faces[f]);
  massPropertiesDef *m = obj3dMassProperties(o, 1);
  EXPECT_NEAR(m->mass, -1, 1e-6);
  EXPECT_NEAR(m->centre.local.x, 0.5f, 1e-6);
  gFree(m);
  freeObj3d(o);
}

TEST_F(MassProperties, AMeshEnclosingNothingHasADefinedResult) {
  // a square seen from both sides, and a face whose corners coincide
  obj3dDef *o = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}, {3, 2, 1, 0}, {1, 1, 1}});
  massPropertiesDef *m = obj3dMassProperties(o, 1);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->mass, 0);
  EXPECT_EQ(m->centre.local.x, 0);
  EXPECT_EQ(m->centre.local.y, 0);
  EXPECT_EQ(m->centre.local.z, 0);
  // A division by the zero volume would spread from the centre into the tensor as NaN.
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) EXPECT_TRUE(std::isfinite(m->inertia[i][j]));
  gFree(m);
  EXPECT_EQ(obj3dMassProperties(nullptr, 1), nullptr);
  freeObj3d(o);
}

// A face naming a vertex the mesh does not have, first or last of its
// corners, is passed over: the cube it is added to keeps its properties.
TEST_F(MassProperties, FacesNamingMissingVerticesArePassedOver) {
  // The vertices are 0 to 7, so -1 and 8 are the nearest indices outside on either side.
  for (int bad : {-1, 8}) {
    for (int corner : {0, 2}) {
      std::vector<vector3d> p;
      // The bits of i are the coordinates: i = 5 gives (1, 0, 1).
      for (int i = 0; i < 8; i++) p.push_back({float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
      obj3dDef *o =
          meshOf(p, {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 7}});
      const int good = o->faces[6].points[corner];
      // The index is spoilt only once the mesh is built, and put back before the mesh is freed, so
      // only the computation meets it.
      o->faces[6].points[corner] = bad;
      massPropertiesDef *m = obj3dMassProperties(o, 1);
      EXPECT_NEAR(m->mass, 1, 1e-6) << bad << " at " << corner;
      // The added triangle's normal has no x part, so counting it would add nothing to the volume;
      // the centre and tensor are what would show it.
      EXPECT_NEAR(m->centre.local.z, 0.5f, 1e-6) << bad << " at " << corner;
      EXPECT_NEAR(m->inertia[0][0], 1.0 / 6, 1e-6) << bad << " at " << corner;
      gFree(m);
      o->faces[6].points[corner] = good;
      freeObj3d(o);
    }
  }
}

TEST_F(MassProperties, ComputationsShareNoState) {
  obj3dDef *a = unitCube(), *b = tetrahedron();
  volumeIntDef first, second;
  // The records start uninitialised, as the totals are cleared by the call. Both are read only
  // after the second call, so a shared total would show in the first.
  compVolumeIntegrals(&first, a);
  compVolumeIntegrals(&second, b);
  EXPECT_NEAR(first.T0, 1, 1e-9);
  EXPECT_NEAR(second.T0, 1.0 / 6, 1e-9);
  freeObj3d(a);
  freeObj3d(b);
}

}  // namespace
