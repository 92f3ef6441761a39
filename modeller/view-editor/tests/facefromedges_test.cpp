// The face-from-edges tool driven through the view's events in view 1 on
// the near face of a cube: the face search on small graphs, drawings built
// into faces (judged by the mesh checker and admesh when closed), points
// inserted on the sides without undo steps, snapping, removing and moving
// drawn points, the one undo step of the build and a cancel.
#include "3dedffe.h"
#include "txtproj.h"
#include "vtxedgetest.h"

namespace {

// The faces a graph gives, each as its point list, in list order.
std::vector<std::vector<int>> facesOf(const std::vector<float> &points, const std::vector<int> &edges) {
  ed3dFaceGraphDef graph = {(int)points.size() / 2, points.data(), (int)edges.size() / 2, edges.data()};
  listDef *list = nullptr;
  for (int pass = 0; pass < 2; pass++)
    for (int e = 0; e < graph.nbEdges; e++) {
      faceIndexDef *f = ed3ddrawFaceSearchFace(&graph, 1, edges[2 * e + pass], edges[2 * e + 1 - pass]);
      if (f && !ed3ddrawFaceAddFace(&list, f)) freeFaceIndex(f);
    }
  ed3ddrawFaceCheckFaces(&list);
  std::vector<std::vector<int>> out;
  for (listDef *n = list; n; n = n->next) {
    const faceIndexDef *f = (const faceIndexDef *)n->element;
    out.emplace_back(f->points, f->points + f->nbPoints);
  }
  freeListAndElems(&list, freeFaceIndex);
  return out;
}

}  // namespace

TEST(FaceSearch, FindsTheConvexFacesOfAGraphOnce) {
  // a unit square counter-clockwise: 0 (0,0), 1 (1,0), 2 (1,1), 3 (0,1)
  const std::vector<float> square = {0, 0, 1, 0, 1, 1, 0, 1};
  const std::vector<int> sides = {0, 1, 1, 2, 2, 3, 3, 0};
  auto with = [&](std::vector<float> p, std::vector<int> e) {
    std::vector<float> points = square;
    points.insert(points.end(), p.begin(), p.end());
    std::vector<int> edges = sides;
    edges.insert(edges.end(), e.begin(), e.end());
    return facesOf(points, edges);
  };
  using Faces = std::vector<std::vector<int>>;
  const struct {
    const char *what;
    Faces faces;
  } cases[] = {
      {"the square alone", with({}, {})},
      {"a diagonal", with({}, {0, 2})},
      {"a quad inside", with({.25f, .25f, .75f, .25f, .75f, .75f, .25f, .75f}, {4, 5, 5, 6, 6, 7, 7, 4})},
      {"two quads sharing a middle edge",
       facesOf({0, 0, 1, 0, 1, 1, 0, 1, .5f, 0, .5f, 1}, {0, 4, 4, 1, 1, 2, 2, 5, 5, 3, 3, 0, 4, 5})},
      {"an edge sticking in", with({.5f, .5f}, {0, 4})},
      // the straight run through the middle of a side is taken
      {"a point on a side", facesOf({0, 0, .5f, 0, 1, 0, 1, 1, 0, 1}, {0, 1, 1, 2, 2, 3, 3, 4, 4, 0})},
      // the walk in from the outside point goes round the square for ever:
      // the search gives up once it holds more entries than there are points
      {"an edge into a corner from outside", with({0, 2}, {4, 0})},
      // the sharper turn wins whichever edge is listed first
      {"a diagonal listed first", facesOf(square, {0, 2, 0, 1, 1, 2, 2, 3, 3, 0})},
  };
  const Faces expected[] = {
      {{1, 2, 3, 0}},
      {{3, 0, 2}, {1, 2, 0}},
      {{5, 6, 7, 4}, {1, 2, 3, 0}},
      {{1, 2, 5, 4}, {4, 5, 3, 0}},
      {{1, 2, 3, 0}},
      {{1, 2, 3, 4, 0}},
      {{1, 2, 3, 0}},
      {{1, 2, 0}, {2, 3, 0}},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) EXPECT_EQ(cases[i].faces, expected[i]) << cases[i].what;
}

