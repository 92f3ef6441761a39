// What the object, primitive and plane-picking tests share: the scene
// fixture with the log captured, the warnings recorded and answered from
// a script, the object tools' dialogs answered from a script, the object
// panels built for the program and freed when it ends, the undo labels,
// and the mesh checker (corners in range, edges matching the faces, face
// planes as the corners give them; closed meshes judged by admesh).
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "3dmdtobj.h"
#include "grinput.h"
#include "logcapture.h"
#include "mainapp.h"
#include "meshtest.h"
#include "scenetest.h"
#include "undo3d.h"

// The panels of the object tools are built once per program; their child
// arrays go before the allocator's report is read.
class ObjectPanelsRelease : public ::testing::Environment {
 public:
  void TearDown() override { paramsFreeObjects(); }
};
inline ::testing::Environment *const objectPanelsRelease = ::testing::AddGlobalTestEnvironment(new ObjectPanelsRelease);

class ObjToolTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    edit3d.splineRes = 8;
    edit3d.gridStepX = edit3d.gridStepY = edit3d.gridStepZ = 0.5f;
    warnings().clear();
    answers().clear();
    texts().clear();
    edit3dHooks.displayWarningMsg = [](const char *title, const char *text, const char *, const char *, const char *) {
      warnings().push_back(std::string(title) + ": " + text);
      if (answers().empty()) return 0;
      int answer = answers().front();
      answers().pop_front();
      return answer;
    };
    saved_ = obj3dDialogs;
    obj3dDialogs.askString = [](const char *title, const char *prompt, const char *preset) {
      asked().push_back(std::string(title) + ": " + prompt + " [" + preset + "]");
      static std::string answer;
      answer = texts().empty() ? preset : texts().front();
      if (!texts().empty()) texts().pop_front();
      return (char *)answer.c_str();
    };
    obj3dDialogs.askMultipleStrings = [](const char *title, int n, askStringEntryDef *entries) {
      for (int i = 0; i < n; i++) {
        asked().push_back(std::string(title) + ": " + entries[i].prompt + " [" + entries[i].answer + "]");
        if (texts().empty()) continue;
        snprintf(entries[i].answer, ASK_ANSWER_SIZE, "%s", texts().front().c_str());
        texts().pop_front();
      }
    };
    obj3dDialogs.duplicateType = [] {
      int answer = answers().empty() ? 5 : answers().front();
      if (!answers().empty()) answers().pop_front();
      return answer;
    };
    obj3dDialogs.duplicateWindow = [] { calls().push_back("duplicateWindow"); };
    obj3dDialogs.newTextureProjector = [] { calls().push_back("newTextureProjector"); };
    asked().clear();
  }
  void TearDown() override {
    obj3dDialogs = saved_;
    SceneTest::TearDown();
  }

  // The warnings shown ("title: text"), the answers the warnings and the
  // duplicate chooser give in turn (then 0, and cancel for the chooser),
  // the texts the dialogs give in turn (then their presets), and what the
  // dialogs asked ("title: prompt [preset]").
  static std::vector<std::string> &warnings() {
    static std::vector<std::string> w;
    return w;
  }
  static std::deque<int> &answers() {
    static std::deque<int> a;
    return a;
  }
  static std::deque<std::string> &texts() {
    static std::deque<std::string> t;
    return t;
  }
  static std::vector<std::string> &asked() {
    static std::vector<std::string> a;
    return a;
  }

  static std::vector<std::string> undoLabels() {
    std::vector<std::string> out;
    for (int i = 0; i < edit3d.undoCount; i++)
      out.push_back(edit3d.undoRing[(edit3d.undoFirst + i) % UNDO_LEVELS].label);
    return out;
  }

  // The cell of a panel at a row and column, as the type asked.
  template <typename T>
  static T *cell(paramsPanelDef &panel, int row, int column) {
    return (T *)panel.children[row * panel.grid.nbColumns + column];
  }

  // The mesh is sound: every corner in range, the edge list matching the
  // faces, each face's stored plane the one its corners give; a closed
  // mesh is closed, oriented and judged so by admesh.
  static void expectSound(const obj3dDef *mesh, bool closed) {
    for (int f = 0; f < mesh->nbFaces; f++)
      for (int k = 0; k < mesh->faces[f].nbPoints; k++) {
        ASSERT_GE(mesh->faces[f].points[k], 0);
        ASSERT_LT(mesh->faces[f].points[k], mesh->nbPoints);
      }
    EXPECT_EQ(edgeProblems(mesh), "");
    obj3dDef *copy = dupObj3d(mesh);
    initObj3dNormal(copy);
    for (int f = 0; f < mesh->nbFaces; f++) {
      EXPECT_NEAR(mesh->faces[f].normal.local.x, copy->faces[f].normal.local.x, 1e-4) << "face " << f;
      EXPECT_NEAR(mesh->faces[f].normal.local.y, copy->faces[f].normal.local.y, 1e-4) << "face " << f;
      EXPECT_NEAR(mesh->faces[f].normal.local.z, copy->faces[f].normal.local.z, 1e-4) << "face " << f;
      EXPECT_NEAR(mesh->faces[f].D, copy->faces[f].D, 1e-3) << "face " << f;
    }
    freeObj3d(copy);
    if (!closed) return;
    Topology t = topologyOf(mesh);
    EXPECT_TRUE(t.closed && t.oriented);
    EXPECT_ADMESH_CLOSED_OUTWARDS(admeshReport(mesh));
  }

 private:
  obj3dDialogsDef saved_;
};

// v within tolerance of (x, y, z) on each axis.
inline ::testing::AssertionResult vecNear(const vector3d &v, float x, float y, float z, float tolerance = 1e-4f) {
  if (fabsf(v.x - x) <= tolerance && fabsf(v.y - y) <= tolerance && fabsf(v.z - z) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << v.x << ", " << v.y << ", " << v.z << ") is not (" << x << ", " << y
                                       << ", " << z << ")";
}
#define EXPECT_VEC(v, x, y, z) EXPECT_TRUE(vecNear((v), (x), (y), (z)))
