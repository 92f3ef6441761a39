// The deformation lattice: the end-cell remapping inverted by bisection,
// the handle and line counts, the rest shape kept (within the 0.0001-cell
// nudge) for every lattice shape and for flat objects, the tricubic
// weights checked against the handle moved, translation, the free
// deformer's handles picked and dragged in view 1, the tube path's handle
// rules and Space, the popup, an undo ending the lattice first, and admesh
// judging a bent cube closed.
#include <math.h>

#include <map>

#include "3deddefo.h"
#include "3dedpick.h"
#include "objops.h"
#include "toolfixtures.h"
#include "viewpixels.h"
#include "vtxedgetest.h"

namespace {

// Scattered points of a box from (-20, -10, 0) to (20, 30, 12), corners
// included, on faces and inside; x = -0.0020008087 lies 0.9999 of a cell
// from the lower face in two cells, where the nudge reaches the cell's end
// exactly.
std::vector<vector3d> boxPoints() {
  std::vector<vector3d> p;
  const float xs[] = {-20, -13.3f, -5, -0.0020008087f, 0, 7.5f, 19, 20}, ys[] = {-10, -4, 3.3f, 15, 29.9f, 30},
              zs[] = {0, 0.5f, 4, 11, 12};
  for (float x : xs)
    for (float y : ys)
      for (float z : zs) p.push_back({x, y, z});
  return p;
}

}  // namespace

class LatticeTool : public PopupTest<VertexEdgeTest> {
 protected:
  void SetUp() override {
    PopupTest<VertexEdgeTest>::SetUp();
    ed3ddrawDefoRegister();
    recordStatusTexts(draw_);
  }
  void TearDown() override {
    ed3ddrawDeformFree(edit3d.deform);
    ed3ddrawDefoResetDrag();
    PopupTest<VertexEdgeTest>::TearDown();
  }
  ed3ddrawLatticeDef *lattice() { return ed3ddrawLatticeOf(edit3d.deform); }
  point3dDef *handle(int i, int j, int k) {
    ed3ddrawLatticeDef *l = lattice();
    return &l->cells.controlPoints[i + (l->cells.cellsX + 1) * (j + (l->cells.cellsY + 1) * k)];
  }
  // An object of the points alone (no faces), selected.
  editObj3dDef *cloud(const std::vector<vector3d> &points) {
    editObj3dDef *obj = addObject(meshOf(points, {}), "Cloud");
    selectObjects({obj});
    return obj;
  }
  // Every vertex within tolerance cells (of the axis's cell width; exact on
  // an axis without extent) of the position given.
  void expectWithinCells(const editObj3dDef *obj, const std::vector<vector3d> &expected, float cells) {
    const ed3ddrawDeformDef &c = lattice()->cells;
    const float width[3] = {(c.boxMax.x - c.boxMin.x) / c.cellsX, (c.boxMax.y - c.boxMin.y) / c.cellsY,
                            (c.boxMax.z - c.boxMin.z) / c.cellsZ};
    for (size_t v = 0; v < expected.size(); v++) {
      const vector3d &p = obj->mesh.points[v].local;
      const float got[3] = {p.x, p.y, p.z}, want[3] = {expected[v].x, expected[v].y, expected[v].z};
      for (int a = 0; a < 3; a++) {
        ASSERT_TRUE(std::isfinite(got[a])) << "vertex " << v;
        EXPECT_LE(fabsf(got[a] - want[a]), cells * width[a] + 1e-5f * (1 + fabsf(want[a])))
            << "vertex " << v << " axis " << a;
      }
    }
  }
};

TEST_F(LatticeTool, InvertingTheEndCellSplinesGivesTheParameterBack) {
  const struct {
    const char *name;
    float (*f)(float);
  } splines[] = {{"begin", beginCatMulSpline}, {"end", endCatMulSpline}, {"single", singleCatMulSpline}};
  for (const auto &s : splines) {
    EXPECT_EQ(s.f(0), 0) << s.name;
    EXPECT_EQ(s.f(1), 1) << s.name;
    for (float t : {0.0f, 1e-4f, 0.1f, 0.25f, 0.5f, 0.618f, 0.75f, 0.9f, 0.9999f, 1.0f})
      EXPECT_NEAR(invertFunc(s.f(t), s.f), t, 2e-6) << s.name << " t=" << t;
    // the ends and beyond give the ends exactly: a vertex on the upper
    // face keeps the parameter 1 of its cell
    const float ends[][2] = {{-0.5f, 0}, {0, 0}, {1, 1}, {1.5f, 1}};
    for (const auto &e : ends) EXPECT_EQ(invertFunc(e[0], s.f), e[1]) << s.name << " y=" << e[0];
  }
}