TEST(FaceSearch, RefusesARepeatedCycleAndDropsFacesHoldingAnother) {
  listDef *list = nullptr;
  auto face = [](std::vector<int> p) {
    faceIndexDef *f = (faceIndexDef *)gMalloc(sizeof(faceIndexDef));
    f->nbPoints = (int)p.size();
    f->points = (int *)gMalloc((int)(sizeof(int) * p.size()));
    std::copy(p.begin(), p.end(), f->points);
    return f;
  };
  EXPECT_EQ(ed3ddrawFaceAddFace(&list, face({0, 1, 2, 3})), 1);
  faceIndexDef *same = face({2, 3, 0, 1}), *reversed = face({3, 2, 1, 0});
  EXPECT_EQ(ed3ddrawFaceAddFace(&list, same), 0);
  freeFaceIndex(same);
  EXPECT_EQ(ed3ddrawFaceAddFace(&list, reversed), 1);
  EXPECT_EQ(ed3ddrawFaceAddFace(&list, face({0, 1, 2})), 1);
  ed3ddrawFaceCheckFaces(&list);
  ASSERT_EQ(nbElem(list), 1);
  EXPECT_EQ(((faceIndexDef *)list->element)->nbPoints, 3);
  freeListAndElems(&list, freeFaceIndex);
}

class FaceFromEdges : public VertexEdgeTest {
 protected:
  void SetUp() override {
    VertexEdgeTest::SetUp();
    ed3ddrawFfeResetDrag();
    ed3ddrawFfeRegister();
    edit3d.gridStepX = edit3d.gridStepY = edit3d.gridStepZ = 5;
    obj_ = cube();
    before_ = snapshotOf(&obj_->mesh);
    // the near face: corners 0 (180, 220), 2 (180, 180), 3 (220, 180), 1 (220, 220)
    edit3dEmptySelection(&edit3d);
    edit3d.selectKind = selKindFace;
    selected3dDef *entry = newSelected3d(obj_);
    entry->face = &obj_->mesh.faces[0];
    addElem(&edit3d.selection, entry);
    ASSERT_EQ(ed3ddrawFacePolyBegin(), 1);
    ASSERT_EQ(edit3d.action, (int)actionFacePolyAddEdge);
  }
  void TearDown() override {
    ed3ddrawFacePolyEnd(0);
    ed3ddrawFfeResetDrag();
    VertexEdgeTest::TearDown();
  }
  int drawnPoints() const { return obj_->mesh.nbPoints - edit3d.polyFacePointStart; }
  int drawnEdges() const { return obj_->mesh.nbSegments - edit3d.polyFaceSegmentStart; }
  // The faces of the result lying on the near face's plane, as corner lists.
  std::vector<std::vector<int>> nearFaces() const {
    std::vector<std::vector<int>> out;
    for (int f = 0; f < obj_->mesh.nbFaces; f++) {
      const face3dDef &face = obj_->mesh.faces[f];
      if (fabsf(face.normal.local.z + 1) > 1e-5f) continue;
      out.emplace_back(face.points, face.points + face.nbPoints);
      EXPECT_EQ(face.texture, -1);
      EXPECT_EQ(face.normals, nullptr);
    }
    return out;
  }

  editObj3dDef *obj_ = nullptr;
  MeshSnapshot before_;
};

TEST_F(FaceFromEdges, ASquarePlusDiagonalBecomesTwoTrianglesWithOneUndoStep) {
  // a projector maps the near face, which both triangles then tile, and the
  // last face, which moves up by one
  textureProjectionDef *projector = newTextureProjection(NULL, "Decal");
  for (int f : {5, 0}) addElem(&projector->faces, (void *)(intptr_t)f);
  obj_->textureProjections = (textureProjectionDef **)gMalloc((int)sizeof(textureProjectionDef *));
  obj_->textureProjections[0] = projector;
  obj_->nbTextureProjections = 1;
  drag(180, 220, 220, 180);  // corner 0 to corner 3
  EXPECT_EQ(drawnPoints(), 0);
  EXPECT_EQ(drawnEdges(), 1);
  EXPECT_TRUE(undoLabels().empty());
  ed3ddrawFacePolyEnd(1);
  EXPECT_EQ(edit3d.action, (int)actionFaceSelect);
  EXPECT_EQ(edit3d.polyFaceMesh, nullptr);
  EXPECT_EQ(obj_->mesh.nbFaces, 7);
  // both triangles keep the face's winding: normal -z
  EXPECT_EQ(nearFaces(), (std::vector<std::vector<int>>{{1, 0, 3}, {2, 3, 0}}));
  expectSound(&obj_->mesh, true);
  std::vector<int> mapped;
  for (listDef *n = projector->faces; n; n = n->next) mapped.push_back((int)(intptr_t)n->element);
  EXPECT_EQ(mapped, (std::vector<int>{0, 6, 1}));
  EXPECT_EQ(undoLabels(), std::vector<std::string>{"Face insert polygons"});
  edit3dUndo(1);  // the object is replaced by the undo step's copy
  ASSERT_EQ(nbElem(edit3d.objects), 1);
  EXPECT_TRUE(snapshotOf(&((editObj3dDef *)edit3d.objects->element)->mesh) == before_);
}

