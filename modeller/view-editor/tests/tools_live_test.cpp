// The object, face, camera and light tools in four 3D views of a window on
// the real port layer, headless, driven by injected mouse and keys:
// rubber-band selecting one face of a cube, the extrude tool chosen from
// the face popup and a 40-pixel drag (admesh judges the result closed and
// outward), an undo giving the mesh back exactly, then a camera and a spot
// light added with presses, the light aimed by dragging its target, and the
// perspective view looking "From ..." each; and the tools' dialogs answered
// by typing (a face number, an extrusion distance, a camera position), where
// unreadable answers and lines left as shown change nothing. A picture of
// the stages is saved beside the test for people to look at. The test
// window's keys stand in for the main window's undo and toolbox: 'u'
// undoes, '1' to '4' choose the camera-add, spot-add, light-select and zoom
// tools, '5' the first camera in the camera move tool.

#include <string>

#include "3dedcalls.h"
#include "3dedcam.h"
#include "3dedfacs.h"
#include "3dedlit.h"
#include "3dedobj.h"
#include "action3d.h"
#include "facesnap.h"
#include "livetest.h"
#include "liveviews.h"
#include "meshtest.h"
#include "undo3d.h"

using namespace livetest;
using namespace liveviews;

namespace {

// A tool change as the action switch makes it: the clean-up registered
// for another action runs first.
void switchTool(int action, edit3dSelectKind kind) {
  if (edit3d.allocatedSet && edit3d.allocatedAction != action && edit3d.allocatedFree) {
    void (*cleanUp)(void) = edit3d.allocatedFree;
    edit3d.allocatedSet = 0;
    edit3d.allocatedFree = nullptr;
    cleanUp();
  }
  if (edit3d.selectKind != kind) edit3dEmptySelection(&edit3d);
  edit3d.selectKind = kind;
  edit3d.action = action;
}

// The test window's keys: the main window's undo and toolbox.
int toolKeys(int key) {
  const struct {
    int key, action;
    edit3dSelectKind kind;
  } tools[] = {{'1', actionCameraAdd, selKindCamera},
               {'2', actionLightAddSpot, selKindLight},
               {'3', actionLightSelect, selKindLight},
               {'4', actionViewZoom, selKindLight}};
  if (key == grKeyEscape) return -1;
  if (key == 'u') {
    edit3dUndo(1);
    return 1;
  }
  if (key == '5' && edit3d.cameras) {
    // the first camera alone selected in its move tool
    switchTool(actionCameraMove, selKindCamera);
    edit3dEmptySelection(&edit3d);
    selected3dDef *entry = newSelected3d(nullptr);
    entry->camera = (modelerCameraDef *)edit3d.cameras->element;
    addElem(&edit3d.selection, entry);
    return 1;
  }
  for (const auto &t : tools)
    if (key == t.key) {
      switchTool(t.action, t.kind);
      return 1;
    }
  return 0;
}

// The extrude tool as its callback starts it.
int startExtrusion() {
  extrude3dFaceInit();
  edit3d.allocatedSet = 1;
  edit3d.allocatedAction = actionFaceExtrude;
  edit3d.allocatedFree = extrudeFaceFree;
  edit3d.action = actionFaceExtrude;
  return 1;
}

// Opens the view popup of the view at (x, y), its "From ..." submenu, and
// chooses the submenu's item i.
void chooseFrom(BWindow *w, int x, int y, int item) {
  test_kit::MouseMove(w, at(x, y));
  test_kit::Click(w, at(x, y), B_SECONDARY_MOUSE_BUTTON);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_NE(window.popup, nullptr);
  popupMenuDef *view = window.popup;
  test_kit::MouseMove(w, itemOf(view, 0));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  popupMenuDef *from = view->items[0].subMenu;
  ASSERT_NE(from, nullptr);
  ASSERT_TRUE(from->shown);
  BPoint row = itemOf(from, item);
  test_kit::MouseMove(w, at(from->x + 2, row.y));
  test_kit::MouseMove(w, row);
  test_kit::Click(w, row);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
}

// The object, camera, light and face tools registered, the panels' table
// holding only the extrude tool's start, and a cube of side 80 at the
// origin in the scene.
class ToolsLive : public LiveViewsTest {
 protected:
  void SetUp() override {
    LiveViewsTest::SetUp();
    ed3ddrawObjRegister();
    ed3ddrawCamRegister();
    ed3ddrawLightRegister();
    ed3ddrawFacsRegister();
    ed3dToolCalls = ed3dToolCallsDef{};
    ed3dToolCalls.extrude3dFaceCallback = startExtrusion;
    cube = modelerNewObj3d(&edit3d, 1, "Cube", centredCube(40));
  }
  editObj3dDef *cube = nullptr;
};

TEST_F(ToolsLive, ExtrudeAFaceThenLookFromAnAddedCameraAndSpotLight) {
  MeshSnapshot before = snapshotOf(&cube->mesh);
  edit3dEmptySelection(&edit3d);
  edit3d.selectKind = selKindFace;
  edit3d.action = actionFaceRectSelect;
  addElem(&edit3d.selection, newSelected3d(cube));

  std::vector<int> rubberBanded;
  int extrudedFaces = 0, extrudedPoints = 0;
  AdmeshReport judged;
  MeshSnapshot undone;
  std::vector<std::string> cameraNames, lightNames;
  vector3d spotDirection = {0, 0, 0};
  matrix3d fromLight{}, fromCamera{};
  runViews("Tools", toolKeys, [&](BWindow *w) {
    savePicture(w, "tools_start.png");
    // in perspective the far face (+z) projects inside the near one
    dragIn(w, SIDE + 30, SIDE + 30, SIDE + 370, SIDE + 370);
    rubberBanded = selectedFaces();
    savePicture(w, "tools_face_selected.png");
    choosePopupItem(w, 300, 300, 7);  // "Extrude faces tool"
    dragIn(w, 200, 200, 240, 200);
    extrudedFaces = cube->mesh.nbFaces;
    extrudedPoints = cube->mesh.nbPoints;
    judged = admeshReport(&cube->mesh);
    savePicture(w, "tools_extruded.png");
    typeKey(w, "u");
    undone = snapshotOf(&sceneObjects()[0]->mesh);
    savePicture(w, "tools_undone.png");
    typeKey(w, "1");
    clickIn(w, 250, 150);  // a camera at (50, 50, 0)
    typeKey(w, "2");
    clickIn(w, 150, 150);  // a spot light at (-50, 50, 0), aimed at the origin
    typeKey(w, "3");
    dragIn(w, 200, 200, 240, 200);  // its target to (40, 0, 0)
    savePicture(w, "tools_camera_light.png");
    for (listDef *n = edit3d.cameras; n; n = n->next) cameraNames.push_back(((modelerCameraDef *)n->element)->name);
    for (listDef *n = edit3d.lights; n; n = n->next) lightNames.push_back(((modelerLightDef *)n->element)->name);
    if (edit3d.lights) spotDirection = ((modelerLightDef *)edit3d.lights->element)->lightDef.direction.local;
    typeKey(w, "4");
    // "From ...": six axes, a separator, two view counts, a separator,
    // the camera, a separator, the spot light
    chooseFrom(w, SIDE + 20, SIDE + 20, 12);
    fromLight = records[3]->worldToView;
    savePicture(w, "tools_from_light.png");
    chooseFrom(w, SIDE + 20, SIDE + 20, 10);
    fromCamera = records[3]->worldToView;
    savePicture(w, "tools_from_camera.png");
  });

  EXPECT_EQ(rubberBanded, std::vector<int>{1});
  EXPECT_EQ(extrudedFaces, 10);
  EXPECT_EQ(extrudedPoints, 12);
  EXPECT_ADMESH_CLOSED_OUTWARDS(judged);
  EXPECT_TRUE(undone == before) << "the undo gives the mesh back exactly";
  EXPECT_EQ(cameraNames, std::vector<std::string>{"Camera00"});
  EXPECT_EQ(lightNames, std::vector<std::string>{"light00"});
  // aimed from (-50, 50, 0) at (40, 0, 0)
  EXPECT_NEAR(spotDirection.x, 90 / sqrtf(90 * 90 + 50 * 50), 1e-5);
  EXPECT_NEAR(spotDirection.y, -50 / sqrtf(90 * 90 + 50 * 50), 1e-5);
  EXPECT_NEAR(fromLight.m[2][0], spotDirection.x, 1e-4) << "the view looks along the light";
  EXPECT_NEAR(fromLight.m[2][1], spotDirection.y, 1e-4);
  // the camera at (50, 50, 0) looks at the origin
  EXPECT_NEAR(fromCamera.m[2][0], -sqrtf(0.5f), 1e-4);
  EXPECT_NEAR(fromCamera.m[2][1], -sqrtf(0.5f), 1e-4);
}

// The open dialog's line retyped, closed with Enter.
void answer(BWindow *dialog, int erase, const char *text) {
  retype(dialog, erase, text);
  test_kit::TypeKey(dialog, server::kRawEnter);
}

// Enter in the view at (x, y) (the focus taken by a press there), then the
// dialog answered and closed by fn.
template <class Fn>
void enterDialog(BWindow *w, int x, int y, const char *title, Fn fn) {
  clickIn(w, x, y);
  test_kit::TypeKey(w, server::kRawEnter);
  BWindow *d = dialog(title);
  ASSERT_NE(d, nullptr);
  fn(d);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
}

TEST_F(ToolsLive, TypedAnswersSelectAFaceExtrudeAndPlaceACameraWhileUnreadableOnesChangeNothing) {
  selectFaces(cube, {5, 0});
  edit3d.action = actionFaceSelect;
  modelerCameraDef *camera = newModelerCamera();
  camera->name = gStrdup("Camera00");
  camera->cameraDef.position.local = {10, 20.1234567f, 30};
  camera->target.local = {0, 0, 0};
  updateModelerCamera(camera);
  addElem(&edit3d.cameras, camera);

  std::vector<int> typedFace;
  float afterGarbage = -1, afterTwo = -1;
  MeshSnapshot started, garbage;
  runViews("Tools", toolKeys, [&](BWindow *w) {
    // the face number: the other entries go, the first moves to face 3
    enterDialog(w, 30, 30, "select Face", [](BWindow *d) { answer(d, 1, "3"); });
    typedFace = selectedFaces();
    // the extrusion's distance: "abc" changes nothing (a typing slip is not
    // taken for 0, which would add flat side faces, or for a scale factor
    // of 0, which would crush the faces to a point), "2" extrudes
    choosePopupItem(w, 300, 300, 7);  // "Extrude faces tool"
    started = snapshotOf(&cube->mesh);
    enterDialog(w, 30, 30, "Extrude Faces", [](BWindow *d) { answer(d, 1, "abc"); });
    afterGarbage = extrude3dFaceGetFactor();
    garbage = snapshotOf(&cube->mesh);
    enterDialog(w, 30, 30, "Extrude Faces", [](BWindow *d) { answer(d, 1, "2"); });
    afterTwo = extrude3dFaceGetFactor();
    savePicture(w, "tools_typed_extrusion.png");
    // the camera's position: y left as shown ("20.1235") and the
    // unreadable z keep their values
    typeKey(w, "5");
    enterDialog(w, 30, 30, "Camera Position", [](BWindow *d) {
      retype(d, 2, "5");
      test_kit::TypeKey(d, server::kRawTab);
      test_kit::TypeKey(d, server::kRawTab);
      retype(d, 2, "z?");
      // the three-line dialog closes with its Ok button (125, 107)
      test_kit::Click(d, at(150, 117));
    });
  });

  EXPECT_EQ(typedFace, std::vector<int>{3});
  EXPECT_EQ(afterGarbage, 0);
  EXPECT_EQ(started.points.size(), 12u) << "the new vertices made at the start";
  EXPECT_TRUE(garbage == started) << "an unreadable distance moves nothing";
  EXPECT_FLOAT_EQ(afterTwo, 2);
  EXPECT_EQ(cube->mesh.nbFaces, 10);
  const vector3d &p = camera->cameraDef.position.local;
  EXPECT_EQ(p.x, 5);
  EXPECT_EQ(p.y, 20.1234567f);
  EXPECT_EQ(p.z, 30);
}

}  // namespace
