// The event function of a view and the navigation tools: the view keys
// (zoom, select all and invert, orientations, the rotation keys judged by
// the angle they turn), scrollbars holding every event until the release,
// the corner boxes, free rotation with Control leaving the selection alone,
// dispatch through the tool table, the zoom, rotation and zoom rectangle
// tools, and the pixels drawn with far origins and the eye inside a cube.
#include <Eigen/Dense>

#include <map>

#include "viewpixels.h"
#include "viewtest.h"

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
  selectObjects({b});
  key('a');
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
  // Faces with nothing selected: nothing; lights: the key goes to the tool.
  edit3dEmptySelection(&edit3d);
  edit3d.selectKind = selKindFace;
  key('a');
  EXPECT_EQ(edit3d.selection, nullptr);
  edit3d.selectKind = selKindLight;
  edit3d.action = actionLightSelect;
  ed3ddrawRegisterTool(80, 85, recordingTool);
  key('a');
  EXPECT_EQ(tools(), (std::vector<std::string>{"3 200,200 key 97"}));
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
}

TEST_F(ViewEvents, TheConfigurationBoxTakesThePressAndTheToolGetsTheRelease) {
  ed3ddrawRegisterTool(actionObjSelect, actionObjSelect, recordingTool);
  send(grEvButtonDown, 8, 8);
  EXPECT_TRUE(tools().empty());
  EXPECT_EQ(calls().back(), "update") << "the window (not opened here) refreshes the main window at its close";
  send(grEvButtonUp, 8, 8);
  EXPECT_EQ(tools(), (std::vector<std::string>{"1 8,8"}));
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
  } cases[] = {{1, -32, 1}, {1, -8, 0.5f}, {2, 4, 3}, {0.5f, 4, 0.75f}};
  for (const auto &c : cases) {
    draw_->zoom = c.zoom;
    drag(100, 100, 100, 100 - c.dy);
    EXPECT_FLOAT_EQ(draw_->zoom, c.after) << c.zoom << " " << c.dy;
  }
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
  }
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
  // A release without a press, or dragged leftwards, changes nothing.
  matrix3d before = draw_->worldToView;
  float zoom = draw_->zoom;
  send(grEvButtonUp, 350, 300);
  send(grEvButtonDown, 200, 100);
  send(grEvButtonUp, 150, 100);
  EXPECT_EQ(memcmp(&before, &draw_->worldToView, sizeof before), 0);
  EXPECT_EQ(draw_->zoom, zoom);
}

// The pixels of each colour in the drawing area, away from the corner
// boxes, the status text and the axes symbol.
static std::map<uint32, int> coloursOf(const test_kit::Capture &shot) {
  std::map<uint32, int> counts;
  for (int y = 30; y < 330; y++)
    for (int x = 60; x < 390; x++) counts[shot.At(x, y) & 0xFFFFFF]++;
  return counts;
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
