// The event function of a view and the navigation tools: the view keys
// (zoom, select all and invert, orientations, the rotation keys judged by
// the angle they turn), scrollbars holding every event from a press
// strictly inside them until the release, the corner boxes at their bounds,
// free rotation with Control leaving the selection alone, dispatch through
// the tool table, the zoom, rotation and zoom rectangle tools; and the
// drawing judged by its pixels: far origins and the eye inside a cube, an
// edge drawn or not by the facing and hidden flags of its two faces, the
// selection marks of Wire Visible, the screen grid's spacing, the derived
// meshes of mirror and subdivision objects, arrow heads and the status
// text.
#include <Eigen/Dense>

#include <map>

#include "objops.h"
#include "tooltest.h"
#include "viewpixels.h"

using ViewEvents = ViewTest;

static Eigen::Vector3d rowOf(const matrix3d &m, int r) { return {m.m[r][0], m.m[r][1], m.m[r][2]}; }

static double degreesBetween(const Eigen::Vector3d &a, const Eigen::Vector3d &b) {
  return acos(std::max(-1.0, std::min(1.0, a.normalized().dot(b.normalized())))) * 180 / M_PI;
}

TEST_F(ViewEvents, PlusAndMinusZoomParallelViewsAndMovePerspectiveEyes) {
  const struct {
    float zoom;
    int key;
    float after;
  } cases[] = {{1, '+', 1.25f}, {1, '-', 0.75f}, {0.25f, '-', 0.25f}, {0.3f, '-', 0.05f}};
  for (const auto &c : cases) {
    draw_->zoom = c.zoom;
    key(c.key);
    EXPECT_FLOAT_EQ(draw_->zoom, c.after) << c.zoom << " " << (char)c.key;
  }
  test_kit::SetModifiers(B_LEFT_SHIFT_KEY);
  draw_->zoom = 1;
  key('+');
  EXPECT_FLOAT_EQ(draw_->zoom, 2);
  key('-');
  key('-');
  EXPECT_FLOAT_EQ(draw_->zoom, 1) << "a step as large as the zoom is refused";
  setPerspective();
  key('+');
  EXPECT_FLOAT_EQ(draw_->worldToView.m[2][3], 140);
  test_kit::SetModifiers(0);
  key('-');
  EXPECT_FLOAT_EQ(draw_->worldToView.m[2][3], 141);
}

TEST_F(ViewEvents, RotationKeysTurnFiveDegreesAboutTheirAxis) {
  const struct {
    int key, axisRow, movedRow;
    double degrees;
  } cases[] = {{grKeyLeft, 1, 0, 5}, {grKeyRight, 1, 0, 5},  {grKeyUp, 0, 1, 5},
               {grKeyDown, 0, 2, 5}, {grKeyPageUp, 2, 0, 5}, {grKeyPageDown, 2, 1, 5}};
  for (const auto &c : cases) {
    setView1();
    matrix3d before = draw_->worldToView;
    key(c.key);
    EXPECT_TRUE(rowOf(draw_->worldToView, c.axisRow).isApprox(rowOf(before, c.axisRow), 1e-5)) << c.key;
    EXPECT_NEAR(degreesBetween(rowOf(draw_->worldToView, c.movedRow), rowOf(before, c.movedRow)), c.degrees, 0.01)
        << c.key;
  }
  // Left and right are opposite turns.
  setView1();
  key(grKeyLeft);
  key(grKeyRight);
  EXPECT_TRUE(rowOf(draw_->worldToView, 0).isApprox(Eigen::Vector3d(1, 0, 0), 1e-5));
}

TEST_F(ViewEvents, RotationKeysTurnAboutTheSelectedObjects) {
  editObj3dDef *cube = addObject(centredCube(5), "Cube");
  cube->center.local = {30, 0, 0};
  key(grKeyLeft);
  // The centre of rotation keeps its pixel.
  EXPECT_EQ(pixelOf({30, 0, 0}), std::make_pair(230, 200));
}

TEST_F(ViewEvents, SelectAllAndInvertFollowTheSelectionKind) {
  editObj3dDef *a = addObject(centredCube(5), "A");
  editObj3dDef *b = addObject(centredCube(5), "B");
  editObj3dDef *c = addObject(centredCube(5), "C");
  // Keys the view takes never reach the tool.
  edit3d.action = actionObjSelect;
  ed3ddrawRegisterTool(actionObjSelect, actionObjSelect, recordingTool);
  selectObjects({b});
  EXPECT_EQ(key('a'), 1);
  EXPECT_EQ(nbElem(edit3d.selection), 3);
  EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->obj, a) << "head insertion reverses the scene order";
  selectObjects({b});
  key('I');
  std::vector<editObj3dDef *> selected;
  for (listDef *n = edit3d.selection; n; n = n->next) selected.push_back(((selected3dDef *)n->element)->obj);
  EXPECT_EQ(selected, (std::vector<editObj3dDef *>{a, c}));
  // Vertices of the first entry's object; inverting leaves the others.
  edit3d.selectKind = selKindVertex;
  selectObjects({c});
  edit3d.selectKind = selKindVertex;
  ((selected3dDef *)edit3d.selection->element)->index = 3;
  key('i');
  EXPECT_EQ(nbElem(edit3d.selection), 7);
  for (listDef *n = edit3d.selection; n; n = n->next) EXPECT_NE(((selected3dDef *)n->element)->index, 3);
  EXPECT_EQ(calls().back(), "update");
  EXPECT_TRUE(tools().empty());
  // Objects with nothing selected: 'a' selects all, 'i' nothing.
  edit3dEmptySelection(&edit3d);
  edit3d.selectKind = selKindObject;
  EXPECT_EQ(key('i'), 1);
  EXPECT_EQ(edit3d.selection, nullptr);
  key('a');
  EXPECT_EQ(nbElem(edit3d.selection), 3);
  // Faces with nothing selected: nothing, and no tool sees the key;
  // lights: the key goes to the tool.
  edit3dEmptySelection(&edit3d);
  edit3d.selectKind = selKindFace;
  edit3d.action = actionLightSelect;
  ed3ddrawRegisterTool(80, 85, recordingTool);
  EXPECT_EQ(key('a'), 1);
  EXPECT_EQ(key('i'), 1);
  EXPECT_EQ(edit3d.selection, nullptr);
  EXPECT_TRUE(tools().empty());
  edit3d.selectKind = selKindLight;
  key('a');
  EXPECT_EQ(tools(), (std::vector<std::string>{"3 200,200 key 97"}));
  // 'i' with nothing selected does nothing in every kind; with a light
  // selected it goes to the tool as well.
  key('i');
  EXPECT_EQ(tools().size(), 1u);
  selected3dDef *entry = newSelected3d(nullptr);
  addElem(&edit3d.selection, entry);
  key('i');
  EXPECT_EQ(tools(), (std::vector<std::string>{"3 200,200 key 97", "3 200,200 key 105"}));
}