TEST_F(LatticeTool, HandlesAndLinesFollowTheCellCounts) {
  const struct {
    int cells[3], used[3];
  } cases[] = {{{1, 1, 1}, {1, 1, 1}}, {{2, 3, 4}, {2, 3, 4}}, {{0, -2, 3}, {1, 1, 3}}, {{4, 4, 4}, {4, 4, 4}}};
  for (const auto &c : cases) {
    cloud(boxPoints());
    ASSERT_EQ(ed3ddrawDeformInit(&edit3d, c.cells[0], c.cells[1], c.cells[2]), 1);
    ed3ddrawLatticeDef *l = lattice();
    int cx = c.used[0], cy = c.used[1], cz = c.used[2];
    EXPECT_EQ(l->cells.cellsX, cx);
    EXPECT_EQ(l->cells.cellsY, cy);
    EXPECT_EQ(l->cells.cellsZ, cz);
    EXPECT_EQ(l->nbHandles, (cx + 1) * (cy + 1) * (cz + 1));
    EXPECT_EQ(l->nbEdges, (cx + 1) * (cy + 1) * cz + ((cy + 1) * cx + (cx + 1) * cy) * (cz + 1));
    EXPECT_EQ(edit3d.selection, nullptr);
    EXPECT_EQ(l->visible, 1);
    // every line joins two neighbouring handles, once
    std::map<std::pair<int, int>, int> seen;
    for (int e = 0; e < l->nbEdges; e++) {
      int a = l->edges[e][0], b = l->edges[e][1], step = b - a;
      EXPECT_TRUE(step == 1 || step == cx + 1 || step == (cx + 1) * (cy + 1)) << e;
      EXPECT_EQ(++seen[std::make_pair(a, b)], 1) << e;
    }
    // handle (i, j, k) at lower + (i, j, k) * extent / cells
    EXPECT_VEC(handle(cx, 0, cz)->local, 20, -10, 12);
    EXPECT_VEC(handle(0, cy, 0)->local, -20, 30, 0);
    ed3ddrawDeformFree(edit3d.deform);
    EXPECT_EQ(edit3d.deform, nullptr);
  }
  // the lines of one cell, layer by layer and then upwards
  cloud(boxPoints());
  ed3ddrawDeformInit(&edit3d, 1, 1, 1);
  std::vector<std::pair<int, int>> lines;
  for (int e = 0; e < lattice()->nbEdges; e++) lines.push_back({lattice()->edges[e][0], lattice()->edges[e][1]});
  EXPECT_EQ(lines,
            (std::vector<std::pair<int, int>>{
                {0, 1}, {2, 3}, {0, 2}, {1, 3}, {4, 5}, {6, 7}, {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}}));
}

TEST_F(LatticeTool, ALatticeAtRestMovesAVertexOnlyByTheNudge) {
  // right after the set-up a vertex moves by 0.0001 of a cell along each
  // axis on which it lies neither at the lower corner nor on the upper
  // face, in boxes 40 wide and in boxes below one unit wide
  const int shapes[][3] = {{1, 1, 1}, {2, 2, 2}, {4, 4, 4}, {3, 1, 2}, {1, 5, 1}};
  for (float size : {1.0f, 1.0f / 64})
    for (const auto &s : shapes) {
      std::vector<vector3d> points = boxPoints(), expected;
      for (vector3d &p : points) vectorScale(&p, size);
      editObj3dDef *obj = cloud(points);
      ASSERT_EQ(ed3ddrawDeformInit(&edit3d, s[0], s[1], s[2]), 1);
      EXPECT_EQ(ed3ddrawDeformUpdate(edit3d.deform), 1);
      const float lower[3] = {-20 * size, -10 * size, 0}, upper[3] = {20 * size, 30 * size, 12 * size};
      for (const vector3d &p : points) {
        float at[3] = {p.x, p.y, p.z};
        for (int a = 0; a < 3; a++)
          if (at[a] != lower[a] && at[a] != upper[a]) at[a] += 1e-4f * (upper[a] - lower[a]) / (float)s[a];
        expected.push_back({at[0], at[1], at[2]});
      }
      expectWithinCells(obj, expected, 1e-5f);
      // the rest positions were kept
      for (int v = 0; v < obj->mesh.nbPoints; v++)
        EXPECT_VEC(obj->mesh.points[v].world, points[v].x, points[v].y, points[v].z);
      ed3ddrawDeformFree(edit3d.deform);
    }
}

