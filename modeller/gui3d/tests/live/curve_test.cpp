// The curve edit widget through the real port layer, headless: a point added with the secondary button, dragged with
// the primary one, the zoom key, and the curve's pixels.
#include <gtest/gtest.h>

#include <TestKit.h>
#include <Window.h>

#include <vector>

#include "grbutton.h"
#include "grcurved.h"
#include "grstatic.h"
#include "livetest.h"
#include "porttest.h"
#include "zkbe_main.h"

using namespace livetest;

namespace {

struct CurveWindow {
  grWindowDef window;
  curveEditDef *curve;
  promptDef help1, help2;
  buttonDef done;
  int calls;
  std::vector<point2dDef> points;
  float zoom;
};
CurveWindow cw;

void curveChanged(grObjDef *) { cw.calls++; }
int donePressed(grObjDef *) {
  rmWindow(cw.window.id);
  return 0;
}

// The stretch deformer's profile: a smoothed curve of two points in the
// range -10 .. 10 by -1 .. 1, the vertical range filling the square plot.
void runCurve() {
  grObjDef head = grObjDef();
  place(&head, &cw.window, grUser, 10, 10, 218, 218);
  cw.curve = newCurveEdit(&head);
  curveEditDataDef *d = (curveEditDataDef *)cw.curve->data;
  d->polygon = newPolygon2d(2);
  d->polygon->points[0] = {0, -1};
  d->polygon->points[1] = {0, 1};
  d->smooth = 1;
  d->xMin = -10;
  d->xMax = 10;
  d->yMin = -1;
  d->yMax = 1;
  d->xLabel = "s";
  d->yLabel = "p";
  d->zoom = 100;
  d->callback = curveChanged;
  place(&cw.help1, &cw.window, grPrompt, 240, 20, 20, 14);
  cw.help1.text = "Left but. = move";
  place(&cw.help2, &cw.window, grPrompt, 240, 40, 20, 14);
  cw.help2.text = "Right = add/del";
  place(&cw.done, &cw.window, grButton, 240, 200, 70, 20);
  cw.done.text = "Done";
  cw.done.callback = donePressed;
  addObject(&cw.window, cw.curve);
  addObject(&cw.window, &cw.help1);
  addObject(&cw.window, &cw.help2);
  addObject(&cw.window, &cw.done);
  if (addWindow(&cw.window, 4, 4, "Stretch", 380, 240)) mainBlockLoop();
  cleanWindow(&cw.window);
  cw.points.assign(d->polygon->points, d->polygon->points + d->polygon->nbPoints);
  cw.zoom = d->zoom;
  freeCurveEdit(cw.curve);
}

}  // namespace

// The plot is 200 x 200 centred on (110, 110): curve (x, y) shows at
// (110 + 100x, 110 - 100y).
TEST(CurveLive, PointsAreAddedDraggedAndDrawn) {
  cw = CurveWindow();
  test_kit::Capture dragged;
  porttest::runPort(runCurve, [&] {
    BWindow *w = dialog("Stretch");
    if (!w) return;
    // On the segment: a new point at its foot, (0, 0).
    test_kit::Click(w, BPoint(160, 110), B_SECONDARY_MOUSE_BUTTON);
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    test_kit::MouseMove(w, BPoint(110, 110));
    test_kit::MouseDown(w, BPoint(110, 110));
    test_kit::MouseMove(w, BPoint(130, 100));
    test_kit::MouseMove(w, BPoint(150, 90));
    test_kit::MouseUp(w, BPoint(150, 90));
    dragged = shown(w);
    savePicture(w, "curve_edit.png");
    test_kit::TypeText(w, "+");
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    clickAt(w, BPoint(275, 210));  // Done
  });
  ASSERT_EQ(cw.points.size(), 3u);
  EXPECT_FLOAT_EQ(cw.points[1].x, 0.4f);
  EXPECT_FLOAT_EQ(cw.points[1].y, 0.2f);
  EXPECT_GE(cw.calls, 2);  // the insertion and at least one drag step
  EXPECT_FLOAT_EQ(cw.zoom, 100.25f);
  ASSERT_GE(dragged.width, 380);
  // The moved point's square in the curve colour; the plot black around it.
  EXPECT_EQ(at(dragged, 150, 87), cube(210));
  EXPECT_EQ(at(dragged, 155, 84), cube(0));
  // The axes in red cross at the plot's centre.
  EXPECT_EQ(at(dragged, 60, 110), cube(180));
}