TEST_F(FaceFromEdges, AnInnerQuadBecomesASecondFaceAndNothingDrawnBuildsNothing) {
  // an unconnected quad: each press places a snapped point, each drag ends on it
  const int corners[][2] = {{190, 210}, {210, 210}, {210, 190}, {190, 190}};
  for (int i = 0; i < 4; i++) click(corners[i][0], corners[i][1]);
  EXPECT_EQ(drawnPoints(), 4);
  for (int i = 0; i < 4; i++) drag(corners[i][0], corners[i][1], corners[(i + 1) % 4][0], corners[(i + 1) % 4][1]);
  EXPECT_EQ(drawnPoints(), 4);
  EXPECT_EQ(drawnEdges(), 4);
  ed3ddrawFacePolyEnd(1);
  // the outline stays (starting at its second corner), the quad joins it
  EXPECT_EQ(nearFaces(), (std::vector<std::vector<int>>{{8, 9, 10, 11}, {2, 3, 1, 0}}));
  EXPECT_VEC(at(obj_, 8), -10, -10, -20);
  EXPECT_VEC(at(obj_, 10), 10, 10, -20);
  expectSound(&obj_->mesh, false);
  EXPECT_EQ(undoLabels(), std::vector<std::string>{"Face insert polygons"});

  // a second run with nothing drawn keeps the mesh and pushes nothing
  MeshSnapshot built = snapshotOf(&obj_->mesh);
  edit3dEmptySelection(&edit3d);
  edit3d.selectKind = selKindFace;
  selected3dDef *entry = newSelected3d(obj_);
  addElem(&edit3d.selection, entry);
  ASSERT_EQ(ed3ddrawFacePolyBegin(), 1);
  click(200, 200);  // a lone point, no edge
  ed3ddrawFacePolyEnd(1);
  EXPECT_TRUE(snapshotOf(&obj_->mesh) == built);
  EXPECT_EQ(undoLabels().size(), 1u);
}

TEST_F(FaceFromEdges, SidesTakeInsertedVerticesAndTheCutFaceStaysClosed) {
  // a press on the bottom side inserts a vertex at once, the release on the
  // top side another: both in the working mesh (as F) and the saved copy
  int F = edit3d.polyFacePointStart;
  send(grEvButtonDown, 200, 220);
  EXPECT_EQ(edit3d.polyFacePointStart, F + 1);
  EXPECT_VEC(at(obj_, F), 0, -20, -20);
  EXPECT_EQ(edit3d.polyFaceSave->nbPoints, F + 1);
  expectSound(edit3d.polyFaceSave, true);  // the neighbour face took the vertex too
  send(grEvDrag, 200, 180);
  send(grEvButtonUp, 200, 180);
  EXPECT_EQ(edit3d.polyFacePointStart, F + 2);
  EXPECT_VEC(at(obj_, F + 1), 0, 20, -20);
  EXPECT_EQ(drawnEdges(), 1);
  EXPECT_TRUE(undoLabels().empty());
  ed3ddrawFacePolyEnd(1);
  EXPECT_EQ(obj_->mesh.nbPoints, 10);
  EXPECT_EQ(nearFaces().size(), 2u);
  expectSound(&obj_->mesh, true);
}