TEST_F(LatticeTool, AFlatObjectBindsOnItsFlatAxesAndStaysWhereItIs) {
  // a quad grid in z = 0 (no extent along z), a line along x, one point
  const std::vector<std::vector<vector3d>> meshes = {
      {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {4, 4, 0}, {1.5f, 2.5f, 0}},
      {{-3, 7, 2}, {0, 7, 2}, {5, 7, 2}},
      {{1, 2, 3}},
  };
  for (const auto &points : meshes) {
    editObj3dDef *obj = cloud(points);
    ASSERT_EQ(ed3ddrawDeformInit(&edit3d, 2, 2, 3), 1);
    for (int b = 0; b < lattice()->nbVertices; b++) {
      const ed3ddrawDeformVertexDef &bind = lattice()->bindings[b];
      EXPECT_TRUE(std::isfinite(bind.u) && std::isfinite(bind.v) && std::isfinite(bind.w));
      for (point3dDef *h : bind.handles) {
        EXPECT_GE(h, lattice()->cells.controlPoints);
        EXPECT_LT(h, lattice()->cells.controlPoints + lattice()->nbHandles);
      }
    }
    ed3ddrawDeformUpdate(edit3d.deform);
    expectWithinCells(obj, points, 1.1e-4f);
    // moving every handle up by 2 lifts the flat object by 2
    for (int h = 0; h < lattice()->nbHandles; h++) lattice()->cells.controlPoints[h].local.z += 2;
    ed3ddrawDeformUpdate(edit3d.deform);
    for (size_t v = 0; v < points.size(); v++) EXPECT_NEAR(obj->mesh.points[v].local.z, points[v].z + 2, 1e-4);
    ed3ddrawDeformFree(edit3d.deform);
  }
}

TEST_F(LatticeTool, TheFarCornerOfOneCellWeighsTheProductOfTheFractions) {
  editObj3dDef *obj = cloud(boxPoints());
  ed3ddrawDeformInit(&edit3d, 1, 1, 1);
  const vector3d D = {3, -6, 9};
  vectorAdd(&handle(1, 1, 1)->local, &handle(1, 1, 1)->local, &D);
  ed3ddrawDeformUpdate(edit3d.deform);
  std::vector<vector3d> expected;
  for (const vector3d &p : boxPoints()) {
    float s = (p.x + 20) / 40 * ((p.y + 10) / 40) * (p.z / 12);
    expected.push_back({p.x + s * D.x, p.y + s * D.y, p.z + s * D.z});
  }
  // the nudge shifts the weights by up to 1e-4 along each axis; vertices
  // on the faces through the lower corner keep their place up to it
  expectWithinCells(obj, expected, 1e-3f);
}

TEST_F(LatticeTool, MovingEveryHandleByAVectorTranslatesTheMeshes) {
  editObj3dDef *a = cloud(boxPoints());
  editObj3dDef *b = addObject(centredCube(5), "Cube");
  selectObjects({a, b});
  ed3ddrawDeformInit(&edit3d, 4, 2, 3);
  EXPECT_EQ(nbElem(lattice()->objects), 2);
  ed3ddrawDeformUpdate(edit3d.deform);
  std::vector<vector3d> rest[2];
  for (int v = 0; v < a->mesh.nbPoints; v++) rest[0].push_back(a->mesh.points[v].local);
  for (int v = 0; v < b->mesh.nbPoints; v++) rest[1].push_back(b->mesh.points[v].local);
  const vector3d V = {12.5f, -7, 3.25f};
  for (int h = 0; h < lattice()->nbHandles; h++)
    vectorAdd(&lattice()->cells.controlPoints[h].local, &lattice()->cells.controlPoints[h].local, &V);
  ed3ddrawDeformUpdate(edit3d.deform);
  const editObj3dDef *objs[2] = {a, b};
  for (int o = 0; o < 2; o++)
    for (size_t v = 0; v < rest[o].size(); v++)
      EXPECT_VEC(objs[o]->mesh.points[v].local, rest[o][v].x + V.x, rest[o][v].y + V.y, rest[o][v].z + V.z);
}

