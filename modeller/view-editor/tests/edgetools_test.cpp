// The edge tools driven through the view's events in view 1: picking the
// nearer edge by its centre with Shift adding and removing, 'n' wrapping
// and ignoring meshes without edges, dragging a selected edge (a click
// leaves no step), moving the selected edges with an undo that returns to
// the edge tool, rectangle selection by draw type, an edge added across a
// face judged by the mesh checker and admesh, and the connected edges,
// faces and vertices of the popup.
#include <algorithm>

#include "bone3d.h"
#include "meshtest.h"
#include "morph3d.h"
#include "toolfixtures.h"
#include "txtproj.h"
#include "vtxedgetest.h"

class EdgeTools : public VertexEdgeTest {
 protected:
  // The index of the edge a-b of the mesh; -1 for none.
  static int edgeOf(const editObj3dDef *obj, int a, int b) {
    for (int e = 0; e < obj->mesh.nbSegments; e++) {
      const segmentDef &s = obj->mesh.segments[e];
      if ((s.p1 == a && s.p2 == b) || (s.p1 == b && s.p2 == a)) return e;
    }
    return -1;
  }
  // The selected edges as vertex pairs, smaller first, in list order.
  static std::vector<std::pair<int, int>> selectedPairs(const editObj3dDef *obj) {
    std::vector<std::pair<int, int>> out;
    for (int e : selectedIndexes()) {
      const segmentDef &s = obj->mesh.segments[e];
      out.push_back({std::min(s.p1, s.p2), std::max(s.p1, s.p2)});
    }
    return out;
  }
  using Pairs = std::vector<std::pair<int, int>>;
  // The vertex at (x, y, z); -1 for none.
  static int vertexAt(const editObj3dDef *obj, float x, float y, float z) {
    for (int v = 0; v < obj->mesh.nbPoints; v++)
      if (vecNear(at(obj, v), x, y, z)) return v;
    return -1;
  }
  // A projector of the object mapping the faces, in that order.
  static textureProjectionDef *projectorOn(editObj3dDef *obj, const std::vector<int> &faces) {
    textureProjectionDef *projector = newTextureProjection(NULL, "Decal");
    for (int f : faces) addElemAtEnd(&projector->faces, (void *)(intptr_t)f);
    obj->textureProjections = (textureProjectionDef **)gMalloc((int)sizeof(textureProjectionDef *));
    obj->textureProjections[0] = projector;
    obj->nbTextureProjections = 1;
    return projector;
  }
  static std::vector<int> mapped(const textureProjectionDef *projector) {
    std::vector<int> out;
    for (listDef *n = projector->faces; n; n = n->next) out.push_back((int)(intptr_t)n->element);
    return out;
  }
  // The arrays of the bevels the bevel tool drives, latest first.
  static std::vector<const linearVertexMoveArrayDef *> bevels() {
    std::vector<const linearVertexMoveArrayDef *> out;
    for (listDef *n = ed3dEdgeDrag.bevels; n; n = n->next) out.push_back(((ed3dEdgeBevelDef *)n->element)->moves);
    return out;
  }
};

TEST_F(EdgeTools, APressPicksTheNearerEdgeAndShiftAddsAndRemoves) {
  editObj3dDef *obj = cube();
  select(obj, selKindEdge, {edgeOf(obj, 6, 7)});
  setAction(actionEdgeSelect, selKindEdge);
  const struct {
    int x, y, shift;
    Pairs selected;
  } steps[] = {
      {200, 220, 0, {{0, 1}}},          // edge 0-1 in front of edge 4-5
      {180, 200, 1, {{0, 2}, {0, 1}}},  // Shift adds edge 0-2 first
      {200, 220, 1, {{0, 2}}},          // a click on a selected one takes it away
      {180, 200, 1, {{0, 2}}},          // ...but never the only one
  };
  for (const auto &s : steps) {
    test_kit::SetModifiers(s.shift ? B_LEFT_SHIFT_KEY : 0);
    click(s.x, s.y);
    EXPECT_EQ(selectedPairs(obj), s.selected) << s.x << "," << s.y;
  }
  test_kit::SetModifiers(0);
  int e01 = edgeOf(obj, 0, 1), e02 = edgeOf(obj, 0, 2);
  std::vector<std::string> expected = {"vertex: select edge nu " + std::to_string(e01),
                                       "vertex: add edge nu " + std::to_string(e02) + " to seleted list"};
  EXPECT_EQ(logLines(), expected);
  // 'n' steps to the next edge, wrapping after the last
  select(obj, selKindEdge, {obj->mesh.nbSegments - 1, 0});
  key('n');
  EXPECT_EQ(selectedIndexes(), std::vector<int>{0});
  calls().clear();
  key('n');
  EXPECT_EQ(selectedIndexes(), std::vector<int>{1});
  EXPECT_EQ(calls(), std::vector<std::string>{"update"});
  select(obj, selKindEdge, {-1});  // an entry on no edge steps to edge 0
  key('n');
  EXPECT_EQ(selectedIndexes(), std::vector<int>{0});
  editObj3dDef *bare = addObject(meshOf({{0, 0, 0}}, {}), "Bare");
  select(bare, selKindEdge, {0});
  key('n');
  key('\r');
  EXPECT_EQ(selectedIndexes(), std::vector<int>{0});
}

