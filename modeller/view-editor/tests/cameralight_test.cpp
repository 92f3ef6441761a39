// The camera and light tools driven through the view's events in view 1:
// added cameras and lights named with the smallest unused number and placed
// where pressed, the handle bounds (strict for cameras, inclusive for
// lights), clicks that leave the records as they were, the drags of the
// select and move tools, and drags whose camera or light leaves the scene
// under them.
#include "tooltest.h"

using CameraLightTools = ToolTest;

static modelerCameraDef *addCamera(const char *name, vector3d position, vector3d target) {
  modelerCameraDef *camera = newModelerCamera();
  camera->name = gStrdup(name);
  camera->cameraDef.position.local = position;
  camera->target.local = target;
  camera->fov = 80;
  updateModelerCamera(camera);
  addElem(&edit3d.cameras, camera);
  return camera;
}

static modelerLightDef *addLight(const char *name, vector3d position, int spot) {
  modelerLightDef *light = newModelerLight();
  light->name = gStrdup(name);
  light->lightDef.position.local = position;
  light->lightDef.spot = spot;
  updateModelerLight(light);
  addElem(&edit3d.lights, light);
  return light;
}

template <class T>
static void selectOnly(T *record) {
  edit3dEmptySelection(&edit3d);
  selected3dDef *entry = newSelected3d(nullptr);
  if constexpr (std::is_same<T, modelerCameraDef>::value)
    entry->camera = record;
  else
    entry->light = record;
  addElem(&edit3d.selection, entry);
}

static bool same(const vector3d &a, const vector3d &b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

TEST_F(CameraLightTools, NewCamerasAndLightsTakeTheSmallestUnusedNumberWherePressed) {
  addCamera("Camera00", {0, 0, -100}, {0, 0, 0});
  addCamera("Camera02", {0, 0, -90}, {0, 0, 0});
  setAction(actionCameraAdd, selKindCamera);
  press(230, 170);
  press(180, 200);
  std::vector<std::string> names;
  for (listDef *n = edit3d.cameras; n; n = n->next) names.push_back(((modelerCameraDef *)n->element)->name);
  EXPECT_EQ(names, (std::vector<std::string>{"Camera03", "Camera01", "Camera02", "Camera00"}));
  modelerCameraDef *added = (modelerCameraDef *)edit3d.cameras->next->element;
  EXPECT_TRUE(same(added->cameraDef.position.local, {30, 30, 0}));
  EXPECT_TRUE(same(added->target.local, {0, 0, 0}));
  EXPECT_EQ(added->fov, 80);
  EXPECT_NEAR(vectorDot(&added->cameraDef.up.local, &added->cameraDef.direction.local), 0, 1e-6);
  ASSERT_EQ(nbElem(edit3d.selection), 1);
  EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->camera, edit3d.cameras->element);

  setAction(actionLightAdd, selKindLight);
  press(230, 170);
  setAction(actionLightAddSpot, selKindLight);
  press(200, 150);
  modelerLightDef *spot = (modelerLightDef *)edit3d.lights->element;
  modelerLightDef *point = (modelerLightDef *)edit3d.lights->next->element;
  EXPECT_STREQ(point->name, "light00");
  EXPECT_STREQ(spot->name, "light01");
  EXPECT_EQ(point->lightDef.spot, 0);
  EXPECT_EQ(spot->lightDef.spot, 1);
  EXPECT_EQ(spot->lightDef.innerAngle, 45);
  EXPECT_EQ(spot->lightDef.outerAngle, 90);
  EXPECT_FLOAT_EQ(spot->lightDef.cosInner, floatCos(45));
  EXPECT_TRUE(same(spot->lightDef.direction.local, {0, -1, 0})) << "aimed at the origin";
  // a deleted name is taken again
  delElem(&edit3d.lights, point);
  edit3dEmptySelection(&edit3d);
  freeModelerLight(point);
  setAction(actionLightAdd, selKindLight);
  press(200, 200);
  EXPECT_STREQ(((modelerLightDef *)edit3d.lights->element)->name, "light00");
  std::vector<std::string> expected = {"light: add light at :  (30, 30, 0)", "light: add light at :  (0, 50, 0)",
                                       "light: add light at :  (0, 0, 0)"};
  EXPECT_EQ(logLines(), expected);
}

TEST_F(CameraLightTools, APressSelectsCamerasStrictlyInsideTheBoxAndLightsOnItsBounds) {
  const struct {
    int dx;
    bool camera, light;
  } cases[] = {{2, true, true}, {3, false, true}, {4, false, false}};
  modelerCameraDef *camera = addCamera("Camera00", {0, 0, 0}, {0, 0, 50});
  modelerLightDef *light = addLight("light00", {0, 0, 0}, 0);
  for (const auto &c : cases) {
    edit3dEmptySelection(&edit3d);
    setAction(actionCameraSelect, selKindCamera);
    press(200 + c.dx, 200);
    EXPECT_EQ(edit3d.selection && ((selected3dDef *)edit3d.selection->element)->camera == camera, c.camera) << c.dx;
    edit3dEmptySelection(&edit3d);
    setAction(actionLightSelect, selKindLight);
    press(200 + c.dx, 200);
    EXPECT_EQ(edit3d.selection && ((selected3dDef *)edit3d.selection->element)->light == light, c.light) << c.dx;
  }
}

