// The modelling dialogs' logic without a display: the planar polygon editor's points and mesh, the plant a new window
// starts from, the voxel ray caster, the height field display's magnification, and the numbers typed into the curve
// edit and TrueType text windows, and how the decimation window's state bar takes its progress.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <algorithm>

#include <vector>

#include "2dcurve.h"
#include "canvas.h"
#include "color.h"
#include "curvewin.h"
#include "decimwin.h"
#include "fixed.h"
#include "hfieldwin.h"
#include "highfild.h"
#include "mainapp.h"
#include "plantwin.h"
#include "polyedwin.h"
#include "ttfwin.h"
#include "voxelwin.h"
#include "zkmem.h"

// The port layer's entry, which these tests never start.
int mainApp(int, char **) { return 0; }

namespace {

// ---- The planar polygon editor ----

// An editor of 318 x 318 at (0, 0), not in a window (nothing is drawn):
// its drawing area is 300 x 300 centred on (150, 150); with zoom 10 the
// outline point (x, y) stands at (150 + 10x, 150 - 10y).
class PlaneEditor : public ::testing::Test {
 protected:
  grUserDef *widget = nullptr;
  planeObj3dEditDef *e = nullptr;
  const std::vector<point2dDef> leaf = {{0, 5}, {-4, 4}, {-2, -3}, {0, -5}, {2, -3}, {4, 4}, {0, 5}};

  void SetUp() override {
    grObjDef head{};
    head.width = head.height = 318;
    widget = makePlaneObj3dEdit(&head);
    e = (planeObj3dEditDef *)widget->data;
    ASSERT_TRUE(planeObj3dEditSetPoints(e, leaf.data(), (int)leaf.size()));
    e->zoom = 10;
  }
  void TearDown() override { freePlaneObj3dEdit(widget); }
  std::vector<point2dDef> points() const { return {e->points, e->points + 3 * e->nbSegments + 1}; }
  static int sx(float x) { return 150 + (int)(10 * x); }
  static int sy(float y) { return 150 - (int)(10 * y); }
};

bool same(const std::vector<point2dDef> &a, const std::vector<point2dDef> &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
  return true;
}

TEST_F(PlaneEditor, OnlyAMiddleOnCurvePointIsRemovedWithItsHandles) {
  struct Case {
    int index;
    bool removed;
    int dx, dy;  // the press's distance from the point, in pixels
  } cases[] = {{0, false, 2, -2}, {6, false, 2, -2}, {1, false, 2, -2}, {2, false, 2, -2}, {4, false, 2, -2},
               {3, true, 2, -2},  {3, true, -2, 2},  {3, false, 3, 0},  {3, false, 0, -3}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "point " << c.index << " from " << c.dx << ", " << c.dy);
    ASSERT_TRUE(planeObj3dEditSetPoints(e, leaf.data(), (int)leaf.size()));
    editPlaneObj3dDel(widget, sx(leaf[c.index].x) + c.dx, sy(leaf[c.index].y) + c.dy);
    if (c.removed) {
      EXPECT_EQ(e->nbSegments, 1);
      EXPECT_TRUE(same(points(), {leaf[0], leaf[1], leaf[5], leaf[6]}));
    } else {
      EXPECT_TRUE(same(points(), leaf));
    }
  }
  editPlaneObj3dDel(widget, 3, 3);  // nothing under the mouse
  EXPECT_TRUE(same(points(), leaf));
  // Of three segments, the second middle point (index 6) goes too.
  const std::vector<point2dDef> three = {{0, 5},  {-4, 4}, {-4, 0}, {-2, -3}, {0, -6},
                                         {2, -6}, {3, -3}, {4, 0},  {4, 4},   {0, 5}};
  ASSERT_TRUE(planeObj3dEditSetPoints(e, three.data(), (int)three.size()));
  editPlaneObj3dDel(widget, sx(three[6].x), sy(three[6].y));
  EXPECT_EQ(e->nbSegments, 2);
  EXPECT_TRUE(same(points(), {three[0], three[1], three[2], three[3], three[4], three[8], three[9]}));
}