TEST_F(LatticeTool, ARefusedLatticeChangesNothing) {
  EXPECT_EQ(ed3ddrawDeformInit(&edit3d, 2, 2, 2), 0);  // empty selection
  cloud(boxPoints());
  EXPECT_EQ(ed3ddrawDeformInit(&edit3d, 1000, 1000, 1000), 0);
  EXPECT_EQ(ed3ddrawDeformInit(&edit3d, 2147483647, 1, 1), 0);
  EXPECT_EQ(edit3d.deform, nullptr);
  EXPECT_EQ(nbElem(edit3d.selection), 1);
}

TEST_F(LatticeTool, HandlesAreSelectedUnderThePointerAndShiftToggles) {
  // a 2 x 2 x 1 lattice over x, y in -20..20: handles at pixels 180, 200,
  // 220 on both axes; the layers z = -20 and z = 20 overlap in view 1
  editObj3dDef *obj = addObject(centredCube(20), "Cube");
  selectObjects({obj});
  ed3ddrawDeformInit(&edit3d, 2, 2, 1);
  setAction(actionDeformSelect, selKindObject);
  auto selected = [&] {
    std::vector<int> out;
    for (int h = 0; h < lattice()->nbHandles; h++)
      if (lattice()->selected[h]) out.push_back(h);
    return out;
  };
  const struct {
    int x, y, shift;
    std::vector<int> handles;
    const char *text;
  } steps[] = {
      {180, 220, 0, {0, 9}, "# selected pt:\n2"},          // both layers under the pointer
      {200, 200, 0, {4, 13}, "# selected pt:\n2"},         // replaced
      {222, 178, 1, {4, 8, 13, 17}, "# selected pt:\n4"},  // shift adds
      {200, 200, 1, {8, 17}, "# selected pt:\n2"},         // shift removes
      {223, 180, 0, {}, "# selected pt:\n0"},              // 3 pixels off: strict, nothing
  };
  for (const auto &s : steps) {
    test_kit::SetModifiers(s.shift ? B_LEFT_SHIFT_KEY : 0);
    click(s.x, s.y);
    EXPECT_EQ(selected(), s.handles) << s.x << "," << s.y;
    EXPECT_EQ(statusTexts().back(), s.text);
  }
  // a hidden lattice is picked all the same
  lattice()->visible = 0;
  test_kit::SetModifiers(0);
  click(200, 200);
  EXPECT_EQ(selected(), (std::vector<int>{4, 13}));
  EXPECT_EQ(logLines().front(), "defor: select");
}

TEST_F(LatticeTool, APressDrawsAtOnceTheBoxesOfTheHandlesItMeetsOrDeselects) {
  // the lattice of the test above: handle 0 at (180, 220), 4 at (200, 200),
  // 2 at (220, 220); a box's left side lies boxWidth pixels left of it
  editObj3dDef *obj = addObject(centredCube(20), "Cube");
  selectObjects({obj});
  ed3ddrawDeformInit(&edit3d, 2, 2, 1);
  setAction(actionDeformSelect, selKindObject);
  click(180, 220);
  const uint32 part = viewpixels::rgbOf(selectedPartColor), plain = viewpixels::rgbOf(selectedColor);
  // handle 4 selected, handle 0 deselected, handle 2 left alone
  test_kit::Capture shot = viewpixels::drawn(&view_, [&] { press(200, 200); });
  release(200, 200);
  const uint32 back = shot.At(100, 100) & 0xFFFFFF;
  EXPECT_EQ(shot.At(200 - boxWidth, 200) & 0xFFFFFF, part);
  EXPECT_EQ(shot.At(180 - boxWidth, 220) & 0xFFFFFF, plain);
  EXPECT_EQ(shot.At(220 - boxWidth, 220) & 0xFFFFFF, back);
  // a press on the selected handle draws its box though nothing changed
  shot = viewpixels::drawn(&view_, [&] { press(200, 200); });
  release(200, 200);
  EXPECT_EQ(shot.At(200 - boxWidth, 200) & 0xFFFFFF, part);
  EXPECT_EQ(shot.At(180 - boxWidth, 220) & 0xFFFFFF, back);
}

