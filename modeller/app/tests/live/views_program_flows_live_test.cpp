// The views' tool flows in the real program on the port layer, headless,
// driven as a user would with the tabs, the function toolbox and the
// views' popups: the box's left vertices rubber-banded, dragged and one
// placed through the Enter dialog, a plane picked through three vertices
// and a vertex moved parallel to it, an edge added across a face, a vertex
// inserted on an edge and a vertex bevelled (our checker and admesh judge
// the box after each); a square face and its diagonal drawn into two
// triangles; a camera and a spot light added, the light aimed and both
// looked "From ..."; "View Config." loading a background, scaling it,
// turning it by 360 and inverting it; the view keys 'c' and 'v' judged by
// where they put the view camera and the selection; and "flat shaded"
// chosen from view 4's popup, whose submenu has no room on its right. A
// picture per stage is left beside the test program.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <Keymap.h>
#include <TestKit.h>

#include "3deddraw.h"
#include "3dedvtx.h"
#include "action3d.h"
#include "edit3d.h"
#include "livetest.h"
#include "meshtest.h"
#include "programtest.h"
#include "programviews.h"
#include "raster.h"
#include "win3d.h"

namespace {

using programtest::idle;
using programtest::pt;
using programtest::stage;
using programviews::clickTool;
using programviews::clickWith;
using programviews::drag;
using programviews::pixelOf;
using programviews::selectedIndexes;

editObj3dDef *firstObject() { return edit3d.objects ? (editObj3dDef *)edit3d.objects->element : nullptr; }

// Replaces the text of the focused line of a dialog: the caret taken past
// the shown characters, which Backspace erases.
void retype(BWindow *dialog, const char *text) {
  for (int i = 0; i < 12; i++) test_kit::TypeKey(dialog, server::kRawRightArrow);
  for (int i = 0; i < 12; i++) test_kit::TypeKey(dialog, server::kRawBackspace);
  test_kit::TypeText(dialog, text);
}

// Where a point of the scene lies in a view's own frame.
vector3d inView(const matrix3d &m, const vector3d &p) {
  float q[3];
  for (int r = 0; r < 3; r++) q[r] = m.m[r][0] * p.x + m.m[r][1] * p.y + m.m[r][2] * p.z + m.m[r][3];
  return {q[0], q[1], q[2]};
}

// Replaces the text of the numeric input at (x, y) of a window and
// commits it with Enter.
void typeInto(BWindow *w, int x, int y, const char *text) { programviews::enterText(w, pt(x + 60, y + 10), text); }

void expectAt(const vector3d &p, const vector3d &expected) {
  EXPECT_FLOAT_EQ(p.x, expected.x);
  EXPECT_FLOAT_EQ(p.y, expected.y);
  EXPECT_FLOAT_EQ(p.z, expected.z);
}

void expectClosedOutwards(const obj3dDef *mesh) {
  EXPECT_EQ(edgeProblems(mesh), "");
  EXPECT_ADMESH_CLOSED_OUTWARDS(admeshReport(mesh));
}

// Gives the keys to a view: Tab moves the focus from object to object.
void focusView(BWindow *w, int view) {
  for (int i = 0; i < 40 && win3d.window.focus != &win3d.views[view]; i++) {
    test_kit::TypeText(w, "\t");
    idle();
  }
  ASSERT_EQ(win3d.window.focus, &win3d.views[view]);
}

// The program run for one test, ended by File > Quit however the test
// ends (a failed assertion returns early), so that a failure does not
// hang: an open dialog of the steps is closed first (Cancel or Ok).
struct Program : programtest::ProgramRun {
  Program() : ProgramRun(programtest::shippedSettings()) {}
  ~Program() {
    if (!window || program.wait_for(std::chrono::seconds(0)) == std::future_status::ready) return;
    const struct {
      const char *title;
      int x, y;
    } buttons[] = {{"Load...", 470, 45}, {"View Config.", 45, 430}, {"Vertex Position", 150, 117}};
    for (const auto &b : buttons)
      if (BWindow *open = test_kit::FindWindow(b.title, 0)) livetest::clickAt(open, pt(b.x, b.y));
    programtest::quit(window);
    EXPECT_EQ(program.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  }
};

}  // namespace

TEST(ViewsProgramFlows, VerticesBandedDraggedTypedMovedOnAPlaneThenAnEdgeAVertexAndABevel) {
  REQUIRE_TOOL("admesh", "admesh");
  Program run;
  BWindow *w = run.window;
  ASSERT_NE(w, nullptr);
  programtest::Steps steps("vertexflows");
  programtest::addBox(w);
  editObj3dDef *box = firstObject();
  ASSERT_NE(box, nullptr);
  const obj3dDef *mesh = &box->mesh;
  // views 1 (front) and 2 (side) zoomed to 8: the box of side 10 spans 80
  // pixels
  for (int view : {0, 1}) {
    focusView(w, view);
    for (int i = 0; i < 7; i++) test_kit::TypeText(w, "+");
    idle();
    EXPECT_FLOAT_EQ(ed3ddrawOf(&win3d.views[view])->zoom, 8);
  }
  programtest::clickTab(w, 0);
  idle();
  ASSERT_EQ(edit3d.selectKind, selKindVertex);
  stage(w, "zoomed");

  // the left vertices (x = -5) rubber-banded in view 1
  clickTool(w, "Select vertices by rectangle");
  ASSERT_EQ(edit3d.action, actionVertexRectSelect);
  BPoint top = pixelOf(0, {-5, 5, 0}), bottom = pixelOf(0, {-5, -5, 0});
  drag(w, pt((int)top.x - 8, (int)top.y - 8), pt((int)bottom.x + 8, (int)bottom.y + 8));
  std::vector<int> banded = selectedIndexes();
  std::sort(banded.begin(), banded.end());
  EXPECT_EQ(banded, (std::vector<int>{1, 2, 5, 6}));
  stage(w, "banded");

  // dragged 16 pixels to the left with the move tool: x from -5 to -7
  clickTool(w, "Move the selected vertices");
  ASSERT_EQ(edit3d.action, actionVertexMove);
  drag(w, bottom, pt((int)bottom.x - 16, (int)bottom.y));
  for (int i = 0; i < 8; i++) {
    bool left = i == 1 || i == 2 || i == 5 || i == 6;
    EXPECT_FLOAT_EQ(mesh->points[i].local.x, left ? -7 : 5) << i;
    EXPECT_FLOAT_EQ(fabsf(mesh->points[i].local.y), 5) << i;
    EXPECT_FLOAT_EQ(fabsf(mesh->points[i].local.z), 5) << i;
  }
  expectClosedOutwards(mesh);
  stage(w, "dragged");

  // an edge across a face: from the top right corner to the bottom left one
  programtest::clickTab(w, 1);
  idle();
  clickTool(w, "Add an edge");
  ASSERT_EQ(edit3d.action, actionEdgeAdd);
  int faces = mesh->nbFaces, edges = mesh->nbSegments;
  drag(w, pixelOf(0, {5, 5, 0}), pixelOf(0, {-7, -5, 0}));
  EXPECT_EQ(mesh->nbFaces, faces + 1);
  EXPECT_EQ(mesh->nbSegments, edges + 1);
  // the corners of the back face (the first found under the pointer)
  const segmentDef &added = mesh->segments[mesh->nbSegments - 1];
  EXPECT_EQ(std::minmax(added.p1, added.p2), std::minmax(0, 2));
  expectClosedOutwards(mesh);
  stage(w, "edge_added");

  // a vertex in the middle of the top edge of a face
  programtest::clickTab(w, 0);
  idle();
  clickTool(w, "Add vertices on edges");
  ASSERT_EQ(edit3d.action, actionVertexAdd);
  int points = mesh->nbPoints;
  clickWith(w, pixelOf(0, {-1, 5, 0}));
  EXPECT_EQ(mesh->nbPoints, points + 1);
  if (mesh->nbPoints == points + 1) {
    const vector3d &added = mesh->points[points].local;  // on the front face's edge
    EXPECT_FLOAT_EQ(added.x, -1);
    EXPECT_FLOAT_EQ(added.y, 5);
    EXPECT_FLOAT_EQ(added.z, -5);
  }
  expectClosedOutwards(mesh);
  stage(w, "vertex_added");

  // the bottom right front vertex bevelled: its three edges cut at the
  // tool's percentage, a triangle in its place
  clickTool(w, "Select vertices");
  clickWith(w, pixelOf(0, {5, -5, 0}));
  ASSERT_EQ(selectedIndexes(), std::vector<int>{7});
  faces = mesh->nbFaces;
  points = mesh->nbPoints;
  clickTool(w, "Bevel the selected vertices");
  ASSERT_EQ(edit3d.action, actionVertexBevel);
  BPoint from = pixelOf(0, {5, -5, 0});
  drag(w, from, pt((int)from.x - 20, (int)from.y));
  EXPECT_EQ(mesh->nbFaces, faces + 1);
  ASSERT_EQ(mesh->nbPoints, points + 2);
  float t = ed3ddrawVertexBevelGetPercentage() / 100;
  EXPECT_GT(t, 0);
  EXPECT_LT(t, 1);
  const vector3d corner = {5, -5, -5};
  const vector3d cut[3] = {{5, 5, -5}, {-7, -5, -5}, {5, -5, 5}};
  for (int k = 0; k < 3; k++) {
    const vector3d &p = mesh->points[mesh->nbPoints - 3 + k].local;
    EXPECT_NEAR(p.x, corner.x + t * (cut[k].x - corner.x), 1e-4) << k;
    EXPECT_NEAR(p.y, corner.y + t * (cut[k].y - corner.y), 1e-4) << k;
    EXPECT_NEAR(p.z, corner.z + t * (cut[k].z - corner.z), 1e-4) << k;
  }
  expectClosedOutwards(mesh);
  stage(w, "bevelled");

  // the top right front vertex placed through the Enter dialog: x typed,
  // y left as shown, z unreadable (kept)
  clickTool(w, "Select vertices");
  clickWith(w, pixelOf(0, {5, 5, 0}));
  ASSERT_EQ(selectedIndexes(), std::vector<int>{4}) << "the nearer of the two";
  clickTool(w, "Move the selected vertices");
  focusView(w, 0);
  test_kit::TypeKey(w, server::kRawEnter);
  idle();
  BWindow *ask = livetest::dialog("Vertex Position");
  ASSERT_NE(ask, nullptr);
  retype(ask, "9");
  test_kit::TypeKey(ask, server::kRawTab);
  test_kit::TypeKey(ask, server::kRawTab);
  retype(ask, "abc");
  stage(ask, "position_dialog");
  programtest::click(ask, pt(150, 117));  // Ok
  EXPECT_FLOAT_EQ(mesh->points[4].local.x, 9);
  EXPECT_FLOAT_EQ(mesh->points[4].local.y, 5);
  EXPECT_FLOAT_EQ(mesh->points[4].local.z, -5) << "an unreadable answer keeps the coordinate";
  expectClosedOutwards(mesh);
  stage(w, "typed");

  // the plane through three vertices of the front face (z = -5), then the
  // vertex dragged in view 2 by 2 along z and 1 along y: only y changes
  clickTool(w, "Move selected vertices in parallel direction to a plane");
  ASSERT_EQ(edit3d.pendingAction, actionVertexParallelPick);
  clickTool(w, "Select a plane define by 3 vertices");
  ASSERT_EQ(edit3d.action, actionPlanePick3Vtx);
  for (vector3d corner : {vector3d{-7, 5, 0}, vector3d{-7, -5, 0}, vector3d{-1, 5, 0}})
    clickWith(w, pixelOf(0, corner));
  EXPECT_EQ(selectedIndexes(), (std::vector<int>{7, 6, 5})) << "the latest pick first";
  stage(w, "plane_picked");
  clickTool(w, "Proceed");
  ASSERT_EQ(edit3d.action, actionVertexMoveParallel);
  EXPECT_EQ(selectedIndexes(), std::vector<int>{4});
  EXPECT_FLOAT_EQ(edit3d.pickedPlaneNormal.local.x, 0);
  EXPECT_FLOAT_EQ(edit3d.pickedPlaneNormal.local.y, 0);
  EXPECT_FLOAT_EQ(fabsf(edit3d.pickedPlaneNormal.local.z), 1);
  from = pixelOf(1, mesh->points[4].local);
  BPoint to = pixelOf(1, {9, 6, -3});
  drag(w, from, to);
  EXPECT_FLOAT_EQ(mesh->points[4].local.x, 9);
  EXPECT_FLOAT_EQ(mesh->points[4].local.y, 6);
  EXPECT_FLOAT_EQ(mesh->points[4].local.z, -5);
  expectClosedOutwards(mesh);
  stage(w, "moved_on_plane");
}

TEST(ViewsProgramFlows, KeysCAndVCentreTheViewCameraAndTheSelectionAndView4TurnsFlat) {
  Program run;
  BWindow *w = run.window;
  ASSERT_NE(w, nullptr);
  programtest::Steps steps("viewkeys");
  programtest::addBox(w);
  programtest::moveByFive(w);  // the box's middle at (5, 0, 0)
  idle();
  const std::vector<void *> selected = programviews::selectionNow();
  ASSERT_EQ(selected.size(), 1u);
  focusView(w, 0);
  const matrix3d &m = ed3ddrawOf(&win3d.views[0])->worldToView;
  const camera3dDef &eye = edit3d.viewCamera;
  const vector3d origin = {0, 0, 0}, middle = {5, 0, 0};

  // 'c': the view looks from the view camera along its direction
  test_kit::TypeText(w, "x");
  test_kit::TypeText(w, "c");
  idle();
  for (int c = 0; c < 3; c++) EXPECT_NEAR(m.m[2][c], (&eye.direction.local.x)[c], 1e-6) << c;
  vector3d seen = inView(m, eye.position.local);
  EXPECT_NEAR(seen.x, 0, 1e-4);
  EXPECT_NEAR(seen.y, 0, 1e-4);
  EXPECT_NEAR(seen.z, 0, 1e-4);
  const BPoint centre = pixelOf(0, origin);  // on the camera's axis
  EXPECT_EQ(programviews::selectionNow(), selected);
  stage(w, "key_c");

  // 'v': the same direction, the selection's middle in the view's centre
  // and in front of the eye; the origin is off the centre
  test_kit::TypeText(w, "x");
  test_kit::TypeText(w, "v");
  idle();
  for (int c = 0; c < 3; c++) EXPECT_NEAR(m.m[2][c], (&eye.direction.local.x)[c], 1e-6) << c;
  seen = inView(m, middle);
  EXPECT_NEAR(seen.x, 0, 1e-4);
  EXPECT_NEAR(seen.y, 0, 1e-4);
  EXPECT_GT(seen.z, 0);
  EXPECT_EQ(pixelOf(0, middle), centre);
  EXPECT_NE(pixelOf(0, origin), centre);
  EXPECT_EQ(programviews::selectionNow(), selected);
  stage(w, "key_v");

  // "flat shaded" from view 4's popup: its "View" submenu has no room on
  // the right and lies partly over the popup
  programviews::chooseSubItem(w, 3, 4 + ED3D_FLAT);
  EXPECT_EQ(ed3ddrawOf(&win3d.views[3])->drawType, ED3D_FLAT);
  stage(w, "view4_flat");
}

TEST(ViewsProgramFlows, ViewConfigLoadsScalesTurnsBy360AndInvertsABackground) {
  REQUIRE_TOOL("convert", "imagemagick");
  Program run;
  BWindow *w = run.window;
  ASSERT_NE(w, nullptr);
  programtest::Steps steps("viewconfig");
  // a 60 x 40 picture, the only one of the installation folder, where the
  // file selector opens
  const std::string picture = run.install.file("back.jpg");
  ASSERT_EQ(system(("convert -size 60x40 gradient:red-blue " + picture).c_str()), 0);
  rasterDef *original = loadRaster(picture.c_str());
  ASSERT_NE(original, nullptr);
  focusView(w, 0);
  test_kit::TypeText(w, "o");
  idle();
  BWindow *cfg = livetest::dialog("View Config.");
  ASSERT_NE(cfg, nullptr);
  programtest::click(cfg, pt(170, 210));  // "Back. Image"
  BWindow *files = livetest::dialog("Load...");
  ASSERT_NE(files, nullptr);
  stage(files, "file_selector");
  BPoint entry = pt((500 - 15) / 2 + 25, 128 + lineHeight / 2);
  programtest::click(files, entry);  // back.jpg
  programtest::click(files, entry);  // accepted
  cfg = livetest::dialog("View Config.");
  ASSERT_NE(cfg, nullptr);
  typeInto(cfg, 20, 300, "2");            // Sx
  typeInto(cfg, 20, 345, "360");          // Angle
  programtest::click(cfg, pt(210, 383));  // the filter list, opened above
  int listTop = 373 - (12 * lineHeight + 6);
  programtest::click(cfg, pt(150, listTop + 11 * lineHeight + lineHeight / 2));  // "Invert Colors"
  stage(cfg, "view_config");
  programtest::click(cfg, pt(45, 430));  // "Ok"
  EXPECT_EQ(test_kit::FindWindow("View Config."), nullptr);
  const ed3dDrawDef *view1 = ed3ddrawOf(&win3d.views[0]);
  ASSERT_NE(view1->backRaster, nullptr);
  EXPECT_EQ(view1->backRaster->width, 120);
  EXPECT_EQ(view1->backRaster->height, 40);
  EXPECT_EQ(view1->backImage.angle, 360);
  EXPECT_FLOAT_EQ(view1->backImage.scaleX, 2);
  ASSERT_NE(view1->backImage.raster, nullptr);
  EXPECT_EQ(view1->backImage.raster->pixels[17], 0xFFFFFF - (original->pixels[17] & 0xFFFFFF));
  stage(w, "background");
  freeRaster(original);
}

TEST(ViewsProgramFlows, ASquareFaceAndItsDiagonalBecomeTwoTriangles) {
  REQUIRE_TOOL("admesh", "admesh");
  Program run;
  BWindow *w = run.window;
  ASSERT_NE(w, nullptr);
  programtest::Steps steps("facefromedges");
  programtest::addBox(w);
  editObj3dDef *box = firstObject();
  ASSERT_NE(box, nullptr);
  focusView(w, 0);
  for (int i = 0; i < 7; i++) test_kit::TypeText(w, "+");
  programtest::clickTab(w, 2);
  idle();
  clickTool(w, "Select faces");
  clickWith(w, programviews::middleOf(0));
  ASSERT_EQ(nbElem(edit3d.selection), 1);
  const face3dDef *face = ((selected3dDef *)edit3d.selection->element)->face;
  ASSERT_NE(face, nullptr);
  EXPECT_FLOAT_EQ(face->normal.local.z, -1) << "the front face";
  const auto before = meshShapeOf(&box->mesh);
  const int stepsBefore = edit3d.undoCount;
  clickTool(w, "Split the last selected face by drawing poygons on it");
  ASSERT_EQ(edit3d.action, actionFacePolyAddEdge);
  stage(w, "drawing");
  // the diagonal from the top left corner to the bottom right one: its
  // ends snap to the corners, no point is added
  drag(w, pixelOf(0, {-5, 5, 0}), pixelOf(0, {5, -5, 0}));
  EXPECT_EQ(box->mesh.nbPoints - edit3d.polyFacePointStart, 0);
  EXPECT_EQ(box->mesh.nbSegments - edit3d.polyFaceSegmentStart, 1);
  EXPECT_EQ(edit3d.undoCount, stepsBefore) << "no step before Proceed";
  stage(w, "diagonal");
  clickTool(w, "Proceed");
  box = firstObject();
  EXPECT_EQ(edit3d.action, actionFaceSelect);
  EXPECT_EQ(box->mesh.nbFaces, 7);
  std::vector<std::vector<int>> front;
  for (int f = 0; f < box->mesh.nbFaces; f++) {
    const face3dDef &g = box->mesh.faces[f];
    if (g.normal.local.z == -1) front.emplace_back(g.points, g.points + g.nbPoints);
  }
  // both keep the square's winding, split along 5 (-5, 5) - 7 (5, -5)
  EXPECT_EQ(front, (std::vector<std::vector<int>>{{6, 5, 7}, {7, 5, 4}}));
  expectClosedOutwards(&box->mesh);
  ASSERT_EQ(edit3d.undoCount, stepsBefore + 1);
  EXPECT_STREQ(edit3d.undoRing[(edit3d.undoFirst + edit3d.undoCount - 1) % UNDO_LEVELS].label, "Face insert polygons");
  stage(w, "two_triangles");

  programtest::undo(w);
  idle();
  EXPECT_EQ(meshShapeOf(&firstObject()->mesh), before) << "the undo gives the square back";
  stage(w, "undone");
}

TEST(ViewsProgramFlows, ACameraAndAnAimedSpotLightAddedThenLookedFrom) {
  Program run;
  BWindow *w = run.window;
  ASSERT_NE(w, nullptr);
  programtest::Steps steps("cameralight");
  programtest::addBox(w);
  // a camera at (50, 50, 0) in view 1, looking at the origin; the scene's
  // own is "Camera00"
  programtest::clickTab(w, 6);
  idle();
  clickTool(w, "Add a camera");
  ASSERT_EQ(edit3d.action, actionCameraAdd);
  clickWith(w, pixelOf(0, {50, 50, 0}));
  ASSERT_EQ(nbElem(edit3d.cameras), 2);
  const modelerCameraDef *camera = (modelerCameraDef *)edit3d.cameras->element;
  EXPECT_STREQ(camera->name, "Camera01");
  expectAt(camera->cameraDef.position.local, {50, 50, 0});
  stage(w, "camera_added");

  // a spot light at (-50, 50, 0), its target dragged from the origin to
  // (40, 0, 0)
  programtest::clickTab(w, 7);
  idle();
  clickTool(w, "Add Spot Lights");
  ASSERT_EQ(edit3d.action, actionLightAddSpot);
  clickWith(w, pixelOf(0, {-50, 50, 0}));
  ASSERT_EQ(nbElem(edit3d.lights), 2);
  const modelerLightDef *spot = (modelerLightDef *)edit3d.lights->element;
  EXPECT_STREQ(spot->name, "light00");
  EXPECT_TRUE(spot->lightDef.spot);
  expectAt(spot->lightDef.position.local, {-50, 50, 0});
  stage(w, "spot_added");
  clickTool(w, "Select a light");
  drag(w, pixelOf(0, {0, 0, 0}), pixelOf(0, {40, 0, 0}));
  const vector3d aim = spot->lightDef.direction.local;
  const float length = sqrtf(90 * 90 + 50 * 50);
  EXPECT_NEAR(aim.x, 90 / length, 1e-5);
  EXPECT_NEAR(aim.y, -50 / length, 1e-5);
  EXPECT_NEAR(aim.z, 0, 1e-5);
  stage(w, "spot_aimed");

  // view 4 looks "From ..." each: along its direction, the eye at its place
  const matrix3d &m = ed3ddrawOf(&win3d.views[3])->worldToView;
  const struct {
    const char *name;
    vector3d eye, along;
  } froms[] = {{"light00", {-50, 50, 0}, aim}, {"Camera01", {50, 50, 0}, {-sqrtf(0.5f), -sqrtf(0.5f), 0}}};
  for (const auto &from : froms) {
    programviews::chooseFrom(w, 3, from.name);
    EXPECT_NEAR(m.m[2][0], from.along.x, 1e-4) << from.name;
    EXPECT_NEAR(m.m[2][1], from.along.y, 1e-4) << from.name;
    EXPECT_NEAR(m.m[2][2], from.along.z, 1e-4) << from.name;
    const vector3d eye = inView(m, from.eye);
    EXPECT_NEAR(eye.x, 0, 1e-3) << from.name;
    EXPECT_NEAR(eye.y, 0, 1e-3) << from.name;
    EXPECT_NEAR(eye.z, 0, 1e-3) << from.name;
    stage(w, std::string("from_") + from.name);
  }
}
