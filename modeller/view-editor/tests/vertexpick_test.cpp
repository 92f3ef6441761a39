// The tools that pick vertices and move guides in view 1: the new-face
// tool's picks (the nearer vertex, the bound of the handle box, taking a
// pick back, the refresh and text of each hit) and their order numbers, the
// three vertices of a plane (latest first, repeats of the
// two latest and points in line with them refused, bounds excluded, the
// popup only with an entry) and the ghost's move, rotate and scale
// handles.
#include "objprim.h"
#include "toolfixtures.h"
#include "tooltest.h"
#include "viewpixels.h"

class VertexPicks : public ToolTest {
 protected:
  // The cube with one entry naming its vertex 0, as the tools begin.
  editObj3dDef *cubeWithVertex0(int action) {
    editObj3dDef *obj = addObject(centredCube(20), "Cube");
    edit3dEmptySelection(&edit3d);
    setAction(action, selKindFace);
    addElem(&edit3d.selection, newSelected3d(obj));
    return obj;
  }
};

static std::vector<int> pickedVertices() {
  std::vector<int> out;
  for (listDef *n = edit3d.selection; n; n = n->next) out.push_back(((selected3dDef *)n->element)->index);
  return out;
}

// Cube vertex i has x = bit 0, y = bit 1, z = bit 2 (-20 or 20); in view 1
// vertex i and vertex i + 4 share a pixel, vertex i nearer the viewer.
TEST_F(VertexPicks, TheNewFaceToolPicksTheNearerVertexAndTakesPicksBack) {
  cubeWithVertex0(actionFaceNew);
  recordStatusTexts(draw_);
  const struct {
    int x, y;
    std::vector<int> picked;
    const char *text;  // nullptr: no hit, no refresh, no text
  } clicks[] = {
      // vertex 0 (vertex 4 behind it): the only pick stays
      {180, 220, {0}, "vertex :\nx=-20\ny=-20\nz=-20"},
      {223, 217, {1, 0}, "vertex :\nx=20\ny=-20\nz=-20"},    // vertex 1, exactly boxWidth away
      {220, 180, {3, 1, 0}, "vertex :\nx=20\ny=20\nz=-20"},  // vertex 3
      {224, 220, {3, 1, 0}, nullptr},                        // beside every vertex
      {220, 220, {3, 0}, "vertex :\nx=20\ny=-20\nz=-20"},    // vertex 1 again: taken back
  };
  for (const auto &c : clicks) {
    calls().clear();
    statusTexts().clear();
    click(c.x, c.y);
    EXPECT_EQ(pickedVertices(), c.picked) << c.x << "," << c.y;
    EXPECT_EQ(calls(), c.text ? std::vector<std::string>{"update"} : std::vector<std::string>{}) << c.x << "," << c.y;
    EXPECT_EQ(statusTexts(), c.text ? std::vector<std::string>{c.text} : std::vector<std::string>{})
        << c.x << "," << c.y;
  }
  std::vector<std::string> expected = {"vertex: add vertex nu 1 to seleted list",
                                       "vertex: add vertex nu 3 to seleted list",
                                       "vertex: remove vertex nu 1 from selected list"};
  EXPECT_EQ(logLines(), expected);
}

