// The curve edit widget over the port in memory: zoom keys, the grid's spacing, the plot's mapping, dragging with locks
// and bounds, adding and removing points, scrolling.
#include "grcurved.h"

#include <algorithm>
#include <string>
#include <vector>

#include "buttonkinds.h"
#include "dispatchtest.h"

namespace {

struct Pt {
  float x, y;
  bool operator==(const Pt &o) const { return x == o.x && y == o.y; }
};

// A 218 x 218 widget at (0, 0): its plot is 200 x 200 centred on
// (100, 100); the ranges are -10 .. 10, zoom 10, so curve (x, y) shows at
// (100 + 10x, 100 - 10y).
class CurveEdit : public DispatchTest {
 protected:
  grWindowDef window{};
  curveEditDef *widget = nullptr;
  curveEditDataDef *d = nullptr;
  static int calls;

  void SetUp() override {
    fakePortReset();
    calls = 0;
    grObjDef head{};
    head.owner = &window;
    head.width = head.height = 218;
    widget = newCurveEdit(&head);
    d = (curveEditDataDef *)widget->data;
    d->xMin = d->yMin = -10;
    d->xMax = d->yMax = 10;
    d->zoom = 10;
    d->callback = counted;
    addObject(&window, widget);
    id = addWindow(&window, 4, 4, "curve", 300, 300);
    fakeLog.clear();
  }
  void TearDown() override {
    freeGraphobj();
    freeCurveEdit(widget);
  }
  static void counted(grObjDef *) { calls++; }
  void points(std::vector<Pt> pts) {
    freePolygon2d(d->polygon);
    d->polygon = newPolygon2d((int)pts.size());
    for (size_t i = 0; i < pts.size(); i++) d->polygon->points[i] = {pts[i].x, pts[i].y};
  }
  std::vector<Pt> points() const {
    std::vector<Pt> out;
    for (int i = 0; i < d->polygon->nbPoints; i++) out.push_back({d->polygon->points[i].x, d->polygon->points[i].y});
    return out;
  }
  void drag(int fromX, int fromY, int toX, int toY) {
    ev(grEvButtonDown, fromX, fromY);
    ev(grEvDrag, toX, toY);
    ev(grEvButtonUp, toX, toY);
  }
  void press2(int x, int y) {
    ev(grEvButton2Down, x, y);
    ev(grEvButton2Up, x, y);
  }
};
int CurveEdit::calls = 0;

TEST_F(CurveEdit, NewWidgetsHaveTheirDefaults) {
  grObjDef head{};
  head.type = grButton;
  head.x = 5;
  curveEditDef *w = newCurveEdit(&head);
  const curveEditDataDef *data = (const curveEditDataDef *)w->data;
  EXPECT_EQ(w->type, grUser);
  EXPECT_EQ(w->x, 5);
  EXPECT_EQ(data->hScroll, 500);
  EXPECT_EQ(data->vScroll, 500);
  EXPECT_EQ(data->curveColor, 210);
  EXPECT_EQ(data->axisColor, 180);
  EXPECT_EQ(data->gridColor, 172);
  EXPECT_EQ(data->zoom, 1.0f);
  EXPECT_EQ(data->gridStep, 0.1f);
  EXPECT_EQ(data->polygon, nullptr);
  freeCurveEdit(w);
  EXPECT_EQ(newCurveEdit(nullptr), nullptr);
  freeCurveEdit(nullptr);
}

TEST_F(CurveEdit, ZoomKeys) {
  const struct {
    float zoom;
    int key;
    float after;
  } cases[] = {{0.25f, '-', 0.125f},
               {0.125f, '-', 0.0625f},
               {0.5f, '-', 0.25f},
               {1.0f, '+', 1.25f},
               {1.0f, '-', 0.75f},
               {CURVE_EDIT_MIN_ZOOM, '-', CURVE_EDIT_MIN_ZOOM},
               {2.5f * CURVE_EDIT_MIN_ZOOM, '-', 1.25f * CURVE_EDIT_MIN_ZOOM},
               {2.0f, 'x', 2.0f}};
  click(100, 100);  // the focus
  for (const auto &c : cases) {
    d->zoom = c.zoom;
    ev(grEvKey, 0, 0, c.key);
    EXPECT_EQ(d->zoom, c.after) << c.zoom << " " << (char)c.key;
  }
  d->hScroll = 20;
  d->vScroll = 900;
  ev(grEvKey, 0, 0, 'W');
  EXPECT_EQ(d->hScroll, 500);
  EXPECT_EQ(d->vScroll, 500);
  d->hScroll = 20;
  ev(grEvKey, 0, 0, 'x');
  EXPECT_EQ(d->hScroll, 20);
  ev(grEvKey, 0, 0, 'w');
  EXPECT_EQ(d->hScroll, 500);
}

TEST_F(CurveEdit, GridLinesAreAtLeastTenPixelsApart) {
  // Step 0.1 at zoom 40 is 4 pixels: every third step, 12 pixels.
  d->zoom = 40;
  curveEditDraw(widget);
  for (int x : {100, 112, 124, 88, 4}) EXPECT_TRUE(logged(at("line", {x, 0, x, 200}))) << x;
  for (int x : {104, 108, 116}) EXPECT_FALSE(logged(at("line", {x, 0, x, 200}))) << x;
  EXPECT_TRUE(logged(at("line", {0, 112, 200, 112})));
  EXPECT_EQ(lastColorOf(at("line", {112, 0, 112, 200})), "172");
  // Both scrollbars are drawn: a thumb across the right one and one across
  // the bottom one, each filling the bar's 15 pixels less its frame.
  int across[2] = {0, 0};  // thumbs from x 204 to 217, from y 204 to 217
  for (const std::string &l : fakeLog) {
    int w, x1, y1, x2, y2;
    if (sscanf(l.c_str(), "rect %d: %d %d %d %d", &w, &x1, &y1, &x2, &y2) != 5) continue;
    across[0] += x1 == 204 && x2 == 217 && y2 - y1 == 15;
    across[1] += y1 == 204 && y2 == 217 && x2 - x1 == 15;
  }
  EXPECT_EQ(across[0], 1);
  EXPECT_EQ(across[1], 1);
  // The smallest multiple of the step whose pixels truncate above 9: 10
  // pixels at zoom 100, 18 at 90 (9 is too close), 14 at 47 (9.4 is).
  const struct {
    float zoom;
    int spacing, notAt;
  } spacings[] = {{100, 10, 5}, {90, 18, 9}, {47, 14, 9}};
  for (const auto &c : spacings) {
    SCOPED_TRACE(c.zoom);
    d->zoom = c.zoom;
    fakeLog.clear();
    curveEditDraw(widget);
    for (int x : {100 + c.spacing, 100 - c.spacing}) EXPECT_TRUE(logged(at("line", {x, 0, x, 200}))) << x;
    for (int y : {100 + c.spacing, 100 - c.spacing}) EXPECT_TRUE(logged(at("line", {0, y, 200, y}))) << y;
    EXPECT_FALSE(logged(at("line", {100 + c.notAt, 0, 100 + c.notAt, 200})));
  }
  // At 10 pixels the lines reach both far sides of the plot, but not its
  // right and bottom edges.
  d->zoom = 100;
  fakeLog.clear();
  curveEditDraw(widget);
  for (int v : {10, 190}) {
    EXPECT_TRUE(logged(at("line", {v, 0, v, 200}))) << v;
    EXPECT_TRUE(logged(at("line", {0, v, 200, v}))) << v;
  }
  EXPECT_FALSE(logged(at("line", {200, 0, 200, 200})));
  EXPECT_FALSE(logged(at("line", {0, 200, 200, 200})));
  // No step, no grid: only the two axes cross the plot.
  d->zoom = 40;
  d->gridStep = 0;
  fakeLog.clear();
  curveEditDraw(widget);
  EXPECT_FALSE(logged(at("line", {112, 0, 112, 200})));
  EXPECT_TRUE(logged(at("line", {100, 0, 100, 200})));
  EXPECT_EQ(lastColorOf(at("line", {100, 0, 100, 200})), "180");
}

TEST_F(CurveEdit, ScrollValuesMoveThePlotOverTheRange) {
  d->xLabel = "s";
  d->yLabel = "p";
  d->gridStep = 0;
  points({{0, 0}, {10, 0}});
  curveEditDraw(widget);
  // (0, 0) at the centre, its square 7 x 7; the labels by the axes.
  EXPECT_TRUE(logged(at("line", {97, 97, 103, 97})));
  EXPECT_TRUE(logged(at("string", {200 - 7, 98}) + " s"));
  EXPECT_TRUE(logged(at("string", {102, 0 + lineHeight}) + " p"));
  EXPECT_TRUE(logged(at("pclip", {0, 0, 200, 200})));
  // hScroll 1000: x = 10 is at the centre.
  d->hScroll = 1000;
  fakeLog.clear();
  curveEditDraw(widget);
  EXPECT_TRUE(logged(at("line", {97, 97, 103, 97})));
  EXPECT_TRUE(logged(at("line", {-3, 97, 3, 97})));
  // Where the point (0, 0) shows: the range travelled by the scroll values,
  // or, with a scroll span, the span either side of the origin.
  const struct {
    float span, min, max, zoom;
    int hScroll, vScroll, x, y;
  } cases[] = {
      {0, -10, 10, 10, 500, 500, 100, 100},  {0, -10, 10, 10, 1000, 1000, 0, 0},
      {0, -10, 30, 10, 500, 250, 200, 100},  {0, -10, 30, 100, 750, 250, 100, 100},
      {500, -10, 10, 10, 501, 499, 90, 110}, {1, -10, 10, 10, 1000, 0, 90, 110},
      {0, -10, 10, 10, 1000, 0, 0, 200},
  };
  points({{0, 0}});
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.span << " " << c.max << " " << c.zoom << " " << c.hScroll);
    d->scrollSpan = c.span;
    d->xMin = d->yMin = c.min;
    d->xMax = d->yMax = c.max;
    d->zoom = c.zoom;
    d->hScroll = c.hScroll;
    d->vScroll = c.vScroll;
    fakeLog.clear();
    curveEditDraw(widget);
    EXPECT_TRUE(logged(at("line", {c.x - 3, c.y - 3, c.x + 3, c.y - 3})));
  }
}

