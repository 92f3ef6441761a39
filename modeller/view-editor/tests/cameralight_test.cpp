// The camera and light tools driven through the view's events in view 1:
// added cameras and lights named with the smallest unused number and placed
// where pressed, the handle bounds (strict for unselected cameras,
// inclusive for lights and for the handles of a selected camera), the
// snapping of each camera drag, clicks that leave the records as they were,
// the drags of the select and move tools, and drags whose camera or light
// leaves the scene under them.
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
  EXPECT_FLOAT_EQ(spot->lightDef.cosOuter, floatCos(90));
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
    int dx, dy;
    bool camera, light;
  } cases[] = {{2, 0, true, true},   {3, 0, false, true},   {4, 0, false, false}, {0, -2, true, true},
               {0, -3, false, true}, {0, -4, false, false}, {-3, 3, false, true}, {2, 2, true, true}};
  modelerCameraDef *camera = addCamera("Camera00", {0, 0, 0}, {0, 0, 50});
  modelerLightDef *light = addLight("light00", {0, 0, 0}, 0);
  for (const auto &c : cases) {
    edit3dEmptySelection(&edit3d);
    setAction(actionCameraSelect, selKindCamera);
    press(200 + c.dx, 200 + c.dy);
    EXPECT_EQ(edit3d.selection && ((selected3dDef *)edit3d.selection->element)->camera == camera, c.camera)
        << c.dx << "," << c.dy;
    edit3dEmptySelection(&edit3d);
    setAction(actionLightSelect, selKindLight);
    press(200 + c.dx, 200 + c.dy);
    EXPECT_EQ(edit3d.selection && ((selected3dDef *)edit3d.selection->element)->light == light, c.light)
        << c.dx << "," << c.dy;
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
  // A release elsewhere, or after a drag that came back, is no click.
  const struct {
    int rx, ry;
    bool back;
  } releases[] = {{211, 190, false}, {210, 191, false}, {210, 190, true}};
  for (const auto &r : releases) {
    for (int lights = 0; lights < 2; lights++) {
      int px = lights ? 190 : 210;
      if (lights) {
        selectOnly(light);
        setAction(actionLightSelect, selKindLight);
      } else {
        selectOnly(camera);
        setAction(actionCameraSelect, selKindCamera);
      }
      press(px, 190);
      if (r.back) {
        dragTo(px + 5, 190);
        dragTo(px, 190);
      }
      release(px + r.rx - 210, r.ry);
      EXPECT_EQ(nbElem(edit3d.selection), 1) << r.rx << "," << r.ry << (lights ? " light" : " camera");
    }
  }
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
  // the up handle dragged above the camera and then below it: the camera
  // stands upright, then upside down
  const struct {
    int toY;
    float sign;
  } ups[] = {{140, 1}, {230, -1}};
  for (const auto &u : ups) {
    ux = 220 + (int)lrintf(20 * up.x);
    uy = 180 - (int)lrintf(20 * up.y);
    press(ux, uy);
    dragTo(220, u.toY);
    release(220, u.toY);
    up = camera->cameraDef.up.local;
    EXPECT_GT(u.sign * up.y, 0.9f) << "the up vector follows the handle to " << u.toY;
    EXPECT_NEAR(vectorLen(&up), 1, 1e-5);
    EXPECT_NEAR(vectorDot(&up, &camera->cameraDef.direction.local), 0, 1e-5);
  }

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
  // Moving a spot light refreshes the window at each drag, a point light
  // only its view at the release; a target refreshes it.
  const struct {
    int spot, x, y;
    bool refreshed;
  } moves[] = {{1, 180, 210, true}, {0, 180, 210, false}, {1, 180, 230, true}};
  for (const auto &m : moves) {
    light->lightDef.spot = m.spot;
    light->target.local = {-20, -30, 0};
    calls().clear();
    press(m.x, m.y);
    dragTo(m.x + 5, m.y);
    EXPECT_EQ(!calls().empty() && calls().back() == "update", m.refreshed) << m.spot << " " << m.y;
    release(m.x + 5, m.y);
    light->lightDef.position.local = {-20, -10, 0};
  }
}