TEST_F(ViewEvents, WRecentresAndVFramesOnlyObjectsFacesAndVertices) {
  draw_->centerX = 300;
  draw_->centerY = 700;
  key('w');
  EXPECT_EQ(draw_->centerX, 500);
  EXPECT_EQ(draw_->centerY, 500);
  edit3d.selectKind = selKindLight;
  matrix3d before = draw_->worldToView;
  key('v');
  EXPECT_EQ(memcmp(&before, &draw_->worldToView, sizeof before), 0);
  edit3d.selectKind = selKindObject;
  key('v');
  EXPECT_NE(memcmp(&before, &draw_->worldToView, sizeof before), 0);
}

TEST_F(ViewEvents, APressStrictlyInsideAScrollbarHoldsIt) {
  // The view is 418 x 418 at (0, 0): the vertical bar spans 403..418 by
  // 0..403, the horizontal one 0..403 by 403..418, bounds excluded.
  const struct {
    int x, y, vertical, horizontal;
  } cases[] = {{404, 200, 1, 0}, {403, 200, 0, 0}, {417, 200, 1, 0}, {418, 200, 0, 0}, {410, 0, 0, 0},
               {410, 1, 1, 0},   {410, 402, 1, 0}, {410, 403, 0, 0}, {1, 410, 0, 1},   {0, 410, 0, 0},
               {402, 410, 0, 1}, {403, 410, 0, 0}, {200, 403, 0, 0}, {200, 404, 0, 1}, {200, 417, 0, 1},
               {200, 418, 0, 0}, {410, 410, 0, 0}};
  ed3ddrawRegisterTool(actionObjSelect, actionObjSelect, recordingTool);
  for (const auto &c : cases) {
    tools().clear();
    EXPECT_EQ(send(grEvButtonDown, c.x, c.y), 1);
    EXPECT_EQ(draw_->vScrollHeld, c.vertical) << c.x << "," << c.y;
    EXPECT_EQ(draw_->hScrollHeld, c.horizontal) << c.x << "," << c.y;
    EXPECT_EQ(tools().size(), c.vertical || c.horizontal ? 0u : 1u) << c.x << "," << c.y;
    send(grEvButtonUp, c.x, c.y);
  }
}

TEST_F(ViewEvents, AScrollbarHoldsEveryEventUntilTheReleaseEvenWhenDisabled) {
  ed3ddrawRegisterTool(actionObjSelect, actionObjSelect, recordingTool);
  // Wire: a release after the thumb pages by 100.
  send(grEvButtonDown, 410, 390);
  EXPECT_EQ(draw_->vScrollHeld, 1);
  send(grEvDrag, 100, 100);
  send(grEvButtonUp, 410, 390);
  EXPECT_EQ(draw_->vScrollHeld, 0);
  EXPECT_EQ(draw_->centerY, 600);
  send(grEvButtonDown, 390, 410);
  send(grEvButtonUp, 390, 410);
  EXPECT_EQ(draw_->centerX, 600);
  EXPECT_TRUE(tools().empty());
  // Solid: the bar is disabled but still swallows the gesture.
  draw_->drawType = ED3D_SOLID;
  draw_->centerY = 500;
  send(grEvButtonDown, 410, 390);
  send(grEvButtonUp, 410, 390);
  EXPECT_EQ(draw_->centerY, 500);
  EXPECT_TRUE(tools().empty());
  send(grEvButtonDown, 100, 100);
  EXPECT_EQ(tools(), (std::vector<std::string>{"0 100,100"}));
  // A scroll redraws the view: the origin 100 pixels higher.
  draw_->drawType = ED3D_WIRE_ALL;
  draw_->centerX = draw_->centerY = 500;
  test_kit::Capture shot = viewpixels::drawn(&view_, [&] {
    send(grEvButtonDown, 410, 390);
    send(grEvButtonUp, 410, 390);
  });
  EXPECT_GT(viewpixels::near(shot, 200, 100, 1, viewpixels::rgbOf(unselectedAxes3dColor)), 0);
}

TEST_F(ViewEvents, TheConfigurationBoxTakesThePressAndTheToolGetsTheRelease) {
  ed3ddrawRegisterTool(actionObjSelect, actionObjSelect, recordingTool);
  send(grEvButtonDown, 8, 8);
  EXPECT_TRUE(tools().empty());
  EXPECT_EQ(calls().back(), "update") << "the window (not opened here) refreshes the main window at its close";
  send(grEvButtonUp, 8, 8);
  EXPECT_EQ(tools(), (std::vector<std::string>{"1 8,8"}));
}

using ViewCornerBoxes = ToolTest;

