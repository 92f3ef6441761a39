// Four 3D views in a window on the real port layer, headless, driven by
// injected mouse and keys: a cube and a sphere shown in the six draw types
// chosen from the view popup, the screen grid ten pixels apart through the
// origin, the view keys and a Control-drag reorienting a view while the
// selection stays, and a view whose origin lies 10^7 pixels away. A picture
// of every stage is saved beside the test for people to look at. Then the
// "View Config." window of a view loads a background picture through the
// file selector, scales it, turns it by 360 and inverts its colours.

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "3dprim.h"
#include "action3d.h"
#include "color.h"
#include "facesnap.h"
#include "fixed.h"
#include "livetest.h"
#include "liveviews.h"
#include "peer.h"

using namespace livetest;
using namespace liveviews;

namespace {

int escapeOrNothing(int key) { return key == grKeyEscape ? -1 : 0; }

obj3dDef *movedMesh(obj3dDef *mesh, vector3d by) {
  for (int v = 0; v < mesh->nbPoints; v++) {
    vector3d &p = mesh->points[v].local;
    p = {p.x + by.x, p.y + by.y, p.z + by.z};
  }
  initObj3d(mesh);
  return mesh;
}

// The window with its four views as the main window sets them: view 4
// solid, looking from the view camera.
void openMainViews() {
  edit3d.viewCamera.position.local = {-150 / sqrtf(3), -150 / sqrtf(3), -150 / sqrtf(3)};
  edit3d.viewCamera.direction.local = {1 / sqrtf(3), 1 / sqrtf(3), 1 / sqrtf(3)};
  openViews(escapeOrNothing);
  ed3ddrawSetView(&views[3], 'c');
  records[3]->drawType = ED3D_SOLID;
}

class ViewsLive : public LiveViewsTest {};

TEST_F(ViewsLive, SixDrawTypesViewKeysAndAControlDrag) {
  editObj3dDef *sphere = modelerNewObj3d(&edit3d, 1, "Sphere", movedMesh(build3dSphere(30, 16, 12), {-100, 100, 0}));
  obj3dDef *cubeMesh = centredCube(40);
  editObj3dDef *cubeObj = modelerNewObj3d(&edit3d, 1, "Cube", cubeMesh);
  (void)sphere;
  // The zoom tool opens the default popup on the second button.
  edit3d.action = actionViewZoom;

  test_kit::Capture start, types[ED3D_NB_DRAW_TYPES], keyed, vertices;
  int typesSeen[ED3D_NB_DRAW_TYPES];
  matrix3d afterX, beforeControl, afterControl;
  float depthAfterZ = 0, depthAfterPlus = 0, depthAfterMinus = 0, zoomAfterShaded = 0;
  int isoAfterShaded = -1;
  listDef *selectionBefore = edit3d.selection;
  porttest::runPort(
      [&] {
        openMainViews();
        if (addWindow(&window, CENTERED, CENTERED, "Views", 2 * SIDE, 2 * SIDE)) mainBlockLoop();
        closeViews();
      },
      [&] {
        BWindow *w = dialog("Views");
        ASSERT_NE(w, nullptr);
        start = shown(w);
        savePicture(w, "views_start.png");
        for (int type = 0; type < ED3D_NB_DRAW_TYPES; type++) {
          choosePopupItem(w, 100, 300, 4 + type);
          typesSeen[type] = records[0]->drawType;
          types[type] = shown(w);
          savePicture(w, ("views_type" + std::to_string(type) + ".png").c_str());
        }
        isoAfterShaded = records[0]->isoView;
        zoomAfterShaded = records[0]->zoom;
        choosePopupItem(w, 100, 300, 4);  // back to "wire, all"
        // The keys go to the view that took the focus with a press.
        test_kit::Click(w, at(300, 300));
        test_kit::TypeText(w, "x");
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        afterX = records[0]->worldToView;
        test_kit::TypeText(w, "z");
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        depthAfterZ = records[0]->worldToView.m[2][3];
        test_kit::TypeText(w, "+");
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        depthAfterPlus = records[0]->worldToView.m[2][3];
        test_kit::TypeText(w, "-");
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        depthAfterMinus = records[0]->worldToView.m[2][3];
        test_kit::TypeKey(w, server::kRawLeftArrow);
        test_kit::TypeKey(w, server::kRawRightArrow);
        test_kit::TypeText(w, "cvyz");
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        beforeControl = records[0]->worldToView;
        // Control-drag 30 pixels to the left in view 1.
        test_kit::SetModifiers(B_LEFT_CONTROL_KEY);
        test_kit::MouseMove(w, at(300, 300));
        test_kit::MouseDown(w, at(300, 300), B_PRIMARY_MOUSE_BUTTON, B_LEFT_CONTROL_KEY);
        // The press reads the modifiers when it is handled.
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        test_kit::MouseMove(w, at(270, 300), B_LEFT_CONTROL_KEY);
        test_kit::MouseUp(w, at(270, 300), B_PRIMARY_MOUSE_BUTTON, B_LEFT_CONTROL_KEY);
        test_kit::SetModifiers(0);
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        afterControl = records[0]->worldToView;
        keyed = shown(w);
        savePicture(w, "views_keys.png");
        // Vertex 0 of the cube selected: marked in the wire views ('w'
        // redraws the view that has the focus).
        edit3d.selectKind = selKindVertex;
        ((selected3dDef *)edit3d.selection->element)->index = 0;
        test_kit::TypeText(w, "w");
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        test_kit::Click(w, at(300, SIDE + 300));
        test_kit::TypeText(w, "w");
        vertices = shown(w);
        savePicture(w, "views_vertices.png");
        // The origin 10^7 pixels away: drawn at once, nothing hangs.
        test_kit::Click(w, at(300, 300));
        records[0]->worldToView.m[0][3] = 1e7f;
        test_kit::TypeText(w, "+");
        ASSERT_TRUE(test_kit::WaitUntilIdle());
        savePicture(w, "views_far.png");
        test_kit::TypeKey(w, server::kRawEscape);
      });

  // The start: view 1 shows the cube's front edges in the selected colour,
  // the sphere's in the unselected one, and grid columns every 10 pixels
  // through the origin's pixel (200, 200).
  ASSERT_GE(start.width, 2 * SIDE);
  EXPECT_EQ(livetest::at(start, 200, 160), cube(selectedColor));
  EXPECT_TRUE(anyIn(start, 65, 65, 135, 135, cube(unselectedColor)));
  EXPECT_EQ(countIn(start, 300, 30, 300, 150, cube(gridColor)), 121);
  EXPECT_EQ(countIn(start, 305, 30, 305, 150, cube(gridColor)), 13) << "only the crossing rows";
  // View 4 is Solid: the cube is filled, not the wire background alone.
  EXPECT_GT(SIDE * SIDE / 4 - countIn(start, SIDE + 100, SIDE + 100, SIDE + 300, SIDE + 300, cube(wireBackColor)), 0);

  for (int type = 0; type < ED3D_NB_DRAW_TYPES; type++) EXPECT_EQ(typesSeen[type], type);
  // Wire All shows the selected cube's back edges, Wire Visible none.
  EXPECT_TRUE(anyIn(types[0], 0, 0, 399, 399, cube(selectedColor)));
  EXPECT_FALSE(anyIn(types[1], 150, 150, 250, 250, cube(selectedBackColor)));
  // Solid fills the unselected sphere too (a parallel view culls by its
  // own projection).
  EXPECT_GT(countIn(types[2], 80, 80, 120, 120, cube(unselectedColor)), 800);
  // The shaded types leave no grid and cover the cube's middle.
  for (int type = ED3D_SOLID; type < ED3D_NB_DRAW_TYPES; type++) {
    EXPECT_EQ(countIn(types[type], 300, 30, 300, 150, cube(gridColor)), 0) << type;
    EXPECT_NE(livetest::at(types[type], 200, 200), livetest::at(types[type], 390, 30)) << type;
  }
  // Flat, Phong and Cartoon left view 1 in perspective at zoom 1 for good.
  EXPECT_EQ(isoAfterShaded, 0);
  EXPECT_FLOAT_EQ(zoomAfterShaded, 1);

  // 'x' looks along +x; in the perspective view '+' and '-' move the eye
  // ('+' is typed with Shift on this layout: a step of 10).
  EXPECT_FLOAT_EQ(afterX.m[2][0], 1);
  EXPECT_NEAR(depthAfterZ, 150 + 800 * 150 / 418.0, 0.01);
  EXPECT_FLOAT_EQ(depthAfterPlus, depthAfterZ - 10);
  EXPECT_FLOAT_EQ(depthAfterMinus, depthAfterZ - 9);
  // The Control-drag turned the view about its up axis by 30 degrees.
  for (int c = 0; c < 3; c++) EXPECT_NEAR(afterControl.m[1][c], beforeControl.m[1][c], 1e-5);
  EXPECT_NEAR(afterControl.m[0][0] * beforeControl.m[0][0] + afterControl.m[0][1] * beforeControl.m[0][1] +
                  afterControl.m[0][2] * beforeControl.m[0][2],
              cos(30 * M_PI / 180), 1e-4);
  // View 3 looks along +y: vertex 0 (-40, -40, -40) at (160, 240) of it,
  // boxed in the selected part's colour; the other corners in the selected
  // colour.
  EXPECT_EQ(livetest::at(vertices, 158, SIDE + 238), cube(selectedPartColor));
  EXPECT_EQ(livetest::at(vertices, 238, SIDE + 158), cube(selectedColor));
  EXPECT_EQ(edit3d.selection, selectionBefore);
  EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->obj, cubeObj);
  EXPECT_GT(changedIn(start, keyed, 0, 0, SIDE - 19, SIDE - 19), 0);
}

}  // namespace

