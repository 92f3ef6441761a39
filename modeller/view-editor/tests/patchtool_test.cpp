// The Bezier patch tool driven through view 1: selecting control points
// with and without Shift, dragging selected points that keep their
// placement and follow the pointer exactly at their own depth with the
// surface tessellated again, the second button switching the tools, a
// missing patch object, the inert plan mode, entering the tool and its
// clean-up, and the drawing with every display flag.
#include "3dedpatc.h"
#include "toolfixtures.h"
#include "tooltest.h"
#include "viewpixels.h"

namespace {

class Patches : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    ed3ddrawPatchResetDrag();
    ed3ddrawPatchRegister();
    status().clear();
    draw_->editCallback = [](int, const char *text) { status().push_back(text); };
  }
  void TearDown() override {
    ed3ddrawPatchResetDrag();
    freeEditedPatch();
    ToolTest::TearDown();
  }
  static std::vector<std::string> &status() {
    static std::vector<std::string> t;
    return t;
  }
  // A flat patch of side 40 around the origin, in its select tool.
  patch3dDef *single() {
    vector3d centre = {0, 0, -20};
    edit3d.patch = patch3dSingle(40, &centre);
    EXPECT_TRUE(ed3ddrawPatchStart(actionPatchSelect));
    return edit3d.patch;
  }
  std::pair<int, int> pixelOfPoint(int i) { return pixelOf(edit3d.patch->points[i].local); }
  // The control points selected, the first entry first.
  static std::vector<int> selected() {
    std::vector<int> out;
    for (listDef *n = edit3d.selection; n; n = n->next) out.push_back(((selected3dDef *)n->element)->index);
    return out;
  }
  void selectPoints(const std::vector<int> &points) {
    edit3dEmptySelection(&edit3d);
    for (auto it = points.rbegin(); it != points.rend(); ++it) {
      selected3dDef *entry = newSelected3d(nullptr);
      entry->index = *it;
      addElem(&edit3d.selection, entry);
    }
  }
};

TEST_F(Patches, APlainPressSelectsOnePointAndShiftTogglesIt) {
  single();
  const struct {
    bool shift;
    int point;  // -1: a press on no point
    int off;    // pixels right and up of the point
    std::vector<int> before, after;
  } cases[] = {
      {false, 5, 0, {1, 2}, {5}}, {true, 6, 0, {5}, {6, 5}},      {true, 5, 0, {6, 5}, {6}},
      {false, -1, 0, {6}, {6}},   {false, 0, boxWidth, {6}, {0}},  // point 0, at its box's corner
      {false, 5, 0, {5, 6}, {5}},                                  // a selected point alone without Shift
  };
  for (const auto &c : cases) {
    selectPoints(c.before);
    auto [x, y] = c.point >= 0 ? pixelOfPoint(c.point) : std::make_pair(390, 390);
    test_kit::SetModifiers(c.shift ? B_LEFT_SHIFT_KEY : 0);
    calls().clear();
    click(x + c.off, y - c.off);
    EXPECT_EQ(selected(), c.after) << c.point << " shift " << c.shift;
    EXPECT_EQ(calls().size(), c.point >= 0 ? 1u : 0u) << "the refresh of a hit";
  }
  test_kit::SetModifiers(0);
  EXPECT_EQ(status().back().rfind("x=", 0), 0u);
}

