// The object list's logic: which list the tool shows, the rows' geometry
// and scrolling, selecting objects, lights and cameras by pointer and
// keys, the popup's commands, the headed lists (sequences, keyframes,
// morph targets, projectors, blob components) and the root bone's
// rotation. Pressing with Shift, the popup itself and the prompts are
// driven through the port in panelslive/.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "action3d.h"
#include "blob3d.h"
#include "bone3d.h"
#include "keyframe.h"
#include "morph3d.h"
#include "objlist3d.h"
#include "params3d.h"
#include "scenetest.h"
#include "txtproj.h"
#include "zkbe_main.h"

namespace {

// The port's font metrics, as the headless port sets them, for the test's
// length.
class ScopedMetrics {
 public:
  // Saves the two global metrics before overwriting them, so the destructor can put back whatever
  // an earlier test or the port had set.
  ScopedMetrics(int width, int height) : w_(charWidth), h_(lineHeight) {
    charWidth = width;
    lineHeight = height;
  }
  ~ScopedMetrics() {
    charWidth = w_;
    lineHeight = h_;
  }

 private:
  int w_, h_;
};

// Feeds events straight into modeler3dSelectEvent without any window, so a test controls the exact
// pointer position and key. The list works on the global edit3d, so state set there by a test is
// what the list serves.
class ObjListTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    list_ = newSelectList(&edit3d);
    object_.type = grUser;
    object_.x = 0;
    object_.y = 0;
    object_.width = 150;
    object_.height = 106;  // inner area 100 high: 10 rows of 10
    object_.data = list_;
    object_.eventFn = modeler3dSelectEvent;
    object_.drawFn = modeler3dSelectDraw;
  }
  // Runs in the reverse order of SetUp: the list was made from edit3d, so it goes before the base
  // class takes the scene down.
  void TearDown() override {
    freeSelectList(list_);
    SceneTest::TearDown();
  }
  // The middle of row i at the scroll position 0.
  int rowY(int i) { return 3 + i * 10 + 5; }
  // The default x of 20 lies well inside the inner area, which spans 3 to 132. The row is counted
  // from the top of the visible area, so in a scrolled list it is not the index of the entry hit.
  int press(int type, int row, int x = 20) { return modeler3dSelectEvent(type, x, rowY(row), 0, &object_); }
  int key(int k) { return modeler3dSelectEvent(grEvKey, 20, 20, k, &object_); }
  // Walks the selection from its front, so the entry added last comes out first. Expected vectors
  // have to be written in that order.
  std::vector<std::string> selectedNames() {
    std::vector<std::string> out;
    for (listDef *l = edit3d.selection; l; l = l->next) {
      selected3dDef *e = (selected3dDef *)l->element;
      out.push_back(e->obj     ? e->obj->csg3d.name
                    : e->light ? "light:" + std::string(e->light->name ? e->light->name : "")
                               : "other");
    }
    return out;
  }
  // Three objects ("c" first), two lights and a camera.
  void smallScene() {
    addObject(unitCube(), "a");
    addObject(unitCube(), "b");
    addObject(unitCube(), "c");
    // New elements go to the front, so "l2" is added first to end up below "l1". The rows are then
    // c, b, a, l1, l2, cam, numbered 0 to 5.
    for (const char *name : {"l2", "l1"}) {
      modelerLightDef *l = newModelerLight();
      l->name = gStrdup(name);
      addElem(&edit3d.lights, l);
    }
    modelerCameraDef *c = newModelerCamera();
    c->name = gStrdup("cam");
    addElem(&edit3d.cameras, c);
    // Building the scene may leave a selection and recorded calls behind; both are cleared so a
    // test sees only the effects of its own events.
    edit3dEmptySelection(&edit3d);
    calls().clear();
  }
  // As a member it is constructed before SetUp and destroyed after TearDown, so the row height of
  // 10 holds for the whole test. rowY and the expected pixel values depend on it.
  ScopedMetrics metrics_{6, 10};
  selectListDef *list_ = nullptr;
  // Zeroed here, so what SetUp does not fill in stays zero. The popup test relies on this object
  // having no window.
  grUserDef object_{};
};