TEST_F(PlaneEditor, AddingSplitsTheNearestSegmentAtItsNearestPoint) {
  // the right-hand segment passes (2.25, 0.375) at its middle
  editPlaneObj3dAdd(widget, sx(3.5f), sy(0));
  ASSERT_EQ(e->nbSegments, 3);
  std::vector<point2dDef> p = points();
  ASSERT_EQ(p.size(), 10u);
  // segment 1 (points 3 .. 6) was split: 3 and 4 kept, then handle, new
  // point, handle, then the old 5 and 6
  EXPECT_TRUE(same({p.begin(), p.begin() + 5}, {leaf.begin(), leaf.begin() + 5}));
  EXPECT_TRUE(same({p.begin() + 8, p.end()}, {leaf.begin() + 5, leaf.end()}));
  EXPECT_NEAR(p[6].x, 2.2f, 0.15f);
  EXPECT_NEAR(p[6].y, 0, 0.7f);
  // the new handles are the ends of the sampled edge the new point lies on
  EXPECT_LE(p[5].y, p[6].y);
  EXPECT_GE(p[7].y, p[6].y);

  e->nbSegments = 0;
  editPlaneObj3dAdd(widget, sx(1), sy(1));
  EXPECT_EQ(e->nbSegments, 0);
}

TEST_F(PlaneEditor, DraggingTheFirstPointMovesTheLastAndWRecentres) {
  editPlaneObj3dEvent(grEvButtonDown, sx(0) + 1, sy(5), 0, widget);
  ASSERT_EQ(e->picked, 0);
  editPlaneObj3dEvent(grEvDrag, sx(1), sy(7), 0, widget);
  EXPECT_EQ(e->points[0].x, 1);
  EXPECT_EQ(e->points[0].y, 7);
  EXPECT_EQ(e->points[6].x, 1);
  EXPECT_EQ(e->points[6].y, 7);
  editPlaneObj3dEvent(grEvButtonUp, sx(1), sy(7), 0, widget);
  EXPECT_EQ(e->picked, -1);
  e->scrollX = 800;
  e->scrollY = 100;
  editPlaneObj3dEvent(grEvKey, 0, 0, 'w', widget);
  EXPECT_EQ(e->scrollX, 500);
  EXPECT_EQ(e->scrollY, 500);
}

// Twice the signed area of a polygon (shoelace).
double area2(const std::vector<vector3d> &p) {
  double a = 0;
  for (size_t i = 0; i < p.size(); i++) {
    const vector3d &u = p[i], &v = p[(i + 1) % p.size()];
    a += (double)u.x * v.y - (double)v.x * u.y;
  }
  return a;
}

TEST_F(PlaneEditor, TheMeshIsTheFlattenedOutlineOnBothSidesInTheColour) {
  obj3dDef *mesh = objPlaneObj3dEdit(e, 0x00FF00, nullptr);
  ASSERT_NE(mesh, nullptr);
  ASSERT_GT(mesh->nbFaces, 0);
  ASSERT_EQ(mesh->nbFaces % 2, 0);
  // the outline flattened independently, by the curve library
  curve2dDef *curve = newCurve2d(6);
  for (int i = 0; i < 6; i++) {
    curve->points[i].x = leaf[i].x;
    curve->points[i].y = leaf[i].y;
    curve->points[i].onCurve = curve->points[i].visible = i % 3 == 0;
  }
  curve->closed = 1;
  polygon2dDef *flat = curve2dToPolygon2d(curve, 8);
  std::vector<vector3d> outline;
  for (int i = 0; i < flat->nbPoints; i++) outline.push_back({flat->points[i].x, flat->points[i].y, 0});
  double front = 0, back = 0;
  int half = mesh->nbFaces / 2;
  for (int f = 0; f < mesh->nbFaces; f++) {
    const face3dDef *face = &mesh->faces[f];
    std::vector<vector3d> corners;
    for (int c = 0; c < face->nbPoints; c++) corners.push_back(mesh->points[face->points[c]].local);
    (f < half ? front : back) += area2(corners);
    EXPECT_EQ(face->red, 0);
    EXPECT_EQ(face->green, 255);
    EXPECT_EQ(face->blue, 0);
    EXPECT_EQ(face->color, rgbToColor(0x00FF00));
    EXPECT_EQ(face->texture, -1);
  }
  EXPECT_NEAR(fabs(front), fabs(area2(outline)), 1e-3);
  EXPECT_NEAR(back, -front, 1e-3);  // the same faces turned the other way
  freePolygon2d(flat);
  freeCurve2d(curve);
  freeObj3d(mesh);
}