TEST_F(LatticeTool, DraggingASelectedHandleMovesAllSelectedAndBendsTheMesh) {
  editObj3dDef *obj = addObject(centredCube(20), "Cube");
  selectObjects({obj});
  ed3ddrawDeformInit(&edit3d, 1, 1, 1);
  // the two handles of the upper right edge along z
  lattice()->selected[3] = lattice()->selected[7] = 1;
  setAction(actionDeformMove, selKindObject);
  // a press grabs a selected handle strictly inside its box: handle 0 at
  // (180, 220), selected alone of the two there; handles 1 and 5 at
  // (220, 220) are not selected
  lattice()->selected[0] = 1;
  const struct {
    int x, y, grabbed;
  } presses[] = {{180, 220, 0}, {180 + boxWidth - 1, 220, 0}, {180 + boxWidth, 220, -1}, {220, 220, -1}};
  for (const auto &p : presses) {
    press(p.x, p.y);
    EXPECT_EQ(ed3dDefoDrag.grabbed, p.grabbed) << p.x << "," << p.y;
    release(p.x, p.y);
  }
  EXPECT_EQ(logLines().back(), "defor: move, selected = 0");
  lattice()->selected[0] = 0;
  press(300, 300);  // on no handle: the drag does nothing
  dragTo(320, 320);
  release(320, 320);
  EXPECT_VEC(handle(1, 1, 0)->local, 20, 20, -20);
  press(221, 181);
  EXPECT_EQ(ed3dDefoDrag.grabbed, 7);  // the last under the pointer
  dragTo(230, 170);
  release(230, 170);
  EXPECT_EQ(ed3dDefoDrag.grabbed, -1);
  EXPECT_VEC(handle(1, 1, 0)->local, 30, 30, -20);
  EXPECT_VEC(handle(1, 1, 1)->local, 30, 30, 20);
  EXPECT_VEC(handle(0, 0, 0)->local, -20, -20, -20);
  EXPECT_EQ(statusTexts().back(), "pos:\nx=30\ny=30\nz=20");
  // the vertices at those corners follow (up to the nudge), the others stay
  EXPECT_NEAR(obj->mesh.points[3].local.x, 30, 0.01);
  EXPECT_NEAR(obj->mesh.points[7].local.y, 30, 0.01);
  EXPECT_VEC(obj->mesh.points[0].local, -20, -20, -20);
  EXPECT_EQ(logLines().back(), "defor: move, selected = 7");
  // cancelling puts the rest shape back and ends the lattice
  ed3ddrawDeformCancel();
  EXPECT_EQ(edit3d.deform, nullptr);
  EXPECT_VEC(obj->mesh.points[3].local, 20, 20, -20);
}

TEST_F(LatticeTool, AnUndoEndsTheLatticeBeforeItFreesTheObjects) {
  editObj3dDef *obj = addObject(centredCube(20), "Cube");
  selectObjects({obj});
  edit3dAddUndo(UNDO_CHANGED, "Before", actionObjSelect);
  ed3ddrawDeformInit(&edit3d, 1, 1, 1);
  ed3ddrawDeformSetAction(actionDeformMove);
  EXPECT_EQ(edit3d.allocatedAction, actionDeformMove);
  handle(1, 1, 1)->local.x += 10;
  ed3ddrawDeformUpdate(edit3d.deform);
  edit3d.selectKind = selKindObject;
  edit3dUndo(1);
  EXPECT_EQ(edit3d.deform, nullptr);
  EXPECT_EQ(edit3d.allocatedFree, nullptr);
  editObj3dDef *back = sceneObjects().front();
  EXPECT_VEC(back->mesh.points[7].local, 20, 20, 20);
}

TEST_F(LatticeTool, ALatticeWhoseObjectLeftTheSceneIsLetGo) {
  editObj3dDef *keep = addObject(centredCube(5), "Kept");
  editObj3dDef *gone = addObject(centredCube(20), "Gone");
  selectObjects({gone});
  ed3ddrawDeformInit(&edit3d, 1, 1, 1);
  ed3ddrawDeformSetAction(actionDeformSelect);
  selectObjects({gone});
  delSelected3dObj(&edit3d);
  ASSERT_EQ(sceneObjects(), std::vector<editObj3dDef *>{keep});
  click(200, 200);
  EXPECT_EQ(edit3d.deform, nullptr);
  EXPECT_EQ(edit3d.allocatedFree, nullptr);
  // and through a deformer's update
  selectObjects({keep});
  ed3ddrawDeformInit(&edit3d, 1, 1, 1);
  obj3dDef *other = centredCube(1);
  freeObj3dContents(&keep->mesh);
  keep->mesh = *other;
  keep->mesh.nbPoints = 4;  // a mesh of fewer vertices than bound
  gFree(other);
  EXPECT_EQ(twistDeformer(edit3d.deform, 45), 1);
  EXPECT_EQ(edit3d.deform, nullptr);
  keep->mesh.nbPoints = 8;
}