TEST_F(ViewCornerBoxes, APressStrictlyInsideABoxOpensItAndAnyOtherGoesToTheTool) {
  const char *config = "draw: change config", *toolbox = "draw: open view toolbox";
  const struct {
    int x, y;
    const char *opens;  // null: the tool has the press
  } cases[] = {{1, 8, nullptr},  {2, 8, config},   {15, 8, config},   {16, 8, nullptr},
               {8, 1, nullptr},  {8, 2, config},   {8, 15, config},   {8, 16, nullptr},
               {8, 17, nullptr}, {8, 18, toolbox}, {8, 31, toolbox},  {8, 32, nullptr},
               {1, 24, nullptr}, {2, 24, toolbox}, {15, 24, toolbox}, {16, 24, nullptr}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    edit3d.action = 41;
    ed3ddrawRegisterTool(41, 41, recordingTool);
    tools().clear();
    size_t logged = logLines().size();
    EXPECT_EQ(send(grEvButtonDown, c.x, c.y), 1);
    if (c.opens) {
      EXPECT_TRUE(tools().empty());
      ASSERT_EQ(logLines().size(), logged + 1);
      EXPECT_EQ(logLines().back(), c.opens);
      EXPECT_EQ(edit3d.action, c.opens == toolbox ? actionViewRotateFree : 41);
    } else {
      EXPECT_EQ(tools().size(), 1u);
      EXPECT_EQ(logLines().size(), logged);
    }
  }
}

TEST_F(ViewEvents, TheToolBoxOpensTheViewToolsUnseenByTheTool) {
  edit3d.action = actionVertexSelect;
  ed3ddrawRegisterTool(actionVertexSelect, actionVertexSelect, recordingTool);
  send(grEvButtonDown, 8, 24);
  EXPECT_EQ(edit3d.pendingAction, actionVertexSelect);
  EXPECT_EQ(edit3d.action, actionViewRotateFree);
  EXPECT_EQ(calls().back(), "changeAction");
  EXPECT_TRUE(tools().empty());
}

TEST_F(ViewEvents, ControlPressRotatesTheViewAndLeavesTheSelection) {
  editObj3dDef *cube = addObject(centredCube(5), "Cube");
  ed3ddrawRegisterTool(actionObjSelect, actionObjSelect, recordingTool);
  test_kit::SetModifiers(B_LEFT_CONTROL_KEY);
  send(grEvButtonDown, 200, 200);
  test_kit::SetModifiers(0);
  send(grEvDrag, 190, 200);
  send(grEvButtonUp, 190, 200);
  EXPECT_TRUE(tools().empty());
  EXPECT_EQ(edit3d.action, actionObjSelect);
  EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->obj, cube);
  // Only the up axis turned: a horizontal drag of 10 pixels.
  EXPECT_TRUE(rowOf(draw_->worldToView, 1).isApprox(Eigen::Vector3d(0, 1, 0), 1e-5));
  EXPECT_NEAR(degreesBetween(rowOf(draw_->worldToView, 0), {1, 0, 0}), 10, 0.01);
  // The next press goes to the tool again.
  send(grEvButtonDown, 200, 200);
  EXPECT_EQ(tools().size(), 1u);
}

TEST_F(ViewEvents, TheLatestRegistrationOfAnActionWinsAndUnknownActionsDoNothing) {
  static int calledFirst = 0;
  calledFirst = 0;
  ed3ddrawRegisterTool(32, 47, [](int, int, int, int, grObjDef *) {
    calledFirst++;
    return 1;
  });
  ed3ddrawRegisterTool(41, 41, recordingTool);
  edit3d.action = 41;
  send(grEvButtonDown, 10, 50);
  edit3d.action = 32;
  send(grEvButtonDown, 10, 50);
  EXPECT_EQ(calledFirst, 1);
  EXPECT_EQ(tools().size(), 1u);
  edit3d.action = actionPolyCut;
  EXPECT_EQ(send(grEvButtonDown, 10, 50), 1);
  EXPECT_EQ(ed3ddrawToolOf(actionAnimPlay), nullptr);
  EXPECT_EQ(ed3ddrawToolOf(actionViewZoom), ed3ddrawViewZoomEv);
}

TEST_F(ViewEvents, IconPickingIgnoresEverything) {
  edit3d.iconPicking = 1;
  draw_->zoom = 1;
  key('+');
  EXPECT_FLOAT_EQ(draw_->zoom, 1);
}

TEST_F(ViewEvents, TheZoomToolStepsByAQuarterAboveOneAndASixteenthBelow) {
  edit3d.action = actionViewZoom;
  const struct {
    float zoom;
    int dy;
    float after;
  } cases[] = {{1, -32, 1},
               {1, -8, 0.5f},
               {2, 4, 3},
               {0.5f, 4, 0.75f},
               // a zoom of 0 or below is refused: the zoom before stays
               {0.5f, -8, 0.5f},
               {0.5f, -16, 0.5f}};
  for (const auto &c : cases) {
    draw_->zoom = c.zoom;
    drag(100, 100, 100, 100 - c.dy);
    EXPECT_FLOAT_EQ(draw_->zoom, c.after) << c.zoom << " " << c.dy;
  }
  // Each drag redraws the view (the window starts blank): the origin.
  draw_->zoom = 1;
  test_kit::Capture shot = viewpixels::drawn(&view_, [&] {
    EXPECT_EQ(send(grEvButtonDown, 100, 100), 1);
    EXPECT_EQ(send(grEvDrag, 100, 96), 1);
  });
  send(grEvButtonUp, 100, 96);
  EXPECT_FLOAT_EQ(draw_->zoom, 1.25f);
  EXPECT_GT(viewpixels::near(shot, 200, 200, 1, viewpixels::rgbOf(unselectedAxes3dColor)), 0);
  setPerspective();
  drag(100, 100, 100, 92);
  EXPECT_FLOAT_EQ(draw_->worldToView.m[2][3], 148);
  // A drag without a press does nothing.
  send(grEvDrag, 100, 0);
  EXPECT_FLOAT_EQ(draw_->worldToView.m[2][3], 148);
}

