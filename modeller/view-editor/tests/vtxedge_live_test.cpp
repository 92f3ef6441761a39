// The vertex and edge tools in four 3D views of a window on the real port
// layer, headless, driven by injected mouse and keys: rubber-band selecting
// the left vertices of a cube, the move tool chosen from the vertex popup
// and a drag, a position typed into the "Vertex Position" dialog for the
// first of the selected vertices (the others dropped, one undo step, an
// unreadable field left as it was, the faces around given their new planes
// and the object its new bounds at once), a plane picked through three vertices
// and a vertex moved parallel to it in the side view, an edge added across
// a face, a vertex inserted on an edge, a vertex bevelled and a typed
// position of the move tool splitting the faces it bends, admesh judging
// the mesh closed and outward after each change of its faces; an edge
// extrusion whose undo step is in the ring while its dialog asks the
// steps; a translation typed in the normal tool keeping its part along the
// picked normal. A picture of every stage is saved beside the test for people to
// look at. The test window's keys stand in for the toolboxes: 'p' starts
// plane picking by three vertices, 'o' is its Ok, 'e' the add-edge tool,
// 'a' the add-vertex tool, 'b' the vertex bevel, 'x' the edge extrusion.

#include <algorithm>
#include <fstream>
#include <string>

#include "3dededge.h"
#include "3dedfacs.h"
#include "3dedobj.h"
#include "3dedplan.h"
#include "3dedvtx.h"
#include "action3d.h"
#include "facesnap.h"
#include "livetest.h"
#include "liveviews.h"
#include "meshtest.h"
#include "modlog.h"
#include "peer.h"
#include "rc.h"
#include "tempdir.h"
#include "undo3d.h"

using namespace livetest;
using namespace liveviews;