TEST_F(ObjListTest, TheToolChoosesTheListKind) {
  // Several rows pair a tool with a kind that would suggest another list, to show that the tool
  // wins: actionTextureProj gives projectors and actionMorphPlay gives morph targets although
  // blobs are being selected. With actionObjSelect it is the blob kind that brings up the
  // components.
  const struct {
    int action;
    edit3dSelectKind kind;
    selectListKind list;
  } cases[] = {
      {actionSequenceEdit, selKindBone, selListSequences}, {actionKeyframeEdit, selKindBone, selListKeyframes},
      {actionBoneSelect, selKindBone, selListBones},       {actionAnimPlay, selKindObject, selListBones},
      {actionMorph, selKindObject, selListMorph},          {actionMorphPlay, selKindBlob, selListMorph},
      {actionTextureProj, selKindBlob, selListProjectors}, {actionBlobMove, selKindBlob, selListBlob},
      {actionObjSelect, selKindBlob, selListBlob},         {actionViewZoom, selKindObject, selListObjects},
      {actionFaceSelect, selKindFace, selListObjects},
  };
  for (const auto &c : cases) {
    edit3d.action = c.action;
    edit3d.selectKind = c.kind;
    EXPECT_EQ(modeler3dSelectListKind(&edit3d), c.list) << c.action;
  }
}

TEST_F(ObjListTest, RowsScrollOnlyWhenTheyDoNotFit) {
  selectListGeomDef g;
  // The scroll position runs in thousandths of the hidden height. Twenty rows take 200 pixels, 100
  // more than fit, so 500 moves the first row up by 50 and 999 by 99, the fraction being dropped.
  // Ten rows fit exactly, and a leftover scroll position is then ignored.
  const struct {
    int rows, scroll, firstTop, scrollable;
  } cases[] = {{6, 500, 3, 0},       {10, 1000, 3, 0},     {20, 0, 3, 1},
               {20, 500, 3 - 50, 1}, {20, 999, 3 - 99, 1}, {20, 1000, 3 - 100, 1}};
  for (const auto &c : cases) {
    list_->scrollPos = c.scroll;
    modeler3dSelectGeom(&object_, c.rows, &g);
    EXPECT_EQ(g.firstTop, c.firstTop) << c.rows << " rows at " << c.scroll;
    EXPECT_EQ(g.scrollable, c.scrollable);
  }
  EXPECT_EQ(g.left, 3);
  EXPECT_EQ(g.width, 150 - 21);
  EXPECT_EQ(g.height, 100);
}

TEST_F(ObjListTest, AScrollBarWithoutThumbIgnoresPresses) {
  smallScene();  // six rows fit
  // That is x = 142, to the right of the rows, which end at 132.
  int barX = 150 - 8;
  for (int y : {10, 90}) {
    modeler3dSelectEvent(grEvButtonDown, barX, y, 0, &object_);
    modeler3dSelectEvent(grEvButtonUp, barX, y, 0, &object_);
  }
  EXPECT_EQ(list_->scrollPos, 0);
  EXPECT_EQ(list_->scrollDrag, 0);
  EXPECT_TRUE(edit3d.selection == nullptr);
}

TEST_F(ObjListTest, AScrolledListHitsTheRowUnderThePointer) {
  for (int i = 0; i < 20; i++) addObject(unitCube(), ("o" + std::to_string(i)).c_str());
  edit3dEmptySelection(&edit3d);
  list_->scrollPos = 1000;  // rows 10 to 19 fill the area
  // The pointer is at y = 8 and the first row's top at 3 - 100 = -97, so it is 105 pixels into the
  // list: row 10. The newest object is listed first, so row 10 of o19 to o0 is o9.
  press(grEvButtonDown, 0);
  EXPECT_EQ(selectedNames(), std::vector<std::string>{"o9"});
  list_->scrollPos = 500;  // the first row is cut: 5 pixels of row 5 show
  // Here the first row's top is 3 - 50 = -47, so y = 5 is 52 pixels down: row 5, which holds o14.
  modeler3dSelectEvent(grEvButtonDown, 20, 5, 0, &object_);
  EXPECT_EQ(selectedNames(), std::vector<std::string>{"o14"});
}

TEST_F(ObjListTest, PressingARowSelectsWhatTheSelectionKindServes) {
  smallScene();
  // The cases run in order on one shared selection: a press that should do nothing expects the
  // names left by the case before it. Reordering them changes the expected values.
  const struct {
    const char *what;
    edit3dSelectKind kind;
    int row;
    std::vector<std::string> selected;
  } cases[] = {
      {"an object in object selection", selKindObject, 1, {"b"}},
      {"another object replaces it", selKindObject, 0, {"c"}},
      {"a light in object selection does nothing", selKindObject, 3, {"c"}},
      {"an object in face selection does nothing", selKindFace, 2, {"c"}},
      {"a light in light selection", selKindLight, 4, {"light:l2"}},
      {"the camera in light selection does nothing", selKindLight, 5, {"light:l2"}},
      {"below the last row nothing", selKindLight, 7, {"light:l2"}},
      {"a kind the list does not serve", selKindShape, 3, {"light:l2"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    edit3d.selectKind = c.kind;
    // The event returns 1 whether or not the press selected something.
    EXPECT_EQ(press(grEvButtonDown, c.row), 1);
    EXPECT_EQ(selectedNames(), c.selected);
  }
  edit3d.selectKind = selKindCamera;
  press(grEvButton2Down, 5);
  ASSERT_NE(edit3d.selection, nullptr);
  EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->camera, edit3d.cameras->element);
  // only strictly inside the inner area's width
  edit3d.selectKind = selKindObject;
  // x = 3 is the inner area's left edge itself and must miss. The camera selected before therefore
  // stays, and its entry has no object.
  press(grEvButtonDown, 0, 3);
  EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->obj, nullptr);
}

