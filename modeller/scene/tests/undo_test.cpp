// The undo ring: its size, the three object kinds restoring the right list
// nodes, the families of the shape and curve steps, the undo list, and
// random sequences of edits undone back to the scene they started from.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <random>

#include "blob3d.h"
#include "objops.h"
#include "scenetest.h"

using Undo = SceneTest;

// Node ids tell a list node apart from the object it holds: the same ids after an undo mean the
// nodes were kept, even where the objects inside them were replaced.
static std::vector<int> nodeIds() {
  std::vector<int> ids;
  for (listDef *n = edit3d.objects; n; n = n->next) ids.push_back(n->id);
  return ids;
}

// Gives the objects behind the selection entries in selection order. An object selected twice
// appears twice, so order and duplicates both count when results are compared.
static std::vector<editObj3dDef *> selectedObjects() {
  std::vector<editObj3dDef *> out;
  for (listDef *n = edit3d.selection; n; n = n->next) out.push_back(((selected3dDef *)n->element)->obj);
  return out;
}

// Step i lands at position i % 32. Pushes 0 to 32 are 33 steps, so step 32 overwrites step 0 at
// position 0 and the oldest left is step 1 at position 1.
TEST_F(Undo, ThirtyThreePushesKeepTheNewestThirtyTwo) {
  addObject(gridMesh(1, 1), "a");
  // The label is built in a temporary string that dies at the end of the statement, yet it is
  // compared later, so the ring has to hold its own copy of the text.
  for (int i = 0; i <= 32; i++) edit3dAddUndo(UNDO_CHANGED, ("step " + std::to_string(i)).c_str(), i);
  EXPECT_EQ(edit3d.undoCount, 32);
  EXPECT_EQ(edit3d.undoFirst, 1);
  EXPECT_STREQ(edit3d.undoRing[0].label, "step 32");
  EXPECT_STREQ(edit3d.undoRing[1].label, "step 1");
  // Removal takes the newest step, not the oldest: position 0 (step 32) is emptied and its label
  // becomes null, while step 1 remains the first.
  edit3dUndoRemove();
  EXPECT_EQ(edit3d.undoCount, 31);
  EXPECT_EQ(edit3d.undoRing[0].label, nullptr);
  // the ring goes round: the next step takes position 0 again, and after
  // 31 more the oldest is back at position 0 and the newest at 31
  edit3dAddUndo(UNDO_CHANGED, "step 33", 0);
  EXPECT_STREQ(edit3d.undoRing[0].label, "step 33");
  for (int i = 34; i <= 64; i++) edit3dAddUndo(UNDO_CHANGED, ("step " + std::to_string(i)).c_str(), i);
  EXPECT_EQ(edit3d.undoCount, 32);
  EXPECT_EQ(edit3d.undoFirst, 0);
  EXPECT_STREQ(edit3d.undoRing[0].label, "step 33");
  EXPECT_STREQ(edit3d.undoRing[31].label, "step 64");
}