TEST_F(CurveEdit, DraggedPointsStayInTheRangeAndKeepTheirLocks) {
  points({{-5, -5}, {0, 0}, {5, 5}});
  drag(100, 100, 120, 80);
  EXPECT_EQ(points()[1], (Pt{2, 2}));
  EXPECT_EQ(calls, 1);
  drag(120, 80, 400, 100);  // beyond xMax
  EXPECT_EQ(points()[1], (Pt{10, 0}));
  d->lockFirstX = 1;
  drag(50, 150, 70, 140);
  EXPECT_EQ(points()[0], (Pt{-5, -4}));
  d->lockLastY = 1;
  drag(150, 50, 160, 10);
  EXPECT_EQ(points()[2], (Pt{6, 5}));
  // Each lock holds its own point and coordinate only.
  drag(200, 100, 190, 90);  // the middle point, with both locks set
  EXPECT_EQ(points()[1], (Pt{9, 1}));
  d->lockFirstX = d->lockLastY = 0;
  d->lockLastX = d->lockFirstY = 1;
  drag(50, 140, 40, 130);  // the first point: x moves, y stays
  EXPECT_EQ(points()[0], (Pt{-6, -4}));
  drag(160, 50, 170, 40);  // the last point: y moves, x stays
  EXPECT_EQ(points()[2], (Pt{6, 6}));
  // Past yMax too.
  drag(190, 90, 190, -200);
  EXPECT_EQ(points()[1], (Pt{9, 10}));
  // A press away from every point picks nothing: a drag changes nothing;
  // the pick is strictly within 3 pixels.
  drag(190, 1, 190, 50);
  EXPECT_EQ(points()[1], (Pt{9, 5}));
  int before = calls;
  drag(30, 30, 60, 60);
  drag(193, 50, 150, 80);
  EXPECT_EQ(calls, before);
  drag(192, 50, 190, 60);
  EXPECT_EQ(points()[1], (Pt{9, 4}));
  // At zoom 8 the pick distance, 3 / 8, is exact: 3 pixels away misses.
  d->zoom = 8;
  points({{-5, -5}, {0, 0}, {5, 5}});
  drag(103, 100, 103, 92);
  drag(100, 103, 103, 92);
  EXPECT_EQ(points()[1], (Pt{0, 0}));
  drag(102, 100, 102, 92);
  EXPECT_EQ(points()[1], (Pt{0.25f, 1}));
}

