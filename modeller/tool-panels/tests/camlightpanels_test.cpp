// The camera and light tools and panels: the tools that only switch the
// action, deleting cameras and lights (the scene keeps one of each; an
// entry listed twice is passed over; a camera under a view drag is let go
// before it is freed), the "Camera" values with the field of view kept
// within 1 to 179, aiming at an object (the direction judged by Eigen in
// double), the vertex anchor refusing numbers that name no vertex, the
// fade defaults and the cone angles brought into 0..359.
#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <string>
#include <vector>

#include "3dedcam.h"
#include "3dedlit.h"
#include "3dmdcam.h"
#include "3dmdlit.h"
#include "fixed.h"
#include "grcombo.h"
#include "grcontainer.h"
#include "grinput.h"
#include "grradio.h"
#include "logcapture.h"
#include "meshtest.h"
#include "scenetest.h"
#include "toolframe.h"

// The tools link the views and so the port layer, whose logic entry is the
// program's; these tests never start the port.
int mainApp(int, char **) { return 0; }

// The panels are built once per program and released at its end, before
// the tracked allocator's report is read.
class PanelRelease : public ::testing::Environment {
 public:
  void TearDown() override {
    paramFreeCamera();
    paramFreeLights();
  }
};
static ::testing::Environment *const panelRelease = ::testing::AddGlobalTestEnvironment(new PanelRelease);

static Eigen::Vector3d toEigen(const vector3d &v) { return {v.x, v.y, v.z}; }

class CamLightPanelTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    camera3dRegisterPanels();
    light3dRegisterPanels();
    ed3ddrawCamResetDrag();
    ed3ddrawLightResetDrag();
    paramsFrameHooks.win3dSetParams = [] {
      calls().push_back("rebuild");
      return 1;
    };
    paramsFrameHooks.win3dUpdateParams = [] {
      calls().push_back("refresh");
      return 1;
    };
  }
  void TearDown() override {
    paramsFrameHooks = paramsFrameHooksDef{};
    SceneTest::TearDown();
  }

  static modelerCameraDef *addCamera(const char *name) {
    modelerCameraDef *camera = newModelerCamera();
    camera->name = gStrdup(name);
    camera->fov = 45;
    addElem(&edit3d.cameras, camera);
    return camera;
  }
  static modelerLightDef *addLight(float x) {
    modelerLightDef *light = newModelerLight();
    light->lightDef.position.local = {x, 5, -2};
    addElem(&edit3d.lights, light);
    return light;
  }
  // Selects cameras or lights in this order.
  template <typename T>
  static void select(const std::vector<T *> &records) {
    edit3dEmptySelection(&edit3d);
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
      selected3dDef *entry = newSelected3d(NULL);
      if constexpr (std::is_same<T, modelerCameraDef>::value) {
        entry->camera = *it;
        edit3d.selectKind = selKindCamera;
      } else {
        entry->light = *it;
        edit3d.selectKind = selKindLight;
      }
      addElem(&edit3d.selection, entry);
    }
  }
  template <typename T>
  static T *field(paramsPanelId id, int slot) {
    return (T *)paramsGetPanel(id)->fields[slot];
  }
  template <typename T>
  static int call(T *widget) {
    return widget->callback(widget);
  }
};

TEST_F(CamLightPanelTest, ToolsThatOnlySwitchTheActionSetIt) {
  const struct {
    toolFuncDef *entry;
    int action;
  } cases[] = {{&camera3dFunc[0], actionCameraSelect}, {&camera3dFunc[1], actionCameraMove},
               {&camera3dFunc[2], actionCameraAdd},    {&light3dFunc[0], actionLightSelect},
               {&light3dFunc[1], actionLightMove},     {&light3dFunc[2], actionLightAdd},
               {&light3dFunc[3], actionLightAddSpot}};
  for (const auto &c : cases) {
    edit3d.action = actionObjSelect;
    calls().clear();
    EXPECT_EQ(c.entry->callback(nullptr), 1);
    EXPECT_EQ(edit3d.action, c.action) << c.entry->key;
    EXPECT_EQ(calls(), std::vector<std::string>{"changeAction"});
  }
}