// The step is pushed before the edit, because it records the state to return to. Afterwards the
// objects are read again through sceneObjects() instead of through a and b, since the undo works
// with copies.
TEST_F(Undo, AChangeStepPutsTheObjectsBackInTheirNodesStillSelected) {
  editObj3dDef *a = addObject(gridMesh(2, 1), "a");
  editObj3dDef *b = addObject(gridMesh(1, 1), "b");
  std::vector<int> ids = nodeIds();
  selectObjects({a, b});
  // The value 16 is current at the push and is cleared before the undo, so finding 16 again below
  // shows that the step saved it. The action 11 comes from the push's last argument.
  edit3d.pendingAction = 16;
  edit3dAddUndo(UNDO_CHANGED, "Move", 11);
  editObj3dTranslate(a, 5, 0, 0);
  editObj3dTranslate(b, 0, 7, 0);
  edit3d.pendingAction = 0;
  edit3dUndo(1);
  EXPECT_EQ(nodeIds(), ids);
  EXPECT_EQ(objectNames(), (std::vector<std::string>{"b", "a"}));
  for (editObj3dDef *o : sceneObjects()) {
    EXPECT_FLOAT_EQ(o->mesh.points[0].local.x, 0.0f);
    EXPECT_FLOAT_EQ(o->mesh.points[0].local.y, 0.0f);
    // One sum checks both moves: a was shifted by 5 in x and b by 7 in y, so a translation left in
    // either matrix would show as 5 or 7.
    EXPECT_FLOAT_EQ(o->csg3d.matrix.m[0][3] + o->csg3d.matrix.m[1][3], 0.0f);
    for (int e = 0; e < o->mesh.nbSegments; e++) {  // edges point into the object's own faces
      EXPECT_GE(o->mesh.segments[e].face1, o->mesh.faces);
      EXPECT_LT(o->mesh.segments[e].face2, o->mesh.faces + o->mesh.nbFaces);
    }
  }
  std::vector<editObj3dDef *> now = sceneObjects();
  // The scene lists b before a, so now[1] is a and now[0] is b: the selection keeps its own order,
  // a then b, independent of the scene's.
  EXPECT_EQ(selectedObjects(), (std::vector<editObj3dDef *>{now[1], now[0]}));
  EXPECT_EQ(edit3d.action, 11);
  EXPECT_EQ(edit3d.pendingAction, 16);
  // Two objects were restored, but the two calls are expected once each, in this order, for the
  // whole undo.
  EXPECT_EQ(calls(), (std::vector<std::string>{"changeAction", "update"}));
  // a face entry of a changed object moves to the copy's first face
  edit3d.selectKind = selKindFace;
  selected3dDef *entry = (selected3dDef *)edit3d.selection->element;
  // The entry is the first one selected, object a with the 2 x 1 grid. Face 1 and index 3 are
  // deliberately not zero, so that the reset to face 0 and index 0 can be seen.
  entry->face = &entry->obj->mesh.faces[1];
  entry->index = 3;
  edit3dAddUndo(UNDO_CHANGED, "Move faces", 0);
  edit3dUndo(1);
  EXPECT_EQ(entry->face, &entry->obj->mesh.faces[0]);
  EXPECT_EQ(entry->index, 0);
}

// Which selected objects a step copies: each object once in object
// selection, only the first one in the other object kinds.
TEST_F(Undo, AStepCopiesEachSelectedObjectOnceAndOutsideObjectSelectionOnlyTheFirst) {
  editObj3dDef *a = addObject(gridMesh(1, 1), "a");
  editObj3dDef *b = addObject(gridMesh(1, 1), "b");
  const struct {
    edit3dSelectKind kind;
    std::vector<editObj3dDef *> selected;
    int copies;
  } cases[] = {{selKindObject, {a, b}, 2},
               {selKindObject, {a, a}, 1},
               {selKindFace, {a, a}, 1},
               {selKindEdge, {b, a}, 1},
               {selKindVertex, {a, b}, 1}};
  for (const auto &c : cases) {
    selectObjects(c.selected);
    edit3d.selectKind = c.kind;
    edit3dAddUndo(UNDO_CHANGED, "Move", 0);
    ASSERT_EQ(edit3d.undoCount, 1) << c.kind;
    EXPECT_EQ(edit3d.undoRing[0].nbCopies, c.copies) << c.kind << " " << c.selected.size();
    // Taking the step out again returns the count to 0, so the next case also lands at position 0,
    // where its copies are counted.
    edit3dUndoRemove();
  }
}

TEST_F(Undo, AnAddStepRemovesTheObjectFromSceneAndSelection) {
  editObj3dDef *kept = addObject(gridMesh(1, 1), "kept");
  addObject(gridMesh(1, 1), "added");
  // An add step is pushed once the object exists, the reverse of change and delete steps, which
  // are pushed before the edit.
  edit3dAddUndo(UNDO_ADDED, "Add cube", 0);
  edit3dUndo(1);
  // This compares pointers, so the untouched object must be the very same one and not an equal
  // copy.
  EXPECT_EQ(sceneObjects(), std::vector<editObj3dDef *>{kept});
  EXPECT_EQ(edit3d.selection, nullptr);
}

