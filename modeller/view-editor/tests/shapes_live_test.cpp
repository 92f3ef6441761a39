// The shape and path editors in four 3D views of a window on the real port
// layer, headless, driven by injected mouse and keys: in a lathe drawing a
// rectangle and a circle are added and moved, the rectangle scaled and
// turned through the shape popup's tools, the circle's smooth handle
// dragged (the other one mirrors), a point added on the circle and undone
// step by step; then an extrusion path edited in two views and given a
// point. The boxes of shape mode are read back in their colours; GEOS
// judges the scaled and turned rectangle. A picture of every
// stage is saved beside the test for people to look at. The test window's
// keys stand in for the shape toolbox: 'R' and 'C' add a rectangle and a
// circle, 'E' edits the first selected shape's points, 'U' undoes a step,
// 'P' starts the extrusion path.
#include <math.h>

#include <string>

#include "3dedcurv.h"
#include "action3d.h"
#include "geosjudge.h"
#include "livetest.h"
#include "liveviews.h"
#include "undo3d.h"
#include "zkbe_app.h"

using namespace livetest;
using namespace liveviews;

namespace {

// What the shape toolbox's add commands do: an undo step, the new shape
// appended and selected, the move tool.
void addShapeOf(curve2dDef *curve, int kind, const char *label) {
  edit3dAddUndo(UNDO_SHAPES, label, actionShapeSelect);
  curve->kind = (unsigned char)kind;
  shape2dDef *shape = newShape2d();
  shape2dAdd(shape, curve);
  shape2dSetAdd(edit3d.shapeSet, shape);
  edit3dEmptySelection(&edit3d);
  selected3dDef *entry = newSelected3d(nullptr);
  entry->shape = shape;
  entry->curve = curve;
  addElem(&edit3d.selection, entry);
  edit3d.action = actionShapeMove;
  modelerUpdate();
}

// The extrusion's path: an arch in the plane z = 0, on-curve points 0, 3, 6.
curve3dDef *archPath() {
  const float xy[7][2] = {{-60, -20}, {-40, -20}, {-20, 20}, {0, 20}, {20, 20}, {40, -20}, {60, -20}};
  curve3dDef *c = newCurve3d(7);
  for (int i = 0; i < 7; i++) c->points[i] = {xy[i][0], xy[i][1], 0, (unsigned char)(i % 3 == 0), 1, CURVE_SMOOTH, 0};
  return curve3dUpdate(c);
}

int shapeKeys(int key) {
  switch (key) {
    case grKeyEscape: return -1;
    case 'R': addShapeOf(newCurve2dRectangle(10, 10), CURVE2D_RECTANGLE, "Add Rectangle"); return 1;
    case 'C': addShapeOf(newCurve2dCircle(10), CURVE2D_CIRCLE, "Add Circle"); return 1;
    case 'E':
      edit3d.currentShape = ((selected3dDef *)edit3d.selection->element)->shape;
      edit3dEmptySelection(&edit3d);
      edit3d.selectKind = selKindShapePoint;
      edit3d.action = actionShapePointSelect;
      modelerUpdate();
      return 1;
    case 'U':
      edit3dUndo(1);
      modelerUpdate();
      return 1;
    case 'P':
      ed3ddraw3dCurveStart(archPath(), actionBuildExtrudePath);
      modelerUpdate();
      return 1;
    default: return 0;
  }
}

// A copy of a curve's points.
std::vector<curve2dPtDef> pointsOf(const curve2dDef *c) {
  return std::vector<curve2dPtDef>(c->points, c->points + c->nbPoints);
}

class ShapesLive : public LiveViewsTest {};

TEST_F(ShapesLive, DrawMoveScaleTurnShapesDragAHandleAddAPointUndoAndEditAPath) {
  ed3ddraw2dCurveResetDrag();
  ed3ddraw3dCurveResetDrag();
  ed3ddrawCurvRegister();
  edit3d.splineRes = 12;
  ed3ddraw2dCurveStart(actionBuildLathe);

  std::vector<std::pair<double, double>> rectangle;
  float circleStart[2] = {0, 0}, handle[2] = {0, 0}, mirrored[2] = {0, 0};
  int withPoint = 0, afterUndo = 0, undoneHandleX = 0, pathPoints = 0;
  float pathMiddle[3] = {0, 0, 0};
  std::vector<curve2dPtDef> circleBefore;
  uint32 boxes[3] = {0, 0, 0}, colours[2] = {0, 0};
  runViews("Shapes", shapeKeys, [&](BWindow *w) {
    savePicture(w, "shapes_start.png");
    // a rectangle, dragged by its corner (5, 5) to (55, 55)
    typeKey(w, "R");
    dragIn(w, 205, 195, 255, 145);
    // a circle, dragged by (10, 0) to (-40, -50)
    typeKey(w, "C");
    dragIn(w, 210, 200, 160, 250);
    circleStart[0] = edit3d.shapeSet->shapes[1]->curves[0]->points[0].x;
    circleStart[1] = edit3d.shapeSet->shapes[1]->curves[0]->points[0].y;
    savePicture(w, "shapes_drawn.png");
    // shape mode, the circle selected: its start point's box in the
    // selected-part colour, its other points' boxes in the selected colour,
    // the unselected rectangle's start point in the selected colour
    test_kit::Capture shot;
    ASSERT_TRUE(test_kit::ReadPixels(w, &shot));
    boxes[0] = shot.At(157, 250);  // left side of the box of (-40, -50)
    boxes[1] = shot.At(147, 240);  // of (-50, -40)
    boxes[2] = shot.At(252, 145);  // of the rectangle's (55, 55)
    colours[0] = (uint32)zkgui_app->colorToRgb32(selectedPartColor);
    colours[1] = (uint32)zkgui_app->colorToRgb32(selectedColor);
    // the rectangle selected by a corner, scaled twice about its centre
    choosePopupItem(w, 300, 300, 2);   // "Select curves tool"
    clickIn(w, 245, 155);              // its corner (45, 45)
    choosePopupItem(w, 300, 300, 10);  // "Uniform scale curves tool"
    dragIn(w, 255, 145, 260, 140);     // (55, 55) to (60, 60)
    savePicture(w, "shapes_scaled.png");
    // turned by 45 degrees: the corner (60, 60) towards (50, 64)
    choosePopupItem(w, 300, 300, 11);  // "Rotate curves tool"
    dragIn(w, 260, 140, 250, 136);
    rectangle.clear();
    const curve2dDef *r = edit3d.shapeSet->shapes[0]->curves[0];
    for (int i = 0; i < r->nbPoints; i++) rectangle.push_back({r->points[i].x, r->points[i].y});
    savePicture(w, "shapes_turned.png");
    // the circle's points: its point (-40, -50) picked, its handle dragged
    choosePopupItem(w, 300, 300, 2);  // "Select curves tool"
    clickIn(w, 140, 250);             // its point (-60, -50)
    typeKey(w, "E");
    clickIn(w, 160, 250);  // point 0 at (-40, -50)
    circleBefore = pointsOf(edit3d.shapeSet->shapes[1]->curves[0]);
    dragIn(w, 160, 245, 170, 230);  // its handle (-40, -44.5) to (-30, -30)
    const curve2dDef *c = edit3d.shapeSet->shapes[1]->curves[0];
    handle[0] = c->points[1].x;
    handle[1] = c->points[1].y;
    mirrored[0] = c->points[11].x;
    mirrored[1] = c->points[11].y;
    savePicture(w, "shapes_handle.png");
    // a point added on the circle at 225 degrees
    choosePopupItem(w, 300, 300, 8);  // "Add point tool"
    clickIn(w, 143, 257);
    withPoint = edit3d.shapeSet->shapes[1]->curves[0]->nbPoints;
    savePicture(w, "shapes_added.png");
    // undone step by step: the point, then the handle
    typeKey(w, "U");
    afterUndo = edit3d.shapeSet->shapes[1]->curves[0]->nbPoints;
    typeKey(w, "U");
    undoneHandleX = (int)lroundf(edit3d.shapeSet->shapes[1]->curves[0]->points[1].x);
    savePicture(w, "shapes_undone.png");
    // the extrusion's path: its middle point picked and dragged up in view
    // 1, then along z in view 2 (looking along +x: screen x is z)
    typeKey(w, "P");
    clickIn(w, 200, 180);                         // (0, 20, 0)
    dragIn(w, 200, 180, 200, 170);                // to y = 30
    dragIn(w, SIDE + 200, 170, SIDE + 230, 170);  // to z = 30
    pathMiddle[0] = edit3d.curve3d->points[3].x;
    pathMiddle[1] = edit3d.curve3d->points[3].y;
    pathMiddle[2] = edit3d.curve3d->points[3].z;
    savePicture(w, "shapes_path_moved.png");
    choosePopupItem(w, 300, 300, 8);  // "Add point tool"
    clickIn(w, 145, 200);             // near the first stretch
    pathPoints = edit3d.curve3d->nbPoints;
    savePicture(w, "shapes_path_added.png");
  });

  const uint32 rgb = 0xFFFFFF;
  EXPECT_EQ(boxes[0] & rgb, colours[0] & rgb);
  EXPECT_EQ(boxes[1] & rgb, colours[1] & rgb);
  EXPECT_EQ(boxes[2] & rgb, colours[1] & rgb);
  EXPECT_NE(boxes[0] & rgb, boxes[1] & rgb);
  EXPECT_EQ(circleStart[0], -40);
  EXPECT_EQ(circleStart[1], -50);
  // the rectangle: 20 x 20 about (50, 50), turned by 45 degrees
  GeosJudge geos;
  std::vector<std::pair<double, double>> square = {{60, 60}, {40, 60}, {40, 40}, {60, 40}};
  ASSERT_EQ(rectangle.size(), 4u);
  EXPECT_LT(geos.mismatch(geos.polygon(rectangle), geos.rotated(square, 45, 50, 50)), 1e-2);
  // the smooth point's other handle mirrors the dragged one
  EXPECT_EQ(handle[0], -30);
  EXPECT_EQ(handle[1], -30);
  EXPECT_NEAR(mirrored[0], -50, 1e-4);
  EXPECT_NEAR(mirrored[1], -70, 1e-4);
  EXPECT_EQ(withPoint, 15);
  EXPECT_EQ(afterUndo, 12);
  ASSERT_FALSE(circleBefore.empty());
  EXPECT_EQ(undoneHandleX, (int)lroundf(circleBefore[1].x));
  EXPECT_EQ(pathMiddle[0], 0);
  EXPECT_EQ(pathMiddle[1], 30);
  EXPECT_EQ(pathMiddle[2], 30);
  EXPECT_EQ(pathPoints, 10);
  ed3ddraw2dCurveResetDrag();
  ed3ddraw3dCurveResetDrag();
}

}  // namespace