TEST_F(ViewEvents, RotationToolsTurnOneDegreePerPixelAboutTheirAxis) {
  const struct {
    int action, dx, dy, axisRow, movedRow;
    double degrees;
  } cases[] = {{actionViewRotateUpDown, 0, 30, 0, 1, 30},
               {actionViewRotateLeftRight, -45, 0, 1, 0, 45},
               {actionViewRotateClock, 400, 0, 2, 0, 40},
               {actionViewRotateFree, 12, 0, 1, 0, 12}};
  for (const auto &c : cases) {
    setView1();
    edit3d.action = c.action;
    matrix3d before = draw_->worldToView;
    drag(200, 200, 200 + c.dx, 200 + c.dy);
    EXPECT_TRUE(rowOf(draw_->worldToView, c.axisRow).isApprox(rowOf(before, c.axisRow), 1e-5)) << c.action;
    EXPECT_NEAR(degreesBetween(rowOf(draw_->worldToView, c.movedRow), rowOf(before, c.movedRow)), c.degrees, 0.01)
        << c.action;
    // A drag or a release without a press does nothing.
    matrix3d after = draw_->worldToView;
    EXPECT_EQ(send(grEvDrag, 260, 250), 1);
    EXPECT_EQ(send(grEvButtonUp, 260, 250), 1);
    EXPECT_EQ(memcmp(&after, &draw_->worldToView, sizeof after), 0) << c.action;
  }
  // A press in the view's first column is a press like any other.
  setView1();
  edit3d.action = actionViewRotateFree;
  drag(0, 200, 12, 200);
  EXPECT_NEAR(degreesBetween(rowOf(draw_->worldToView, 0), {1, 0, 0}), 12, 0.01);
}

TEST_F(ViewEvents, TheZoomRectangleFramesItsMiddle) {
  edit3d.action = actionViewPan;
  // A quarter of the view's width to the right of (200, 100).
  send(grEvButtonDown, 200, 100);
  send(grEvDrag, 250, 150);
  send(grEvButtonUp, 304, 300);
  int c = (int)(104 * 418.0f / 418.0f);
  EXPECT_NEAR(draw_->zoom, 418 / 104.0, 1e-4);
  EXPECT_EQ(draw_->centerX, 500);
  // The middle of the rectangle, (252, (200 + c) / 2), is now the centre.
  EXPECT_NEAR(draw_->worldToView.m[0][3], -(252 - 200), 1e-3);
  EXPECT_NEAR(draw_->worldToView.m[1][3], -(200 - (200 + c) / 2), 1e-3);
  // The release redraws the view (the window starts blank): its status
  // text.
  draw_->zoom = 1;
  draw_->centerX = 600;
  matrixSetUnit(&draw_->worldToView);
  draw_->worldToView.m[2][3] = 150;
  test_kit::Capture shot = viewpixels::drawn(&view_, [&] {
    send(grEvButtonDown, 200, 100);
    send(grEvButtonUp, 304, 300);
  });
  EXPECT_EQ(draw_->centerX, 500) << "a parallel view is not scrolled after the zoom";
  int text = 0;
  for (int y = 0; y < 30; y++)
    for (int x = 200; x < 400; x++) text += (shot.At(x, y) & 0xFFFFFF) == viewpixels::rgbOf(unselectedAxes3dColor);
  EXPECT_GT(text, 0);
  // A release without a press, or dragged leftwards, changes nothing.
  matrix3d before = draw_->worldToView;
  float zoom = draw_->zoom;
  EXPECT_EQ(send(grEvButtonUp, 350, 300), 1);
  send(grEvButtonDown, 200, 100);
  send(grEvButtonUp, 150, 100);
  // Nor does another event in the middle of the gesture (a key not the view's).
  send(grEvButtonDown, 200, 100);
  send(grEvKey, 304, 300, 'q');
  EXPECT_EQ(draw_->zoom, zoom);
  send(grEvButtonUp, 150, 100);
  // Nor does one of no width.
  send(grEvButtonDown, 200, 100);
  EXPECT_EQ(send(grEvDrag, 200, 150), 1);
  send(grEvButtonUp, 200, 300);
  EXPECT_EQ(memcmp(&before, &draw_->worldToView, sizeof before), 0);
  EXPECT_EQ(draw_->zoom, zoom);
  // A view object of no width takes no rectangle; in one of one pixel a
  // rectangle 10 pixels wide is ten widths and divides the zoom by 10.
  view_.width = 0;
  drag(200, 100, 210, 100);
  EXPECT_EQ(draw_->zoom, zoom);
  view_.width = 1;
  drag(200, 100, 210, 100);
  EXPECT_FLOAT_EQ(draw_->zoom, zoom / 10);
  view_.width = 418;
  // From the view's first column, in a tilted perspective view: the eye
  // comes closer by the width's fraction, and the point under the
  // rectangle's middle at the depth of the selected object's centre
  // (0, 0, 50) comes to the view's centre.
  addObject(centredCube(5), "Cube");
  editObj3dTranslate((editObj3dDef *)edit3d.objects->element, 0, 0, 50);
  const float len = sqrtf(14);
  edit3d.viewCamera.direction.local = {1 / len, 2 / len, 3 / len};
  edit3d.viewCamera.position.local = {-150 / len, -300 / len, -450 / len};
  setPerspective();
  ed3ddrawSetView(&view_, 'c');
  float forward = draw_->worldToView.m[2][3];
  point3dDef middle{};
  middle.local = {0, 0, 50};
  ed3ddrawPointCoord(&view_, &middle, 800);
  ed3ddrawInvertTrans(&view_, 52, (200 + c) / 2, &middle);
  send(grEvButtonDown, 0, 100);
  send(grEvButtonUp, 104, 300);
  EXPECT_FLOAT_EQ(draw_->zoom, 1) << "a perspective view keeps its zoom";
  std::pair<int, int> centre = pixelOf(middle.local);
  EXPECT_NEAR(centre.first, 200, 1);
  EXPECT_NEAR(centre.second, 200, 1);
  EXPECT_NEAR(draw_->worldToView.m[2][3], forward * 104 / 418.0, 1e-3);
}