TEST_F(EdgeTools, APressTakesTheNearestEdgeInFrontOfTheEyeWithinItsBox) {
  // triangles whose first side is centred on pixel (200, 200), at view
  // depth 150 + z; the press takes a side of triangle `picked` (-1: none;
  // 2: the triangle whose side comes first in the edge list)
  const struct {
    std::vector<float> z;
    int hidden, x, picked;
  } cases[] = {
      {{0, -100}, -1, 200, 1},     // a later, nearer edge replaces the first
      {{-100, 0}, -1, 200, 0},     // a later, farther one does not
      {{-100, -100}, -1, 200, 2},  // at equal depths the first in the edge list stays
      {{-200, 0}, -1, 200, 1},     // in front of the eye replaces behind it
      {{0, -200}, -1, 200, 0},     // behind the eye never replaces
      {{-150, 0}, -1, 200, 1},     // in front replaces what is on the eye's plane
      {{0, -150}, -1, 200, 0},     // ...which never replaces what is in front
      {{-149.5f, 0}, -1, 200, 0},  // half a unit in front is in front
      {{0, -149.5f}, -1, 200, 1},  // ...and replaces what is farther
      {{-200}, -1, 200, 0},        // behind the eye, alone, is still taken
      {{-100, 0}, 0, 200, 1},      // a hidden face's edges are never picked
      {{0}, -1, 203, 0},           // boxWidth pixels off the centre: a hit
      {{0}, -1, 204, -1},          // one pixel more: none
  };
  for (const auto &c : cases) {
    edit3dFreeScene(&edit3d);
    editObj3dDef *obj = addObject(stackOf({{-10, 0}, {10, 0}, {0, 30}}, c.z), "Triangles");
    if (c.hidden >= 0) obj->mesh.faces[c.hidden].hidden = 1;
    select(obj, selKindEdge, {-1});
    setAction(actionEdgeSelect, selKindEdge);
    press(c.x, 200);
    int first = -1;
    for (int e = 0; e < obj->mesh.nbSegments && first < 0; e++)
      if (obj->mesh.segments[e].p1 % 3 + obj->mesh.segments[e].p2 % 3 == 1) first = obj->mesh.segments[e].p1 / 3;
    int e = selectedIndexes()[0];
    EXPECT_EQ(e < 0 ? -1 : obj->mesh.segments[e].p1 / 3, c.picked == 2 ? first : c.picked)
        << c.z.size() << " at z " << c.z[0] << ", x " << c.x;
    release(c.x, 200);
  }
  // every side of a triangle can be picked, the first in the edge list too;
  // each press refreshes the window and shows the side's centre
  recordStatusTexts(draw_);
  std::vector<int> sides;
  for (auto [x, y] : {std::pair{200, 200}, {195, 185}, {205, 185}}) {
    calls().clear();
    click(x, y);
    sides.push_back(selectedIndexes()[0]);
    EXPECT_EQ(calls(), std::vector<std::string>{"update"});
  }
  std::sort(sides.begin(), sides.end());
  EXPECT_EQ(sides, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(statusTexts().front(), "edge :\nx=0\ny=0\nz=0");
  // edge 0 kept as the nearer stays against a farther edge after it
  {
    edit3dFreeScene(&edit3d);
    editObj3dDef *obj = addObject(
        meshOf({{-10, 0, 0}, {10, 0, 0}, {0, 30, 0}, {-10, 0, 0}, {10, 0, 0}, {0, 30, 0}}, {{0, 1, 2}, {3, 4, 5}}),
        "Triangles");
    // the twin triangles' sides coincide on screen; edge 0's is made nearer
    const segmentDef &zero = obj->mesh.segments[0];
    for (int v = zero.p1 / 3 * 3; v < zero.p1 / 3 * 3 + 3; v++) obj->mesh.points[v].local.z = -100;
    vector3d a = at(obj, zero.p1), b = at(obj, zero.p2);
    select(obj, selKindEdge, {-1});
    click(200 + (int)((a.x + b.x) / 2), 200 - (int)((a.y + b.y) / 2));
    EXPECT_EQ(selectedIndexes(), std::vector<int>{0});
  }
}

TEST_F(EdgeTools, AVertexGoesOnTheNearestEdgeInFrontWithinTenSquarePixels) {
  // quads whose bottom side runs along pixel row 200 from x 190 to 210, at
  // view depth 150 + z; the vertex goes on the side of quad `on` (-1: none;
  // 2: the quad whose side comes first in the edge list)
  const struct {
    std::vector<float> z;
    int back, x, y, on;
  } cases[] = {
      {{0, -100}, -1, 200, 200, 1},  // a later, nearer side replaces the first
      {{-100, 0}, -1, 200, 200, 0},  // a later, farther one does not
      {{-200, 0}, -1, 200, 200, 1},  // in front of the eye replaces behind it
      {{0, -200}, -1, 200, 200, 0},  // behind the eye never replaces
      {{-200}, -1, 200, 200, -1},    // behind the eye alone: nothing
      {{-150}, -1, 200, 200, -1},    // on the eye's plane: nothing
      {{-149.5f}, -1, 200, 200, 0},  // half a unit in front: taken
      {{-150, 0}, -1, 200, 200, 1},  // in front replaces what is on the eye's plane
      {{0, -150}, -1, 200, 200, 0},  // ...which never replaces what is in front
      {{-149.5f, 0}, -1, 200, 200, 0}, {{0, -149.5f}, -1, 200, 200, 1},
      {{-100, -100}, -1, 200, 200, 2},  // equal depths: the first side in the edge list
      {{-100, 0}, 0, 200, 200, 1},      // a face turned away offers no side
      {{0}, -1, 213, 201, 0},           // 3 and 1 pixels past the corner: 10 pixels²
      {{0}, -1, 213, 202, -1},          // 3 and 2: 13 pixels²
  };
  for (const auto &c : cases) {
    edit3dFreeScene(&edit3d);
    editObj3dDef *obj = addObject(stackOf({{-10, 0}, {10, 0}, {10, 30}, {-10, 30}}, c.z), "Quads");
    for (int f = 0; f < obj->mesh.nbFaces; f++) obj->mesh.faces[f].visible = f != c.back;
    int count = obj->mesh.nbPoints, first = -1;
    for (int e = 0; e < obj->mesh.nbSegments && first < 0; e++)
      if (obj->mesh.segments[e].p1 % 4 + obj->mesh.segments[e].p2 % 4 == 1) first = obj->mesh.segments[e].p1 / 4;
    int added = ed3ddrawAddVertexOnEdge(&view_, c.x, c.y, obj);
    EXPECT_EQ(added, c.on >= 0) << c.z.size() << " at z " << c.z[0] << ", " << c.x << "," << c.y;
    if (!added || c.on < 0) continue;
    ASSERT_EQ(obj->mesh.nbPoints, count + 1);
    int on = c.on == 2 ? first : c.on;
    EXPECT_EQ(at(obj, count).z, c.z[on]) << c.z.size() << " at z " << c.z[0];
    EXPECT_EQ(obj->mesh.faces[on].nbPoints, 5) << "the side split is the one of quad " << on;
  }
  // the nearer side kept is the one of vertices 0 and 1, with the quad
  // listed last
  edit3dFreeScene(&edit3d);
  editObj3dDef *obj = addObject(meshOf({{-10, 0, -100},
                                        {10, 0, -100},
                                        {10, 30, -100},
                                        {-10, 30, -100},
                                        {-10, 0, 0},
                                        {10, 0, 0},
                                        {10, 30, 0},
                                        {-10, 30, 0}},
                                       {{4, 5, 6, 7}, {0, 1, 2, 3}}),
                                "Quads");
  for (int f = 0; f < obj->mesh.nbFaces; f++) obj->mesh.faces[f].visible = 1;
  ASSERT_EQ(ed3ddrawAddVertexOnEdge(&view_, 200, 200, obj), 1);
  EXPECT_EQ(at(obj, 8).z, -100);
}

TEST_F(EdgeTools, DraggingASelectedEdgeMovesItsEndsAndAClickLeavesNoStep) {
  editObj3dDef *obj = cube();
  MeshSnapshot before = snapshotOf(&obj->mesh);
  int e01 = edgeOf(obj, 0, 1), e23 = edgeOf(obj, 2, 3);
  select(obj, selKindEdge, {e01, e23});
  setAction(actionEdgeSelect, selKindEdge);
  click(200, 220);  // a click on a selected edge takes it out of the selection
  EXPECT_EQ(selectedIndexes(), std::vector<int>{e23});
  EXPECT_TRUE(undoLabels().empty());
  EXPECT_TRUE(snapshotOf(&obj->mesh) == before);
  drag(200, 180, 205, 170);
  EXPECT_VEC(at(obj, 2), -15, 30, -20);
  EXPECT_VEC(at(obj, 3), 25, 30, -20);
  EXPECT_EQ(undoLabels(), std::vector<std::string>{"Move edge"});
  expectSound(&obj->mesh, true);
}

TEST_F(EdgeTools, MovingTheSelectedEdgesUndoesBackToTheEdgeTool) {
  editObj3dDef *obj = cube();
  MeshSnapshot before = snapshotOf(&obj->mesh);
  select(obj, selKindEdge, {edgeOf(obj, 0, 1), edgeOf(obj, 1, 3)});
  setAction(actionEdgeMove, selKindEdge);
  click(200, 220);
  EXPECT_TRUE(undoLabels().empty());
  drag(200, 220, 210, 220);
  for (int v : {0, 1, 3}) EXPECT_NEAR(at(obj, v).x, before.points[v][0] + 10, 1e-4) << v;
  EXPECT_NEAR(at(obj, 2).x, -20, 1e-4);
  expectSound(&obj->mesh, true);
  edit3dUndo(1);
  EXPECT_EQ(edit3d.action, actionEdgeSelect);
  EXPECT_TRUE(snapshotOf(&sceneObjects()[0]->mesh) == before);
}

TEST_F(EdgeTools, ARectangleSelectsTheEdgesInsideAndOutsideWireAllOnlyFrontOnes) {
  // outside Wire All a corner of a face turned away is not taken: in the
  // parallel view the far face's corners
  const struct {
    int drawType, iso;
    size_t count;
  } cases[] = {{ED3D_WIRE_ALL, 0, 12}, {ED3D_SOLID, 1, 4}};
  for (const auto &c : cases) {
    edit3dFreeScene(&edit3d);
    editObj3dDef *obj = cube();
    select(obj, selKindEdge, {0});
    setView1();
    draw_->isoView = c.iso;
    draw_->drawType = c.drawType;
    setAction(actionEdgeRectSelect, selKindEdge);
    drag(30, 30, 370, 370);
    Pairs pairs = selectedPairs(obj);
    EXPECT_EQ(pairs.size(), c.count) << c.drawType;
    std::sort(pairs.begin(), pairs.end());
    if (c.drawType == ED3D_SOLID) {
      EXPECT_EQ(pairs, (Pairs{{0, 1}, {0, 2}, {1, 3}, {2, 3}}));
    }
  }
}

TEST_F(EdgeTools, AnEdgeAddedAcrossAFaceSplitsItAndKeepsTheMeshClosed) {
  editObj3dDef *obj = cube();
  MeshSnapshot before = snapshotOf(&obj->mesh);
  // a projector maps face -z, which the edge divides, and the last face
  int divided = -1;
  for (int f = 0; f < obj->mesh.nbFaces && divided < 0; f++) {
    const face3dDef &face = obj->mesh.faces[f];
    if (std::count(face.points, face.points + face.nbPoints, 0) &&
        std::count(face.points, face.points + face.nbPoints, 3))
      divided = f;
  }
  ASSERT_GE(divided, 0);
  ASSERT_LT(divided, 5);
  textureProjectionDef *projector = projectorOn(obj, {5, divided});
  select(obj, selKindEdge, {0});
  add3dEdgeCallback();
  ASSERT_EQ(edit3d.action, actionEdgeAdd);
  press(180, 220);  // vertex 0
  // the far corners of its three faces, the last found (face -z) first
  EXPECT_EQ(selectedIndexes(), (std::vector<int>{3, 5, 6}));
  dragTo(221, 181);  // vertex 3, across face -z
  release(221, 181);
  EXPECT_EQ(obj->mesh.nbFaces, 7);
  EXPECT_EQ(obj->mesh.nbSegments, 13);
  EXPECT_NE(edgeOf(obj, 0, 3), -1);
  expectSound(&obj->mesh, true);
  EXPECT_EQ(logLines(), std::vector<std::string>{"vertex: add edge, nu vertices= (0, 3, 0)"});
  EXPECT_EQ(undoLabels(), std::vector<std::string>{"Add edge"});
  EXPECT_EQ(nbElem(edit3d.selection), 1);
  // both parts of the face are mapped, the last face moved up
  EXPECT_EQ(mapped(projector), (std::vector<int>{6, divided, divided + 1}));
  edit3dUndo(1);
  EXPECT_TRUE(snapshotOf(&sceneObjects()[0]->mesh) == before);
  // a release beside every candidate adds nothing
  obj = sceneObjects()[0];
  select(obj, selKindVertex, {0});
  edit3d.action = actionEdgeAdd;
  drag(180, 220, 300, 300);
  EXPECT_EQ(obj->mesh.nbFaces, 6);
  // vertex 1's candidates come from its faces -z, -y and the last, +x
  press(220, 220);
  EXPECT_EQ(selectedIndexes(), (std::vector<int>{2, 4, 7}));
  release(300, 300);
}

TEST_F(EdgeTools, TheAddToolKeepsTheEdgeSelectionAsideAndLeavingItOrUndoingPutsItBack) {
  editObj3dDef *obj = cube();
  select(obj, selKindEdge, {edgeOf(obj, 0, 1), edgeOf(obj, 1, 3)});
  setAction(actionEdgeSelect, selKindEdge);
  add3dEdgeCallback();
  ASSERT_EQ(edit3d.action, actionEdgeAdd);
  EXPECT_EQ(edit3d.selectKind, selKindVertex);
  EXPECT_EQ(selectedIndexes(), std::vector<int>{0});
  EXPECT_EQ(nbElem(edit3d.savedSelection), 2);
  ASSERT_TRUE(edit3d.allocatedSet);
  EXPECT_EQ(edit3d.allocatedAction, actionEdgeAdd);
  press(180, 220);  // vertex 0 to vertex 3, across face -z
  dragTo(221, 181);
  release(221, 181);
  ASSERT_NE(edgeOf(obj, 0, 3), -1);
  // leaving the tool (the main window runs the registered clean-up)
  edit3d.action = actionEdgeSelect;
  edit3d.allocatedSet = 0;
  edit3d.allocatedFree();
  EXPECT_EQ(edit3d.selectKind, selKindEdge);
  EXPECT_EQ(selectedPairs(obj), (Pairs{{0, 1}, {1, 3}}));
  EXPECT_EQ(edit3d.savedSelection, nullptr);
  // an undo inside the tool puts them back too, in the edge tool
  add3dEdgeCallback();
  edit3dUndo(1);
  EXPECT_EQ(edgeOf(sceneObjects()[0], 0, 3), -1);
  EXPECT_EQ(edit3d.selectKind, selKindEdge);
  EXPECT_EQ(edit3d.action, actionEdgeSelect);
  EXPECT_EQ(nbElem(edit3d.selection), 2);
  EXPECT_EQ(edit3d.savedSelection, nullptr);
}

TEST_F(EdgeTools, ABevelChosenFromThePopupOfTheAddToolBevelsTheEdgeSelectionItGivesBack) {
  editObj3dDef *obj = cube();
  select(obj, selKindEdge, {edgeOf(obj, 0, 1)});
  setAction(actionEdgeSelect, selKindEdge);
  add3dEdgeCallback();
  ASSERT_EQ(edit3d.selectKind, selKindVertex);
  bevel3dEdgeCallback();  // "Bevel edges tool" of the edge popup
  EXPECT_EQ(edit3d.action, actionEdgeBevel);
  EXPECT_EQ(edit3d.selectKind, selKindEdge);
  EXPECT_EQ(edit3d.savedSelection, nullptr);
  for (vector3d corner : {vector3d{-20, 0, -20}, {-20, -20, 0}, {20, 0, -20}, {20, -20, 0}})
    EXPECT_NE(vertexAt(obj, corner.x, corner.y, corner.z), -1) << corner.x << " " << corner.y << " " << corner.z;
  expectSound(&obj->mesh, true);
}

TEST_F(EdgeTools, ThePopupSelectsConnectedEdgesFacesAndVertices) {
  editObj3dDef *obj = cube();
  int e01 = edgeOf(obj, 0, 1);
  select(obj, selKindEdge, {e01});
  selectConnected3dEdgeCallback();
  Pairs edges = selectedPairs(obj);
  std::sort(edges.begin(), edges.end());
  EXPECT_EQ(edges, (Pairs{{0, 2}, {0, 4}, {1, 3}, {1, 5}}));
  EXPECT_EQ(edit3d.action, actionEdgeSelect);
  select(obj, selKindEdge, {e01});
  selectConnectedFaces3dEdgeCallback();
  std::vector<int> faces = selectedFaces();
  std::sort(faces.begin(), faces.end());
  EXPECT_EQ(faces, (std::vector<int>{0, 2}));
  EXPECT_EQ(edit3d.selectKind, selKindFace);
  select(obj, selKindEdge, {e01, edgeOf(obj, 1, 3)});
  selectConnectedVertices3dEdgeCallback();
  std::vector<int> vertices = selectedIndexes();
  std::sort(vertices.begin(), vertices.end());
  EXPECT_EQ(vertices, (std::vector<int>{0, 1, 3}));
  EXPECT_EQ(edit3d.selectKind, selKindVertex);
  EXPECT_EQ(edit3d.action, actionVertexSelect);
}

TEST_F(EdgeTools, ABevelledEdgeStaysClosedAndItsDragWidensIt) {
  // the "Bevel" panel's input follows every drag event
  static std::vector<float> panel;
  panel.clear();
  ed3dToolCalls.bevelEdgeShowPercentage = [](float p) { panel.push_back(p); };
  editObj3dDef *obj = cube();
  MeshSnapshot before = snapshotOf(&obj->mesh);
  select(obj, selKindEdge, {edgeOf(obj, 0, 1)});
  setAction(actionEdgeSelect, selKindEdge);
  bevel3dEdgeCallback();
  ASSERT_EQ(edit3d.action, actionEdgeBevel);
  EXPECT_FLOAT_EQ(ed3ddrawEdgeBevelGetPercentage(), 50);
  const struct {
    int x;
    float percentage;
  } drags[] = {
      {70, 60},        {400, 0},
      {-300, 100},     {130, 90},
      {69, 100},                               // a third of a percent past 100 stops at 100
      {399, 1.0f / 3},                         // a third of a percent above 0 stays
      {400, 0},        {130, 0},               // dragged right from 0 it stays 0
      {-200, 100},     {101, 100 - 1.0f / 3},  // a third below 100 stays
  };
  recordStatusTexts(draw_);
  for (const auto &d : drags) {
    panel.clear();
    statusTexts().clear();
    drag(100, 100, d.x, 100);
    EXPECT_EQ(statusTexts(), (std::vector<std::string>{"Bevel tool", "Bevel tool"})) << d.x;
    EXPECT_NEAR(ed3ddrawEdgeBevelGetPercentage(), d.percentage, 1e-4) << d.x;
    ASSERT_FALSE(panel.empty()) << d.x;
    EXPECT_NEAR(panel.back(), d.percentage, 1e-4) << d.x;
  }
  expectSound(&obj->mesh, true);
  EXPECT_EQ(logLines().front(), "bevel edge");
  EXPECT_EQ(logLines().back(), "edge: bevel");
  EXPECT_EQ(undoLabels(), std::vector<std::string>{"Bevel edge"});
  edit3dUndo(1);
  EXPECT_TRUE(bevels().empty()) << "the undo ran the bevel's clean-up";
  EXPECT_TRUE(snapshotOf(&sceneObjects()[0]->mesh) == before);
}

TEST_F(EdgeTools, ABevelOfAMirroredObjectKeepsItsPlaneOnTheVerticesThatSpannedIt) {
  // the plane through vertex 0 and vertex 1, the ends of the bevelled edge,
  // and vertex 7; an object of another kind keeps its parameters as they are
  for (int kind : {CSG_SYMMETRICAL, CSG_SYMMETRICAL_SDS, CSG_MESH}) {
    edit3dFreeScene(&edit3d);
    editObj3dDef *obj = cube();
    obj->csg3d.id = kind;
    const int plane[3] = {0, 7, 1};
    for (int k = 0; k < 3; k++) obj->csg3d.intParams[13 + k] = plane[k];
    const vector3d was[3] = {at(obj, 0), at(obj, 7), at(obj, 1)};
    select(obj, selKindEdge, {edgeOf(obj, 0, 1)});
    setAction(actionEdgeSelect, selKindEdge);
    bevel3dEdgeCallback();
    ASSERT_EQ(edit3d.action, actionEdgeBevel);
    EXPECT_EQ(obj->csg3d.id, kind);
    const int *index = &obj->csg3d.intParams[13];
    if (kind == CSG_MESH) {
      EXPECT_EQ(std::vector<int>(index, index + 3), (std::vector<int>{0, 7, 1}));
      continue;
    }
    // 7 went down by the two ends below it
    EXPECT_EQ(index[1], 5) << kind;
    EXPECT_VEC(at(obj, index[1]), was[1].x, was[1].y, was[1].z);
    // each end that left the mesh gives way to a cap corner that starts on it
    ASSERT_EQ(bevels().size(), 1u);
    const linearVertexMoveArrayDef *moves = bevels()[0];
    for (int k : {0, 2}) {
      int from = -1;
      for (int i = 0; i < moves->nbMoves; i++)
        if (moves->moves[i].vertex == index[k]) from = i;
      ASSERT_GE(from, 0) << kind << " " << index[k];
      EXPECT_VEC(moves->moves[from].origin.local, was[k].x, was[k].y, was[k].z);
    }
  }
}

TEST_F(EdgeTools, ABevelCarriesTheMorphTargetsAndBonesOverToTheRenumberedVertices) {
  editObj3dDef *obj = cube();
  // a target moving vertices 7, 0 and 3 by their own displacements
  int named[3] = {7, 0, 3};
  listDef *vertices = NULL;
  for (int &v : named) addElemAtEnd(&vertices, &v);
  morph3dTargetDef *target = newMorph3dTarget(vertices, "Smile");
  freeList(&vertices);
  for (int i = 0; i < 3; i++) target->displacements[i].local = {(float)i, 0, 0};
  obj->morphTargets = (morph3dTargetDef **)gMalloc((int)sizeof(morph3dTargetDef *));
  obj->morphTargets[0] = target;
  obj->nbMorphTargets = 1;
  obj->bones = newBone3d(&obj->mesh);  // every vertex, weight 1
  obj->bones->weights[5] = 0.5f;       // vertex 5's weight, to see it travel
  const vector3d was7 = at(obj, 7), was3 = at(obj, 3), was5 = at(obj, 5);
  select(obj, selKindEdge, {edgeOf(obj, 0, 1)});
  setAction(actionEdgeSelect, selKindEdge);
  bevel3dEdgeCallback();
  ASSERT_EQ(edit3d.action, actionEdgeBevel);
  // vertex 0 left the mesh, and its entry with it; 7 and 3 moved down by two
  ASSERT_EQ(target->nbVertices, 2);
  EXPECT_VEC(at(obj, target->vertexIndexes[0]), was7.x, was7.y, was7.z);
  EXPECT_VEC(at(obj, target->vertexIndexes[1]), was3.x, was3.y, was3.z);
  EXPECT_VEC(target->displacements[1].local, 2, 0, 0);
  const bone3dDef *root = obj->bones;
  ASSERT_EQ(root->nbVertices, 6);
  for (int i = 0; i < root->nbVertices; i++) {
    EXPECT_EQ(root->vertexIndexes[i], i);
    EXPECT_EQ(root->weights[i], i == 3 ? 0.5f : 1.0f) << i;
  }
  EXPECT_VEC(at(obj, 3), was5.x, was5.y, was5.z);
}

TEST_F(EdgeTools, ABevelWithoutAnEdgeSelectedChangesNothing) {
  editObj3dDef *obj = cube();
  setAction(actionEdgeSelect, selKindEdge);
  edit3dEmptySelection(&edit3d);
  auto before = snapshotOf(&obj->mesh);
  EXPECT_EQ(bevel3dEdgeCallback(), 1);
  EXPECT_TRUE(snapshotOf(&obj->mesh) == before);
  EXPECT_TRUE(logLines().empty());
  EXPECT_TRUE(undoLabels().empty());
  EXPECT_TRUE(bevels().empty());
}

TEST_F(EdgeTools, BevelsMadeInTheBevelToolWaitForTheDragWhichDrivesThemAll) {
  editObj3dDef *obj = cube();
  select(obj, selKindEdge, {edgeOf(obj, 0, 1)});
  setAction(actionEdgeSelect, selKindEdge);
  bevel3dEdgeCallback();
  // the far edge 6-7, which the first bevel renumbered
  int far6 = vertexAt(obj, -20, 20, 20), far7 = vertexAt(obj, 20, 20, 20);
  select(obj, selKindEdge, {edgeOf(obj, far6, far7)});
  bevel3dEdgeCallback();
  ASSERT_EQ(edit3d.action, actionEdgeBevel);
  EXPECT_EQ(logLines(), (std::vector<std::string>{"bevel edge", "bevel edge"}));
  EXPECT_EQ(undoLabels(), (std::vector<std::string>{"Bevel edge", "Bevel edge"}));
  // both caps as they were made, half way, and no factor applied yet
  ASSERT_EQ(bevels().size(), 2u);
  for (const linearVertexMoveArrayDef *moves : bevels()) EXPECT_EQ(moves->factor, 0);
  EXPECT_FLOAT_EQ(ed3ddrawEdgeBevelGetPercentage(), 50);
  for (vector3d corner : {vector3d{-20, 0, -20}, {20, -20, 0}, {-20, 20, 0}, {20, 0, 20}})
    EXPECT_NE(vertexAt(obj, corner.x, corner.y, corner.z), -1) << corner.x << " " << corner.y << " " << corner.z;
  // a drag of 30 pixels to the left widens both caps to 60 percent
  drag(100, 100, 70, 100);
  for (vector3d corner : {vector3d{-20, 4, -20},
                          {-20, -20, 4},
                          {20, 4, -20},
                          {20, -20, 4},  // edge 0-1
                          {-20, -4, 20},
                          {-20, 20, -4},
                          {20, -4, 20},
                          {20, 20, -4}})  // edge 6-7
    EXPECT_NE(vertexAt(obj, corner.x, corner.y, corner.z), -1) << corner.x << " " << corner.y << " " << corner.z;
  expectSound(&obj->mesh, true);
  // leaving the tool frees them all
  edit3d.allocatedFree();
  EXPECT_TRUE(bevels().empty());
}

// An extrusion the object cannot take leaves it as it was and says so; a
// selection naming no edge has nothing to extrude and nothing to say.
TEST_F(EdgeTools, AnExtrusionTheObjectCannotTakeIsToldButNoEdgeIsNotTooManyFaces) {
  std::vector<std::string> &shown = recordWarnings();
  editObj3dDef *obj = cube();
  select(obj, selKindEdge, {obj->mesh.nbSegments});
  setAction(actionEdgeSelect, selKindEdge);
  extrude3dEdgeCallback();
  EXPECT_EQ(shown, std::vector<std::string>{});
  EXPECT_EQ(logLines(), std::vector<std::string>{"edge : extrude egdes"});
  select(obj, selKindEdge, {edgeOf(obj, 0, 1)});
  setAction(actionEdgeSelect, selKindEdge);
  {
    // the cube's 8 vertices and the 4 of one strip's two columns, one byte short
    BlockLimit limit(12 * (long long)sizeof(point3dDef) - 1);
    extrude3dEdgeCallback();
  }
  EXPECT_EQ(shown, std::vector<std::string>{
                       "Extrude: The object has too many faces to extrude the edges: it is left as it was."});
  EXPECT_EQ(obj->mesh.nbPoints, 8);
  EXPECT_EQ(obj->mesh.nbFaces, 6);
}

// An edge the object cannot take, or cannot give up, is told where the
// user asked for it, and the mesh is left as it was.
TEST_F(EdgeTools, AnEdgeAddedOrRemovedPastOneBlockIsToldAndTheMeshKept) {
  std::vector<std::string> &shown = recordWarnings();
  editObj3dDef *obj = cube();
  MeshSnapshot before = snapshotOf(&obj->mesh);
  select(obj, selKindEdge, {edgeOf(obj, 0, 1)});
  setAction(actionEdgeSelect, selKindEdge);
  {
    // the two squares' corners, each with a texture position, one byte short
    BlockLimit limit(8 * (long long)sizeof(texturePosDef) - 1);
    del3dEdgeCallback();
  }
  EXPECT_EQ(shown, std::vector<std::string>{
                       "Remove edge: The faces of the edge are too large to merge: the object is left as it was."});
  EXPECT_TRUE(snapshotOf(&obj->mesh) == before);
  shown.clear();
  // the split face's corners (the square's and the diagonal's second end),
  // then the mesh's faces grown by one, each one byte short
  for (long long bytes : {5 * (long long)sizeof(int) - 1, 7 * (long long)sizeof(face3dDef) - 1}) {
    SCOPED_TRACE(bytes);
    shown.clear();
    select(obj, selKindEdge, {0});
    add3dEdgeCallback();
    press(180, 220);   // vertex 0
    dragTo(221, 181);  // vertex 3, across face -z
    {
      BlockLimit limit(bytes);
      release(221, 181);
    }
    EXPECT_EQ(shown,
              std::vector<std::string>{"Add edge: The object has too many faces to split one: it is left as it was."});
    EXPECT_TRUE(snapshotOf(&obj->mesh) == before);
  }
}

TEST_F(EdgeTools, AnExtrusionIsMadeOneUnitOutAndOnlyItsDragAppliesAFactor) {
  editObj3dDef *obj = cube();
  select(obj, selKindEdge, {edgeOf(obj, 0, 1)});
  setAction(actionEdgeSelect, selKindEdge);
  extrude3dEdgeCallback();  // without a display the dialog gives its preset "1"
  ASSERT_EQ(edit3d.action, actionEdgeBorder);
  EXPECT_EQ(logLines(), std::vector<std::string>{"edge : extrude egdes"});
  EXPECT_EQ(undoLabels(), std::vector<std::string>{"Extrude edge"});
  ASSERT_NE(ed3dEdgeDrag.moves, nullptr);
  EXPECT_EQ(ed3dEdgeDrag.moves->factor, 0) << "no factor applied before the drag";
  // the new vertices at the edge's ends to the strip's top row, as far out
  // as the factor the strip stands at
  auto topRow = [&](float distance) {
    int count = 0;
    for (int v = 8; v < obj->mesh.nbPoints; v++) {
      vector3d p = at(obj, v);
      float dx = fabsf(p.x) - 20, dy = p.y + 20, dz = p.z + 20;
      count += fabsf(sqrtf(dx * dx + dy * dy + dz * dz) - distance) < 1e-4f;
    }
    return count;
  };
  EXPECT_EQ(obj->mesh.nbPoints, 12);
  EXPECT_EQ(topRow(1), 2);
  drag(100, 100, 110, 100);  // 10 pixels to the right: factor 2
  EXPECT_EQ(ed3dEdgeDrag.moves->factor, 2);
  EXPECT_EQ(topRow(2), 2);
  expectSound(&obj->mesh, false);
}

TEST_F(EdgeTools, OpeningAlongEdgesStartsAtFactorOneAndEveryPressStartsThereAgain) {
  const struct {
    int (*start)(void);
    int action;
    bool closed;
  } tools[] = {{double3dEdgeCallback, actionEdgeDouble, true},
               {triple3dEdgeCallback, actionEdgeTriple, true},
               {hole3dEdgeCallback, actionEdgeHole, false}};
  for (const auto &t : tools) {
    edit3dFreeScene(&edit3d);
    undo3dEmptyRing(&edit3d);
    editObj3dDef *obj = cube();
    // a chain of two edges of the front face
    select(obj, selKindEdge, {edgeOf(obj, 0, 1), edgeOf(obj, 1, 3)});
    setAction(actionEdgeSelect, selKindEdge);
    t.start();
    ASSERT_EQ(edit3d.action, t.action);
    ASSERT_NE(ed3dEdgeDrag.moves, nullptr);
    EXPECT_FLOAT_EQ(ed3dEdgeDrag.factor, 1);
    recordStatusTexts(draw_);
    drag(100, 100, 110, 100);
    EXPECT_FLOAT_EQ(ed3dEdgeDrag.factor, 2);
    EXPECT_EQ(statusTexts(), (std::vector<std::string>{"Move by:\nd=2", "Edge tool"}));
    send(grEvButtonDown, 100, 100);
    send(grEvDrag, 95, 100);
    send(grEvButtonUp, 95, 100);
    EXPECT_FLOAT_EQ(ed3dEdgeDrag.factor, 0.5f) << "measured from 1 again";
    expectSound(&obj->mesh, t.closed);
    EXPECT_EQ(undoLabels(), std::vector<std::string>{"Double edges"});
    EXPECT_EQ(logLines().front(), "edge : egde to face");
    EXPECT_EQ(logLines().back(), "edge: end tool");
    ed3ddrawEdgeResetDrag();
  }
  // edges that touch no other selected edge open nothing: no step is left
  edit3dFreeScene(&edit3d);
  undo3dEmptyRing(&edit3d);
  editObj3dDef *obj = cube();
  select(obj, selKindEdge, {edgeOf(obj, 0, 1)});
  double3dEdgeCallback();
  EXPECT_EQ(edit3d.action, actionEdgeSelect);
  EXPECT_TRUE(undoLabels().empty());
}

TEST_F(EdgeTools, TheEdgePopupListsItsToolsAndRemovesAnEdgeWithOneUndoStep) {
  // the test window registered while the test runs
  struct Registered {
    grWindowDef *window;
    explicit Registered(grWindowDef *w) : window(w) { addElem(&grWindowList, w); }
    ~Registered() { delElem(&grWindowList, window); }
  };
  window_.id = 42;
  Registered registered(&window_);
  editObj3dDef *obj = cube();
  MeshSnapshot before = snapshotOf(&obj->mesh);
  // a projector maps the higher of the edge's faces and the last face
  const segmentDef &edge = obj->mesh.segments[edgeOf(obj, 0, 1)];
  int sides[2] = {(int)(edge.face1 - obj->mesh.faces), (int)(edge.face2 - obj->mesh.faces)};
  int low = std::min(sides[0], sides[1]), high = std::max(sides[0], sides[1]);
  ASSERT_LT(high, 5);
  textureProjectionDef *projector = projectorOn(obj, {high, 5});
  select(obj, selKindEdge, {edgeOf(obj, 0, 1)});
  setAction(actionEdgeSelect, selKindEdge);
  send(grEvButton2Down, 50, 50);
  popupMenuDef *popup = window_.popup;
  ASSERT_NE(popup, nullptr);
  std::vector<std::string> texts;
  for (int i = 0; i < popup->nbItems; i++) texts.push_back(popup->items[i].text ? popup->items[i].text : "-");
  EXPECT_EQ(texts, (std::vector<std::string>{"View", "-", "Select edges tool", "Select edges by rectangle tool", "-",
                                             "Move edges tool", "Add edge tool", "Del edges tool", "Bevel edges tool",
                                             "-", "Select connected edges", "Select connected faces",
                                             "Select connected vertices"}));
  popup->current = 5;
  popup->items[5].callback(popup);
  EXPECT_EQ(edit3d.action, actionEdgeMove);
  popup->current = 7;
  popup->items[7].callback(popup);
  EXPECT_EQ(obj->mesh.nbFaces, 5);
  EXPECT_EQ(edgeOf(obj, 0, 1), -1);
  expectSound(&obj->mesh, true);
  EXPECT_EQ(edit3d.action, actionEdgeSelect);
  // the merged face keeps the lower index, the last face moved down
  EXPECT_EQ(mapped(projector), (std::vector<int>{low, 4}));
  EXPECT_EQ(undoLabels(), std::vector<std::string>{"Remove edge"});
  EXPECT_EQ(logLines(), std::vector<std::string>{"edge: remove edge, nu vertices= (0, 1, 0)"});
  edit3dUndo(1);
  EXPECT_TRUE(snapshotOf(&sceneObjects()[0]->mesh) == before);
  // the bevel and the edge paths open the same popup, also without a selection
  edit3dEmptySelection(&edit3d);
  for (int action : {actionEdgeBevel, actionEdgeDouble, actionEdgeBorder}) {
    setAction(action, selKindEdge);
    window_.popup = nullptr;
    send(grEvButton2Down, 50, 50);
    ASSERT_NE(window_.popup, nullptr) << action;
    EXPECT_EQ(window_.popup->nbItems, 13) << action;
  }
}