TEST_F(Patches, DraggedPointsKeepTheirPlacementFollowThePointerAndRetessellate) {
  patch3dDef *patch = single();
  edit3d.gridStepX = edit3d.gridStepY = edit3d.gridStepZ = 7;  // never snapped
  edit3d.action = actionPatchMove;
  selectPoints({0, 5, 6, 9});
  std::vector<vector3d> start = {patch->points[0].local, patch->points[5].local, patch->points[6].local,
                                 patch->points[9].local};
  float depth = start[0].z;
  auto [x, y] = pixelOfPoint(6);
  press(x, y);
  const int moves[][2] = {{3, -4}, {11, 9}, {-6, 2}};
  for (const auto &m : moves) {
    dragTo(x + m[0], y + m[1]);
    const int points[] = {0, 5, 6, 9};
    for (int k = 0; k < 4; k++) {
      const vector3d &p = patch->points[points[k]].local;
      EXPECT_FLOAT_EQ(p.x, start[k].x + m[0]) << points[k];
      EXPECT_FLOAT_EQ(p.y, start[k].y - m[1]) << points[k];
      EXPECT_FLOAT_EQ(p.z, depth) << points[k];
    }
    // the meshes are those of the moved points
    obj3dDef *fresh = patch3dToObj3d(patch, edit3d.patchSteps);
    ASSERT_EQ(edit3d.patchObj->nbPoints, fresh->nbPoints);
    for (int i = 0; i < fresh->nbPoints; i++)
      ASSERT_FLOAT_EQ(edit3d.patchObj->points[i].local.x, fresh->points[i].local.x);
    freeObj3d(fresh);
    EXPECT_FLOAT_EQ(edit3d.patchNetObj->points[6].local.x, patch->points[6].local.x);
  }
  release(x - 6, y + 2);
  EXPECT_EQ(ed3dPatchDrag.chosen, -1);
  vector3d before = patch->points[6].local;
  dragTo(x + 30, y + 30);  // a drag without a press
  EXPECT_FLOAT_EQ(patch->points[6].local.x, before.x);
  // point 0 grabbed at its box's corner carries the others, its position
  // shown at each step
  selectPoints({0, 6});
  vector3d first = patch->points[0].local, sixth = patch->points[6].local;
  auto [x0, y0] = pixelOfPoint(0);
  press(x0 + boxWidth, y0 - boxWidth);
  dragTo(x0 + 5, y0);
  EXPECT_FLOAT_EQ(patch->points[0].local.x, first.x + 5);
  EXPECT_FLOAT_EQ(patch->points[6].local.x, sixth.x + 5);
  char text[96];
  snprintf(text, sizeof text, "x=%g\ny=%g\nz=%g", (double)patch->points[0].local.x, (double)patch->points[0].local.y,
           (double)patch->points[0].local.z);
  EXPECT_EQ(status().back(), text);
  release(x0 + 5, y0);
}

TEST_F(Patches, APressOnAnUnselectedPointMovesNothingAndTheSecondButtonSwitchesTools) {
  patch3dDef *patch = single();
  edit3d.action = actionPatchMove;
  selectPoints({5});
  vector3d before = patch->points[6].local;
  auto [x, y] = pixelOfPoint(6);
  drag(x, y, x + 10, y);
  EXPECT_FLOAT_EQ(patch->points[6].local.x, before.x);
  send(grEvButton2Up, 10, 10);
  EXPECT_EQ(edit3d.action, actionPatchSelect);
  send(grEvButton2Up, 10, 10);
  EXPECT_EQ(edit3d.action, actionPatchMove);
}

TEST_F(Patches, WithoutAPatchObjectAndInThePlanModeNothingHappens) {
  EXPECT_FALSE(ed3ddrawPatchStart(actionPatchSelect));
  const int actions[] = {actionPatchSelect, actionPatchMove, 191, actionArchitecture};
  for (int action : actions) {
    edit3d.action = action;
    calls().clear();
    drag(200, 200, 220, 220);
    send(grEvButton2Up, 200, 200);
    test_kit::Capture shot = viewpixels::drawn(&view_, [&] { ed3ddrawDraw(&view_); });
    EXPECT_EQ(viewpixels::near(shot, 200, 200, 3, viewpixels::rgbOf(selectedBoxColor)), 0) << "no patch centre";
    EXPECT_EQ(edit3d.action, action);
    EXPECT_TRUE(calls().empty()) << action;
    EXPECT_TRUE(status().empty()) << action;
  }
  EXPECT_EQ(window_.popup, nullptr);
}

TEST_F(Patches, TheCleanUpEndsADrag) {
  single();
  edit3d.action = actionPatchMove;
  selectPoints({5, 6});
  auto [x, y] = pixelOfPoint(5);
  press(x, y);
  ASSERT_EQ(ed3dPatchDrag.chosen, 5);
  ASSERT_TRUE(edit3d.allocatedSet);
  edit3d.allocatedFree();
  EXPECT_EQ(ed3dPatchDrag.chosen, -1);
  EXPECT_EQ(ed3dPatchDrag.press, nullptr);
}