TEST_F(Undo, ADeleteStepPutsTheObjectsBackInFrontSelectedInNewNodes) {
  editObj3dDef *a = addObject(gridMesh(1, 1), "a");
  editObj3dDef *b = addObject(gridMesh(1, 1), "b");
  addObject(gridMesh(1, 1), "c");
  std::vector<int> before = nodeIds();
  selectObjects({a, b});
  // The push has to come before the deletion, while a and b are still selected and can be copied.
  edit3dAddUndo(UNDO_DELETED, "Delete object(s)", 0);
  delSelected3dObj(&edit3d);
  EXPECT_EQ(objectNames(), std::vector<std::string>{"c"});
  edit3dUndo(1);
  EXPECT_EQ(objectNames(), (std::vector<std::string>{"b", "a", "c"}));
  std::vector<int> after = nodeIds();
  // The list was c, b, a, so before[0] is the id of c, the last node made before the deletion.
  // Larger ids for the two restored objects show that they sit in newly made nodes.
  EXPECT_GT(after[0], before[0]);
  EXPECT_GT(after[1], before[0]);
  EXPECT_EQ(nbElem(edit3d.selection), 2);
}

// A shape set of n one-point shapes.
static shape2dSetDef *shapesOf(int n) {
  shape2dSetDef *set = newShape2dSet();
  for (int i = 0; i < n; i++) shape2dSetAdd(set, newShape2d());
  return set;
}

TEST_F(Undo, StepsOfOtherFamiliesStopTheListOrAreDroppedInObjectMode) {
  // The lambda below captures nothing, so it can reach only static variables; the test sets the
  // reply and reads the list through them.
  static std::vector<std::string> listed;
  static int answer;
  edit3dHooks.selectWinOpen = [](const char *title, const char *, const char *, listDef *texts) {
    listed.assign({title});
    for (listDef *n = texts; n; n = n->next) listed.push_back((const char *)n->element);
    return answer;
  };
  editObj3dDef *obj = addObject(gridMesh(1, 1), "a");
  edit3dAddUndo(UNDO_CHANGED, "object 1", 0);
  edit3dAddUndo(UNDO_DELETED, "object 2", 0);
  edit3d.selectKind = selKindShape;
  edit3d.shapeSet = shapesOf(1);
  edit3dAddUndo(UNDO_CHANGED, "shape a", 208);
  shape2dSetAdd(edit3d.shapeSet, newShape2d());
  edit3d.currentShape = edit3d.shapeSet->shapes[1];
  edit3dAddUndo(UNDO_CHANGED, "shape b", 209);
  // The two object steps hold positions 0 and 1 and the shape steps 2 and 3. Both shape steps were
  // pushed as UNDO_CHANGED; the selection kind in force is what made them shape steps.
  EXPECT_EQ(edit3d.undoRing[3].kind, UNDO_SHAPES);
  // The saved current shape must point into the copied set, at the same index, and not at the live
  // shape that later edits may change.
  EXPECT_EQ(edit3d.undoRing[3].curShapeCopy, edit3d.undoRing[3].shapeSetCopy->shapes[1]);
  shape2dSetAdd(edit3d.shapeSet, newShape2d());
  // The answer is an index into the listed texts: 0 is "undo nothing", 1 "shape b", 2 "shape a"
  // and 3 "undo all". The object steps below are not listed, so "undo all" leaves those two in the
  // ring.
  answer = 3;  // "undo all"
  edit3dUndoAskLevel();
  EXPECT_EQ(listed, (std::vector<std::string>{"Undo", "undo nothing", "shape b", "shape a", "undo all"}));
  EXPECT_EQ(edit3d.shapeSet->nbShapes, 1);
  EXPECT_EQ(edit3d.currentShape, nullptr);  // not in the set when "shape a" was pushed
  EXPECT_EQ(edit3d.action, 208);
  EXPECT_EQ(edit3d.undoCount, 2);
  // in object mode a shape step on top is dropped unlisted
  edit3dAddUndo(UNDO_CHANGED, "shape c", 208);
  edit3d.selectKind = selKindObject;
  selectObjects({obj});
  // Three steps are in the ring: "shape c" is dropped, then answer 1 undoes "object 2", which
  // leaves only "object 1".
  answer = 1;
  edit3dUndoAskLevel();
  EXPECT_EQ(listed, (std::vector<std::string>{"Undo", "undo nothing", "object 2", "object 1", "undo all"}));
  EXPECT_EQ(edit3d.undoCount, 1);
  EXPECT_STREQ(edit3d.undoRing[0].label, "object 1");
  // a curve step in curve mode
  edit3d.selectKind = selKindCurve3dPoint;
  edit3d.curve3d = newCurve3dLine(10);
  edit3dAddUndo(UNDO_CHANGED, "curve", 224);
  curve3dMove(edit3d.curve3d, 5, 0, 0);
  // Five steps are asked for but only one belongs to the curve family, so the undo ends early.
  edit3dUndo(5);
  EXPECT_FLOAT_EQ(edit3d.curve3d->points[0].x, 0.0f);
  EXPECT_EQ(edit3d.undoCount, 1);  // the object step stops the curve family
}