TEST_F(CurveEdit, SecondaryPressesRemoveMiddlePointsAndAddOnTheNearestSegment) {
  const struct {
    int x, y;
    std::vector<Pt> after;
  } cases[] = {
      {100, 101, {{-5, -5}, {5, 5}}},                   // the middle point goes
      {160, 60, {{-5, -5}, {0, 0}, {5, 5}, {5, 5}}},    // beyond the end: a copy of it
      {50, 150, {{-5, -5}, {-5, -5}, {0, 0}, {5, 5}}},  // the first is never removed
      {120, 100, {{-5, -5}, {0, 0}, {1, 1}, {5, 5}}},   // the foot of the perpendicular
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.x);
    points({{-5, -5}, {0, 0}, {5, 5}});
    int before = calls;
    press2(c.x, c.y);
    EXPECT_EQ(points(), c.after);
    EXPECT_EQ(calls, before + 1);
  }
  // Away from the diagonal: the last point is never removed either, the
  // nearer perpendicular foot wins, and on a tie the first segment.
  const struct {
    std::vector<Pt> before;
    int x, y;
    std::vector<Pt> after;
  } more[] = {
      {{{2, 1}, {6, 3}, {8, -3}}, 180, 130, {{2, 1}, {6, 3}, {8, -3}, {8, -3}}},
      {{{2, 1}, {6, 3}, {8, -3}}, 140, 80, {{2, 1}, {4, 2}, {6, 3}, {8, -3}}},
      {{{2, 1}, {6, 3}, {8, -3}}, 150, 100, {{2, 1}, {6, 3}, {6.8f, 0.6f}, {8, -3}}},
      {{{0, 0}, {4, 0}, {4, 4}}, 120, 80, {{0, 0}, {2, 0}, {4, 0}, {4, 4}}},
      {{{0, 0}, {4, 0}, {4, 4}}, 130, 80, {{0, 0}, {4, 0}, {4, 2}, {4, 4}}},  // a foot on a vertical segment
      {{{0, 0}, {1, 0}}, 105, 90, {{0, 0}, {0.5f, 0}, {1, 0}}},               // on a segment one unit long
      // Beyond either end of a lone segment, along either axis: the end
      // nearer to the foot.
      {{{-6, 0}, {4, 0}}, 160, 90, {{-6, 0}, {4, 0}, {4, 0}}},
      {{{4, 0}, {-6, 0}}, 160, 90, {{4, 0}, {4, 0}, {-6, 0}}},
      {{{0, -6}, {0, 4}}, 110, 40, {{0, -6}, {0, 4}, {0, 4}}},
      {{{0, 4}, {0, -6}}, 110, 40, {{0, 4}, {0, 4}, {0, -6}}},
      {{{2, 1}, {6, 3}, {8, -3}}, 200, 190, {{2, 1}, {6, 3}, {8, -3}, {8, -3}}},  // beyond the last: it
  };
  for (const auto &c : more) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    points(c.before);
    press2(c.x, c.y);
    std::vector<Pt> got = points();
    ASSERT_EQ(got.size(), c.after.size());
    for (size_t i = 0; i < got.size(); i++) {
      EXPECT_NEAR(got[i].x, c.after[i].x, 1e-4) << i;
      EXPECT_NEAR(got[i].y, c.after[i].y, 1e-4) << i;
    }
  }
  // Coinciding ends give their first point; one point gets nothing.
  points({{2, 2}, {2, 2}});
  press2(150, 150);
  EXPECT_EQ(points(), (std::vector<Pt>{{2, 2}, {2, 2}, {2, 2}}));
  points({{2, 2}});
  int before = calls;
  press2(150, 150);
  EXPECT_EQ(points(), (std::vector<Pt>{{2, 2}}));
  EXPECT_EQ(calls, before);
  // The last point is held when the middle one goes: it is held no more,
  // and the drag moves nothing.
  points({{-5, -5}, {0, 0}, {5, 5}});
  ev(grEvButtonDown, 150, 50);
  press2(100, 100);
  EXPECT_EQ(points(), (std::vector<Pt>{{-5, -5}, {5, 5}}));
  before = calls;
  ev(grEvDrag, 160, 40);
  ev(grEvButtonUp, 160, 40);
  EXPECT_EQ(points(), (std::vector<Pt>{{-5, -5}, {5, 5}}));
  EXPECT_EQ(calls, before);
}