// The pixels of each colour in the drawing area, away from the corner
// boxes, the status text and the axes symbol.
static std::map<uint32, int> coloursOf(const test_kit::Capture &shot) {
  std::map<uint32, int> counts;
  for (int y = 30; y < 330; y++)
    for (int x = 60; x < 390; x++) counts[shot.At(x, y) & 0xFFFFFF]++;
  return counts;
}

TEST_F(ViewEvents, AnEdgeShowsByItsFacesFacingTheViewerAndHidden) {
  // One edge across the view at row 150 between two faces: Wire All draws
  // it in the front colour when either face faces the viewer, else in the
  // back colour; Wire Visible only in the front colour; neither when both
  // faces are hidden; and never when it names a vertex past the mesh.
  const uint32 front = viewpixels::rgbOf(unselectedColor), back = viewpixels::rgbOf(unselectedBackColor);
  const struct {
    int facing1, hidden1, facing2, hidden2, end;
    uint32 all, visible;  // 0: not drawn
  } cases[] = {{1, 0, 0, 0, 1, front, front}, {0, 0, 1, 0, 1, front, front}, {1, 0, 0, 1, 1, front, front},
               {1, 1, 0, 0, 1, front, front}, {0, 0, 0, 0, 1, back, 0},      {0, 1, 0, 0, 1, back, 0},
               {1, 1, 1, 1, 1, 0, 0},         {0, 1, 1, 1, 1, 0, 0},         {1, 0, 0, 0, 1000000, 0, 0},
               {0, 0, 0, 0, 1000000, 0, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.facing1 << c.hidden1 << " " << c.facing2 << c.hidden2 << " to " << c.end);
    for (int visibleOnly = 0; visibleOnly < 2; visibleOnly++) {
      point3dDef points[2]{};
      face3dDef faces[2]{};
      faces[0].visible = c.facing1;
      faces[0].hidden = c.hidden1;
      faces[1].visible = c.facing2;
      faces[1].hidden = c.hidden2;
      segmentDef edge{0, &faces[0], c.end, &faces[1], 0, 0, 0, 0};
      obj3dDef mesh{};
      mesh.nbPoints = 2;
      mesh.points = points;
      mesh.nbFaces = 2;
      mesh.faces = faces;
      mesh.nbSegments = 1;
      mesh.segments = &edge;
      points[0].view = {-100, 50, 0};
      points[1].view = {100, 50, 0};
      test_kit::Capture shot = viewpixels::drawn(&view_, [&] {
        setDrawWindow(view_.owner->id);
        if (visibleOnly)
          ed3ddrawPutVisibleObj(&view_, &mesh);
        else
          ed3ddrawPutAllObj(&view_, &mesh);
      });
      uint32 expected = visibleOnly ? c.visible : c.all;
      int fronts = 0, backs = 0;
      for (int x = 110; x < 290; x++) {
        fronts += (shot.At(x, 150) & 0xFFFFFF) == front;
        backs += (shot.At(x, 150) & 0xFFFFFF) == back;
      }
      EXPECT_EQ(fronts, expected == front ? 180 : 0) << (visibleOnly ? "Wire Visible" : "Wire All");
      EXPECT_EQ(backs, expected == back ? 180 : 0) << (visibleOnly ? "Wire Visible" : "Wire All");
    }
  }
}

TEST_F(ViewEvents, WireVisibleMarksOnlyTheSelectedPartsThatFaceTheViewer) {
  // A cube of half-size 20 seen in perspective from z = -150: its front
  // face's right side at column 323, its back face's at 294 (depth 170).
  // Its back face and the vertex (20, 20, 20) of that face are selected:
  // Wire All marks them in the back colours, Wire Visible not at all.
  editObj3dDef *cube = addObject(centredCube(20), "Cube");
  setPerspective();
  const uint32 partBack = viewpixels::rgbOf(selectedPartBackColor), part = viewpixels::rgbOf(selectedPartColor);
  for (int type : {ED3D_WIRE_ALL, ED3D_WIRE_VISIBLE}) {
    SCOPED_TRACE(ed3dDrawTypeLabels[type]);
    draw_->drawType = type;
    edit3d.selectKind = selKindFace;
    selected3dDef *entry = (selected3dDef *)edit3d.selection->element;
    entry->face = &cube->mesh.faces[1];
    entry->index = -1;
    test_kit::Capture faces = viewpixels::drawn(&view_, [&] { ed3ddrawDraw(&view_); });
    EXPECT_EQ((faces.At(294, 205) & 0xFFFFFF) == partBack, type == ED3D_WIRE_ALL);
    edit3d.selectKind = selKindVertex;
    entry->face = nullptr;
    entry->index = 7;
    test_kit::Capture vertices = viewpixels::drawn(&view_, [&] { ed3ddrawDraw(&view_); });
    EXPECT_EQ(viewpixels::near(vertices, 294, 106, 2, part) > 0, type == ED3D_WIRE_ALL);
    // The front vertex (20, 20, -20) selected instead: marked in both.
    entry->index = 3;
    vertices = viewpixels::drawn(&view_, [&] { ed3ddrawDraw(&view_); });
    EXPECT_GT(viewpixels::near(vertices, 323, 77, 2, part), 0);
  }
}