TEST_F(PlaneEditor, ATexturedMeshHoldsACopyMappedAtTenTexelsPerUnit) {
  rasterDef *picture = newRaster(64, 32, 0x808080);
  midmapDef *map = newMidmap(picture, MIDMAP_RASTER);
  obj3dDef *mesh = objPlaneObj3dEdit(e, 0xFF0000, map);
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->nbTextures, 1);
  EXPECT_NE(mesh->textures[0], map);
  EXPECT_EQ(mesh->textures[0]->width, 64);
  for (int f = 0; f < mesh->nbFaces; f++) {
    const face3dDef *face = &mesh->faces[f];
    ASSERT_EQ(face->texture, 0);
    for (int c = 0; c < face->nbPoints; c++) {
      const vector3d &at = mesh->points[face->points[c]].local;
      int u = 32 + (int)(10 * at.x), v = 16 - (int)(10 * at.y);
      EXPECT_EQ(face->texturePos[c].u, u < 0 ? 0 : u > 63 ? 63 : u);
      EXPECT_EQ(face->texturePos[c].v, v < 0 ? 0 : v > 31 ? 31 : v);
    }
  }
  freeMidmap(mesh->textures[0]);
  freeObj3d(mesh);
  freeMidmap(map);
  freeRaster(picture);
}

TEST(Polygon2dAdd, JoinsThePointsInOrder) {
  polygon2dDef *a = newPolygon2d(2), *b = newPolygon2d(1);
  a->points[0] = {1, 2};
  a->points[1] = {3, 4};
  b->points[0] = {5, 6};
  polygon2dDef *sum = polygon2dAdd(a, b);
  ASSERT_EQ(sum->nbPoints, 3);
  EXPECT_EQ(sum->points[2].x, 5);
  EXPECT_EQ(sum->points[1].y, 4);
  freePolygon2d(sum);
  freePolygon2d(a);
  freePolygon2d(b);
}

// ---- The new plant ----

TEST(NewPlant, StartsFromTheDefaultRuleLeafAndBranches) {
  lsystemDef *ls = plantNewLsystem();
  ASSERT_EQ(ls->nbRules, 1);
  EXPECT_EQ(ls->rules[0].symbol, 'F');
  EXPECT_STREQ(ls->rules[0].replacement, "F[+/FL][-/FL][&/FL][^/FL][</FL][>/FL]");
  ASSERT_EQ(ls->nbSymbols, 1);
  EXPECT_EQ(ls->symbols[0].symbol, 'L');
  // the leaf's lowest vertex is its tip (0, -5); it points at the leaf's origin
  EXPECT_NEAR(ls->symbols[0].origin.y, -5, 1e-5);
  EXPECT_NEAR(ls->symbols[0].direction.y, 1, 1e-5);
  EXPECT_EQ(ls->angle, 30);
  EXPECT_EQ(ls->length, 10);
  EXPECT_EQ(ls->width, 3);
  EXPECT_EQ(ls->widthChange, 35);
  EXPECT_EQ(ls->color, 0x7F7F00);
  EXPECT_STREQ(ls->axiom, "F");
  EXPECT_EQ(ls->generations, 0);
  EXPECT_EQ(ls->texture, nullptr);
  freeLsystem(ls);
}

// ---- The voxel ray caster ----

