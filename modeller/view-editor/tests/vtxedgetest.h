// What the vertex and edge tool tests share: the tool fixture with these
// tools registered and their drag states reset, the selection read and
// set by indexes, the undo labels, and the mesh checker (indices in range,
// edges matching the faces, face planes as the mesh now gives them) with
// admesh judging closed meshes.
#pragma once
#include <string>
#include <vector>

#include "3dededge.h"
#include "3dedvtx.h"
#include "meshtest.h"
#include "tooltest.h"

class VertexEdgeTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    ed3ddrawVtxResetDrag();
    ed3ddrawEdgeResetDrag();
    ed3ddrawVtxRegister();
    ed3ddrawEdgeRegister();
  }
  void TearDown() override {
    ed3ddrawVtxResetDrag();
    ed3ddrawEdgeResetDrag();
    ToolTest::TearDown();
  }

  // The cube of half-size 20: vertex i has x = bit 0, y = bit 1, z = bit 2
  // (-20 or 20); in view 1 vertex i is at pixel (200 -+ 20, 200 +- 20) and
  // hides vertex i + 4 behind it. Faces -z, +z, -y, +y, -x, +x.
  editObj3dDef *cube() { return addObject(centredCube(20), "Cube"); }

  // Selects entries of the object in the kind given, the first index first.
  void select(editObj3dDef *obj, edit3dSelectKind kind, const std::vector<int> &indexes) {
    edit3dEmptySelection(&edit3d);
    edit3d.selectKind = kind;
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
      selected3dDef *entry = newSelected3d(obj);
      entry->index = *it;
      addElem(&edit3d.selection, entry);
    }
  }
  static std::vector<std::string> undoLabels() {
    std::vector<std::string> out;
    for (int i = 0; i < edit3d.undoCount; i++)
      out.push_back(edit3d.undoRing[(edit3d.undoFirst + i) % UNDO_LEVELS].label);
    return out;
  }
  static vector3d at(const editObj3dDef *obj, int v) { return obj->mesh.points[v].local; }

  // The mesh is sound: every corner in range, the edge list matching the
  // faces, each face's stored plane the one its corners give now; a closed
  // mesh is closed, oriented and judged so by admesh.
  static void expectSound(const obj3dDef *mesh, bool closed) {
    for (int f = 0; f < mesh->nbFaces; f++)
      for (int k = 0; k < mesh->faces[f].nbPoints; k++) {
        ASSERT_GE(mesh->faces[f].points[k], 0);
        ASSERT_LT(mesh->faces[f].points[k], mesh->nbPoints);
      }
    EXPECT_EQ(edgeProblems(mesh), "");
    expectFreshPlanes(mesh);
    if (!closed) return;
    Topology t = topologyOf(mesh);
    EXPECT_TRUE(t.closed && t.oriented);
    EXPECT_ADMESH_CLOSED_OUTWARDS(admeshReport(mesh));
  }
  // Each face's normal and distance equal those recomputed from its corners.
  static void expectFreshPlanes(const obj3dDef *mesh) {
    obj3dDef *copy = dupObj3d(mesh);
    initObj3dNormal(copy);
    for (int f = 0; f < mesh->nbFaces; f++) {
      EXPECT_NEAR(mesh->faces[f].normal.local.x, copy->faces[f].normal.local.x, 1e-5) << "face " << f;
      EXPECT_NEAR(mesh->faces[f].normal.local.y, copy->faces[f].normal.local.y, 1e-5) << "face " << f;
      EXPECT_NEAR(mesh->faces[f].normal.local.z, copy->faces[f].normal.local.z, 1e-5) << "face " << f;
      EXPECT_NEAR(mesh->faces[f].D, copy->faces[f].D, 1e-3) << "face " << f;
    }
    freeObj3d(copy);
  }
};

// v within 1e-4 of (x, y, z) on each axis.
inline ::testing::AssertionResult vecNear(const vector3d &v, float x, float y, float z) {
  if (fabsf(v.x - x) <= 1e-4f && fabsf(v.y - y) <= 1e-4f && fabsf(v.z - z) <= 1e-4f)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << v.x << ", " << v.y << ", " << v.z << ") is not (" << x << ", " << y
                                       << ", " << z << ")";
}
#define EXPECT_VEC(v, x, y, z) EXPECT_TRUE(vecNear((v), (x), (y), (z)))