TEST_F(ViewEvents, TheScreenGridStepsBySmallPositiveGridStepsAtLeastTenPixelsApart) {
  // The view looks along z, so it draws the screen grid through the
  // origin's column 200: the next column lies d x zoom further, d the
  // first multiple of the base step (the smallest grid step in (0, 10), or
  // 10) at least 10 pixels wide.
  const uint32 grid = viewpixels::rgbOf(gridColor);
  const struct {
    float x, y, z, zoom;
    int nextColumn;
  } cases[] = {{1, 1, 1, 1, 210},  {1, 1, 1, 2, 210},  {1, 1, 1, 0.5f, 210}, {3, 0, 0, 1, 212},
               {0, 0, 4, 1, 212},  {0, 3, 0, 1, 212},  {4.5f, 0, 0, 1, 213}, {9.5f, 0, 0, 1, 219},
               {10, 0, 0, 1, 210}, {12, 0, 0, 1, 210}, {-2, 0, 0, 1, 210},   {0, 0, 0, 1, 210}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.z << " zoom " << c.zoom);
    edit3d.gridStepX = c.x;
    edit3d.gridStepY = c.y;
    edit3d.gridStepZ = c.z;
    draw_->zoom = c.zoom;
    test_kit::Capture shot = viewpixels::drawn(&view_, [&] { ed3ddrawDraw(&view_); });
    EXPECT_EQ(shot.At(200, 205) & 0xFFFFFF, grid) << "through the origin";
    int next = 201;
    while (next < 400 && (shot.At(next, 205) & 0xFFFFFF) != grid) next++;
    EXPECT_EQ(next, c.nextColumn);
  }
  // Views along the other axes, in perspective too, draw it; a view within
  // 0.001 of an axis as well; a tilted view draws no grid unless the 3D
  // grid is on.
  edit3d.gridStepX = edit3d.gridStepY = edit3d.gridStepZ = 1;
  draw_->zoom = 1;
  for (int key : {'x', 'y'}) {
    for (int iso = 1; iso >= 0; iso--) {
      draw_->isoView = iso;
      ed3ddrawSetView(&view_, key);
      test_kit::Capture shot = viewpixels::drawn(&view_, [&] { ed3ddrawDraw(&view_); });
      EXPECT_EQ(shot.At(210, 205) & 0xFFFFFF, grid) << (char)key << " " << iso;
    }
  }
  setView1();
  const struct {
    float offAxis;
    bool drawn;
  } nearly[] = {{0.00099f, true}, {0.001f, false}, {-0.00099f, true}, {-0.001f, false}};
  for (const auto &c : nearly) {
    for (int row = 0; row < 2; row++) {
      draw_->worldToView.m[row][2] = c.offAxis;  // z's projected unit point
      std::map<uint32, int> colours = coloursOf(viewpixels::drawn(&view_, [&] { ed3ddrawDraw(&view_); }));
      EXPECT_EQ(colours[grid] > 0, c.drawn) << c.offAxis << " row " << row;
      draw_->worldToView.m[row][2] = 0;
    }
  }
  ed3ddrawSetView(&view_, 'c');
  std::map<uint32, int> colours = coloursOf(viewpixels::drawn(&view_, [&] { ed3ddrawDraw(&view_); }));
  EXPECT_EQ(colours[grid], 0);
  edit3d.grid3d = 1;
  edit3d.grid3dStep = 10;
  edit3d.grid3dSize = 100;
  colours = coloursOf(viewpixels::drawn(&view_, [&] { ed3ddrawDraw(&view_); }));
  edit3d.grid3d = 0;
  EXPECT_GT(colours[grid], 0);
}

TEST_F(ViewEvents, AnArrowHeadHasTwoBarbsBackFromItsTipUnlessItHasNoLength) {
  // Barbs from the tip (X, Y) to (X - dy/4 - dx/2, Y + dx/4 - dy/2) and
  // (X + dy/4 - dx/2, Y - dx/4 - dy/2), the halves and quarters shifted
  // arithmetically (rounded down).
  const uint32 ink = viewpixels::rgbOf(selectedColor);
  const struct {
    int x0, y0, x, y;
    bool drawn;
    int ax, ay, bx, by;
  } cases[] = {{100, 100, 140, 100, true, 120, 110, 120, 90},
               {141, 99, 100, 120, true, 116, 99, 126, 121},
               {100, 100, 100, 140, true, 90, 120, 110, 120},
               {120, 120, 120, 120, false, 0, 0, 0, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " to " << c.x << "," << c.y);
    test_kit::Capture shot = viewpixels::drawn(&view_, [&] {
      setDrawWindow(view_.owner->id);
      setColor(selectedColor);
      ed3ddrawArrowHead(c.x0, c.y0, c.x, c.y);
    });
    int inked = 0;
    for (int y = 0; y < 400; y++)
      for (int x = 0; x < 400; x++) inked += (shot.At(x, y) & 0xFFFFFF) == ink;
    if (!c.drawn) {
      EXPECT_EQ(inked, 0);
      continue;
    }
    EXPECT_EQ(shot.At(c.x, c.y) & 0xFFFFFF, ink);
    EXPECT_EQ(shot.At(c.ax, c.ay) & 0xFFFFFF, ink);
    EXPECT_EQ(shot.At(c.bx, c.by) & 0xFFFFFF, ink);
    EXPECT_EQ((shot.At((c.x + c.ax) / 2, (c.y + c.ay) / 2) & 0xFFFFFF), ink);
    // two lines from the tip, of one pixel per step along their longer axis
    int barbA = std::max(abs(c.ax - c.x), abs(c.ay - c.y)), barbB = std::max(abs(c.bx - c.x), abs(c.by - c.y));
    EXPECT_EQ(inked, barbA + barbB + 1);
  }
}