// A blob step gives the blob back and rebuilds a shown preview; left in
// the ring when the blob edit ends, it is dropped by the next undo, which
// still refreshes. A count below 1 undoes nothing, not even the current
// tool's clean-up.
TEST_F(Undo, ABlobStepGivesTheBlobBackAndIsDroppedOutsideBlobEditing) {
  static int cleanUps;
  // A static keeps its value if the test is run again in the same process, so the count is reset
  // here.
  cleanUps = 0;
  edit3d.allocatedSet = 1;
  edit3d.allocatedFree = [] { cleanUps++; };
  edit3d.selectKind = selKindBlob;
  edit3d.blob = newBlob(0.5f);
  vector3d centre = {0, 0, 0};
  blobAddComponent(edit3d.blob, newBlobSphere(&centre, 6.0f, 1.0f));
  edit3d.blobStep = 2;
  edit3d.blobPreview = 1;
  edit3dAddUndo(UNDO_CHANGED, "Add sphere", 0);
  EXPECT_EQ(edit3d.undoRing[0].kind, UNDO_BLOB);
  blobAddComponent(edit3d.blob, newBlobSphere(&centre, 3.0f, 1.0f));
  for (int n : {0, -1}) edit3dUndo(n);
  EXPECT_EQ(cleanUps, 0);
  EXPECT_EQ(edit3d.undoCount, 1);
  edit3dUndo(1);
  EXPECT_EQ(cleanUps, 1);
  EXPECT_EQ(edit3d.blob->nbComponents, 1);
  // The test only sets the preview flag and builds no preview itself, so this object was made by
  // the undo.
  ASSERT_NE(edit3d.blobPreviewObj, nullptr);
  EXPECT_GT(edit3d.blobPreviewObj->nbPoints, 0);
  edit3dAddUndo(UNDO_CHANGED, "Move sphere", 0);
  edit3d.selectKind = selKindObject;
  // Earlier undos have already recorded calls; clearing them leaves only those of the undo that
  // drops the blob step.
  calls().clear();
  edit3dUndo(1);
  EXPECT_EQ(edit3d.undoCount, 0);
  EXPECT_EQ(edit3d.blob->nbComponents, 1);
  EXPECT_EQ(calls(), (std::vector<std::string>{"changeAction", "update"}));
}

TEST_F(Undo, NothingIsPushedOrListedOutsideTheFamilies) {
  static std::vector<std::string> warned;
  edit3dHooks.displayWarningMsg = [](const char *title, const char *text, const char *b1, const char *b2,
                                     const char *b3) {
    // A std::string cannot be built from a null pointer, so a missing second or third button is
    // recorded as "-".
    warned.assign({title, text, b1, b2 ? b2 : "-", b3 ? b3 : "-"});
    return 0;
  };
  edit3dUndoAskLevel();
  EXPECT_EQ(warned, (std::vector<std::string>{"Undo", "Nothing to Undo", "Ok", "-", "-"}));
  edit3dUndoRemove();  // nothing to remove
  EXPECT_EQ(edit3d.undoCount, 0);
  for (edit3dSelectKind kind : {selKindLight, selKindCamera, selKindBone, selKindPatchPoint}) {
    edit3d.selectKind = kind;
    edit3dAddUndo(UNDO_CHANGED, "x", 0);
    EXPECT_EQ(edit3d.undoCount, 0) << kind;
  }
}