// The order numbers drawn beside the picked vertices, oldest 1, each a
// label's width and height away from the picks' mean on the sides where
// the vertex lies (on the mean itself on that axis). A drawing holds no
// other pixel of their colour.
TEST_F(VertexPicks, TheNewFaceLabelsNumberThePicksOldestFirstAwayFromTheirMean) {
  // a row of three points around (0, 10) and a point above: in view 1,
  // pixels (180, 190), (200, 190), (220, 190) and (200, 170)
  editObj3dDef *obj = addObject(meshOf({{-20, 10, 0}, {0, 10, 0}, {20, 10, 0}, {0, 30, 0}}, {}), "Points");
  const struct {
    std::vector<int> picked;          // latest first
    std::vector<std::string> labels;  // "number x y" of each label's corner, sides as -1, 0 or 1
  } cases[] = {
      {{0}, {}},  // one pick: no numbers
      // the middle pick on the mean in x and y: its label on it
      {{2, 1, 0}, {"3 1 0", "2 0 0", "1 -1 0"}},
      // mean (200, 185): the row below it, the top point above it
      {{3, 2, 1, 0}, {"4 0 -1", "3 1 1", "2 0 1", "1 -1 1"}},
      // two picks, mean (190, 180): on opposite sides in both axes
      {{3, 0}, {"2 1 -1", "1 -1 1"}},
  };
  const uint32 rgb = viewpixels::rgbOf(selectedPartColor);
  for (const auto &c : cases) {
    edit3dEmptySelection(&edit3d);
    setAction(actionFaceNew, selKindFace);
    for (auto it = c.picked.rbegin(); it != c.picked.rend(); ++it) {
      selected3dDef *entry = newSelected3d(obj);
      entry->index = *it;
      addElem(&edit3d.selection, entry);
    }
    int w = 0, h = 0;
    test_kit::Capture shot = viewpixels::drawn(&view_, [&] {
      stringSize("0", &w, &h);
      ed3ddrawNewFaceDraw(&view_);
    });
    ASSERT_GT(w, 0);
    int inLabels = 0;
    for (const std::string &label : c.labels) {
      int number, sx, sy;
      ASSERT_EQ(sscanf(label.c_str(), "%d %d %d", &number, &sx, &sy), 3);
      int v = c.picked[c.picked.size() - number];
      auto [vx, vy] = pixelOf(obj->mesh.points[v].local);
      int lx = vx + sx * w, ly = vy + sy * h, count = 0;
      // the text's cell: from its x rightwards, up from its y
      for (int y = ly - h; y <= ly; y++)
        for (int x = lx; x < lx + w; x++) count += (shot.At(x, y) & 0xFFFFFF) == rgb;
      EXPECT_GT(count, 0) << "label " << label << " of " << c.picked.size();
      inLabels += count;
    }
    EXPECT_EQ(viewpixels::near(shot, 209, 209, 209, rgb), inLabels) << c.picked.size() << " picks: nothing else";
  }
}

// Points on the line of sight through pixel (200, 200) at view depth
// 150 + z; the pick (the new-face, plane and vertex tools share it) takes
// the nearest in front of the eye, and the first hit when none is.
TEST_F(VertexPicks, APickTakesTheNearestVertexInFrontOfTheEyeWithinItsBox) {
  const struct {
    std::vector<float> z;
    int x, strict, picked, y = 200;
  } cases[] = {
      {{0, -100}, 200, 0, 1},     // a later, nearer vertex replaces the first
      {{-100, 0}, 200, 0, 0},     // a later, farther one does not
      {{-100, -100}, 200, 0, 0},  // equal depths: the first
      {{-200, 0}, 200, 0, 1},     // in front of the eye replaces behind it
      {{0, -200}, 200, 0, 0},     // behind the eye never replaces
      {{-200}, 200, 0, 0},        // behind the eye, alone, is taken
      {{-150, 0}, 200, 0, 1},     // in front replaces what is on the eye's plane
      {{0, -150}, 200, 0, 0},     // ...which never replaces what is in front
      {{-149.5f, 0}, 200, 0, 0},  // half a unit in front is in front
      {{0, -149.5f}, 200, 0, 1},  // ...and replaces what is farther
      {{0}, 203, 0, 0},           // boxWidth pixels off: a hit
      {{0}, 204, 0, -1},          // one more: none
      {{0}, 202, 1, 0},           // strict: one pixel less than boxWidth
      {{0}, 203, 1, -1},          // strict: boxWidth is outside
      {{0}, 200, 0, 0, 203},      // the same bounds across the rows
      {{0}, 200, 0, -1, 204},    {{0}, 200, 1, 0, 202}, {{0}, 200, 1, -1, 203},
  };
  for (const auto &c : cases) {
    std::vector<vector3d> points;
    for (float z : c.z) points.push_back({0, 0, z});
    obj3dDef *mesh = meshOf(points, {});
    EXPECT_EQ(ed3dPickVertex(&view_, mesh, c.x, c.y, c.strict), c.picked)
        << c.z.size() << " at z " << c.z[0] << ", at " << c.x << "," << c.y << (c.strict ? " strict" : "");
    freeObj3d(mesh);
  }
}

