// What the scene tests share: a fixture giving each test a fresh global
// edit state (freed at its end) and recording hooks, the tracked
// allocator's leak report checked when the program ends (each test runs as
// a program of its own under ctest), meshes and textured meshes, and
// objects put into the scene.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "color.h"
#include "edit3d.h"
#include "fixed.h"
#include "memreport.h"
#include "mesh3d_fixture.h"
#include "tempdir.h"
#include "texelem.h"
#include "undo3d.h"
#include "zkmem.h"

// The tracked allocator's report, read when the program ends: it must list
// no block, and no block freed twice or written past its ends.
inline void expectNoBlockLeft(const std::string &report) {
  size_t at = report.find("=> ");
  ASSERT_NE(at, std::string::npos) << "no report";
  EXPECT_EQ(atoll(report.c_str() + at + 3), 0) << report;
  for (const char *fault : {"#free unknow pointer", "#block header change", "#block footer change"})
    EXPECT_EQ(report.find(fault), std::string::npos) << report;
}

inline ::testing::Environment *const leakReport =
    ::testing::AddGlobalTestEnvironment(new TrackedMemoryReport("scene-leaks", expectNoBlockLeft));

// Everything an edit state holds that the tests fill.
inline void freeEditState(edit3dDef *edit) {
  edit3dFreeScene(edit);
  undo3dEmptyRing(edit);
  edit3dFreeCopy();
  freeShape2dSet(edit->shapeSet);
  freeCurve3d(edit->curve3d);
  edit3dEmptySelection(edit);
  memset(edit, 0, sizeof *edit);
}

// A fresh edit state as start-up leaves it (the two built-in materials,
// 32-bit drawing), the hooks recording what they are asked.
class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    initFixed();
    initColorVar();
    memset(&edit3d, 0, sizeof edit3d);
    edit3d.drawDepth = 32;
    addElem(&edit3d.materials, &defaultMat);
    addElem(&edit3d.materials, &defaultSmoothMat);
    calls().clear();
    edit3dHooks = edit3dHooksDef{};
    edit3dHooks.changeActionCallback = [] {
      calls().push_back("changeAction");
      return 1;
    };
    edit3dHooks.modeler3dUpdate = [] { calls().push_back("update"); };
    edit3dHooks.stateBarProgress = [](const char *label, int current, int total) {
      calls().push_back(std::string(label ? label : "") + std::to_string(current) + "/" + std::to_string(total));
    };
  }
  void TearDown() override {
    freeEditState(&edit3d);
    edit3dHooks = edit3dHooksDef{};
  }
  static std::vector<std::string> &calls() {
    static std::vector<std::string> c;
    return c;
  }
  // The warnings shown from here to the end of the test ("title: text"),
  // each answered by its first button.
  static std::vector<std::string> &recordWarnings() {
    static std::vector<std::string> shown;
    shown.clear();
    edit3dHooks.displayWarningMsg = [](const char *title, const char *text, const char *, const char *, const char *) {
      shown.push_back(std::string(title) + ": " + text);
      return 1;
    };
    return shown;
  }
};

// A flat grid of nx x ny quads of side 1 in z = 0, with its edges.
inline obj3dDef *gridMesh(int nx, int ny) {
  std::vector<vector3d> points;
  std::vector<std::vector<int>> faces;
  for (int y = 0; y <= ny; y++)
    for (int x = 0; x <= nx; x++) points.push_back({float(x), float(y), 0});
  for (int y = 0; y < ny; y++)
    for (int x = 0; x < nx; x++) {
      int a = y * (nx + 1) + x;
      faces.push_back({a, a + 1, a + nx + 2, a + nx + 1});
    }
  obj3dDef *mesh = meshOf(points, faces);
  initSegObj3d(mesh, nullptr);
  return mesh;
}

// A w x h map of one colour.
inline midmapDef *plainMap(int w, int h, int color) {
  rasterDef *r = newRaster(w, h, color);
  midmapDef *map = newMidmap(r, MIDMAP_RASTER);
  freeRaster(r);
  return map;
}

// Gives face f of the mesh texture t (a new texture array entry is the
// caller's map) with positions 0..n.
inline void textureFace(obj3dDef *mesh, int f, int t) {
  face3dDef *face = &mesh->faces[f];
  face->texture = t;
  face->texturePos = (texturePosDef *)gMalloc(face->nbPoints * (int)sizeof(texturePosDef));
  for (int k = 0; k < face->nbPoints; k++) face->texturePos[k] = {k, 2 * k};
}

// A mesh of count faces (a row of quads) holding count maps, face i
// textured with map i.
inline obj3dDef *texturedMesh(int count) {
  obj3dDef *mesh = gridMesh(count, 1);
  mesh->nbTextures = count;
  mesh->textures = (midmapDef **)gMalloc(count * (int)sizeof(midmapDef *));
  for (int i = 0; i < count; i++) {
    mesh->textures[i] = plainMap(8, 8, 0x102030 * (i + 1));
    textureFace(mesh, i, i);
  }
  return mesh;
}

// A new object of the mesh in the global scene (it becomes the selection).
inline editObj3dDef *addObject(obj3dDef *mesh, const char *name, int kind = 1) {
  return modelerNewObj3d(&edit3d, kind, name, mesh);
}

// The objects of the scene, front first.
inline std::vector<editObj3dDef *> sceneObjects(const edit3dDef *edit = &edit3d) {
  std::vector<editObj3dDef *> out;
  for (listDef *n = edit->objects; n; n = n->next) out.push_back((editObj3dDef *)n->element);
  return out;
}

inline std::vector<std::string> objectNames(const edit3dDef *edit = &edit3d) {
  std::vector<std::string> out;
  for (editObj3dDef *o : sceneObjects(edit)) out.push_back(o->csg3d.name ? o->csg3d.name : "");
  return out;
}

// Selects exactly these objects (object selection), in this order.
inline void selectObjects(const std::vector<editObj3dDef *> &objects) {
  edit3dEmptySelection(&edit3d);
  edit3d.selectKind = selKindObject;
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) addElem(&edit3d.selection, newSelected3d(*it));
}
