// The mirror tool driven through the view's events in view 1: picking the
// three plane vertices (repeats refused, the oldest replaced, the nearer
// vertex in front of the eye taken), the thickness drag with its status
// text and log line, and the vertices the overlay marks on the plane.
#include "3dedmiro.h"
#include "toolfixtures.h"
#include "vtxedgetest.h"

class MirrorTool : public VertexEdgeTest {
 protected:
  void SetUp() override {
    VertexEdgeTest::SetUp();
    ed3ddrawMiroResetDrag();
    ed3ddrawMiroRegister();
    recordStatusTexts(draw_);
    edit3d.mirorThickness = 0;
  }
  void TearDown() override {
    ed3ddrawMiroResetDrag();
    VertexEdgeTest::TearDown();
  }
  // The vertices of the first entry's mesh the overlay marks.
  static std::vector<int> marked() {
    std::vector<int> out;
    const selected3dDef *first = (const selected3dDef *)edit3d.selection->element;
    for (int v = 0; v < first->obj->mesh.nbPoints; v++)
      if (ed3ddrawMirorOnPlane(v)) out.push_back(v);
    return out;
  }
};

TEST_F(MirrorTool, PicksKeepThreeDistinctVerticesNewestFirst) {
  editObj3dDef *obj = cube();
  select(obj, selKindVertex, {0});
  setAction(actionMirorSelect, selKindVertex);
  const struct {
    int x, y;
    std::vector<int> picks;
  } steps[] = {
      {180, 220, {0}},        // vertex 0 (in front of 4) is the first entry already
      {220, 220, {1, 0}},     // vertex 1 joins at the front
      {221, 218, {1, 0}},     // vertex 1 again: refused
      {182, 222, {1, 0}},     // vertex 0, the second entry: refused
      {223, 180, {1, 0}},     // 3 pixels off vertex 3: no hit (strict)
      {180, 180, {2, 1, 0}},  // vertex 2
      {220, 220, {2, 1, 0}},  // one of the three: the order stays
      {220, 180, {3, 2, 1}},  // a fourth replaces the oldest
      {180, 220, {0, 3, 2}},  // vertex 0 again, no longer among the three
      {181, 219, {0, 3, 2}},  // the first of the three: the order stays
      {180, 180, {0, 3, 2}},  // the third: the order stays
      {300, 300, {0, 3, 2}},  // nothing there
  };
  for (const auto &s : steps) {
    click(s.x, s.y);
    EXPECT_EQ(selectedIndexes(), s.picks) << s.x << "," << s.y;
  }
  EXPECT_TRUE(undoLabels().empty());
}

TEST_F(MirrorTool, APickPrefersTheVertexInFrontOfTheEye) {
  // vertex 0 lies behind the eye (view depth -50), vertex 1 in front, on
  // the same pixel; vertex 2 is the first entry
  editObj3dDef *obj = addObject(meshOf({{0, 0, -200}, {0, 0, 0}, {30, 30, 0}}, {}), "Points");
  select(obj, selKindVertex, {2});
  setAction(actionMirorSelect, selKindVertex);
  click(200, 200);
  EXPECT_EQ(selectedIndexes(), (std::vector<int>{1, 2}));
}

TEST_F(MirrorTool, DraggingSetsAnAbsoluteThicknessAndLogsIt) {
  editObj3dDef *obj = cube();
  select(obj, selKindVertex, {0});
  setAction(actionMirorThickness, selKindVertex);
  const struct {
    float start;
    int dx;
    float thickness;
  } cases[] = {{0, 20, 1.0f}, {0, -20, 1.0f}, {2, -20, 1.0f}, {0.5f, -20, 0.5f}};
  for (const auto &c : cases) {
    edit3d.mirorThickness = c.start;
    drag(200, 200, 200 + c.dx, 230);
    EXPECT_FLOAT_EQ(edit3d.mirorThickness, c.thickness) << c.start << " " << c.dx;
  }
  EXPECT_EQ(statusTexts(), (std::vector<std::string>{"plane thickness :\n1", "plane thickness :\n1",
                                                     "plane thickness :\n1", "plane thickness :\n0.5"}));
  std::vector<std::string> lines = logLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "miror: set miror thickness : 1");
  // a press on the view's first pixel column starts a drag like any other
  edit3d.mirorThickness = 0;
  drag(0, 200, 20, 200);
  EXPECT_FLOAT_EQ(edit3d.mirorThickness, 1.0f);
  ASSERT_EQ(logLines().size(), 5u);
  // a drag without a press changes nothing
  edit3d.mirorThickness = 3;
  send(grEvDrag, 260, 200);
  send(grEvButtonUp, 260, 200);
  EXPECT_EQ(edit3d.mirorThickness, 3);
  EXPECT_EQ(logLines().size(), 5u);
  // an empty selection: nothing at all
  edit3dEmptySelection(&edit3d);
  drag(200, 200, 240, 200);
  EXPECT_EQ(edit3d.mirorThickness, 3);
}

TEST_F(MirrorTool, TheOverlayMarksTheOtherVerticesWithinTheThickness) {
  editObj3dDef *obj = cube();
  editObj3dDef *line = addObject(meshOf({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {5, 5, 0}}, {}), "Line");
  const struct {
    editObj3dDef *obj;
    std::vector<int> picks;
    float thickness;
    std::vector<int> marked;
  } cases[] = {
      {obj, {0, 1, 2}, 0.5f, {3}},            // the plane z = -20: the near face's fourth corner
      {obj, {0, 1, 2}, 41, {3, 4, 5, 6, 7}},  // the slab reaches the far face
      {obj, {0, 1}, 41, {}},                  // two picks span no plane
      {obj, {0, 1, 8}, 41, {}},               // an index outside the mesh
      {line, {0, 1, 2}, 100, {}},             // collinear picks span no plane
      {obj, {0, 3, 4}, 0.5f, {7}},            // the diagonal plane x = y holds 7 too
      {obj, {1, 2, 3}, 0.5f, {0}},            // vertex 0 is marked like any other
      {obj, {0, 1, 2}, 40, {3}},              // the far face, 40 away, is not within 40
  };
  for (const auto &c : cases) {
    select(c.obj, selKindVertex, c.picks);
    edit3d.mirorThickness = c.thickness;
    EXPECT_EQ(marked(), c.marked) << c.picks.size() << " picks, thickness " << c.thickness;
  }
  vector3d n;
  float d;
  select(obj, selKindVertex, {0, 1, 2});
  ASSERT_EQ(ed3ddrawMirorPlane(&n, &d), 1);
  EXPECT_VEC(n, 0, 0, -1);  // (V2 - V1) x (V2 - V3)
  EXPECT_FLOAT_EQ(d, 20);
  // picks in line give no plane to mirror through; a unit triangle does
  editObj3dDef *small = addObject(meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}), "Small");
  select(line, selKindVertex, {0, 1, 2});
  EXPECT_EQ(ed3ddrawMirorPlane(&n, &d), 0);
  select(small, selKindVertex, {0, 1, 2});
  ASSERT_EQ(ed3ddrawMirorPlane(&n, &d), 1);
  EXPECT_VEC(n, 0, 0, -1);
}