TEST_F(CamLightPanelTest, RemoveLightsStopsAtOneAndPassesOverEntriesListedTwice) {
  LogCapture log;
  modelerLightDef *a = addLight(0), *b = addLight(1), *c = addLight(2);
  // a listed twice, then every light: a and b go, c stays; a view's drag
  // of a removed light is let go, one of the light that stays is kept
  ed3dLitDrag.light = b;
  select<modelerLightDef>({a, a, b, c});
  light3dFunc[4].callback(nullptr);
  ASSERT_EQ(nbElem(edit3d.lights), 1);
  EXPECT_EQ(edit3d.lights->element, c);
  EXPECT_EQ(ed3dLitDrag.light, nullptr);
  EXPECT_EQ(edit3d.selection, nullptr);
  EXPECT_EQ(edit3d.action, actionLightSelect);
  EXPECT_EQ(calls(), (std::vector<std::string>{"update", "changeAction"}));
  // a drag of the light that stays is kept
  modelerLightDef *d = addLight(3);
  ed3dLitDrag.light = c;
  select<modelerLightDef>({d});
  del3dLightCallback();
  EXPECT_EQ(ed3dLitDrag.light, c);
  ed3ddrawLightResetDrag();
  // the last light stays, and the tool leaves the action as it is
  select<modelerLightDef>({c});
  edit3d.action = actionLightMove;
  calls().clear();
  EXPECT_EQ(del3dLightCallback(), 1);
  EXPECT_EQ(nbElem(edit3d.lights), 1);
  EXPECT_EQ(edit3d.action, actionLightMove);
  EXPECT_EQ(calls(), std::vector<std::string>{});
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"light: delete light at :  (0, 5, -2)", "light: delete light at :  (1, 5, -2)",
                                      "light: delete light at :  (3, 5, -2)"}));
  // of two lights both selected, one goes
  modelerLightDef *e = addLight(5);
  select<modelerLightDef>({e, c});
  del3dLightCallback();
  ASSERT_EQ(nbElem(edit3d.lights), 1);
  EXPECT_EQ(edit3d.lights->element, c);
}

TEST_F(CamLightPanelTest, ADeletedCameraIsLetGoByTheViewsThenFreed) {
  modelerCameraDef *a = addCamera("A"), *b = addCamera("B"), *c = addCamera("C");
  // a drag of another camera is kept
  ed3dCamDrag.camera = a;
  select<modelerCameraDef>({c});
  delCameraCallback();
  EXPECT_EQ(ed3dCamDrag.camera, a);
  ed3dCamDrag.camera = b;
  ed3dCamDrag.target = 1;
  select<modelerCameraDef>({b});
  calls().clear();
  camera3dFunc[3].callback(nullptr);
  ASSERT_EQ(nbElem(edit3d.cameras), 1);
  EXPECT_EQ(edit3d.cameras->element, a);
  EXPECT_EQ(ed3dCamDrag.camera, nullptr);
  EXPECT_EQ(edit3d.selection, nullptr);
  EXPECT_EQ(edit3d.action, actionCameraSelect);
  EXPECT_EQ(calls(), (std::vector<std::string>{"update", "changeAction"}));
  // the last camera stays (the leak report would also catch a lost one),
  // and a refused tool leaves the action as it is
  select<modelerCameraDef>({a});
  edit3d.action = actionCameraMove;
  calls().clear();
  EXPECT_EQ(delCameraCallback(), 1);
  EXPECT_EQ(nbElem(edit3d.cameras), 1);
  EXPECT_NE(edit3d.selection, nullptr);
  EXPECT_EQ(edit3d.action, actionCameraMove);
  // aiming at the world centre needs a selected camera
  edit3dEmptySelection(&edit3d);
  edit3d.action = actionCameraSelect;
  EXPECT_EQ(camera3dFunc[4].callback(nullptr), 1);
  EXPECT_EQ(edit3d.action, actionCameraSelect);
  EXPECT_EQ(calls(), std::vector<std::string>{});
  // a camera aimed at a fixed point turns to the world centre
  LogCapture log;
  a->cameraDef.position.local = {0, 0, -10};
  a->target.local = {5, 0, -10};
  updateModelerCamera(a);
  select<modelerCameraDef>({a});
  cameraToCenterCallback();
  EXPECT_LT((toEigen(a->cameraDef.direction.local) - Eigen::Vector3d(0, 0, 1)).norm(), 1e-6);
  EXPECT_EQ(edit3d.action, actionCameraMove);
  EXPECT_EQ(calls(), (std::vector<std::string>{"update", "changeAction"}));
  EXPECT_EQ(log.lines(), std::vector<std::string>{"camera : to center"});
}