TEST_F(ObjListTest, KeysSelectAllOrNothingInObjectSelectionOnly) {
  smallScene();
  edit3d.selectKind = selKindFace;
  EXPECT_NE(key('a'), 0);  // ignored, and the event loop goes on
  EXPECT_TRUE(edit3d.selection == nullptr);
  edit3d.selectKind = selKindObject;
  key('A');
  EXPECT_EQ(selectedNames(), (std::vector<std::string>{"a", "b", "c"}));  // each new entry in front
  EXPECT_NE(key('x'), 0);
  EXPECT_EQ(nbElem(edit3d.selection), 3);
  key('n');
  EXPECT_TRUE(edit3d.selection == nullptr);
  key('a');  // either case
  EXPECT_EQ(nbElem(edit3d.selection), 3);
  key('N');
  EXPECT_TRUE(edit3d.selection == nullptr);
  // One update for each key that took effect: A, n, a and N. The 'a' in face selection and the 'x'
  // add none.
  EXPECT_EQ(calls(), (std::vector<std::string>(4, "update")));
}

TEST_F(ObjListTest, PopupCommandsActOnTheStoredRow) {
  smallScene();
  // no window: the popup does not open, the row is not stored
  EXPECT_EQ(modeler3dSelectPopup(&object_, 10, 10, 1), nullptr);
  // With no row stored, the command still returns 1 but must leave all objects visible.
  EXPECT_EQ(modeler3dHideCallback(nullptr), 1);
  for (editObj3dDef *o : sceneObjects()) EXPECT_EQ(o->visible, 1);
  EXPECT_EQ(modeler3dHideAllCallback(nullptr), 1);
  for (editObj3dDef *o : sceneObjects()) EXPECT_EQ(o->visible, 0);
  EXPECT_EQ(modeler3dUnhideAllCallback(nullptr), 1);
  for (editObj3dDef *o : sceneObjects()) EXPECT_EQ(o->visible, 1);
  modeler3dSelectAllCallback(nullptr);
  EXPECT_EQ(nbElem(edit3d.selection), 3);
  modeler3dUnselectAllCallback(nullptr);
  EXPECT_TRUE(edit3d.selection == nullptr);
  EXPECT_EQ(calls().size(), 5u);
}

TEST_F(ObjListTest, HeadedListsActOnReleaseAndNeverOnTheHeading) {
  editObj3dDef *obj = addObject(unitCube(), "morphed");
  obj->nbMorphTargets = 2;
  obj->morphTargets = (morph3dTargetDef **)gMalloc(2 * (int)sizeof(morph3dTargetDef *));
  for (int i = 0; i < 2; i++) {
    obj->morphTargets[i] = (morph3dTargetDef *)gMalloc(sizeof(morph3dTargetDef));
    memset(obj->morphTargets[i], 0, sizeof(morph3dTargetDef));
  }
  edit3d.morphObj = obj;
  // Starts on the second target, so a wrongly accepted press on the heading or on button down
  // would show as a change.
  edit3d.morphTarget = obj->morphTargets[1];
  edit3d.action = actionMorph;
  press(grEvButtonUp, 0);  // the heading
  EXPECT_EQ(edit3d.morphTarget, obj->morphTargets[1]);
  press(grEvButtonDown, 1);  // a press alone does nothing
  EXPECT_EQ(edit3d.morphTarget, obj->morphTargets[1]);
  // Row 0 is the heading and row 1 means no target, so target i sits in row i + 2.
  press(grEvButtonUp, 2);
  EXPECT_EQ(edit3d.morphTarget, obj->morphTargets[0]);
  press(grEvButtonUp, 1);  // "  no target"
  EXPECT_EQ(edit3d.morphTarget, nullptr);
  press(grEvButtonUp, 4);  // below the last row
  EXPECT_EQ(edit3d.morphTarget, nullptr);
  // The targets were allocated by hand above, so they are freed here, and the object's pointer and
  // count are reset to leave nothing dangling.
  for (int i = 0; i < 2; i++) gFree(obj->morphTargets[i]);
  gFree(obj->morphTargets);
  obj->morphTargets = nullptr;
  obj->nbMorphTargets = 0;

  // projectors: the current one, and its update
  static int updates;
  // The hook's lambda captures nothing, so the counter has to be static; it is reset because a
  // static keeps its value if the test is repeated in one process.
  updates = 0;
  paramsHooks.textureProjectorUpdate = [] { updates++; };
  obj->nbTextureProjections = 1;
  obj->textureProjections = (textureProjectionDef **)gMalloc(sizeof(textureProjectionDef *));
  obj->textureProjections[0] = newTextureProjection(nullptr, "p");
  edit3d.projObj = obj;
  edit3d.action = actionTextureProj;
  // Unlike the morph list, this one has no row for "none": the first projector comes right below
  // the heading.
  press(grEvButtonUp, 1);
  EXPECT_EQ(edit3d.projection, obj->textureProjections[0]);
  EXPECT_EQ(updates, 1);
  paramsHooks.textureProjectorUpdate = nullptr;
}