TEST_F(LatticeTool, ATwistedAndATubeBentCubeStayClosed) {
  REQUIRE_TOOL("admesh", "admesh");
  editObj3dDef *obj = addObject(centredCube(20), "Cube");
  selectObjects({obj});
  ed3ddrawDeformInit(&edit3d, 1, 1, 10);
  EXPECT_EQ(twistDeformer(edit3d.deform, 90), 1);  // through the update hook
  EXPECT_GT(fabsf(obj->mesh.points[7].local.x - 20), 1);
  expectSound(&obj->mesh, true);
  ed3ddrawDeformCancel();
  selectObjects({obj});
  ed3ddrawDeformInit(&edit3d, 1, 1, 6);
  curve3dDef *path = newCurve3d(7);
  for (int i = 0; i < 7; i++)
    path->points[i] = {(float)(i * i) * 0.5f, 0, -20 + i * 40.0f / 6, (unsigned char)(i % 3 == 0), 1, 0, 0};
  edit3d.curve3d = path;
  EXPECT_EQ(tubeDeformer(edit3d.deform, path), 1);
  expectSound(&obj->mesh, true);
}

TEST_F(LatticeTool, TubeHandlesFollowTheirAnchorsRule) {
  // path: 0 on, 1 2 handles, 3 on, 4 5 handles, 6 on; in view 1 the
  // points lie at z = 0 along y = 0
  editObj3dDef *obj = addObject(centredCube(20), "Cube");
  selectObjects({obj});
  ed3ddrawDeformInit(&edit3d, 1, 1, 6);
  setAction(actionDeformTube, selKindCurve3dPoint);
  const struct {
    int continuity;
    vector3d opposite;
  } cases[] = {
      {CURVE_CORNER, {40, 0, 0}},                                   // stays
      {CURVE_SMOOTH, {40, -10, 0}},                                 // mirrored: 2 * anchor - grabbed
      {CURVE_CONTINUOUS, {30 + 10 / sqrtf(2), -10 / sqrtf(2), 0}},  // in line, its distance kept
  };
  for (const auto &c : cases) {
    freeCurve3d(edit3d.curve3d);
    curve3dDef *path = newCurve3d(7);
    for (int i = 0; i < 7; i++) path->points[i] = {i * 10.0f, 0, 0, (unsigned char)(i % 3 == 0), 1, 0, 0};
    path->points[3].continuity = (unsigned char)c.continuity;
    edit3d.curve3d = path;
    edit3dEmptySelection(&edit3d);
    addElem(&edit3d.selection, ed3dPickIndexEntry(nullptr, 3));
    // handle 2 at pixel (220, 200) dragged 10 pixels up
    press(220, 200);
    ASSERT_EQ(ed3dDefoDrag.grabbed, 2);
    dragTo(220, 190);
    release(220, 190);
    EXPECT_VEC(vector3d({path->points[2].x, path->points[2].y, path->points[2].z}), 20, 10, 0);
    EXPECT_TRUE(
        vecNear({path->points[4].x, path->points[4].y, path->points[4].z}, c.opposite.x, c.opposite.y, c.opposite.z))
        << c.continuity;
    EXPECT_EQ(statusTexts().back(), "vertex :\nx=20\ny=10\nz=0");
  }
  // an on-curve point takes its handles along
  press(230, 200);
  dragTo(230, 205);
  release(230, 205);
  curve3dDef *path = edit3d.curve3d;
  EXPECT_VEC(vector3d({path->points[3].x, path->points[3].y, path->points[3].z}), 30, -5, 0);
  EXPECT_VEC(vector3d({path->points[2].x, path->points[2].y, path->points[2].z}), 20, 5, 0);
  // a click without motion on the selected point lets it go
  click(230, 205);
  EXPECT_EQ(edit3d.selection, nullptr);
  // a click on a visible on-curve point selects it alone
  click(260, 200);
  EXPECT_EQ(selectedIndexes(), (std::vector<int>{6}));
  // a handle of a continuous point dragged onto the point gives no line to
  // keep the other handle on: that handle stays; one pixel short of it,
  // the other handle is turned onto the line
  const struct {
    int toX;
    vector3d opposite;
  } ends[] = {{230, {40, 5, 0}}, {229, {30 + sqrtf(125), 0, 0}}};
  for (const auto &e : ends) {
    freeCurve3d(edit3d.curve3d);
    path = newCurve3d(7);
    for (int i = 0; i < 7; i++) path->points[i] = {i * 10.0f, 0, 0, (unsigned char)(i % 3 == 0), 1, 0, 0};
    path->points[3].continuity = CURVE_CONTINUOUS;
    path->points[4].y = 5;
    edit3d.curve3d = path;
    edit3dEmptySelection(&edit3d);
    addElem(&edit3d.selection, ed3dPickIndexEntry(nullptr, 3));
    press(220, 200);
    dragTo(e.toX, 200);
    release(e.toX, 200);
    EXPECT_TRUE(
        vecNear({path->points[4].x, path->points[4].y, path->points[4].z}, e.opposite.x, e.opposite.y, e.opposite.z))
        << e.toX;
  }
}