TEST_F(ViewEvents, TheStatusTextNamesTheDrawTypeAndTheProjectionWithItsZoom) {
  const struct {
    int drawType, iso;
    float zoom;
    const char *text;
  } cases[] = {{ED3D_WIRE_ALL, 1, 1, "Wire All - || - x 1"},
               {ED3D_WIRE_VISIBLE, 1, 2.5f, "Wire Visible - || - x 2.5"},
               {ED3D_SOLID, 1, 0.5f, "Solid - || - % 2"},
               {ED3D_FLAT, 1, 0.8f, "Flat - || - % 1.25"},
               {ED3D_PHONG, 0, 1, "Phong - /\\"},
               {ED3D_CARTOON, 0, 0.5f, "Cartoon - /\\"},
               {ED3D_NB_DRAW_TYPES, 1, 1, "Wire All - || - x 1"},
               {-1, 1, 1, "Wire All - || - x 1"}};
  for (const auto &c : cases) {
    draw_->drawType = c.drawType;
    draw_->isoView = c.iso;
    draw_->zoom = c.zoom;
    EXPECT_STREQ(ed3ddrawBarText(draw_), c.text);
  }
}

TEST_F(ViewEvents, AMirrorOrSubdivisionObjectShowsItsDerivedMeshUnderItsOwnSelectedOne) {
  // The own mesh, a selected cube of half-size 20, and a derived cube of
  // half-size 43: the derived one's left edge at column 157 in the
  // unselected colour, the own one's at 180 in the selected colour; other
  // kinds never show a derived mesh.
  const uint32 selected = viewpixels::rgbOf(selectedColor), unselected = viewpixels::rgbOf(unselectedColor);
  editObj3dDef *obj = addObject(centredCube(20), "Shape");
  obj->derivedMesh = centredCube(43);
  initSegObj3d(obj->derivedMesh, nullptr);
  const struct {
    int kind;
    bool derivedShown;
  } cases[] = {{19, true}, {64, true}, {65, true}, {63, false}, {66, false}, {18, false}, {20, false}};
  for (int type : {ED3D_WIRE_ALL, ED3D_WIRE_VISIBLE}) {
    draw_->drawType = type;
    for (const auto &c : cases) {
      obj->csg3d.id = c.kind;
      test_kit::Capture shot = viewpixels::drawn(&view_, [&] { ed3ddrawDraw(&view_); });
      EXPECT_EQ((shot.At(157, 215) & 0xFFFFFF) == unselected, c.derivedShown) << c.kind << " " << type;
      EXPECT_EQ(shot.At(180, 215) & 0xFFFFFF, selected) << c.kind << " " << type;
    }
  }
  // Seen from a corner, the derived mesh shows its back edges in Wire All
  // (the own mesh's are in the selected back colour), none in Wire Visible.
  ed3ddrawSetView(&view_, 'c');
  obj->csg3d.id = 19;
  for (int type : {ED3D_WIRE_ALL, ED3D_WIRE_VISIBLE}) {
    draw_->drawType = type;
    std::map<uint32, int> colours = coloursOf(viewpixels::drawn(&view_, [&] { ed3ddrawDraw(&view_); }));
    EXPECT_EQ(colours[viewpixels::rgbOf(unselectedBackColor)] > 0, type == ED3D_WIRE_ALL) << type;
  }
  setView1();
  // Without its derived mesh the object shows its own; hidden (the object
  // list's "Hide"), neither.
  draw_->drawType = ED3D_WIRE_ALL;
  obj->csg3d.id = 19;
  freeObj3d(obj->derivedMesh);
  obj->derivedMesh = nullptr;
  test_kit::Capture shot = viewpixels::drawn(&view_, [&] { ed3ddrawDraw(&view_); });
  EXPECT_EQ(shot.At(180, 215) & 0xFFFFFF, selected);
  obj->visible = 0;
  shot = viewpixels::drawn(&view_, [&] { ed3ddrawDraw(&view_); });
  EXPECT_NE(shot.At(180, 215) & 0xFFFFFF, selected);
}

TEST_F(ViewEvents, ShadedTypesDrawAnUnzoomedPerspectiveForGoodAndSolidIsOnlyUnscrolled) {
  const struct {
    int type;
    bool shaded, unscrolled;
  } cases[] = {{ED3D_WIRE_ALL, false, false}, {ED3D_WIRE_VISIBLE, false, false}, {ED3D_SOLID, false, true},
               {ED3D_FLAT, true, true},       {ED3D_PHONG, true, true},          {ED3D_CARTOON, true, true}};
  for (const auto &c : cases) {
    setView1();
    draw_->drawType = c.type;
    draw_->zoom = 2;
    draw_->centerX = 520;
    draw_->centerY = 480;
    ed3ddrawDraw(&view_);
    EXPECT_EQ(draw_->isoView, c.shaded ? 0 : 1) << ed3dDrawTypeLabels[c.type];
    EXPECT_EQ(draw_->zoom, c.shaded ? 1 : 2) << ed3dDrawTypeLabels[c.type];
    EXPECT_EQ(draw_->centerX, c.unscrolled ? 500 : 520) << ed3dDrawTypeLabels[c.type];
    EXPECT_EQ(draw_->centerY, c.unscrolled ? 500 : 480) << ed3dDrawTypeLabels[c.type];
  }
}

TEST_F(ViewEvents, APerspectiveWireViewSeesWithTwiceItsLargerSideAsFieldOfView) {
  // A cube of half-size 20 from z = -150: its front face's right side at
  // 20 x fov / 130 right of the centre, fov = 2 x max(w', h').
  addObject(centredCube(20), "Cube");
  edit3dEmptySelection(&edit3d);
  const uint32 front = viewpixels::rgbOf(unselectedColor);
  const struct { int width, height; } sizes[] = {{418, 418}, {618, 418}, {418, 618}};
  for (const auto &size : sizes) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
    view_.width = size.width;
    view_.height = size.height;
    setPerspective();
    lib3dSetFov(100);
    test_kit::Capture shot = viewpixels::drawn(&view_, [&] { ed3ddrawDraw(&view_); });
    int fov = 2 * (std::max(size.width, size.height) - 18);
    EXPECT_FLOAT_EQ(lib3dGetFov(), fov);
    int cx = (size.width - 18) / 2, cy = (size.height - 18) / 2;
    EXPECT_EQ(shot.At(cx + 20 * fov / 130, cy + 5) & 0xFFFFFF, front);
  }
}