TEST_F(ObjListTest, BlobComponentsSelectAloneWithoutShift) {
  edit3d.blob = newBlob(0.5f);
  vector3d o = {0, 0, 0};
  for (int i = 0; i < 3; i++) blobAddComponent(edit3d.blob, newBlobSphere(&o, 1, 1));
  edit3d.selectKind = selKindBlob;
  edit3d.action = actionBlobSelect;
  press(grEvButtonUp, 2);
  press(grEvButtonUp, 3);
  // Rows 2 and 3 are components 1 and 2 below the heading. The second release replaces the first
  // choice instead of adding to it.
  ASSERT_EQ(nbElem(edit3d.selection), 1);
  EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->index, 2);
  freeBlob(edit3d.blob);
  edit3d.blob = nullptr;
}

TEST_F(ObjListTest, AKeyframeReleaseMakesItCurrentAndPosesTheMesh) {
  editObj3dDef *obj = addObject(unitCube(), "walker");
  obj->bones = newBone3d(&obj->mesh);
  obj->sequences = newSequences3d();
  sequence3dDef *walk = newSequence3d("walk");
  sequences3dAddSequence(obj->sequences, walk);
  for (int t : {0, 1500}) {
    keyframeDef *k = newKeyframe(obj->bones);
    k->time = t;
    sequence3dAddKeyframe(walk, k);
  }
  edit3d.animObj = obj;
  edit3d.action = actionKeyframeEdit;
  edit3d.sequenceIndex = 3;  // no such sequence: nothing is served
  press(grEvButtonUp, 2);
  EXPECT_EQ(edit3d.keyframeIndex, 0);
  edit3d.sequenceIndex = 0;
  // Row 2 is the keyframe at 1500, index 1. The same release changed nothing while the sequence
  // index was out of range.
  press(grEvButtonUp, 2);
  EXPECT_EQ(edit3d.keyframeIndex, 1);
  edit3d.action = actionSequenceEdit;
  press(grEvButtonUp, 1);
  EXPECT_EQ(edit3d.sequenceIndex, 0);
  press(grEvButtonUp, 2);  // below the only sequence
  EXPECT_EQ(edit3d.sequenceIndex, 0);
  edit3d.animObj = nullptr;
}

TEST_F(ObjListTest, ARootBoneAngleIsTakenModulo360) {
  editObj3dDef *obj = addObject(unitCube(), "r");
  bone3dDef *root = newBone3d(&obj->mesh);
  // Whole turns are added or removed: -30 + 360 = 330, 390 - 360 = 30, -400 + 720 = 320. The
  // fraction is cut off, not rounded, so 45.9 acts as 45.
  const struct { float given, same; } cases[] = {{-30, 330}, {390, 30}, {-400, 320}, {45.9f, 45}};
  for (const auto &c : cases) {
    matrix3d a = matrixUnit, b = matrixUnit, direct;
    // A mark in the translation column, to prove that only the 3 by 3 rotation part is rewritten.
    a.m[0][3] = 7;
    modeler3dRootRotation(root, c.given, 0, 0, &a);
    modeler3dRootRotation(root, c.same, 0, 0, &b);
    // The other two angles are 0, so the result must equal a single turn about the bone's local x
    // axis.
    axeRotate(&root->xAxis.local, (int)c.same, &direct);
    for (int i = 0; i < 3; i++)
      for (int j = 0; j < 3; j++) {
        EXPECT_FLOAT_EQ(a.m[i][j], b.m[i][j]) << c.given;
        EXPECT_FLOAT_EQ(a.m[i][j], direct.m[i][j]) << c.given;
      }
    EXPECT_EQ(a.m[0][3], 7);  // the translation stays
  }
  // The bone was never attached to the object, so the test frees it itself.
  freeBone3d(root);
}

}  // namespace