TEST_F(VertexPicks, APlaneKeepsTheThreeLatestPicksAndRefusesRepeatsAndLines) {
  cubeWithVertex0(actionPlanePick3Vtx);
  click(220, 220);  // vertex 1
  click(220, 180);  // vertex 3
  EXPECT_EQ(pickedVertices(), (std::vector<int>{3, 1, 0}));
  click(220, 180);  // vertex 3 again: refused
  click(183, 220);  // vertex 0's box bound: no hit
  EXPECT_EQ(pickedVertices(), (std::vector<int>{3, 1, 0}));
  click(180, 180);  // vertex 2: vertex 0 leaves
  EXPECT_EQ(pickedVertices(), (std::vector<int>{2, 3, 1}));
  send(grEvDrag, 180, 220);  // over vertex 0: only a press picks
  send(grEvButtonUp, 180, 220);
  EXPECT_EQ(pickedVertices(), (std::vector<int>{2, 3, 1}));
  click(220, 220);  // vertex 1, the oldest pick, pushed out by itself
  EXPECT_EQ(pickedVertices(), (std::vector<int>{1, 2, 3}));
  click(180, 220);  // vertex 0
  EXPECT_EQ(pickedVertices(), (std::vector<int>{0, 1, 2}));
  // a vertex in line with the two latest gives no plane
  obj3dDef *line = meshOf({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {0, 10, 0}}, {{0, 1, 2, 3}});
  editObj3dDef *flat = addObject(line, "Line");
  edit3dEmptySelection(&edit3d);
  setAction(actionPlanePick3Vtx, selKindFace);
  addElem(&edit3d.selection, newSelected3d(flat));
  click(210, 200);  // vertex 1
  click(220, 200);  // vertex 2: in line with 1 and 0
  EXPECT_EQ(pickedVertices(), (std::vector<int>{1, 0}));
  click(200, 190);  // vertex 3
  EXPECT_EQ(pickedVertices(), (std::vector<int>{3, 1, 0}));
}

// The rectangle ghost: handles at (0, 0, 0), (5, 0, 0) and (5, 5, 0) once
// placed, pixels (200, 200), (205, 200) and (205, 195).
using VertexPickPopups = PopupTest<VertexPicks>;

TEST_F(VertexPickPopups, APlanesPopupOpensOnlyWithAnEntry) {
  cubeWithVertex0(actionPlanePick3Vtx);
  send(grEvButton2Up, 50, 50);
  EXPECT_NE(window_.popup, nullptr);
  window_.popup = nullptr;
  edit3dEmptySelection(&edit3d);
  send(grEvButton2Up, 50, 50);
  EXPECT_EQ(window_.popup, nullptr);
}

TEST_F(VertexPicks, TheViewsDrawTheGhostOfBothShapesDuringTheirTools) {
  // the ghost, 10 units across at the origin, with its handles: the view
  // drawn during its tool differs there from the same view without one
  const struct {
    drawObj3dDef *(*make)(void);
    int action;
  } ghosts[] = {{ellipseDrawObj3d, actionGhostEllipse}, {rectangleDrawObj3d, actionGhostRectangle}};
  for (const auto &g : ghosts) {
    setAction(g.action, selKindObject);
    test_kit::Capture bare = viewpixels::drawn(&view_, [&] { ed3ddrawDraw(&view_); });
    edit3d.guideObj = g.make();
    test_kit::Capture shown = viewpixels::drawn(&view_, [&] { ed3ddrawDraw(&view_); });
    int changed = 0;
    for (int y = 185; y <= 215; y++)
      for (int x = 185; x <= 215; x++) changed += (bare.At(x, y) & 0xFFFFFF) != (shown.At(x, y) & 0xFFFFFF);
    EXPECT_GT(changed, 0) << g.action;
    freeDrawObj3d(edit3d.guideObj);
    edit3d.guideObj = nullptr;
  }
}