TEST_F(CamLightPanelTest, TheCameraPanelAppliesItsValuesAndKeepsTheFieldOfViewInRange) {
  LogCapture log;
  modelerCameraDef *camera = addCamera("Camera00");
  select<modelerCameraDef>({camera});
  inputDef *name = field<inputDef>(pnCamera, pfCamName);
  ffvalInputDef *fov = field<ffvalInputDef>(pnCamera, pfCamFov);
  comboDef *aimTo = field<comboDef>(pnCamera, pfCamAimTo);
  field<ffvalInputDef>(pnCamera, pfCamX)->value = 1;
  field<ffvalInputDef>(pnCamera, pfCamY)->value = 2;
  field<ffvalInputDef>(pnCamera, pfCamZ)->value = 3;
  field<ffvalInputDef>(pnCamera, pfCamToX)->value = 1;
  field<ffvalInputDef>(pnCamera, pfCamToY)->value = 2;
  field<ffvalInputDef>(pnCamera, pfCamToZ)->value = 13;
  aimTo->current = 1;  // "Fixe"
  const struct {
    const char *name;
    float typed, kept;
  } cases[] = {{"Cam", 60, 60}, {"A longer name", 200, 179}, {"", 0, 1}, {"B", -5, 1}, {"C", 179.5f, 179}};
  for (const auto &c : cases) {
    snprintf(name->text, GR_INPUT_SIZE, "%s", c.name);
    fov->value = c.typed;
    call(fov);
    EXPECT_EQ(camera->fov, c.kept) << c.typed;
    EXPECT_EQ(fov->value, c.kept);
    EXPECT_STREQ(camera->name, c.name);
  }
  EXPECT_EQ(toEigen(camera->cameraDef.position.local), Eigen::Vector3d(1, 2, 3));
  EXPECT_LT((toEigen(camera->cameraDef.direction.local) - Eigen::Vector3d(0, 0, 1)).norm(), 1e-6);
  EXPECT_EQ(log.lines().size(), 5u);
  // "Obj." in a scene without objects falls back to "Fixe"
  calls().clear();
  aimTo->current = 0;
  call(aimTo);
  EXPECT_EQ(aimTo->current, 1);
  EXPECT_EQ(camera->pointedObj, nullptr);
  EXPECT_EQ(calls(), std::vector<std::string>{"rebuild"});
}