// A field of w x h samples of one height with a texture of one colour.
heightfieldDef *flatField(int w, int h, float height, int color, int textureScale = 1) {
  heightfieldDef *f = newHeightfield(w, h);
  for (int i = 0; i < w * h; i++) f->samples[i] = height;
  f->texture = newRaster(w * textureScale, h * textureScale, color);
  f->textureScale = textureScale;
  return f;
}

int painted(const drawVoxelDef *v, int column) {
  int n = 0;
  for (int row = 0; row < VOXEL_HEIGHT; row++) n += v->screen->lines[row][column] != 0;
  return n;
}

class Voxel : public ::testing::Test {
 protected:
  void SetUp() override { initColorVar(); }
};

TEST_F(Voxel, ACameraBelowTheGroundPaintsWholeColumnsAndOneFarAboveNothing) {
  heightfieldDef *field = flatField(16, 16, 100, 0xFF0000);
  drawVoxelDef *v = newDrawVoxel(field);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->camX, 8);
  EXPECT_EQ(v->camHeight, 700);
  v->camHeight = 0;
  voxelRender(v);
  for (int c = 0; c < VOXEL_WIDTH - 1; c++) ASSERT_EQ(painted(v, c), VOXEL_HEIGHT) << c;
  EXPECT_EQ(painted(v, VOXEL_WIDTH - 1), 0);  // the last column is never drawn
  EXPECT_EQ(v->screen->lines[0][0], rgbToColor(0xFF0000));

  voxelKey(v, 'a');  // any key clears the picture
  for (int c = 0; c < VOXEL_WIDTH; c++) ASSERT_EQ(painted(v, c), 0);
  v->camHeight = 100000;
  voxelRender(v);
  for (int c = 0; c < VOXEL_WIDTH; c++) ASSERT_EQ(painted(v, c), 0);
  freeDrawVoxel(v);
  freeHeightfield(field);
}

// Facing along x, column 160 looks along one row of cells, two cells a
// step, for 200 steps: with the horizon level a wall 398 cells ahead is
// seen, one 400 ahead is not, and a camera exactly at the wall's height
// sees none of it. The wall is painted upwards while the ray, rising by
// 819 times the step's number a row, is at or below its top: with the
// horizon one lower the ray meets the wall two cells ahead 819 below its
// top, and leaves it after two rows.
TEST_F(Voxel, AColumnSeesGroundAboveTheCameraWithin200Steps) {
  struct Case {
    int wall, camHeight, horizon;  // the wall 100 high, 800 in the camera's units
    int rows;                      // painted in column 160
  } cases[] = {{396, 100, 240, 18}, {398, 100, 240, 18}, {400, 100, 240, 0}, {2, 799, 240, 6},
               {2, 800, 240, 0},    {2, 801, 240, 0},    {2, 800, 239, 2}};
  for (const Case &c : cases) {
    heightfieldDef *field = flatField(1024, 1, 0, 0xFF0000);
    field->samples[c.wall] = 100;
    drawVoxelDef *v = newDrawVoxel(field);
    v->camX = v->camY = 0;
    v->angle = 0;
    v->horizon = c.horizon;
    v->camHeight = c.camHeight;
    voxelRender(v);
    EXPECT_EQ(painted(v, 160), c.rows) << "wall at " << c.wall << ", camera at " << c.camHeight << ", horizon "
                                       << c.horizon;
    freeDrawVoxel(v);
    freeHeightfield(field);
  }
}