TEST_F(CurveEdit, SmoothCurvesAreDrawnThroughTheSpline) {
  d->gridStep = 0;
  points({{-5, -5}, {0, 0}, {5, 5}});
  auto curveLines = [&] {
    fakeLog.clear();
    curveEditDraw(widget);
    auto from = std::find(fakeLog.begin(), fakeLog.end(), "color 210");
    return (int)std::count_if(from, fakeLog.end(), [](const std::string &l) { return l.compare(0, 5, "line ") == 0; });
  };
  EXPECT_EQ(curveLines(), 2 + 3 * 4);  // two segments and three squares
  d->smooth = 1;
  EXPECT_EQ(curveLines(), 8 + 3 * 4);  // four steps per segment
}

TEST_F(CurveEdit, ScrollbarsHoldTheMouseUntilTheRelease) {
  ev(grEvButtonDown, 210, 190);  // the vertical bar, below its thumb
  EXPECT_EQ(d->vGrab, 1);
  ev(grEvButtonUp, 100, 190);  // paging goes by where the release is
  EXPECT_EQ(d->vGrab, 0);
  EXPECT_EQ(d->vScroll, 600);
  ev(grEvButtonDown, 10, 210);  // the horizontal bar, left of its thumb
  ev(grEvButtonUp, 10, 210);
  EXPECT_EQ(d->hScroll, 400);
}