// A vertex a side cannot take (the mesh's vertices one past a block) is
// told, at the press as at the release, and nothing is inserted or drawn.
TEST_F(FaceFromEdges, ASideVertexTheMeshCannotTakeIsToldAndNothingIsDrawn) {
  std::vector<std::string> &shown = recordWarnings();
  const int F = edit3d.polyFacePointStart, points = obj_->mesh.nbPoints, saved = edit3d.polyFaceSave->nbPoints;
  BlockLimit limit((points + 1LL) * (long long)sizeof(point3dDef) - 1);
  send(grEvButtonDown, 200, 220);  // on the bottom side
  send(grEvButtonUp, 200, 220);
  send(grEvButtonDown, 200, 200);  // a point drawn inside, then the top side
  send(grEvDrag, 200, 180);
  send(grEvButtonUp, 200, 180);
  const std::string told =
      "Face edges: The object has too many vertices or edges to draw one more: it is left as it was.";
  EXPECT_EQ(shown, (std::vector<std::string>{told, told}));
  EXPECT_EQ(edit3d.polyFacePointStart, F);
  EXPECT_EQ(obj_->mesh.nbPoints, points);
  EXPECT_EQ(edit3d.polyFaceSave->nbPoints, saved);
  EXPECT_EQ(drawnEdges(), 0);
}

TEST_F(FaceFromEdges, AVertexInsertedOnASideGoesBeforeTheDrawnPoints) {
  int F = edit3d.polyFacePointStart, G = edit3d.polyFaceSegmentStart;
  drag(195, 200, 205, 200);  // drawn points F (-5, 0) and F + 1 (5, 0), joined
  drag(200, 220, 195, 200);  // the bottom side to the first drawn point
  // the side's vertex took number F, the drawn points and their edge moved
  // up by one, and the side's new edge record sits before the drawn edges
  EXPECT_EQ(edit3d.polyFacePointStart, F + 1);
  EXPECT_EQ(edit3d.polyFaceSegmentStart, G + 1);
  EXPECT_VEC(at(obj_, F), 0, -20, -20);
  EXPECT_VEC(at(obj_, F + 1), -5, 0, -20);
  EXPECT_VEC(at(obj_, F + 2), 5, 0, -20);
  std::vector<std::pair<int, int>> drawn;
  for (int e = edit3d.polyFaceSegmentStart; e < obj_->mesh.nbSegments; e++)
    drawn.push_back({obj_->mesh.segments[e].p1, obj_->mesh.segments[e].p2});
  EXPECT_EQ(drawn, (std::vector<std::pair<int, int>>{{F + 1, F + 2}, {F, F + 1}}));
  const segmentDef &side = obj_->mesh.segments[G];
  EXPECT_TRUE(side.p1 == F || side.p2 == F) << side.p1 << "-" << side.p2;
  // from the second drawn point to the top side: its vertex takes F + 1,
  // and the edge starts at the drawn point's new number
  drag(205, 200, 200, 180);
  EXPECT_VEC(at(obj_, F + 1), 0, 20, -20);
  EXPECT_VEC(at(obj_, F + 3), 5, 0, -20);
  const segmentDef &last = obj_->mesh.segments[obj_->mesh.nbSegments - 1];
  EXPECT_EQ(std::make_pair(last.p1, last.p2), std::make_pair(F + 3, F + 1));
  ed3ddrawFacePolyEnd(1);
  expectSound(&obj_->mesh, true);
}

TEST_F(FaceFromEdges, AVertexOnTheFirstSideStillGivesTheFaceItsTurn) {
  // the near face's first side runs from corner 0 to corner 2: a vertex
  // inserted there puts three corners in line at the face's start
  click(180, 200);
  drag(180, 200, 220, 180);  // on to corner 3
  ed3ddrawFacePolyEnd(1);
  EXPECT_EQ(nearFaces().size(), 2u);
  expectSound(&obj_->mesh, true);
}

TEST_F(FaceFromEdges, APressSnapsItsPointAndADragEndDoesNot) {
  int F = edit3d.polyFacePointStart;
  drag(202, 203, 211, 207);
  ASSERT_EQ(drawnPoints(), 2);
  EXPECT_VEC(at(obj_, F), 0, -5, -20);
  EXPECT_VEC(at(obj_, F + 1), 11, -7, -20);
  EXPECT_EQ(drawnEdges(), 1);
}