TEST_F(Voxel, KeysMoveTheCameraAndTurningKeepsWithinTheTables) {
  heightfieldDef *field = flatField(32, 32, 50, 0x00FF00);
  drawVoxelDef *v = newDrawVoxel(field);
  struct Case {
    int key, camHeight, horizon, angle;
  } cases[] = {{'a', 708, 80, 480},           {'z', 700, 80, 480},       {grKeyPageUp, 700, 82, 480},
               {grKeyPageDown, 700, 80, 480}, {grKeyLeft, 700, 80, 506}, {grKeyRight, 700, 80, 480}};
  for (const Case &c : cases) {
    voxelKey(v, c.key);
    EXPECT_EQ(v->camHeight, c.camHeight);
    EXPECT_EQ(v->horizon, c.horizon);
    EXPECT_EQ(v->angle, c.angle);
  }
  // angle 480 is a quarter turn: "up" walks along +y
  voxelKey(v, grKeyUp);
  EXPECT_EQ(v->camX, 16);
  EXPECT_EQ(v->camY, 24);
  for (int i = 0; i < 200; i++) voxelKey(v, grKeyLeft);
  EXPECT_GE(v->angle, 0);
  EXPECT_LT(v->angle, VOXEL_ANGLES);
  // turning right goes below 0 and back into the table: 480 - 200 x 26
  // is 1040 a turn on; a turn from 26 ends at 0 itself
  v->angle = 480;
  for (int i = 0; i < 200; i++) voxelKey(v, grKeyRight);
  EXPECT_EQ(v->angle, 1040);
  v->angle = 26;
  voxelKey(v, grKeyRight);
  EXPECT_EQ(v->angle, 0);
  voxelKey(v, grKeyRight);
  EXPECT_EQ(v->angle, VOXEL_ANGLES - 26);
  v->camHeight = 0;
  voxelRender(v);
  EXPECT_EQ(painted(v, 100), VOXEL_HEIGHT);
  freeDrawVoxel(v);
  freeHeightfield(field);
}

TEST_F(Voxel, TheMapRepeatsBeyondItsEdges) {
  heightfieldDef *field = newHeightfield(20, 12);
  for (int i = 0; i < 20 * 12; i++) field->samples[i] = (float)((i * 37) % 200);
  field->texture = newRaster(20, 12, 0);
  for (int i = 0; i < 20 * 12; i++) field->texture->pixels[i] = (i * 0x010203) & 0xFFFFFF;
  drawVoxelDef *v = newDrawVoxel(field);
  v->camHeight = 150;
  voxelRender(v);
  std::vector<unsigned char> home(v->screen->pixels, v->screen->pixels + v->screen->size);
  EXPECT_GT(std::count_if(home.begin(), home.end(), [](unsigned char p) { return p != 0; }), 1000);
  memset(v->screen->pixels, 0, (size_t)v->screen->size);
  v->camX += 3 * 20;
  v->camY -= 2 * 12;
  voxelRender(v);
  EXPECT_TRUE(std::equal(home.begin(), home.end(), v->screen->pixels));
  freeDrawVoxel(v);
  freeHeightfield(field);
}

TEST_F(Voxel, ATextureOfAnotherSizeIsResampledAndAFieldWithoutSamplesRefused) {
  heightfieldDef *field = flatField(8, 8, 10, 0x0000FF, 3);
  drawVoxelDef *v = newDrawVoxel(field);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->colors->width, 8);
  EXPECT_EQ(v->colors->lines[7][7], rgbToColor(0x0000FF));
  freeDrawVoxel(v);
  freeHeightfield(field);
  heightfieldDef *empty = newHeightfield(0, 0);
  EXPECT_EQ(newDrawVoxel(empty), nullptr);
  EXPECT_EQ(newDrawVoxel(nullptr), nullptr);
  EXPECT_EQ(freeDrawVoxel(nullptr), 0);
  freeHeightfield(empty);
}

}  // namespace

// ---- The curve edit window's typed numbers ----

TEST(CurveEditNumbers, AZeroAWordOrAHugeNumberKeepsTheOldValue) {
  const struct {
    const char *text;
    int positive, taken;
    float value;  // after the answer, starting from 4
  } cases[] = {
      {"2.5", 1, 1, 2.5f},       {"0", 1, 0, 4},          {"abc", 1, 0, 4},     {"", 1, 0, 4},
      {nullptr, 1, 0, 4},        {"-2", 1, 0, 4},         {"-2", 0, 1, -2},     {"nan", 0, 0, 4},
      {"inf", 0, 0, 4},          {"1000000", 1, 1, 1e6f}, {"1000001", 1, 0, 4}, {"-1000001", 0, 0, 4},
      {"-1000000", 0, 1, -1e6f}, {"0.001", 1, 1, 0.001f},
  };
  for (const auto &c : cases) {
    float value = 4;
    EXPECT_EQ(curveEditReadNumber(c.text, &value, c.positive), c.taken) << (c.text ? c.text : "null");
    EXPECT_FLOAT_EQ(value, c.value) << (c.text ? c.text : "null");
  }
}