TEST_F(ViewEvents, TheThreeDGridDrawsItsLinesAndItsTwoCentreLines) {
  edit3d.grid3d = 1;
  edit3d.grid3dStep = 10;
  edit3d.grid3dSize = 100;
  std::map<uint32, int> colours = coloursOf(viewpixels::drawn(&view_, [&] { ed3ddrawDraw(&view_); }));
  edit3d.grid3d = 0;
  EXPECT_GT(colours[viewpixels::rgbOf(gridColor)], 0);
  EXPECT_GT(colours[viewpixels::rgbOf(30)] + colours[viewpixels::rgbOf(180)], 0);
}

TEST_F(ViewEvents, FarOriginsEyePlanePointsAndEmptyMeshesDrawWhatTheViewSees) {
  const uint32 back = viewpixels::rgbOf(wireBackColor), grid = viewpixels::rgbOf(gridColor),
               origin = viewpixels::rgbOf(unselectedAxes3dColor);
  // The world origin 1e7 units off the view's centre on both axes: one
  // pixel off at zoom 1e-7, out of sight at the others. A grid step of 1e-6
  // still draws the plane grid; the 3D grid drawn instead shows nothing.
  const struct {
    float zoom;
    bool originShown;
  } zooms[] = {{1e-7f, true}, {1, false}, {1e7f, false}};
  for (const auto &z : zooms) {
    SCOPED_TRACE(testing::Message() << "zoom " << z.zoom);
    draw_->zoom = z.zoom;
    draw_->worldToView.m[0][3] = 1e7f;
    draw_->worldToView.m[1][3] = -1e7f;
    edit3d.gridStepX = 1e-6f;
    for (int grid3d = 0; grid3d < 2; grid3d++) {
      SCOPED_TRACE(testing::Message() << "3D grid " << grid3d);
      edit3d.grid3d = (unsigned char)grid3d;
      edit3d.grid3dStep = 1e-6f;
      edit3d.grid3dSize = 1e6f;
      test_kit::Capture shot = viewpixels::drawn(&view_, [&] { ed3ddrawDraw(&view_); });
      std::map<uint32, int> colours = coloursOf(shot);
      EXPECT_GT(colours[back], 0);
      if (grid3d) {
        EXPECT_EQ(colours[grid], 0);
      } else {
        EXPECT_GT(colours[grid], 300 * 330 / 20) << "a line at least every 10 pixels each way";
      }
      EXPECT_EQ(colours[origin] > 0, z.originShown);
      if (z.originShown) {
        EXPECT_EQ(shot.At(201, 201) & 0xFFFFFF, origin);
      }
      EXPECT_EQ(colours[back] + colours[grid] + colours[origin], 300 * 330) << "nothing else is drawn";
    }
  }
  edit3d.grid3d = 0;
  // The eye in the middle of a cube, beside an empty mesh: Wire All draws
  // the four edges that run through the eye's plane, along the diagonals
  // through the centre; the other types draw only faces turned to the eye,
  // and no face of the cube is.
  addObject(centredCube(20), "Cube");
  obj3dDef *empty = (obj3dDef *)gMalloc(sizeof(obj3dDef));
  memset(empty, 0, sizeof *empty);
  addObject(empty, "Empty");
  edit3d.selectKind = selKindVertex;
  setPerspective();
  draw_->worldToView.m[2][3] = 0;  // the cube's middle on the eye plane
  for (int type = 0; type < ED3D_NB_DRAW_TYPES; type++) {
    SCOPED_TRACE(ed3dDrawTypeLabels[type]);
    draw_->drawType = type;
    test_kit::Capture shot = viewpixels::drawn(&view_, [&] { ed3ddrawDraw(&view_); });
    std::map<uint32, int> colours = coloursOf(shot);
    int drawn = 300 * 330 - colours[back] - colours[grid];
    if (type == ED3D_WIRE_ALL) {
      for (auto [x, y] : {std::pair<int, int>{150, 150}, {250, 150}, {150, 250}, {250, 250}})
        EXPECT_GT(9 - viewpixels::near(shot, x, y, 1, back) - viewpixels::near(shot, x, y, 1, grid), 0)
            << x << ", " << y;
      EXPECT_EQ(shot.At(205, 155) & 0xFFFFFF, back);
      EXPECT_GT(drawn, 4 * 100) << "four lines across the area";
    } else {
      EXPECT_EQ(drawn, 0);
    }
  }
}

TEST_F(ViewEvents, SolidMarksSelectedVerticesWithSquaresFacingTheEye) {
  addObject(centredCube(10), "Cube");
  edit3d.selectKind = selKindVertex;
  ((selected3dDef *)edit3d.selection->element)->index = 0;  // (-10, -10, -10)
  draw_->drawType = ED3D_SOLID;
  // Parallel: at (190, 210); perspective from z = -150: at depth 140.
  const struct { int iso, x, y; } cases[] = {{1, 190, 210}, {0, 200 - 800 * 10 / 140, 200 + 800 * 10 / 140}};
  for (const auto &c : cases) {
    draw_->isoView = c.iso;
    ed3ddrawDraw(&view_);
    ASSERT_NE(draw_->canvas, nullptr);
    int marked = 0;
    for (int y = c.y - 4; y <= c.y + 4; y++)
      for (int x = c.x - 4; x <= c.x + 4; x++) marked += draw_->canvas->lines[y][x] == selectedPartColor;
    EXPECT_GT(marked, 0) << c.iso;
  }
}