TEST_F(CamLightPanelTest, ACameraAimedAtAnObjectLooksAtItsCentrePlusTheDelta) {
  editObj3dDef *far = addObject(cubeAt(2, 20, 0, 0), "Far");
  editObj3dDef *near = addObject(cubeAt(2, 4, 4, 4), "Near");  // first in the scene
  modelerCameraDef *camera = addCamera("Camera00");
  camera->cameraDef.position.local = {0, 0, -10};
  updateModelerCamera(camera);
  select<modelerCameraDef>({camera});
  comboDef *aimTo = field<comboDef>(pnCamera, pfCamAimTo);
  aimTo->current = 0;
  call(aimTo);
  ASSERT_EQ(camera->pointedObj, near);
  auto expectAimedAt = [&](const Eigen::Vector3d &target) {
    Eigen::Vector3d dir = (target - toEigen(camera->cameraDef.position.local)).normalized();
    EXPECT_LT((toEigen(camera->cameraDef.direction.local) - dir).norm(), 1e-5);
    EXPECT_NEAR(toEigen(camera->cameraDef.up.local).dot(dir), 0, 1e-5);
  };
  // a new camera's vertex number is 0: it follows that vertex
  expectAimedAt(toEigen(near->mesh.points[0].local));
  // the centre with a delta, then the other object (anchor back to its centre)
  comboDef *object = field<comboDef>(pnCameraAim, pfAimObject), *anchor = field<comboDef>(pnCameraAim, pfAimAnchor);
  object->current = 0;
  anchor->current = 0;
  ffvalInputDef *dy = field<ffvalInputDef>(pnCameraAim, pfAimDY);
  dy->value = 3;
  calls().clear();
  call(dy);
  EXPECT_EQ(calls(), std::vector<std::string>{"rebuild"});
  EXPECT_EQ(camera->pointedVertex, -1);
  expectAimedAt(toEigen(near->center.local) + Eigen::Vector3d(0, 3, 0));
  anchor->current = 1;
  object->current = 1;
  calls().clear();
  call(object);
  EXPECT_EQ(camera->pointedObj, far);
  EXPECT_EQ(anchor->current, 0);
  EXPECT_EQ(calls(), std::vector<std::string>{"rebuild"}) << "the panel shows the anchor put back";
  EXPECT_EQ(camera->pointedVertex, -1);
  expectAimedAt(toEigen(far->center.local) + Eigen::Vector3d(0, 3, 0));
  // aiming at the world centre has no lasting effect on a following camera
  cameraToCenterCallback();
  expectAimedAt(toEigen(far->center.local) + Eigen::Vector3d(0, 3, 0));
  // "Fixe" lets the object go
  aimTo->current = 1;
  call(aimTo);
  EXPECT_EQ(camera->pointedObj, nullptr);
}

TEST_F(CamLightPanelTest, TheVertexAnchorRefusesNumbersNamingNoVertex) {
  editObj3dDef *cube = addObject(cubeAt(2, 0, 0, 0), "Cube");
  modelerLightDef *light = addLight(0);
  light->lightDef.spot = 1;
  light->pointedObj = cube;
  light->pointedVertex = -1;
  select<modelerLightDef>({light});
  comboDef *anchor = field<comboDef>(pnLightPointTo, pfAimAnchor);
  inputDef *vertex = field<inputDef>(pnLightPointTo, pfAimVertex);
  anchor->current = 1;
  const struct {
    const char *typed;
    int kept;
    const char *shown;
  } cases[] = {{"3", 3, "3"}, {"8", 3, "3"}, {"-1", 3, "3"}, {"99999999999999999999", 3, "3"},
               {"0", 0, "0"},  // the first vertex is one like the others
               {"7", 7, "7"}};
  for (const auto &c : cases) {
    snprintf(vertex->text, GR_INPUT_SIZE, "%s", c.typed);
    vertex->changeCallback(vertex);
    EXPECT_EQ(light->pointedVertex, c.kept) << c.typed;
    EXPECT_STREQ(vertex->text, c.shown);
  }
  EXPECT_EQ(toEigen(light->target.local), toEigen(cube->mesh.points[7].local));
  anchor->current = 0;
  call(anchor);
  EXPECT_EQ(light->pointedVertex, -1);
}

TEST_F(CamLightPanelTest, TheFadeTakesItsDefaultsAndUncheckingClearsIt) {
  LogCapture log;
  modelerLightDef *light = addLight(0);
  select<modelerLightDef>({light});
  radioDef *use = field<radioDef>(pnLightFade, pfFadeUse);
  ffvalInputDef *begin = field<ffvalInputDef>(pnLightFade, pfFadeBegin),
                *end = field<ffvalInputDef>(pnLightFade, pfFadeEnd);
  EXPECT_TRUE(use->checked);
  begin->value = end->value = 0;
  call(use);
  const light3dDef &l = light->lightDef;
  EXPECT_FLOAT_EQ(l.fallOffStart, 0.1f);
  EXPECT_FLOAT_EQ(l.fallOffEnd, 10);
  EXPECT_FLOAT_EQ(l.fallOffStart2, 0.01f);
  EXPECT_FLOAT_EQ(l.fallOffEnd2, 100);
  EXPECT_FLOAT_EQ(begin->value, 0.1f);
  EXPECT_FLOAT_EQ(end->value, 10);
  use->checked = 0;
  call(use);
  EXPECT_EQ(l.fallOffStart, 0);
  EXPECT_EQ(l.fallOffEnd, 0);
  EXPECT_EQ(l.fallOffEnd2, 0);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"tools: down light fade", "tools: down light fade"}));
}