// ---- The TrueType text window's typed scale ----

TEST(TrueTypeScale, OnlyAFiniteNumberAbove0IsTaken) {
  const struct {
    const char *text;
    float scale;  // from 0.05
  } cases[] = {{"0.1", 0.1f},  {"2", 2},    {"0.0001", 0.0001f}, {"0", 0.05f},   {"-0.1", 0.05f},
               {"abc", 0.05f}, {"", 0.05f}, {"nan", 0.05f},      {"inf", 0.05f}, {nullptr, 0.05f}};
  for (const auto &c : cases) EXPECT_FLOAT_EQ(ttfWinTypedScale(c.text, 0.05f), c.scale) << (c.text ? c.text : "null");
}

// ---- The height field window's display ----

TEST(HeightFieldDisplay, AFieldIsMagnifiedAsFarAsTheDisplayHoldsIt) {
  const struct {
    int width, height, scale;  // in a display of 300 x 300
  } cases[] = {{100, 100, 2}, {99, 99, 3},  {101, 101, 2}, {64, 64, 4}, {149, 149, 2}, {150, 150, 1},
               {151, 151, 1}, {100, 50, 2}, {50, 100, 2},  {0, 100, 2}, {100, 0, 2},   {299, 1, 1},
               {1, 1, 299},   {0, 0, 1},    {1, 0, 299},   {0, 1, 299}, {400, 10, 1}};
  for (const auto &c : cases)
    EXPECT_EQ(heightfieldDisplayScale(c.width, c.height, 300, 300), c.scale) << c.width << " x " << c.height;
}

// ---- The decimation window's progress ----

// The state bar takes a report of (step, total) knowing the step it drew
// last; it is drawn again only when the whole percentage moved.
TEST(DecimationProgress, TheBarIsRedrawnWhenTheWholePercentageMoves) {
  const struct {
    int last, step, total;
    int shown, current, redraw;
  } cases[] = {
      {0, 0, 0, 0, 0, 0},
      {0, 5, -1, 0, 0, 0},
      {0, 0, 1, 1, 0, 0},
      {0, 1, 1, 1, 1, 1},
      {0, 2, 1, 1, 1, 1},
      {0, 9, 1000, 1, 9, 0},
      {0, 10, 1000, 1, 10, 1},
      {0, 11, 1000, 1, 11, 1},
      {10, 19, 1000, 1, 19, 0},
      {10, 20, 1000, 1, 20, 1},
      {999, 1000, 1000, 1, 1000, 1},
      {1000, 1001, 1000, 1, 1000, 0},
      {999, 1001, 1000, 1, 1000, 1},
      {0, 999, 1000, 1, 999, 1},
  };
  for (const auto &c : cases) {
    decimationProgressDef p = decimationProgressOf(c.last, c.step, c.total);
    SCOPED_TRACE(testing::Message() << c.last << " then " << c.step << " of " << c.total);
    EXPECT_EQ(p.shown, c.shown);
    if (!c.shown) continue;
    EXPECT_EQ(p.current, c.current);
    EXPECT_EQ(p.redraw, c.redraw);
  }
  // a run of 1000 collapses, told (0, 1000) twice and then each step
  int last = 0, redraws = 0;
  for (int step : {0, 0})
    if (decimationProgressOf(last, step, 1000).redraw) redraws++;
  for (int step = 1; step <= 1000; step++) {
    decimationProgressDef p = decimationProgressOf(last, step, 1000);
    if (p.redraw) last = p.current, redraws++;
  }
  EXPECT_EQ(redraws, 100);
}