TEST_F(Patches, EveryDisplayDrawsTheSurfaceTheNetAndTheSelectedPointsItShows) {
  single();
  selectPoints({5, 6});
  // The patch spans pixels 180 to 220 with its control net on the columns
  // 180, 190, 210 and 220 and its surface, tessellated in 8 steps, every 5
  // pixels: (185, 183) lies on the surface only, (190, 183) on both. The
  // patch faces away from view 1 (its edges in the back colour, hidden in
  // Wire Visible) and towards the same view turned round.
  const uint32 surfaceAndNet[] = {viewpixels::rgbOf(unselectedColor), viewpixels::rgbOf(unselectedBackColor)};
  const uint32 selected = viewpixels::rgbOf(selectedColor), centre = viewpixels::rgbOf(selectedBoxColor);
  for (int facing = 0; facing < 2; facing++)
    for (int flags = 1; flags <= 3; flags++)
      for (int type : {ED3D_WIRE_ALL, ED3D_WIRE_VISIBLE}) {
        SCOPED_TRACE(testing::Message() << "facing " << facing << " flags " << flags << " type " << type);
        setView1();
        if (facing) draw_->worldToView.m[0][0] = draw_->worldToView.m[2][2] = -1;
        edit3d.patchViewMode = flags;
        draw_->drawType = type;
        test_kit::Capture shot = viewpixels::drawn(&view_, [&] { ed3ddrawDraw(&view_); });
        const int shown = facing ? 0 : type == ED3D_WIRE_ALL ? 1 : -1;  // the colour of the edges, or none
        for (int colour = 0; colour < 2; colour++) {
          EXPECT_EQ(viewpixels::near(shot, 185, 183, 1, surfaceAndNet[colour]) > 0, colour == shown && (flags & 2))
              << "the surface in colour " << colour;
          EXPECT_EQ(viewpixels::near(shot, 190, 183, 1, surfaceAndNet[colour]) > 0, colour == shown)
              << "the net or the surface in colour " << colour;
        }
        EXPECT_EQ(viewpixels::near(shot, 190, 190, 3, selected) > 0, (flags & 1) != 0) << "a selected point";
        EXPECT_EQ(viewpixels::near(shot, 210, 190, 3, selected) > 0, (flags & 1) != 0) << "a selected point";
        EXPECT_EQ(viewpixels::near(shot, 190, 210, 3, selected), 0) << "an unselected point";
        EXPECT_GT(viewpixels::near(shot, 200, 200, 3, centre), 0) << "the centre of the control points";
        for (uint32 edges : surfaceAndNet)
          EXPECT_EQ(viewpixels::near(shot, 240, 183, 3, edges), 0) << "beside the patch";
      }
  // point 0 boxed when selected; the centre's box exactly at the mean of
  // the control points, moved off the origin
  setView1();
  edit3d.patchViewMode = 1;
  selectPoints({0});
  for (int i = 0; i < edit3d.patch->nbPoints; i++) {
    edit3d.patch->points[i].local.x += 10;
    edit3d.patch->points[i].local.y += 10;
  }
  test_kit::Capture shot = viewpixels::drawn(&view_, [&] { ed3ddrawDraw(&view_); });
  auto [x0, y0] = pixelOfPoint(0);
  EXPECT_GT(viewpixels::near(shot, x0, y0, boxWidth, selected), 0) << "point 0";
  vector3d mean = {0, 0, 0};
  for (int i = 0; i < edit3d.patch->nbPoints; i++) vectorAdd(&mean, &mean, &edit3d.patch->points[i].local);
  vectorScale(&mean, 1.0f / (float)edit3d.patch->nbPoints);
  auto [cx, cy] = pixelOf(mean);
  // its corners, where the net's lines through the centre do not pass
  EXPECT_EQ(shot.At(cx - boxWidth, cy - boxWidth) & 0xFFFFFF, centre);
  EXPECT_EQ(shot.At(cx + boxWidth, cy + boxWidth) & 0xFFFFFF, centre);
  EXPECT_NE(shot.At(cx - boxWidth - 1, cy - boxWidth) & 0xFFFFFF, centre);
  EXPECT_NE(shot.At(cx + boxWidth, cy + boxWidth + 1) & 0xFFFFFF, centre);
}

}  // namespace