TEST_F(VertexPicks, TheGhostMovesTurnsAndScalesByItsHandles) {
  edit3d.guideObj = rectangleDrawObj3d();
  drawObj3dDef *ghost = edit3d.guideObj;
  setAction(actionGhostRectangle, selKindObject);
  matrix3d placed = ghost->matrix;
  auto point = [&](vector3d p) {
    vector3d out;
    pointTransform(&out, &p, &ghost->matrix);
    return out;
  };
  // beside every handle: nothing
  press(190, 190);
  dragTo(150, 150);
  release(150, 150);
  EXPECT_EQ(memcmp(&ghost->matrix, &placed, sizeof placed), 0);
  // the cursor over each handle, centre, rotate, scale, and beside them
  static int cursor;
  edit3dHooks.setCursor = [](int c) { cursor = c; };
  const struct {
    int x, y, cursor;
  } hovers[] = {
      {200, 200, CURSOR_MOVE}, {205, 200, CURSOR_ROTATE}, {205, 195, CURSOR_SCALE}, {190, 190, CURSOR_DEFAULT}};
  for (const auto &h : hovers) {
    send(grEvMove, h.x, h.y);
    EXPECT_EQ(cursor, h.cursor) << h.x << ", " << h.y;
  }
  // an eighth and a quarter turn, then back to the start direction; the
  // turn shows no text
  recordStatusTexts(draw_);
  press(205, 200);
  dragTo(205, 195);
  vector3d turned = point({0.5f, 0, 0});
  EXPECT_NEAR(turned.x, 5 / sqrtf(2), 1e-4);
  EXPECT_NEAR(turned.y, 5 / sqrtf(2), 1e-4);
  dragTo(200, 195);
  turned = point({0.5f, 0, 0});
  EXPECT_NEAR(turned.x, 0, 1e-5);
  EXPECT_NEAR(turned.y, 5, 1e-5);
  dragTo(210, 200);
  release(210, 200);
  EXPECT_TRUE(statusTexts().empty());
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 4; c++) EXPECT_NEAR(ghost->matrix.m[r][c], placed.m[r][c], 1e-5) << r << c;
  // the scale handle dragged twice as far: factors 2, 2 and 1 on the flat axis
  press(205, 195);
  dragTo(210, 190);
  release(210, 190);
  vector3d corner = point({0.5f, 0.5f, 0});
  EXPECT_NEAR(corner.x, 10, 1e-4);
  EXPECT_NEAR(corner.y, 10, 1e-4);
  EXPECT_NEAR(ghost->matrix.m[2][2], placed.m[2][2], 1e-6);
  // a press and release on a handle leaves the placement as it was
  placed = ghost->matrix;
  click(210, 190);
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 4; c++) EXPECT_NEAR(ghost->matrix.m[r][c], placed.m[r][c], 1e-6) << r << c;
  // the move, grabbed at the corner of the centre handle's box
  press(200 + boxWidth, 200 - boxWidth);
  EXPECT_EQ(statusTexts(), std::vector<std::string>{"Rect center :\nx=0\ny=0\nz=0"});
  dragTo(230, 190);
  release(230, 190);
  EXPECT_FLOAT_EQ(ghost->matrix.m[0][3], 30);
  EXPECT_FLOAT_EQ(ghost->matrix.m[1][3], 10);
  std::vector<std::string> expected = {"tmpObject: rotate", "tmpObject: scale", "tmpObject: scale", "tmpObject: move"};
  EXPECT_EQ(logLines(), expected);
  EXPECT_EQ(ed3dPlanDrag.mode, -1);
  freeDrawObj3d(edit3d.guideObj);
  edit3d.guideObj = nullptr;
}

// Every tool of these modules pressed, dragged and released in a view whose
// origin lies 10^7 pixels away, then in a perspective view whose eye sits
// on a cube's corner (a vertex at depth 0): nothing hangs, nothing breaks,
// and every vertex stays a finite number.
TEST_F(VertexPicks, FarOriginsAndVerticesAtTheEyeLeaveEveryToolSafe) {
  const int actions[] = {actionObjSelect, actionObjMove,     actionObjRotate,  actionObjScale,
                         actionObjDup,    actionObjPivot,    actionFaceSelect, actionFaceRectSelect,
                         actionFaceScale, actionFaceRotate,  actionFaceNew,    actionPlanePick3Vtx,
                         actionLightMove, actionLightSelect, actionCameraMove, actionCameraSelect};
  const edit3dSelectKind kinds[] = {selKindObject, selKindObject, selKindObject, selKindObject,
                                    selKindObject, selKindObject, selKindFace,   selKindFace,
                                    selKindFace,   selKindFace,   selKindFace,   selKindFace,
                                    selKindLight,  selKindLight,  selKindCamera, selKindCamera};
  for (int far = 0; far < 2; far++) {
    edit3dFreeScene(&edit3d);
    editObj3dDef *cube = addObject(centredCube(20), "Cube");
    if (far) {
      draw_->worldToView.m[0][3] = 1e7f;
    } else {
      setPerspective();
      draw_->worldToView.m[0][3] = 20;
      draw_->worldToView.m[1][3] = 20;
      draw_->worldToView.m[2][3] = 20;
    }
    for (size_t a = 0; a < sizeof actions / sizeof actions[0]; a++) {
      edit3dEmptySelection(&edit3d);
      setAction(actions[a], kinds[a]);
      addElem(&edit3d.selection, newSelected3d(cube));
      if (actions[a] == actionFaceRotate) rotate3dFaceInit();
      for (int x : {0, 200, 399}) {
        press(x, 200);
        dragTo(x + 37, 150);
        dragTo(x - 60, 390);
        release(x - 60, 390);
      }
      key('n');
    }
    for (editObj3dDef *obj : sceneObjects())
      for (int v = 0; v < obj->mesh.nbPoints; v++) {
        const vector3d &p = obj->mesh.points[v].local;
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << far << " " << v;
      }
    scaleFaceFree();
    rotateFaceFree();
  }
}