namespace {

// The test window's keys: the toolboxes' buttons.
int toolKeys(int key) {
  switch (key) {
    case grKeyEscape: return -1;
    case 'p':
      ed3ddrawVertexPlanePickStart(actionVertexParallelPick);
      edit3d.action = actionPlanePick3Vtx;
      return 1;
    case 'o': ed3ddrawVertexPlanePickDone(); return 1;
    case 'e': add3dEdgeCallback(); return 1;
    case 'a':
      // another tool chosen: the main window runs the clean-up of the one
      // in progress (the add-edge tool gives its selection back)
      if (edit3d.allocatedSet && edit3d.allocatedFree) edit3d.allocatedFree();
      edit3d.allocatedSet = 0;
      edit3d.allocatedFree = NULL;
      edit3d.selectKind = selKindVertex;
      edit3d.action = actionVertexAdd;
      return 1;
    case 'b': bevel3dVertexCallback(); return 1;
    case 'x': extrude3dEdgeCallback(); return 1;
    default: return 0;
  }
}

// The faces whose normal or distance differ from those recomputed from their
// corners: planes left behind by a change of the vertices.
int stalePlanes(const obj3dDef *mesh) {
  obj3dDef *copy = dupObj3d(mesh);
  initObj3dNormal(copy);
  int stale = 0;
  for (int f = 0; f < mesh->nbFaces; f++) {
    const vector3d &n = mesh->faces[f].normal.local, &m = copy->faces[f].normal.local;
    stale += fabsf(n.x - m.x) > 1e-5f || fabsf(n.y - m.y) > 1e-5f || fabsf(n.z - m.z) > 1e-5f ||
             fabsf(mesh->faces[f].D - copy->faces[f].D) > 1e-3f;
  }
  freeObj3d(copy);
  return stale;
}

// Replaces the text of the focused field of a dialog and moves to the next.
void replaceField(BWindow *dialog, const char *text) {
  retype(dialog, 12, text);
  test_kit::TypeKey(dialog, server::kRawTab);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
}

// The live views with the modeller log opened in a folder of the test's own.
class VertexEdgeLive : public LiveViewsTest {
 protected:
  void SetUp() override {
    LiveViewsTest::SetUp();
    savedResource_ = edit3dResource;
    edit3dResource = newResourceTable(8);
    resourceTableAddElem(edit3dResource, newStringResource("logFile", dir_.path().c_str()));
    initModelerLogFile();
  }
  // A centred cube of side 80 in the vertex tools, nothing selected, with
  // the vertex tool action active.
  static editObj3dDef *cubeInVertexTool(int action) {
    ed3ddrawVtxResetDrag();
    ed3ddrawVtxRegister();
    editObj3dDef *cube = modelerNewObj3d(&edit3d, 1, "Cube", centredCube(40));
    edit3dEmptySelection(&edit3d);
    edit3d.selectKind = selKindVertex;
    edit3d.action = action;
    return cube;
  }
  void TearDown() override {
    closeModelerLogFile();
    freeResourceTable(edit3dResource);
    edit3dResource = savedResource_;
    LiveViewsTest::TearDown();
  }
  std::vector<std::string> logLines() {
    std::ifstream in(dir_.file("modeler.log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  testsupport::TempDir dir_;
  resourceTableDef *savedResource_ = nullptr;
};

TEST_F(VertexEdgeLive, SelectDragTypePickAPlaneAddAnEdgeAndAVertexAndBevel) {
  REQUIRE_TOOL("admesh", "admesh");
  ed3ddrawVtxResetDrag();
  ed3ddrawEdgeResetDrag();
  ed3ddrawPlanResetDrag();
  ed3ddrawVtxRegister();
  ed3ddrawEdgeRegister();
  ed3ddrawPlanRegister();
  obj3dDef *cubeMesh = centredCube(40);
  editObj3dDef *cube = modelerNewObj3d(&edit3d, 1, "Cube", cubeMesh);
  edit3dEmptySelection(&edit3d);
  edit3d.selectKind = selKindVertex;
  edit3d.action = actionVertexRectSelect;
  addElem(&edit3d.selection, newSelected3d(cube));

  std::vector<int> banded, afterPlane;
  vector3d dragged[4], typed{}, parallel{};
  int actionAfterPlane = -1, edgeFaces = 0, addedPoints = 0, bevelFaces = 0;
  AdmeshReport edgeJudged, addJudged, bevelJudged, typedJudged;
  vector3d typedCorner{}, typedMax{};
  std::vector<int> typedSelection;
  int typedVertexSteps = 0;
  std::string typedLabel;
  float typedRadius = 0, freshRadius = -1;
  int facesBeforeTyped = 0, stepsBeforeTyped = 0, typedFaces = 0, typedSteps = 0, typedStale = -1;
  runViews("Vertex tools", toolKeys, [&](BWindow *w) {
    savePicture(w, "vertices_start.png");
    // the left vertices (x = -40 at pixel 160 of view 1)
    dragIn(w, 140, 100, 180, 300);
    banded = selectedIndexes();
    savePicture(w, "vertices_banded.png");
    choosePopupItem(w, 300, 300, 6);  // "Move vertices tool"
    dragIn(w, 160, 240, 140, 240);    // all four 20 to the left
    for (int i = 0; i < 4; i++) dragged[i] = cube->mesh.points[2 * i].local;
    savePicture(w, "vertices_moved.png");
    // vertex 1 joins the left ones at the front with Shift; its position
    // typed: x 50, y kept, z unreadable
    choosePopupItem(w, 300, 300, 2);  // "Select vertices tool"
    const uint32 shift = B_SHIFT_KEY | B_LEFT_SHIFT_KEY;
    test_kit::SetModifiers(shift);
    test_kit::MouseMove(w, at(240, 240), shift);
    test_kit::Click(w, at(240, 240), B_PRIMARY_MOUSE_BUTTON, shift);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    test_kit::SetModifiers(0);
    int stepsBeforeVertexTyped = edit3d.undoCount;
    typeKey(w, "m");
    BWindow *ask = dialog("Vertex Position");
    ASSERT_NE(ask, nullptr);
    replaceField(ask, "50");
    test_kit::TypeKey(ask, server::kRawTab);
    replaceField(ask, "abc");
    test_kit::Click(ask, at(150, 117));  // Ok
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    typed = cube->mesh.points[1].local;
    typedStale = stalePlanes(&cube->mesh);
    typedSelection = selectedIndexes();
    typedVertexSteps = edit3d.undoCount - stepsBeforeVertexTyped;
    typedLabel = edit3d.undoRing[(edit3d.undoFirst + edit3d.undoCount - 1) % UNDO_LEVELS].label;
    typedMax = cube->max.local;
    obj3dDef *sphere = dupObj3d(&cube->mesh);
    initObj3dBoundingSphere(sphere);
    typedRadius = cube->mesh.sphereRadii[0];
    freshRadius = sphere->sphereRadii[0];
    freeObj3d(sphere);
    savePicture(w, "vertices_typed.png");
    // vertex 2 moved parallel to the plane through vertices 0, 1 and 2
    clickIn(w, 140, 160);
    typeKey(w, "p");
    clickIn(w, 250, 240);  // vertex 1 (vertex 0 is the first pick)
    clickIn(w, 140, 160);  // vertex 2
    typeKey(w, "o");
    actionAfterPlane = edit3d.action;
    afterPlane = selectedIndexes();
    // view 2 looks along +x: vertex 2 (z = -40, y = 40) at (578, 160)
    dragIn(w, SIDE + 160, 160, SIDE + 180, 150);
    parallel = cube->mesh.points[2].local;
    savePicture(w, "vertices_parallel.png");
    // an edge across the front face, from vertex 0 to vertex 3
    typeKey(w, "e");
    dragIn(w, 140, 240, 240, 160);
    edgeFaces = cube->mesh.nbFaces;
    edgeJudged = admeshReport(&cube->mesh);
    savePicture(w, "vertices_edge.png");
    // a vertex on the top edge of the front face
    typeKey(w, "a");
    clickIn(w, 190, 155);
    addedPoints = cube->mesh.nbPoints;
    addJudged = admeshReport(&cube->mesh);
    savePicture(w, "vertices_added.png");
    // vertex 1 bevelled, widened to 60 percent
    edit3d.action = actionVertexSelect;
    clickIn(w, 250, 240);
    typeKey(w, "b");
    dragIn(w, 300, 300, 270, 300);
    bevelFaces = cube->mesh.nbFaces;
    bevelJudged = admeshReport(&cube->mesh);
    savePicture(w, "vertices_bevelled.png");
    // the move tool's typed position: the far top-left corner to z = 0,
    // out of the planes of its faces, which become triangles
    choosePopupItem(w, 300, 300, 2);  // "Select vertices tool"
    clickIn(w, 140, 160);
    choosePopupItem(w, 300, 300, 6);  // "Move vertices tool"
    facesBeforeTyped = cube->mesh.nbFaces;
    stepsBeforeTyped = edit3d.undoCount;
    test_kit::TypeKey(w, server::kRawEnter);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    ask = dialog("Vertex Position");
    ASSERT_NE(ask, nullptr);
    test_kit::TypeKey(ask, server::kRawTab);
    test_kit::TypeKey(ask, server::kRawTab);
    replaceField(ask, "0");
    test_kit::Click(ask, at(150, 117));  // Ok
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    typedCorner = cube->mesh.points[((selected3dDef *)edit3d.selection->element)->index].local;
    typedFaces = cube->mesh.nbFaces;
    typedSteps = edit3d.undoCount - stepsBeforeTyped;
    typedJudged = admeshReport(&cube->mesh);
    savePicture(w, "vertices_typed_move.png");
  });

  EXPECT_EQ(banded, (std::vector<int>{0, 2, 4, 6}));
  for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(dragged[i].x, -60) << 2 * i;
  EXPECT_FLOAT_EQ(typed.x, 50);
  EXPECT_FLOAT_EQ(typed.y, -40);
  EXPECT_FLOAT_EQ(typed.z, -40) << "an unreadable answer keeps the coordinate";
  EXPECT_EQ(typedStale, 0) << "the side face bent by the typed vertex takes its new plane at once";
  EXPECT_EQ(typedSelection, std::vector<int>{1}) << "typing drops all entries but the first";
  EXPECT_EQ(typedVertexSteps, 1);
  EXPECT_EQ(typedLabel, "Move vertex");
  EXPECT_FLOAT_EQ(typedMax.x, 50) << "the object's corner follows the typed vertex";
  EXPECT_FLOAT_EQ(typedRadius, freshRadius) << "the bounding sphere follows the typed vertex";
  EXPECT_EQ(actionAfterPlane, actionVertexMoveParallel);
  EXPECT_EQ(afterPlane, std::vector<int>{2});
  // the drag of 20 along z and 10 along y keeps only y
  EXPECT_FLOAT_EQ(parallel.x, -60);
  EXPECT_FLOAT_EQ(parallel.y, 50);
  EXPECT_FLOAT_EQ(parallel.z, -40);
  EXPECT_EQ(edgeFaces, 7);
  EXPECT_ADMESH_CLOSED_OUTWARDS(edgeJudged);
  EXPECT_EQ(addedPoints, 9);
  EXPECT_ADMESH_CLOSED_OUTWARDS(addJudged);
  EXPECT_GT(bevelFaces, 7);
  EXPECT_ADMESH_CLOSED_OUTWARDS(bevelJudged);
  EXPECT_FLOAT_EQ(ed3ddrawVertexBevelGetPercentage(), 60);
  EXPECT_FLOAT_EQ(typedCorner.x, -60);
  EXPECT_FLOAT_EQ(typedCorner.y, 40);
  EXPECT_FLOAT_EQ(typedCorner.z, 0);
  EXPECT_GT(typedFaces, facesBeforeTyped) << "the faces around it split into triangles";
  EXPECT_EQ(typedSteps, 1);
  EXPECT_ADMESH_CLOSED_OUTWARDS(typedJudged);
  ed3ddrawVtxResetDrag();
}

TEST_F(VertexEdgeLive, APositionTypedForVertexZeroOfAPrimitiveMakesItAnEditedMesh) {
  editObj3dDef *cube = cubeInVertexTool(actionVertexSelect);
  addElem(&edit3d.selection, newSelected3d(cube));  // vertex 0
  uint32 onNewEdge = 0, background = 0;
  runViews("Typed vertex 0", toolKeys, [&](BWindow *w) {
    test_kit::MouseMove(w, at(300, 300));
    typeKey(w, "m");
    BWindow *ask = dialog("Vertex Position");
    ASSERT_NE(ask, nullptr);
    replaceField(ask, "-55");
    test_kit::Click(ask, at(150, 117));  // Ok
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    // view 1 shows the edge to vertex 1 from the new x (pixel 145) at once
    onNewEdge = test_kit::PixelAt(w, 150, 240);
    background = test_kit::PixelAt(w, 100, 100);
  });
  EXPECT_NE(onNewEdge, background) << "the views are redrawn with the vertex where it was typed";
  EXPECT_FLOAT_EQ(cube->mesh.points[0].local.x, -55);
  EXPECT_FLOAT_EQ(cube->mesh.points[0].local.y, -40);
  EXPECT_EQ(cube->csg3d.id, CSG_MESH) << "the cube is no longer rebuilt from its parameters";
  EXPECT_FLOAT_EQ(cube->center.local.x, -7.5f) << "the object's centre is the middle of its new box";
  std::vector<std::string> log = logLines();
  EXPECT_NE(std::find(log.begin(), log.end(), "vertex: move to  (-55, -40, -40)"), log.end());
}

TEST_F(VertexEdgeLive, ATranslationTypedInTheNormalToolMovesTheVerticesAlongThePlanesNormalOnly) {
  editObj3dDef *cube = cubeInVertexTool(actionVertexMoveNormal);
  edit3d.pickedPlaneNormal.local = {0, 0, 1};
  for (int v : {5, 4}) {
    selected3dDef *entry = newSelected3d(cube);
    entry->index = v;
    addElem(&edit3d.selection, entry);
  }
  int steps = edit3d.undoCount;
  runViews("Typed translation", toolKeys, [&](BWindow *w) {
    clickIn(w, 300, 300);
    test_kit::TypeKey(w, server::kRawEnter);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    BWindow *ask = dialog("Vertices Translation");
    ASSERT_NE(ask, nullptr);
    for (const char *d : {"1", "2", "3"}) replaceField(ask, d);
    test_kit::Click(ask, at(150, 117));  // Ok
    ASSERT_TRUE(test_kit::WaitUntilIdle());
  });
  // (1, 2, 3) keeps its part along z; the back face, bent, becomes two
  // triangles, every face has its new plane, and the object's centre is
  // that of the box grown by the vertices pushed out of it
  const float expected[3][3] = {{-40, -40, 43}, {40, -40, 43}, {-40, 40, 40}};
  for (int v = 0; v < 3; v++) {
    const vector3d &p = cube->mesh.points[4 + v].local;
    EXPECT_FLOAT_EQ(p.x, expected[v][0]) << v;
    EXPECT_FLOAT_EQ(p.y, expected[v][1]) << v;
    EXPECT_FLOAT_EQ(p.z, expected[v][2]) << v;
  }
  EXPECT_EQ(cube->mesh.nbFaces, 7);
  EXPECT_EQ(stalePlanes(&cube->mesh), 0);
  EXPECT_FLOAT_EQ(cube->center.local.z, 1.5f);
  EXPECT_EQ(edit3d.undoCount - steps, 1);
  std::vector<std::string> log = logLines();
  EXPECT_NE(std::find(log.begin(), log.end(), "vertex: move of  (0, 0, 3)"), log.end());
}

TEST_F(VertexEdgeLive, ANumberTypedAfterEnterIsClampedForEdgesAndVerticesAndRefusedForFacesAndANonNumberReadsZero) {
  ed3ddrawVtxResetDrag();
  ed3ddrawEdgeResetDrag();
  ed3ddrawFacsResetDrag();
  ed3ddrawVtxRegister();
  ed3ddrawEdgeRegister();
  ed3ddrawFacsRegister();
  // the cube has 12 edges, 8 vertices and 6 faces; every row starts with
  // entries 2 and 1 selected and ends with one entry
  const struct {
    int action;
    edit3dSelectKind kind;
    const char *title, *answer;
    int selected;
  } rows[] = {
      {actionEdgeSelect, selKindEdge, "Edge Selection", "-1", 0},  // below the range: the first
      {actionEdgeSelect, selKindEdge, "Edge Selection", "5", 5},
      {actionEdgeSelect, selKindEdge, "Edge Selection", "11", 11},
      {actionEdgeSelect, selKindEdge, "Edge Selection", "12", 11},  // past the end: the last
      {actionEdgeSelect, selKindEdge, "Edge Selection", "x", 0},    // not a number: 0
      {actionEdgeSelect, selKindEdge, "Edge Selection", "7th", 7},  // its leading number
      {actionVertexSelect, selKindVertex, "Vertex Selection", "-1", 0},
      {actionVertexSelect, selKindVertex, "Vertex Selection", "7", 7},
      {actionVertexSelect, selKindVertex, "Vertex Selection", "8", 7},
      {actionVertexSelect, selKindVertex, "Vertex Selection", "x", 0},
      {actionFaceSelect, selKindFace, "select Face", "-1", 2},  // outside the range: the face stays
      {actionFaceSelect, selKindFace, "select Face", "0", 0},
      {actionFaceSelect, selKindFace, "select Face", "5", 5},
      {actionFaceSelect, selKindFace, "select Face", "6", 2},
      {actionFaceSelect, selKindFace, "select Face", "x", 0},
  };
  editObj3dDef *cube = modelerNewObj3d(&edit3d, 1, "Cube", centredCube(40));
  std::vector<std::vector<int>> got;
  runViews("Typed numbers", toolKeys, [&](BWindow *w) {
    for (const auto &r : rows) {
      edit3dEmptySelection(&edit3d);
      edit3d.selectKind = r.kind;
      edit3d.action = r.action;
      for (int index : {1, 2}) {
        selected3dDef *entry = newSelected3d(cube);
        if (r.kind == selKindFace)
          entry->face = &cube->mesh.faces[index];
        else
          entry->index = index;
        addElem(&edit3d.selection, entry);
      }
      test_kit::MouseMove(w, at(300, 300));
      test_kit::TypeKey(w, server::kRawEnter);
      ASSERT_TRUE(test_kit::WaitUntilIdle());
      BWindow *ask = dialog(r.title);
      ASSERT_NE(ask, nullptr) << r.title;
      retype(ask, 1, r.answer);
      test_kit::TypeKey(ask, server::kRawEnter);
      ASSERT_TRUE(test_kit::WaitUntilIdle());
      std::vector<int> now;
      for (listDef *n = edit3d.selection; n; n = n->next) {
        const selected3dDef *entry = (const selected3dDef *)n->element;
        now.push_back(r.kind == selKindFace ? (int)(entry->face - cube->mesh.faces) : entry->index);
      }
      got.push_back(now);
    }
  });
  ASSERT_EQ(got.size(), std::size(rows));
  for (size_t i = 0; i < got.size(); i++)
    EXPECT_EQ(got[i], std::vector<int>{rows[i].selected}) << rows[i].title << " " << rows[i].answer;
}

TEST_F(VertexEdgeLive, AnEdgeExtrusionAsksItsStepsWithItsUndoStepAlreadyPushed) {
  ed3ddrawEdgeResetDrag();
  ed3ddrawEdgeRegister();
  editObj3dDef *cube = modelerNewObj3d(&edit3d, 1, "Cube", centredCube(40));
  edit3dEmptySelection(&edit3d);
  edit3d.selectKind = selKindEdge;
  edit3d.action = actionEdgeSelect;
  selected3dDef *entry = newSelected3d(cube);
  for (int e = 0; e < cube->mesh.nbSegments; e++) {
    const segmentDef &s = cube->mesh.segments[e];
    if (std::min(s.p1, s.p2) == 0 && std::max(s.p1, s.p2) == 1) entry->index = e;
  }
  addElem(&edit3d.selection, entry);
  std::vector<std::string> whileAsked;
  int points = 0, action = -1;
  runViews("Edge tools", toolKeys, [&](BWindow *w) {
    typeKey(w, "x");
    BWindow *ask = dialog("Extrude Edges");
    ASSERT_NE(ask, nullptr);
    // the dialog's loop holds the logic thread: the ring stays as it is
    for (int i = 0; i < edit3d.undoCount; i++)
      whileAsked.push_back(edit3d.undoRing[(edit3d.undoFirst + i) % UNDO_LEVELS].label);
    retype(ask, 1, "2");
    test_kit::TypeKey(ask, server::kRawEnter);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    points = cube->mesh.nbPoints;
    action = edit3d.action;
    savePicture(w, "edges_extruded.png");
  });
  EXPECT_EQ(whileAsked, std::vector<std::string>{"Extrude edge"});
  EXPECT_EQ(points, 8 + 2 * 3) << "two columns of two steps";
  EXPECT_EQ(action, actionEdgeBorder);
  ed3ddrawEdgeResetDrag();
}

}  // namespace