TEST_F(CamLightPanelTest, EachFadeDistanceOfZeroTakesItsOwnDefaultAlone) {
  modelerLightDef *light = addLight(0);
  select<modelerLightDef>({light});
  radioDef *use = field<radioDef>(pnLightFade, pfFadeUse);
  ffvalInputDef *begin = field<ffvalInputDef>(pnLightFade, pfFadeBegin),
                *end = field<ffvalInputDef>(pnLightFade, pfFadeEnd);
  containerDef area{};
  containerDef *const savedParams = params;
  params = &area;
  edit3dHooks.modeler3dRedraw = [] { calls().push_back("redraw"); };
  use->checked = 1;
  const struct {
    float typedBegin, typedEnd, begin, end;
    int beginShownAgain, endShownAgain;
  } cases[] = {{0, 5, 0.1f, 5, 1, 0}, {2, 0, 2, 10, 0, 1}, {3, 7, 3, 7, 0, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.typedBegin) + " " + std::to_string(c.typedEnd));
    begin->value = c.typedBegin;
    end->value = c.typedEnd;
    begin->reformat = end->reformat = 0;
    area.redraw = 0;
    calls().clear();
    EXPECT_EQ(call(use), 1);
    EXPECT_FLOAT_EQ(light->lightDef.fallOffStart, c.begin);
    EXPECT_FLOAT_EQ(light->lightDef.fallOffEnd, c.end);
    EXPECT_FLOAT_EQ(light->lightDef.fallOffEnd2, c.end * c.end);
    EXPECT_EQ(begin->reformat, c.beginShownAgain);  // a default is printed into its input
    EXPECT_EQ(end->reformat, c.endShownAgain);
    EXPECT_EQ(area.redraw, 1);
    EXPECT_EQ(calls(), (std::vector<std::string>{"redraw", "refresh"}));
  }
  // without a selected light nothing happens
  edit3dEmptySelection(&edit3d);
  begin->value = end->value = 0;
  calls().clear();
  EXPECT_EQ(call(use), 1);
  EXPECT_FLOAT_EQ(light->lightDef.fallOffStart, 3);
  EXPECT_TRUE(calls().empty());
  params = savedParams;
}

TEST_F(CamLightPanelTest, ConeAnglesAreBroughtIntoOneTurn) {
  modelerLightDef *light = addLight(0);
  light->lightDef.spot = 1;
  select<modelerLightDef>({light});
  intInputDef *f = field<intInputDef>(pnLightDir, pfSpotF), *o = field<intInputDef>(pnLightDir, pfSpotO);
  comboDef *aimTo = field<comboDef>(pnLightDir, pfSpotAimTo);
  aimTo->current = 1;
  const struct {
    int typedF, typedO, f, o;
  } cases[] = {{370, 20, 10, 20}, {-30, 725, 330, 5}, {0, 359, 0, 359}, {360, -360, 0, 0}};
  for (const auto &c : cases) {
    f->value = c.typedF;
    o->value = c.typedO;
    call(f);
    EXPECT_EQ(light->lightDef.innerAngle, c.f) << c.typedF;
    EXPECT_EQ(light->lightDef.outerAngle, c.o) << c.typedO;
    EXPECT_FLOAT_EQ(light->lightDef.cosInner, floatCos(c.f));
    EXPECT_FLOAT_EQ(light->lightDef.cosOuter, floatCos(c.o));
    EXPECT_EQ(f->value, c.f);
  }
}
