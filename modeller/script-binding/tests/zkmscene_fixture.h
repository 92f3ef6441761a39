// What the scene library tests share: the scene layer's fixture (a fresh
// global scene with the two built-in materials, the allocator's leak
// report) holding a box of 8 vertices and a sphere (the sphere in front as
// new objects go), a script machine, and helpers that read script strings
// and arrays and make selections.
#pragma once
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "3dmat.h"
#include "bone3d.h"
#include "edit3d.h"
#include "keyframe.h"
#include "objprim.h"
#include "scenetest.h"
#include "texelem.h"
#include "zkmbind.h"
#include "zkmem.h"
#include "zkmscene.h"
#include "zkslist.h"
#include "zksrst.h"

// The port layer the libraries link wants the program's entry; these
// tests never start it.
int mainApp(int, char **) { return 0; }

class SceneScript : public SceneTest {
 protected:
  scriptMachineDef *m = nullptr;
  editObj3dDef *box = nullptr, *sphere = nullptr;

  void SetUp() override {
    SceneTest::SetUp();
    vector3d size = {2, 2, 2};
    modelerNewCube(&edit3d, &size, 1, 1, 1, nullptr);
    box = (editObj3dDef *)edit3d.objects->element;
    modelerNewSphere(&edit3d, 1, 8, 6, nullptr);
    sphere = (editObj3dDef *)edit3d.objects->element;
    edit3dEmptySelection(&edit3d);
    m = zkScriptNewMachine(0);
  }
  void TearDown() override {
    zkScriptFreeMachine(m);
    SceneTest::TearDown();
  }

  std::string text(uint32_t s) {
    const char *t = zksStrText(m, s);
    return t ? t : "<null>";
  }
  std::vector<int32_t> elements(uint32_t array) {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < zksArrayNumElems(m, array); i++) v.push_back(zksArrayGetNthElem(m, array, i));
    return v;
  }
  std::vector<int32_t> walk(uint32_t it) {
    std::vector<int32_t> v;
    for (zksArrayIteratorMoveFirst(m, it); !zksArrayIteratorIsLastElem(m, it); zksArrayIteratorMoveNext(m, it))
      v.push_back(zksArrayIteratorCurrentElem(m, it));
    return v;
  }
  std::string display(char *t) {
    std::string s = t ? t : "<null>";
    gFree(t);
    return s;
  }
  // Selects the entries in order: the last one given ends first in the list.
  void select(edit3dSelectKind kind, std::vector<selected3dDef *> entries) {
    edit3dEmptySelection(&edit3d);
    edit3d.selectKind = kind;
    for (selected3dDef *e : entries) addElem(&edit3d.selection, e);
  }
  selected3dDef *entry(editObj3dDef *obj, int face = -1, int index = 0) {
    selected3dDef *e = newSelected3d(obj);
    e->face = face >= 0 ? &obj->mesh.faces[face] : nullptr;
    e->index = index;
    return e;
  }
  uint32_t vec(float x, float y, float z) {
    point3dDef p = {};
    p.local = {x, y, z};
    return zkmVectorNew(m, &p);
  }
};