TEST_F(CameraLightTools, AClickOnASelectedHandleDeselectsAndMovesNothing) {
  modelerCameraDef *camera = addCamera("Camera00", {10, 10, 0}, {0, 0, 50});
  modelerLightDef *light = addLight("light00", {-10, 10, 0}, 0);
  selectOnly(camera);
  setAction(actionCameraSelect, selKindCamera);
  press(210, 190);
  dragTo(210, 190);
  release(210, 190);
  EXPECT_EQ(nbElem(edit3d.selection), 0);
  EXPECT_TRUE(same(camera->cameraDef.position.local, {10, 10, 0}));
  selectOnly(light);
  setAction(actionLightSelect, selKindLight);
  click(190, 190);
  EXPECT_EQ(nbElem(edit3d.selection), 0);
  EXPECT_TRUE(same(light->lightDef.position.local, {-10, 10, 0}));
}

TEST_F(CameraLightTools, SelectAndMoveToolsDragPositionsTargetsAndTheUpVector) {
  modelerCameraDef *camera = addCamera("Camera00", {10, 10, 0}, {0, 0, 50});
  selectOnly(camera);
  setAction(actionCameraSelect, selKindCamera);
  press(210, 190);
  dragTo(220, 180);
  release(220, 180);
  EXPECT_TRUE(same(camera->cameraDef.position.local, {20, 20, 0}));
  EXPECT_EQ(nbElem(edit3d.selection), 1) << "a drag is no click";
  // the move tool: the target (free: no pointed object), then the up handle
  setAction(actionCameraMove, selKindCamera);
  press(200, 200);
  dragTo(205, 195);
  release(205, 195);
  EXPECT_TRUE(same(camera->target.local, {5, 5, 50}));
  vector3d dir = camera->cameraDef.direction.local;
  EXPECT_NEAR(vectorLen(&dir), 1, 1e-6);
  vector3d up = camera->cameraDef.up.local;
  int ux = 220 + (int)lrintf(20 * up.x), uy = 180 - (int)lrintf(20 * up.y);
  press(ux, uy);
  dragTo(ux + 10, uy);
  release(ux + 10, uy);
  up = camera->cameraDef.up.local;
  EXPECT_NEAR(vectorLen(&up), 1, 1e-5);
  EXPECT_NEAR(vectorDot(&up, &camera->cameraDef.direction.local), 0, 1e-5);

  // lights: the select tool drags a spot light's target, the move tool its position
  modelerLightDef *light = addLight("light00", {-20, 0, 0}, 1);
  light->target.local = {-20, -20, 0};
  updateModelerLight(light);
  selectOnly(light);
  setAction(actionLightSelect, selKindLight);
  press(180, 220);
  dragTo(220, 200);
  release(220, 200);
  EXPECT_TRUE(same(light->target.local, {20, 0, 0}));
  EXPECT_TRUE(same(light->lightDef.direction.local, {1, 0, 0}));
  setAction(actionLightMove, selKindLight);
  press(180, 200);
  dragTo(180, 210);
  release(180, 210);
  EXPECT_TRUE(same(light->lightDef.position.local, {-20, -10, 0}));
  EXPECT_EQ(logLines(), std::vector<std::string>{"light: set light pos at :  (-20, -10, 0)"});
}

TEST_F(CameraLightTools, ADragEndsWhenItsCameraOrLightLeavesTheScene) {
  const struct {
    int action;
    bool camera;
  } cases[] = {
      {actionCameraSelect, true}, {actionCameraMove, true}, {actionLightSelect, false}, {actionLightMove, false}};
  for (const auto &c : cases) {
    modelerCameraDef *keep = addCamera("Camera00", {30, 0, 0}, {0, 0, 50});
    if (c.camera) {
      modelerCameraDef *camera = addCamera("Camera01", {10, 10, 0}, {0, 0, 50});
      selectOnly(camera);
      setAction(c.action, selKindCamera);
      press(210, 190);
      dragTo(215, 190);
      // the popup's remove item, chosen while the button is held
      edit3dEmptySelection(&edit3d);
      delElem(&edit3d.cameras, camera);
      freeModelerCamera(camera);
    } else {
      modelerLightDef *light = addLight("light01", {10, 10, 0}, 1);
      selectOnly(light);
      setAction(c.action, selKindLight);
      press(210, 190);
      dragTo(215, 190);
      edit3dEmptySelection(&edit3d);
      delElem(&edit3d.lights, light);
      freeModelerLight(light);
    }
    dragTo(220, 190);
    release(220, 190);
    EXPECT_TRUE(same(keep->cameraDef.position.local, {30, 0, 0})) << c.action;
    EXPECT_EQ(ed3dCamDrag.camera, nullptr) << c.action;
    EXPECT_EQ(ed3dLitDrag.light, nullptr) << c.action;
    delElem(&edit3d.cameras, keep);
    freeModelerCamera(keep);
  }
}