TEST_F(CameraLightTools, CameraDragsSnapExceptTheMoveToolsTargetAndKeepTheirHandle) {
  // The camera at (10, 10, 0), pixel (210, 190), aims at (0, 0, 50), pixel
  // (200, 200); the grid step is 4. A press within boxWidth of a handle
  // (bounds included) drags it, in both tools; the target of a camera aimed
  // at an object, or a press beside the handles, drags nothing.
  edit3d.gridStepX = edit3d.gridStepY = edit3d.gridStepZ = 4;
  editObj3dDef *aim = addObject(centredCube(5), "Aim");
  static std::string shown;
  draw_->editCallback = [](int, const char *text) { shown = text; };
  const struct {
    int action, px, py, dx, dy;
    bool pointed;
    vector3d position, target;
  } cases[] = {
      {actionCameraMove, 210, 190, 223, 177, false, {24, 24, 0}, {0, 0, 50}},
      {actionCameraMove, 213, 187, 223, 177, false, {24, 24, 0}, {0, 0, 50}},
      {actionCameraMove, 214, 190, 223, 177, false, {10, 10, 0}, {0, 0, 50}},
      {actionCameraMove, 200, 200, 213, 187, false, {10, 10, 0}, {13, 13, 50}},
      {actionCameraMove, 203, 203, 213, 187, false, {10, 10, 0}, {13, 13, 50}},
      {actionCameraMove, 200, 200, 210, 190, false, {10, 10, 0}, {10, 10, 50}},
      {actionCameraMove, 210, 190, 200, 200, false, {0, 0, 0}, {0, 0, 50}},
      {actionCameraMove, 200, 200, 213, 187, true, {10, 10, 0}, {0, 0, 50}},
      {actionCameraMove, 240, 240, 250, 250, false, {10, 10, 0}, {0, 0, 50}},
      {actionCameraSelect, 210, 190, 223, 177, false, {24, 24, 0}, {0, 0, 50}},
      {actionCameraSelect, 213, 187, 223, 177, false, {24, 24, 0}, {0, 0, 50}},
      {actionCameraSelect, 214, 190, 223, 177, false, {10, 10, 0}, {0, 0, 50}},
      {actionCameraSelect, 200, 200, 213, 187, false, {10, 10, 0}, {12, 12, 52}},
      {actionCameraSelect, 203, 203, 213, 187, false, {10, 10, 0}, {12, 12, 52}},
      {actionCameraSelect, 200, 200, 213, 187, true, {10, 10, 0}, {0, 0, 50}},
      {actionCameraSelect, 240, 240, 250, 250, false, {10, 10, 0}, {0, 0, 50}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.action << ": " << c.px << "," << c.py << " to " << c.dx << "," << c.dy);
    modelerCameraDef *camera = addCamera("Camera00", {10, 10, 0}, {0, 0, 50});
    camera->pointedObj = c.pointed ? aim : nullptr;
    selectOnly(camera);
    setAction(c.action, selKindCamera);
    press(c.px, c.py);
    shown.clear();
    calls().clear();
    dragTo(c.dx, c.dy);
    // the select tool refreshes the window and both tools show the value
    const vector3d &p = camera->cameraDef.position.local, &t = camera->target.local;
    bool moved = !same(p, {10, 10, 0}), aimed = !same(t, {0, 0, 50});
    if (c.action == actionCameraSelect && (moved || aimed)) {
      EXPECT_EQ(calls(), std::vector<std::string>{"update"});
    }
    char text[96] = "";
    const char *format = c.action == actionCameraSelect
                             ? (moved ? "camera org. :\nx=%g\ny=%g\nz=%g" : "point to :\nx=%g\ny=%g\nz=%g")
                             : (moved ? "camera pos:\nx=%g\ny=%g\nz=%g" : "camera dir:\nx=%g\ny=%g\nz=%g");
    const vector3d &v = moved ? p : t;
    if (moved || aimed) snprintf(text, sizeof text, format, (double)v.x, (double)v.y, (double)v.z);
    EXPECT_EQ(shown, text);
    EXPECT_TRUE(same(camera->cameraDef.position.local, c.position))
        << camera->cameraDef.position.local.x << "," << camera->cameraDef.position.local.y << ","
        << camera->cameraDef.position.local.z;
    EXPECT_TRUE(same(camera->target.local, c.target))
        << camera->target.local.x << "," << camera->target.local.y << "," << camera->target.local.z;
    release(c.dx, c.dy);
    camera->pointedObj = nullptr;
    edit3dEmptySelection(&edit3d);
    delElem(&edit3d.cameras, camera);
    freeModelerCamera(camera);
  }
  // A hover over the up handle, 20 up from the camera, starts no drag.
  modelerCameraDef *upright = addCamera("Camera09", {10, 10, 0}, {0, 0, 50});
  selectOnly(upright);
  setAction(actionCameraMove, selKindCamera);
  const vector3d up = upright->cameraDef.up.local;
  int ux = 210 + (int)lrintf(20 * up.x), uy = 190 - (int)lrintf(20 * up.y);
  send(grEvMove, ux, uy);
  dragTo(210, 230);
  EXPECT_TRUE(same(upright->cameraDef.up.local, up));
  edit3dEmptySelection(&edit3d);
  // An added camera stands on the snapped press, its up vector across its
  // direction with a 0 where the direction's smallest component is.
  setAction(actionCameraAdd, selKindCamera);
  press(223, 177);
  modelerCameraDef *added = (modelerCameraDef *)edit3d.cameras->element;
  EXPECT_TRUE(same(added->cameraDef.position.local, {24, 24, 0}));
  EXPECT_NEAR(added->cameraDef.up.local.x, sqrtf(0.5f), 1e-5);
  EXPECT_NEAR(added->cameraDef.up.local.y, -sqrtf(0.5f), 1e-5);
  EXPECT_EQ(added->cameraDef.up.local.z, 0);
}

