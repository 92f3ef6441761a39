// The object list and the parameter container through the real port layer,
// headless: a scene of three objects, two lights and a camera listed with
// their discs and icons, a press and two Shift presses changing the
// selection, the popup hiding an object and renaming another through its
// prompt, the stacked document and material panels of one selected box,
// and the keyframe list whose times are edited through their prompt (each
// edit keeping the sequence in time order). Pictures are saved beside the
// test for people to look at.
#include <gtest/gtest.h>
#include <string.h>

#include <InterfaceDefs.h>
#include <Keymap.h>
#include <TestKit.h>
#include <Window.h>

#include <map>
#include <string>
#include <vector>

#include "3deddraw.h"
#include "action3d.h"
#include "bone3d.h"
#include "color.h"
#include "edit3d.h"
#include "fixed.h"
#include "keyframe.h"
#include "livetest.h"
#include "mesh3d_fixture.h"
#include "objlist3d.h"
#include "params3d.h"
#include "porttest.h"
#include "zkbe_main.h"
#include "zkmem.h"

using namespace livetest;

namespace {

struct Ui {
  grWindowDef window;
  grUserDef list;
  containerDef params;
};
Ui ui;

const int LIST_X = 10, LIST_Y = 10;
editObj3dDef *objA, *objB;

void redrawAll() {
  objDraw(&ui.list);
  win3dSetParams();
}

// Escape ends the window's loop; "k" shows the keyframes of the animated
// object, "p" its bones for editing the pose of its first keyframe.
int keys(int key) {
  if (key == grKeyEscape) return -1;
  if (key == 'k') {
    edit3d.action = actionKeyframeEdit;
    redrawAll();
    return 1;
  }
  if (key == 'm') {  // twenty more objects, listed again
    for (int i = 0; i < 20; i++) modelerNewObj3d(&edit3d, 1, "more", unitCube());
    edit3dEmptySelection(&edit3d);
    edit3d.action = actionObjSelect;
    edit3d.selectKind = selKindObject;
    redrawAll();
    return 1;
  }
  if (key == 'p') {
    edit3d.action = actionPoseEdit;
    edit3d.selectKind = selKindBone;
    edit3d.keyframe = edit3d.animObj->sequences->sequences[0]->keyframes[0];
    redrawAll();
    return 1;
  }
  return 0;
}

editObj3dDef *cube(const char *name, float dx) {
  obj3dDef *mesh = unitCube();
  for (int v = 0; v < mesh->nbPoints; v++) mesh->points[v].local.x += dx;
  initObj3d(mesh);
  return modelerNewObj3d(&edit3d, 1, name, mesh);
}

void buildScene() {
  initFixed();
  initColorVar();
  ed3ddrawDefaultColors();
  memset(&edit3d, 0, sizeof edit3d);
  edit3d.drawDepth = 32;
  edit3d.splineRes = 8;
  edit3d.gridStepX = edit3d.gridStepY = edit3d.gridStepZ = 1;
  addElem(&edit3d.materials, &defaultMat);
  addElem(&edit3d.materials, &defaultSmoothMat);
  objA = cube("a", 0);
  objB = cube("b", 2);
  editObj3dDef *walker = cube("c", 4);
  for (const char *name : {"Light01", "Light00"}) {
    modelerLightDef *l = newModelerLight();
    l->name = gStrdup(name);
    addElem(&edit3d.lights, l);
  }
  modelerCameraDef *camera = newModelerCamera();
  camera->name = gStrdup("Camera00");
  camera->fov = 45;
  addElem(&edit3d.cameras, camera);
  // "c" walks: one sequence of two keyframes, 1.5 s and 3 s
  walker->bones = newBone3d(&walker->mesh);
  point3dDef from = {}, to = {};
  to.local = {5, 1, 0};
  addBone3d(walker->bones, &from, &to, "arm");
  to.local = {5, -1, 0};
  addBone3d(walker->bones, &from, &to, "leg");
  walker->sequences = newSequences3d();
  sequence3dDef *walk = newSequence3d("walk");
  sequences3dAddSequence(walker->sequences, walk);
  for (int t : {1500, 3000}) {
    keyframeDef *k = newKeyframe(walker->bones);
    k->time = t;
    sequence3dAddKeyframe(walk, k);
  }
  edit3d.animObj = walker;
  edit3dEmptySelection(&edit3d);
  edit3d.selectKind = selKindObject;
  edit3d.action = actionObjSelect;
  edit3dHooks = edit3dHooksDef{};
  edit3dHooks.modeler3dUpdate = redrawAll;
}

void buildWindow() {
  memset(&ui, 0, sizeof ui);
  place(&ui.list, &ui.window, grUser, LIST_X, LIST_Y, 160, 206);
  ui.list.data = newSelectList(&edit3d);
  ui.list.drawFn = modeler3dSelectDraw;
  ui.list.eventFn = modeler3dSelectEvent;
  addObject(&ui.window, &ui.list);
  place(&ui.params, &ui.window, grContainer, 180, 10, 230, 300);
  ui.params.title = "Params";
  addObject(&ui.window, &ui.params);
  params = &ui.params;
  ui.window.keyFn = keys;
}

// The middle of row i of the list (scrolled to the top).
BPoint row(int i, int x = 40) { return BPoint(LIST_X + x, LIST_Y + 3 + i * lineHeight + lineHeight / 2); }

std::vector<std::string> selected() {
  std::vector<std::string> out;
  for (listDef *l = edit3d.selection; l; l = l->next) {
    selected3dDef *e = (selected3dDef *)l->element;
    out.push_back(e->obj && e->obj->csg3d.name ? e->obj->csg3d.name : "?");
  }
  return out;
}

void rightClick(BWindow *w, BPoint p) {
  test_kit::MouseMove(w, p);
  test_kit::Click(w, p, B_SECONDARY_MOUSE_BUTTON);
}

// Chooses item i of the popup opened at p.
void choose(BWindow *w, BPoint p, int i) {
  BPoint item(p.x + 20, p.y + 3 + i * lineHeight + lineHeight / 2);
  test_kit::MouseMove(w, item);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  test_kit::Click(w, item);
}

void replaceAnswer(const char *title, const char *text) {
  BWindow *prompt = dialog(title);
  ASSERT_NE(prompt, nullptr);
  for (int i = 0; i < 8; i++) test_kit::TypeKey(prompt, server::kRawBackspace);
  test_kit::TypeText(prompt, text);
  test_kit::TypeKey(prompt, server::kRawEnter);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
}

TEST(ObjectListLive, SelectHideRenameAndEditKeyframeTimes) {
  test_kit::Capture start, picked, popup, hidden, keyframes, bones, scrolled;
  int scrollPos = -1;
  std::vector<std::string> afterPress, afterShift, afterShiftAgain;
  std::vector<int> times;
  std::string firstItem, secondItem;
  int popupItems = 0;
  std::map<int, uint32> colours;
  porttest::runPort(
      [&] {
        buildScene();
        buildWindow();
        ASSERT_NE(addWindow(&ui.window, 4, 4, "Objects", 420, 320), 0);
        redrawAll();
        mainBlockLoop();
        rmWindow(ui.window.id);
        cleanWindow(&ui.window);
      },
      [&] {
        BWindow *w = test_kit::FindWindow("Objects", 10000000);
        ASSERT_NE(w, nullptr);
        start = shown(w);
        savePicture(w, "objlist-start.png");
        // rows: c, b, a, Light00, Light01, Camera00
        clickAt(w, row(1));
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        afterPress = selected();
        const uint32 shift = B_SHIFT_KEY | B_LEFT_SHIFT_KEY;
        test_kit::MouseMove(w, row(0), shift);
        test_kit::Click(w, row(0), B_PRIMARY_MOUSE_BUTTON, shift);
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        afterShift = selected();
        test_kit::MouseMove(w, row(1), shift);
        test_kit::Click(w, row(1), B_PRIMARY_MOUSE_BUTTON, shift);
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        afterShiftAgain = selected();
        test_kit::MouseMove(w, row(1));
        picked = shown(w);
        for (int c : {5, 30, 180, 210}) colours[c] = rgbOf(c);
        savePicture(w, "objlist-selected.png");

        rightClick(w, row(2));
        popup = shown(w);
        savePicture(w, "objlist-popup.png");
        firstItem = modeler3dPopup.items[0].text;
        secondItem = modeler3dPopup.items[1].text;
        popupItems = modeler3dPopup.nbItems;
        choose(w, row(2), 0);  // "Hide"
        hidden = shown(w);
        ASSERT_TRUE(test_kit::WaitUntilIdle());

        rightClick(w, row(1));
        choose(w, row(1), 3);  // "Rename ..."
        replaceAnswer("Object Name", "bee");

        test_kit::TypeText(w, "k");
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        rightClick(w, row(1));  // "  #0 -> 1.5 s"
        replaceAnswer("Key frame", "3.5");
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        rightClick(w, row(2));  // the edited one, now second
        replaceAnswer("Key frame", "2.0005");
        // times no int holds in milliseconds leave both where they are
        rightClick(w, row(1));
        replaceAnswer("Key frame", "nan");
        rightClick(w, row(2));
        replaceAnswer("Key frame", "1e30");
        keyframes = shown(w);
        savePicture(w, "objlist-keyframes.png");

        test_kit::TypeText(w, "p");
        bones = shown(w);
        savePicture(w, "objlist-bones.png");
        clickAt(w, row(0));  // the root: its place and its three angles
        BWindow *pose = dialog("Bone : root");
        ASSERT_NE(pose, nullptr);
        for (int i = 0; i < 3; i++) test_kit::TypeKey(pose, server::kRawTab);
        for (int i = 0; i < 8; i++) test_kit::TypeKey(pose, server::kRawRightArrow);
        for (int i = 0; i < 8; i++) test_kit::TypeKey(pose, server::kRawBackspace);
        test_kit::TypeText(pose, "-30");
        clickAt(pose, BPoint(150, 30 * 6 + 27));  // "Ok"
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        rightClick(w, row(2));  // "leg"
        replaceAnswer("Bone", "foot");

        test_kit::TypeText(w, "m");
        for (int i = 0; i < 3; i++) clickAt(w, BPoint(LIST_X + 160 - 8, LIST_Y + 190));  // page down
        scrolled = shown(w);
        savePicture(w, "objlist-scrolled.png");
        scrollPos = ((selectListDef *)ui.list.data)->scrollPos;
        test_kit::TypeKey(w, server::kRawEscape);
      });

  EXPECT_EQ(afterPress, std::vector<std::string>{"b"});
  EXPECT_EQ(afterShift, (std::vector<std::string>{"c", "b"}));
  EXPECT_EQ(afterShiftAgain, std::vector<std::string>{"c"});
  EXPECT_EQ(firstItem, "Hide");
  EXPECT_EQ(secondItem, "Select");
  EXPECT_EQ(popupItems, 11);
  EXPECT_EQ(objA->visible, 0);
  EXPECT_STREQ(objB->csg3d.name, "bee");
  sequence3dDef *walk = edit3d.animObj->sequences->sequences[0];
  for (int i = 0; i < walk->nbKeyframes; i++) times.push_back(walk->keyframes[i]->time);
  EXPECT_EQ(times, (std::vector<int>{2000, 3000}));
  // the root's x angle kept as typed, its rotation built from 330 degrees
  bone3dDef *root = edit3d.animObj->bones;
  keyframeDef *first = walk->keyframes[0];
  joint3dDef *rootJoint = nullptr;
  for (int i = 0; i < first->nbJoints; i++)
    if (first->joints[i]->bone == root) rootJoint = first->joints[i];
  ASSERT_NE(rootJoint, nullptr);
  EXPECT_FLOAT_EQ(rootJoint->xRot, -30);
  matrix3d expected = matrixUnit;
  modeler3dRootRotation(root, 330, 0, 0, &expected);
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) EXPECT_FLOAT_EQ(first->matrix.m[i][j], expected.m[i][j]);
  EXPECT_STREQ(root->sons[1]->name, "foot");
  EXPECT_EQ(scrollPos, 300);

