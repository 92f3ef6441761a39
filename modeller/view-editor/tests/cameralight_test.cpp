// The camera and light tools driven through the view's events in view 1:
// added cameras and lights named with the smallest unused number and placed
// where pressed, the handle bounds (strict for unselected cameras,
// inclusive for lights and for the handles of a selected camera), the
// snapping of each camera drag, clicks that leave the records as they were,
// the drags of the select and move tools, and drags whose camera or light
// leaves the scene under them.
#include "tooltest.h"
#include "viewpixels.h"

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
  // A press that selects refreshes the window; a click beside everything
  // changes nothing.
  for (const auto &c : cases) {
    edit3dEmptySelection(&edit3d);
    setAction(actionCameraSelect, selKindCamera);
    calls().clear();
    click(200 + c.dx, 200 + c.dy);
    EXPECT_EQ(edit3d.selection && ((selected3dDef *)edit3d.selection->element)->camera == camera, c.camera)
        << c.dx << "," << c.dy;
    EXPECT_EQ(calls(), std::vector<std::string>(c.camera ? 1 : 0, "update")) << c.dx << "," << c.dy;
    edit3dEmptySelection(&edit3d);
    setAction(actionLightSelect, selKindLight);
    calls().clear();
    click(200 + c.dx, 200 + c.dy);
    EXPECT_EQ(edit3d.selection && ((selected3dDef *)edit3d.selection->element)->light == light, c.light)
        << c.dx << "," << c.dy;
    EXPECT_EQ(calls(), std::vector<std::string>(c.light ? 1 : 0, "update")) << c.dx << "," << c.dy;
  }
  // Of two cameras or lights at one place, the first of the scene's list
  // (the one added last) is taken.
  modelerCameraDef *above = addCamera("Camera01", {0, 0, 0}, {0, 0, 50});
  modelerLightDef *lit = addLight("light01", {0, 0, 0}, 0);
  edit3dEmptySelection(&edit3d);
  setAction(actionCameraSelect, selKindCamera);
  click(200, 200);
  ASSERT_EQ(nbElem(edit3d.selection), 1);
  EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->camera, above);
  edit3dEmptySelection(&edit3d);
  setAction(actionLightSelect, selKindLight);
  click(200, 200);
  ASSERT_EQ(nbElem(edit3d.selection), 1);
  EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->light, lit);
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
  // the camera or the light alone selected, in its select tool
  auto selectInItsTool = [&](int lights) {
    if (lights) {
      selectOnly(light);
      setAction(actionLightSelect, selKindLight);
    } else {
      selectOnly(camera);
      setAction(actionCameraSelect, selKindCamera);
    }
  };
  // A release elsewhere, or after a drag that came back, is no click.
  const struct {
    int rx, ry;
    bool back;
  } releases[] = {{211, 190, false}, {210, 191, false}, {210, 190, true}};
  for (const auto &r : releases) {
    for (int lights = 0; lights < 2; lights++) {
      int px = lights ? 190 : 210;
      selectInItsTool(lights);
      press(px, 190);
      if (r.back) {
        dragTo(px + 5, 190);
        dragTo(px, 190);
      }
      release(px + r.rx - 210, r.ry);
      EXPECT_EQ(nbElem(edit3d.selection), 1) << r.rx << "," << r.ry << (lights ? " light" : " camera");
    }
  }
  // With two cameras or lights selected, a drag of one keeps both and a
  // click on one takes out that one alone; a click after a drag whose
  // release never came is a click.
  modelerCameraDef *other = addCamera("Camera01", {-10, -10, 0}, {0, 0, 50});
  modelerLightDef *otherLight = addLight("light01", {10, -10, 0}, 0);
  for (int lights = 0; lights < 2; lights++) {
    SCOPED_TRACE(lights ? "lights" : "cameras");
    int px = lights ? 190 : 210;
    // the pressed one selected first, so that the other's entry heads the
    // list: a click must look its own entry up, not take the first
    selectInItsTool(lights);
    selected3dDef *second = newSelected3d(nullptr);
    second->camera = lights ? nullptr : other;
    second->light = lights ? otherLight : nullptr;
    addElem(&edit3d.selection, second);
    press(px, 190);
    dragTo(px + 5, 185);
    release(px + 5, 185);
    EXPECT_EQ(nbElem(edit3d.selection), 2) << "a drag";
    click(px + 5, 185);
    ASSERT_EQ(nbElem(edit3d.selection), 1);
    const selected3dDef *left = (const selected3dDef *)edit3d.selection->element;
    EXPECT_TRUE(lights ? left->light == otherLight : left->camera == other);
    if (lights)
      selectOnly(light);
    else
      selectOnly(camera);
    press(px + 5, 185);
    dragTo(px, 190);
    click(px, 190);
    EXPECT_EQ(nbElem(edit3d.selection), 0) << "the click after a lost release";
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

static int lastCursor = -1;

TEST_F(CameraLightTools, TheSelectToolsShowTheMoveCursorOverASelectedHandleOnly) {
  // Each at (10, 10, 0), pixel (210, 190), aimed at (0, 0, 50), pixel
  // (200, 200); a handle reaches boxWidth (3) pixels each way.
  editObj3dDef *aim = addObject(centredCube(5), "Aim");
  edit3dHooks.setCursor = [](int cursor) { lastCursor = cursor; };
  modelerCameraDef *camera = addCamera("Camera00", {10, 10, 0}, {0, 0, 50});
  modelerLightDef *light = addLight("light00", {10, 10, 0}, 1);
  light->target.local = {0, 0, 50};
  const struct {
    bool lights;
    int spot;
    bool pointed;
    int x, y, cursor;
  } hovers[] = {{false, 0, false, 213, 187, CURSOR_MOVE}, {false, 0, false, 214, 190, CURSOR_DEFAULT},
                {false, 0, false, 197, 203, CURSOR_MOVE}, {false, 0, true, 200, 200, CURSOR_DEFAULT},
                {true, 1, false, 207, 193, CURSOR_MOVE},  {true, 1, false, 210, 194, CURSOR_DEFAULT},
                {true, 1, false, 203, 197, CURSOR_MOVE},  {true, 0, false, 200, 200, CURSOR_DEFAULT},
                {true, 1, true, 200, 200, CURSOR_DEFAULT}};
  for (const auto &c : hovers) {
    SCOPED_TRACE(testing::Message() << (c.lights ? "light " : "camera ") << c.x << "," << c.y << " spot " << c.spot
                                    << " pointed " << c.pointed);
    camera->pointedObj = light->pointedObj = c.pointed ? aim : nullptr;
    light->lightDef.spot = c.spot;
    if (c.lights) {
      selectOnly(light);
      setAction(actionLightSelect, selKindLight);
    } else {
      selectOnly(camera);
      setAction(actionCameraSelect, selKindCamera);
    }
    lastCursor = -1;
    send(grEvMove, c.x, c.y);
    EXPECT_EQ(lastCursor, c.cursor);
    // a press beside the handles puts the default cursor back; the release
    // of a drag does it too
    if (c.cursor == CURSOR_MOVE) {
      press(c.x, c.y);
      EXPECT_EQ(lastCursor, CURSOR_MOVE) << "the press of a drag";
      release(c.x + 1, c.y);
      EXPECT_EQ(lastCursor, CURSOR_DEFAULT) << "its release";
      send(grEvMove, c.x, c.y);
      press(300, 300);
      EXPECT_EQ(lastCursor, CURSOR_DEFAULT) << "a press beside";
    }
  }
}

TEST_F(CameraLightTools, TheMoveToolsRubberBandsFollowThePointerUntilTheRelease) {
  // The camera at pixel (210, 190) aims at (200, 200): a drag of its
  // position shows a box at the pointer and a line from it to the target,
  // a drag of its target a box at the pointer and a line from the camera.
  const struct {
    int px, py, dx, dy;
    int box[2], line[2], oldBox[2], oldLine[2];
  } drags[] = {{210, 190, 240, 190, {240, 187}, {220, 195}, {210, 187}, {205, 195}},
               {200, 200, 180, 200, {180, 197}, {195, 195}, {197, 200}, {205, 195}}};
  for (const auto &d : drags) {
    SCOPED_TRACE(testing::Message() << d.px << "," << d.py << " to " << d.dx << "," << d.dy);
    modelerCameraDef *camera = addCamera("Camera00", {10, 10, 0}, {0, 0, 50});
    selectOnly(camera);
    setAction(actionCameraMove, selKindCamera);
    test_kit::Capture band = viewpixels::drawn(&view_, [&] {
      press(d.px, d.py);
      dragTo(d.dx, d.dy);
    });
    release(d.dx, d.dy);
    const uint32 back = band.At(100, 100) & 0xFFFFFF;
    EXPECT_EQ(band.At(d.box[0], d.box[1]) & 0xFFFFFF, back ^ 0xFFFFFF) << "the box at the pointer";
    EXPECT_EQ(band.At(d.line[0], d.line[1]) & 0xFFFFFF, back ^ 0xFFFFFF) << "the line";
    EXPECT_EQ(band.At(d.oldBox[0], d.oldBox[1]) & 0xFFFFFF, back) << "the box of the press, erased";
    EXPECT_EQ(band.At(d.oldLine[0], d.oldLine[1]) & 0xFFFFFF, back) << "the line of the press, erased";
    edit3dEmptySelection(&edit3d);
    delElem(&edit3d.cameras, camera);
    freeModelerCamera(camera);
  }
  // A light's drag leaves a star where it started and moves one with the
  // pointer; its release draws the view again, which clears them.
  modelerLightDef *light = addLight("light00", {10, 10, 0}, 0);
  selectOnly(light);
  setAction(actionLightMove, selKindLight);
  for (bool released : {false, true}) {
    test_kit::Capture star = viewpixels::drawn(&view_, [&] {
      press(210, 190);
      dragTo(240, 190);
      dragTo(230, 170);
      if (released) release(230, 170);
    });
    if (!released) release(230, 170);
    const uint32 back = star.At(100, 100) & 0xFFFFFF, inverted = back ^ 0xFFFFFF;
    EXPECT_EQ((star.At(230, 166) & 0xFFFFFF) == inverted, !released) << "the star at the pointer";
    EXPECT_EQ(star.At(210, 186) & 0xFFFFFF, released ? back : inverted) << "the star where it started";
    EXPECT_EQ(star.At(240, 186) & 0xFFFFFF, back) << "the star of the first drag, erased";
    light->lightDef.position.local = {10, 10, 0};
  }
}

TEST_F(CameraLightTools, EnterAloneAsksTheCameraPositionOnlyInTheMoveToolWithACameraSelected) {
  modelerCameraDef *camera = addCamera("Camera00", {10, 20, 30}, {0, 0, 50});
  static std::string shown;
  draw_->editCallback = [](int, const char *text) { shown = text ? text : ""; };
  const struct {
    int action, key;
    bool selected, asked;
  } cases[] = {{actionCameraMove, '\r', true, true},
               {actionCameraMove, '\r', false, false},
               {actionCameraSelect, '\r', true, false},
               {actionCameraMove, 'q', true, false}};
  for (const auto &c : cases) {
    if (c.selected)
      selectOnly(camera);
    else
      edit3dEmptySelection(&edit3d);
    setAction(c.action, selKindCamera);
    shown.clear();
    key(c.key);
    // without a screen the dialog gives back the position it shows
    EXPECT_EQ(logLines(), std::vector<std::string>(c.asked ? 1 : 0, "camera: move to : (10, 20, 30)"))
        << c.action << " " << c.key;
    EXPECT_EQ(shown, c.asked ? "camera pos:\nx=10\ny=20\nz=30" : "") << c.action << " " << c.key;
    if (c.asked) skipped_++;
  }
}