TEST_F(CameraLightTools, LightDragsSnapAndTakeTheirHandleWithinTheBox) {
  // A spot light at (10, 10, 0), pixel (210, 190), aimed at (0, 0, 50),
  // pixel (200, 200); the grid step is 4. A point light, or a spot light
  // aimed at an object, has no target handle; the move tool stops at a
  // first selection entry that names no light.
  edit3d.gridStepX = edit3d.gridStepY = edit3d.gridStepZ = 4;
  editObj3dDef *aim = addObject(centredCube(5), "Aim");
  const struct {
    int action, px, py, dx, dy, spot;
    bool pointed, foreignFirst;
    vector3d position, target;
  } cases[] = {
      {actionLightSelect, 210, 190, 223, 177, 1, false, false, {24, 24, 0}, {0, 0, 50}},
      {actionLightSelect, 213, 187, 223, 177, 1, false, false, {24, 24, 0}, {0, 0, 50}},
      {actionLightSelect, 214, 190, 223, 177, 1, false, false, {10, 10, 0}, {0, 0, 50}},
      {actionLightSelect, 200, 200, 213, 187, 1, false, false, {10, 10, 0}, {12, 12, 52}},
      {actionLightSelect, 197, 203, 213, 187, 1, false, false, {10, 10, 0}, {12, 12, 52}},
      {actionLightSelect, 200, 200, 213, 187, 0, false, false, {10, 10, 0}, {0, 0, 50}},
      {actionLightSelect, 200, 200, 213, 187, 1, true, false, {10, 10, 0}, {0, 0, 50}},
      {actionLightSelect, 210, 190, 223, 177, 1, false, true, {24, 24, 0}, {0, 0, 50}},
      {actionLightMove, 210, 190, 223, 177, 1, false, false, {24, 24, 0}, {0, 0, 50}},
      {actionLightMove, 213, 187, 223, 177, 1, false, false, {24, 24, 0}, {0, 0, 50}},
      {actionLightMove, 214, 190, 223, 177, 1, false, false, {10, 10, 0}, {0, 0, 50}},
      {actionLightMove, 200, 200, 213, 187, 1, false, false, {10, 10, 0}, {12, 12, 52}},
      {actionLightMove, 203, 197, 213, 187, 1, false, false, {10, 10, 0}, {12, 12, 52}},
      {actionLightMove, 200, 200, 213, 187, 0, false, false, {10, 10, 0}, {0, 0, 50}},
      {actionLightMove, 200, 200, 213, 187, 1, true, false, {10, 10, 0}, {0, 0, 50}},
      {actionLightMove, 210, 190, 223, 177, 1, false, true, {10, 10, 0}, {0, 0, 50}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.action << ": " << c.px << "," << c.py << " spot " << c.spot << " pointed "
                                    << c.pointed << " foreign first " << c.foreignFirst);
    modelerLightDef *light = addLight("light00", {10, 10, 0}, c.spot);
    light->target.local = {0, 0, 50};
    light->pointedObj = c.pointed ? aim : nullptr;
    selectOnly(light);
    if (c.foreignFirst) addElem(&edit3d.selection, newSelected3d(nullptr));
    setAction(c.action, selKindLight);
    press(c.px, c.py);
    dragTo(c.dx, c.dy);
    EXPECT_TRUE(same(light->lightDef.position.local, c.position))
        << light->lightDef.position.local.x << "," << light->lightDef.position.local.y << ","
        << light->lightDef.position.local.z;
    EXPECT_TRUE(same(light->target.local, c.target))
        << light->target.local.x << "," << light->target.local.y << "," << light->target.local.z;
    release(c.dx, c.dy);
    light->pointedObj = nullptr;
    edit3dEmptySelection(&edit3d);
    delElem(&edit3d.lights, light);
    freeModelerLight(light);
  }
  // An added light stands on the snapped press.
  setAction(actionLightAdd, selKindLight);
  press(223, 177);
  EXPECT_TRUE(same(((modelerLightDef *)edit3d.lights->element)->lightDef.position.local, {24, 24, 0}));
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