TEST_F(CurveEdit, WithoutPointsTheMouseDoesNothingWithoutDataTheWidgetIsBlack) {
  press2(100, 100);
  drag(100, 100, 120, 120);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(d->polygon, nullptr);
  widget->data = nullptr;
  fakeLog.clear();
  curveEditDraw(widget);
  EXPECT_EQ(lastColorOf(at("rect", {0, 0, 218, 218})), "0");
  EXPECT_EQ(::logged("line "), std::vector<std::string>{});
  EXPECT_EQ(curveEditEvent(grEvButtonDown, 100, 100, 0, widget), 1);
  widget->data = d;
}

TEST_F(CurveEdit, APointPickedInOneWidgetIsNotDraggedByAnother) {
  points({{0, 0}, {5, 5}});
  grObjDef head{};
  head.owner = &window;
  head.width = head.height = 218;
  curveEditDef *other = newCurveEdit(&head);
  curveEditDataDef *od = (curveEditDataDef *)other->data;
  od->polygon = newPolygon2d(1);
  od->polygon->points[0] = {0, 0};
  curveEditEvent(grEvButtonDown, 100, 100, 0, widget);
  curveEditEvent(grEvDrag, 120, 120, 0, other);
  EXPECT_EQ(od->polygon->points[0].x, 0.0f);
  freeCurveEdit(other);
  curveEditEvent(grEvButtonUp, 100, 100, 0, widget);
}

}  // namespace