TEST_F(LatticeTool, APressGrabsASelectedPathPointOrAHandleBesideAVisibleOnCurveOne) {
  // path of 7 points: 0 on, 1 2 handles, 3 on, 4 5 handles, 6 on, at y = 2
  // and z = 5, at pixels 200 to 260 along y = 198 in view 1 (of 8 points: a
  // handle 7 after them; of 2 points: 0 on, 1 a handle), corners but for
  // the smooth one; one point selected, perhaps hidden; the press is
  // followed by a drag of 10 pixels up, which lifts some points to y = 12
  // and mirrors others to -8, all staying at z = 5
  editObj3dDef *obj = addObject(centredCube(20), "Cube");
  selectObjects({obj});
  ed3ddrawDeformInit(&edit3d, 1, 1, 6);
  setAction(actionDeformTube, selKindCurve3dPoint);
  const int B = boxWidth;
  const struct {
    int count, selected, hidden, smooth, x, grabbed;
    std::vector<int> after, up, down;
  } rows[] = {
      {7, 3, -1, -1, 220, 2, {3}, {2}, {}},            // the handle before an on-curve point
      {7, 3, -1, -1, 240, 4, {3}, {4}, {}},            // and the one after it
      {7, 3, -1, 3, 240, 4, {3}, {4}, {2}},            // a smooth point mirrors the handle before it
      {7, 3, -1, 3, 220, 2, {3}, {2}, {4}},            // ...or after it
      {7, 6, -1, 6, 250, 5, {6}, {5}, {}},             // but never onto an on-curve point
      {2, 0, -1, 0, 210, 1, {0}, {1}, {}},             // nor onto the dragged handle itself
      {8, 0, -1, 0, 210, 1, {0}, {1}, {7}},            // point 0 as the anchor, wrapping
      {7, 3, -1, -1, 230, 3, {3}, {2, 3, 4}, {}},      // the point itself, with its handles
      {7, 3, -1, -1, 230 + B, 3, {3}, {2, 3, 4}, {}},  // the box's bound included
      {7, 3, 3, -1, 220, -1, {3}, {}, {}},             // a hidden point offers no handles
      {7, 3, 3, -1, 200, -1, {0}, {}, {}},             // ...and a press on a visible on-curve point selects it
      {7, 3, -1, -1, 200, -1, {0}, {}, {}},            // an on-curve point beside the handles is no handle
      {7, 2, -1, -1, 220, 2, {2}, {2}, {}},            // a selected handle itself
      {7, 2, -1, -1, 210, -1, {2}, {}, {}},            // offers no neighbours
      {7, 0, -1, -1, 200, 0, {0}, {0, 1}, {}},         // point 0 takes its handle, not the on-curve point 6
      {7, 0, -1, -1, 260, -1, {6}, {}, {}},            // the on-curve point before point 0 is no handle
      {7, 0, -1, -1, 210, 1, {0}, {1}, {}},            // the handle after it is
      {7, 6, -1, -1, 200, -1, {0}, {}, {}},            // the on-curve point after point 6 is no handle
      {2, 0, -1, -1, 200, 0, {0}, {0, 1}, {}},         // the one handle of a path of two moves once
      {7, 7, -1, -1, 220, -1, {7}, {}, {}},            // an entry past the path is skipped
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(testing::Message() << "point " << r.selected << " selected, press at " << r.x);
    freeCurve3d(edit3d.curve3d);
    curve3dDef *path = newCurve3d(r.count);
    for (int i = 0; i < r.count; i++)
      path->points[i] = {i * 10.0f, 2, 5, (unsigned char)(i % 3 == 0), (unsigned char)(i != r.hidden), 0, 0};
    if (r.smooth >= 0) path->points[r.smooth].continuity = CURVE_SMOOTH;
    edit3d.curve3d = path;
    edit3dEmptySelection(&edit3d);
    addElem(&edit3d.selection, ed3dPickIndexEntry(nullptr, r.selected));
    press(r.x, 198);
    EXPECT_EQ(ed3dDefoDrag.grabbed, r.grabbed);
    EXPECT_EQ(selectedIndexes(), r.after);
    dragTo(r.x, 188);
    release(r.x, 188);
    std::vector<int> up, down;
    for (int i = 0; i < r.count; i++) {
      float y = path->points[i].y;
      EXPECT_FLOAT_EQ(path->points[i].z, 5) << i;
      if (fabsf(y - 2) < 1e-4f) continue;
      if (fabsf(y + 8) < 1e-4f) {
        down.push_back(i);
      } else {
        EXPECT_FLOAT_EQ(y, 12) << i;
        up.push_back(i);
      }
    }
    EXPECT_EQ(up, r.up);
    EXPECT_EQ(down, r.down);
  }
}