  ASSERT_GE(start.width, 420);
  int L = lineHeight;
  int right = LIST_X + 3 + (160 - 21);
  // the selected row's text in yellow, the others in blue
  EXPECT_TRUE(anyIn(picked, LIST_X + 3, LIST_Y + 3, right - L, LIST_Y + 3 + L, colours[210]));
  EXPECT_FALSE(anyIn(picked, LIST_X + 3, LIST_Y + 3 + L, right - L, LIST_Y + 3 + 2 * L, colours[210]));
  EXPECT_TRUE(anyIn(picked, LIST_X + 3, LIST_Y + 3 + L, right - L, LIST_Y + 3 + 2 * L, colours[5]));
  // "a"'s disc turns from green to red
  int discTop = LIST_Y + 3 + 2 * L, discBottom = discTop + L;
  EXPECT_TRUE(anyIn(start, right - L, discTop, right, discBottom, colours[30]));
  EXPECT_TRUE(anyIn(hidden, right - L, discTop, right, discBottom, colours[180]));
  EXPECT_FALSE(anyIn(hidden, right - L, discTop, right, discBottom, colours[30]));
  // the light icon's yellow on the light rows
  EXPECT_TRUE(anyIn(start, right - 17, LIST_Y + 3 + 3 * L, right, LIST_Y + 3 + 5 * L, 0xFFE040));
  // one box selected: the material and document panels fill the container
  EXPECT_EQ(changedIn(start, picked, 185, 20, 400, 300) > 0, true);
  // the keyframe heading in green
  EXPECT_TRUE(anyIn(keyframes, LIST_X + 3, LIST_Y + 3, right, LIST_Y + 3 + L, colours[30]));
  // the scrolled list no longer starts with the first row
  EXPECT_GT(changedIn(start, scrolled, LIST_X + 3, LIST_Y + 3, right, LIST_Y + 3 + L), 0);
  // the bone tree: white lines to the two sons, indented by 12
  EXPECT_TRUE(anyIn(bones, LIST_X + 3 + 3, LIST_Y + 3 + L, LIST_X + 3 + 13, LIST_Y + 3 + 3 * L, 0xFFFFFF));
  EXPECT_TRUE(anyIn(bones, LIST_X + 3 + 15, LIST_Y + 3 + L, LIST_X + 3 + 40, LIST_Y + 3 + 2 * L, colours[5]));

  freeSelectList((selectListDef *)ui.list.data);
  freeParams();
  params = nullptr;
  edit3dEmptySelection(&edit3d);
  edit3dFreeScene(&edit3d);
  edit3dHooks = edit3dHooksDef{};
}

}  // namespace