// What an object looks like, for comparing scenes.
static std::string describe(const editObj3dDef *o) {
  std::string s = o->csg3d.name;
  // The 64 bytes leave about 19 characters for each of the three numbers; snprintf would cut off
  // anything longer.
  char buffer[64];
  auto add = [&](const vector3d &v) {
    snprintf(buffer, sizeof buffer, " (%.4f %.4f %.4f)", v.x, v.y, v.z);
    s += buffer;
  };
  for (int i = 0; i < o->mesh.nbPoints; i++) add(o->mesh.points[i].local);
  for (int i = 0; i < o->mesh.nbFaces; i++)
    for (int k = 0; k < o->mesh.faces[i].nbPoints; k++) s += " " + std::to_string(o->mesh.faces[i].points[k]);
  add(o->center.local);
  add(o->max.local);
  add(o->pivot.local);
  // Of each of the three rows, columns 0, 1 and 3 are compared; column 2 is not part of the
  // description.
  for (int r = 0; r < 3; r++) add({o->csg3d.matrix.m[r][0], o->csg3d.matrix.m[r][1], o->csg3d.matrix.m[r][3]});
  return s;
}

// The order of the scene is left out on purpose: undoing a deletion puts objects back in front, so
// c, b, a can return as b, a, c. A multiset ignores order but still counts equal objects.
static std::multiset<std::string> sceneState() {
  std::multiset<std::string> out;
  for (editObj3dDef *o : sceneObjects()) out.insert(describe(o));
  return out;
}

TEST_F(Undo, RandomEditsUndoneStepByStepGiveTheStartingSceneBack) {
  for (unsigned seed = 1; seed <= 20; seed++) {
    std::mt19937 random(seed);
    for (int i = 0; i < 3; i++) addObject(gridMesh(1 + i, 2), ("start " + std::to_string(i)).c_str());
    std::multiset<std::string> start = sceneState();
    // This gives 5 to 29 steps, which fits the ring's 32 positions. With more than 32, the oldest
    // steps would be lost and the starting scene could not be reached.
    int steps = 5 + (int)(random() % 25), made = 0;
    for (int s = 0; s < steps; s++) {
      std::vector<editObj3dDef *> objects = sceneObjects();
      // Deletions may empty the scene early, which is why the steps really pushed are counted in
      // made.
      if (objects.empty()) break;
      std::vector<editObj3dDef *> chosen;
      for (editObj3dDef *o : objects)
        if (random() % 2) chosen.push_back(o);
      if (chosen.empty()) chosen.push_back(objects[random() % objects.size()]);
      selectObjects(chosen);
      switch (random() % 5) {
        case 0:
          edit3dAddUndo(UNDO_CHANGED, "move", 0);
          for (editObj3dDef *o : chosen) editObj3dTranslate(o, float(random() % 7), -2, 1);
          break;
        case 1: {
          edit3dAddUndo(UNDO_CHANGED, "rotate", 0);
          // The centre is copied, so all chosen objects turn about one fixed point even if turning
          // the first one changes its own centre.
          vector3d c = chosen[0]->center.local;
          for (editObj3dDef *o : chosen) editObj3dRotate(o, 90, int(random() % 360), -30, &c);
          break;
        }
        case 2:
          edit3dAddUndo(UNDO_CHANGED, "mirror", 0);
          for (editObj3dDef *o : chosen) obj3dSymetry(o, int(random() % 3), 1.5f);
          break;
        case 3:
          edit3dAddUndo(UNDO_DELETED, "delete", 0);
          delSelected3dObj(&edit3d);
          break;
        default:
          addObject(gridMesh(2, 1), ("added " + std::to_string(s)).c_str());
          edit3dAddUndo(UNDO_ADDED, "add", 0);
          break;
      }
      made++;
    }
    edit3d.selectKind = selKindObject;
    edit3dUndo(made);
    EXPECT_EQ(edit3d.undoCount, 0) << seed;
    EXPECT_EQ(sceneState(), start) << "seed " << seed;
    // Emptying the scene lets the next seed start from its own three objects only.
    edit3dFreeScene(&edit3d);
  }
}