TEST_F(FaceFromEdges, RemovingAnEdgeDropsThePointsNoEdgeUses) {
  int F = edit3d.polyFacePointStart;
  click(190, 190);           // a lone point
  drag(180, 220, 200, 200);  // corner 0 to a new point
  drag(200, 200, 210, 200);  // on to another
  ASSERT_EQ(drawnPoints(), 3);
  ASSERT_EQ(drawnEdges(), 2);
  edit3d.action = actionFacePolyDelEdge;
  click(195, 195);  // off both edges: nothing
  EXPECT_EQ(drawnEdges(), 2);
  click(190, 210);  // the middle of the first edge
  EXPECT_EQ(drawnEdges(), 1);
  // the lone point and corner 0's partner went; the two ends stay, in order
  ASSERT_EQ(drawnPoints(), 2);
  EXPECT_VEC(at(obj_, F), 0, 0, -20);
  EXPECT_VEC(at(obj_, F + 1), 10, 0, -20);
  const segmentDef &s = obj_->mesh.segments[edit3d.polyFaceSegmentStart];
  EXPECT_EQ(std::make_pair(s.p1, s.p2), std::make_pair(F, F + 1));
  // only the inside of an edge, closer than boxWidth pixels, takes it
  const struct { int x, y, edges; } clicks[] = {{198, 200, 1}, {212, 200, 1}, {205, 203, 1}, {205, 202, 0}};
  for (const auto &c : clicks) {
    click(c.x, c.y);
    EXPECT_EQ(drawnEdges(), c.edges) << c.x << "," << c.y;
  }
}

TEST_F(FaceFromEdges, MovingTakesOnlyPointsWithEdgesAndTheBuildUsesDraggedCorners) {
  int F = edit3d.polyFacePointStart;
  click(190, 190);           // a lone point
  drag(180, 220, 220, 180);  // the diagonal 0-3
  edit3d.action = actionFacePolyMovePoint;
  drag(190, 190, 195, 195);  // the lone point does not move
  EXPECT_VEC(at(obj_, F), -10, 10, -20);
  drag(220, 180, 225, 175);  // corner 3 has the diagonal: it moves
  EXPECT_VEC(at(obj_, 3), 25, 25, -20);
  EXPECT_VEC(edit3d.polyFaceSave->points[3].local, 20, 20, -20);
  drag(180, 220, 175, 225);  // corner 0, the first vertex of the mesh, too
  EXPECT_VEC(at(obj_, 0), -25, -25, -20);
  ed3ddrawFacePolyEnd(1);
  EXPECT_VEC(at(obj_, 3), 25, 25, -20);
  EXPECT_EQ(nearFaces().size(), 2u);
  // the lone point never reaches the result
  EXPECT_EQ(obj_->mesh.nbPoints, 8);
  expectSound(&obj_->mesh, true);
}

TEST_F(FaceFromEdges, CancelPutsTheMeshBackAndTheOtherActionsDoNothing) {
  for (int action : {actionFacePolyDelPoint, actionFacePolyAddSquare, actionFacePolyAddRegular}) {
    edit3d.action = action;
    drag(190, 190, 210, 210);
  }
  EXPECT_EQ(drawnPoints(), 0);
  edit3d.action = actionFacePolyAddEdge;
  drag(190, 190, 210, 210);
  ed3ddrawFacePolyEnd(0);
  EXPECT_EQ(edit3d.action, (int)actionFaceSelect);
  EXPECT_TRUE(snapshotOf(&obj_->mesh) == before_);
  EXPECT_TRUE(undoLabels().empty());
}

TEST_F(FaceFromEdges, AnUndoMidToolDropsTheToolAndLaterEventsDoNothing) {
  ed3ddrawFacePolyEnd(0);
  ASSERT_TRUE(ed3dToolPushUndo(UNDO_CHANGED, "Earlier", actionFaceSelect));
  ASSERT_EQ(ed3ddrawFacePolyBegin(), 1);
  drag(180, 220, 220, 180);
  edit3dUndo(1);  // frees the object whose mesh the tool draws on
  EXPECT_EQ(edit3d.polyFaceMesh, nullptr);
  EXPECT_EQ(edit3d.polyFaceSave, nullptr);
  edit3d.action = actionFacePolyAddEdge;
  drag(190, 190, 210, 210);
  EXPECT_EQ(ed3ddrawFaceProceed(&view_), 0);
  ed3ddrawFacePolyEnd(1);
  ASSERT_EQ(nbElem(edit3d.objects), 1);
  EXPECT_TRUE(snapshotOf(&((editObj3dDef *)edit3d.objects->element)->mesh) == before_);
  // without a selected face the tool does not start
  edit3dEmptySelection(&edit3d);
  EXPECT_EQ(ed3ddrawFacePolyBegin(), 0);
}