namespace {

// The folder that the test process started in, given back at the end (the
// file selector leaves the process where it ended).
struct KeepFolder {
  std::string start;
  KeepFolder() {
    char buffer[4096];
    start = getcwd(buffer, sizeof buffer) ? buffer : "";
  }
  ~KeepFolder() { EXPECT_EQ(chdir(start.c_str()), 0); }
};

// Replaces the text of the numeric input at (x, y) and commits it.
void typeInto(BWindow *w, int x, int y, const char *text) {
  clickIn(w, x + 60, y + 10);
  for (int i = 0; i < 12; i++) test_kit::TypeKey(w, server::kRawBackspace);
  test_kit::TypeText(w, text);
  test_kit::TypeKey(w, server::kRawEnter);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
}

class ViewConfigLive : public LiveViewsTest {};

TEST_F(ViewConfigLive, LoadsScalesTurnsBy360AndInvertsABackground) {
  REQUIRE_TOOL("convert", "imagemagick");
  KeepFolder keep;
  testsupport::TempDir dir;
  ASSERT_EQ(system(("convert -size 60x40 gradient:red-blue " + dir.file("back.jpg")).c_str()), 0);
  rasterDef *original = loadRaster(dir.file("back.jpg").c_str());
  ASSERT_NE(original, nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  edit3d.action = actionViewZoom;

  int placedWidth = 0, placedHeight = 0, angle = -1, imagePixel = -1, drawType = -1, iso = -1, light = -1;
  float scaleX = 0, zoom = 0;
  std::string zoomText;
  std::vector<float> zooms;
  std::vector<std::string> zoomTexts;
  std::vector<std::vector<uint32>> zoomFields;  // the list's closed field, as drawn
  test_kit::Capture shot;
  porttest::runPort(
      [&] {
        openMainViews();
        records[0]->drawType = ED3D_WIRE_VISIBLE;
        records[0]->zoom = 1.5f;
        if (addWindow(&window, CENTERED, CENTERED, "Views", 2 * SIDE, 2 * SIDE)) mainBlockLoop();
        zoom = records[0]->zoom;
        zoomText = ed3ddrawCfgZoomText();
        drawType = records[0]->drawType;
        iso = records[0]->isoView;
        light = records[0]->lightAtUser;
        placedWidth = records[0]->backRaster ? records[0]->backRaster->width : 0;
        placedHeight = records[0]->backRaster ? records[0]->backRaster->height : 0;
        angle = records[0]->backImage.angle;
        scaleX = records[0]->backImage.scaleX;
        imagePixel = records[0]->backImage.raster ? records[0]->backImage.raster->pixels[17] : -1;
        closeViews();
      },
      [&] {
        BWindow *w = dialog("Views");
        ASSERT_NE(w, nullptr);
        clickIn(w, 300, 300);
        test_kit::TypeText(w, "o");
        BWindow *cfg = dialog("View Config.");
        ASSERT_NE(cfg, nullptr);
        // "Other..." of the zoom list, answered 2.5, then -2, 0, a number
        // past the float range and one that is 0 as a float, which are not
        // zooms and give 1
        for (const char *answer : {"2.5", "-2", "0", "1e39", "1e-50"}) {
          clickIn(cfg, 150, 170);  // opens the zoom list
          int zoomHeight = 14 * lineHeight + 6;
          int zoomTop = 180 + zoomHeight >= 449 ? std::max(160 - zoomHeight, 0) : 180;
          clickIn(cfg, 80, zoomTop + 13 * lineHeight + lineHeight / 2);
          BWindow *ask = dialog("Zoom");
          ASSERT_NE(ask, nullptr);
          retype(ask, 1, answer);
          test_kit::TypeKey(ask, server::kRawEnter);
          ASSERT_TRUE(test_kit::WaitUntilIdle());
          cfg = dialog("View Config.");
          ASSERT_NE(cfg, nullptr);
          zooms.push_back(records[0]->zoom);
          zoomTexts.push_back(ed3ddrawCfgZoomText());
          test_kit::Capture seen;
          ASSERT_TRUE(test_kit::ReadPixels(cfg, &seen));
          std::vector<uint32> field;
          for (int y = 162; y < 178; y++)
            for (int x = 12; x < 158; x++) field.push_back(seen.At(x, y));
          zoomFields.push_back(field);
        }
        clickIn(cfg, 170, 210);  // "Back. Image"
        BWindow *files = dialog("Load...");
        ASSERT_NE(files, nullptr);
        int row = 128 + lineHeight / 2, column = (500 - 15) / 2 + 25;
        clickIn(files, column, row);  // back.jpg, the only entry
        clickIn(files, column, row);  // accepted
        cfg = dialog("View Config.");
        ASSERT_NE(cfg, nullptr);
        typeInto(cfg, 20, 300, "2");    // Sx
        typeInto(cfg, 20, 345, "360");  // Angle
        clickIn(cfg, 210, 383);         // opens the filter list (above: no room below)
        int listTop = 373 - (12 * lineHeight + 6);
        clickIn(cfg, 150, listTop + 11 * lineHeight + lineHeight / 2);  // "Invert Colors"
        savePicture(cfg, "view_config.png");
        clickIn(cfg, 45, 430);  // "Ok"
        shot = shown(w);
        savePicture(w, "views_background.png");
        test_kit::TypeKey(w, server::kRawEscape);
      });
  // The window showed the view's own settings and gave them back at Ok.
  EXPECT_EQ(zooms, (std::vector<float>{2.5f, 1, 1, 1, 1}));
  EXPECT_EQ(zoomTexts, (std::vector<std::string>{"2.5", "1", "1", "1", "1"}))
      << "the custom entry shows the zoom taken";
  ASSERT_EQ(zoomFields.size(), 5u);
  EXPECT_TRUE(zoomFields[0] != zoomFields[1]) << "the list is drawn again with the zoom taken, not \"Other...\"";
  EXPECT_TRUE(zoomFields[1] == zoomFields[2]) << "both show 1";
  EXPECT_EQ(zoom, 1);
  EXPECT_EQ(zoomText, "1");
  EXPECT_EQ(drawType, ED3D_WIRE_VISIBLE);
  EXPECT_EQ(iso, 1);
  EXPECT_EQ(light, 1);
  EXPECT_EQ(placedWidth, 120);
  EXPECT_EQ(placedHeight, 40);
  EXPECT_EQ(angle, 360);
  EXPECT_FLOAT_EQ(scaleX, 2);
  EXPECT_EQ(imagePixel, 0xFFFFFF - (original->pixels[17] & 0xFFFFFF));
  // The inverted gradient lies behind view 1's drawing, centred on it.
  uint32 behind = livetest::at(shot, 205, 195);
  EXPECT_NE(behind, cube(wireBackColor));
  EXPECT_EQ(livetest::at(shot, 205, 235), cube(wireBackColor)) << "below the 40 rows of the picture";
  freeRaster(original);
}

}  // namespace