TEST_F(LatticeTool, SpaceAppliesThePathAgain) {
  editObj3dDef *obj = addObject(centredCube(20), "Cube");
  selectObjects({obj});
  ed3ddrawDeformInit(&edit3d, 1, 1, 3);
  curve3dDef *path = newCurve3d(4);
  path->points[0] = {0, 0, -20, 1, 1, 0, 0};
  path->points[1] = {10, 0, -5, 0, 1, 0, 0};
  path->points[2] = {10, 0, 5, 0, 1, 0, 0};
  path->points[3] = {15, 0, 20, 1, 1, 0, 0};
  edit3d.curve3d = path;
  setAction(actionDeformTube, selKindCurve3dPoint);
  key('q');  // another key leaves the cube as it is
  EXPECT_VEC(obj->mesh.points[4].local, -20, -20, 20);
  key(' ');
  std::vector<vector3d> bySpace;
  for (int v = 0; v < 8; v++) bySpace.push_back(obj->mesh.points[v].local);
  EXPECT_GT(fabsf(bySpace[4].x - bySpace[0].x), 0.1);  // bent
  tubeDeformer(edit3d.deform, path);
  for (int v = 0; v < 8; v++) EXPECT_VEC(obj->mesh.points[v].local, bySpace[v].x, bySpace[v].y, bySpace[v].z);
}

TEST_F(LatticeTool, TheTubePopupOffersPointKindsOnlyWithASelection) {
  editObj3dDef *obj = addObject(centredCube(20), "Cube");
  selectObjects({obj});
  ed3ddrawDeformInit(&edit3d, 1, 1, 3);
  static int smooth;
  smooth = 0;
  ed3dToolCalls.curve3dSmoothPtCallback = [] { return ++smooth; };
  popupMenuDef *popup = ed3ddrawObjSetTubeDeformerPopup(&view_, 10, 10);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(texts(popup), (std::vector<std::string>{"View", "-", "Point Type (grey)", "Show"}));
  addElem(&edit3d.selection, ed3dPickIndexEntry(nullptr, 0));
  popup = ed3ddrawObjSetTubeDeformerPopup(&view_, 10, 10);
  EXPECT_EQ(texts(popup), (std::vector<std::string>{"View", "-", "Point Type", "Show"}));
  EXPECT_EQ(texts(popup->items[2].subMenu), (std::vector<std::string>{"Corner", "Continuous", "Smooth"}));
  EXPECT_EQ(texts(popup->items[3].subMenu), (std::vector<std::string>{"On curve points", "All points", "None"}));
  choose(popup->items[2].subMenu, 2);
  EXPECT_EQ(smooth, 1);
  EXPECT_EQ(choose(popup->items[3].subMenu, 0), 1);  // not filled yet: nothing
}
