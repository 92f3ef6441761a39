// The vertex tools and panels: the tools that only switch the action, the
// typed move (each (object, vertex) pair once, objects made edited meshes,
// undoable), deletion, merging and bevelling with pairs listed twice,
// "Rotate Vertices" judged by Eigen in double, the weight, the vertex
// number and position of "Sel. Vertices", and the new vertex. The mesh
// checker (corners in range, the edge list matching the faces, fresh face
// planes; closed meshes judged by admesh) runs after every operation.
#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <string>
#include <vector>

#include "3dedvtx.h"
#include "3dmdvtx.h"
#include "csg3d.h"
#include "grbutton.h"
#include "grinput.h"
#include "grradio.h"
#include "logcapture.h"
#include "meshtest.h"
#include "scenetest.h"
#include "toolframe.h"
#include "undo3d.h"
#include "typedinput.h"

// The tools link the views and so the port layer, whose logic entry is the
// program's; these tests never start the port.
int mainApp(int, char **) { return 0; }

// The panels are built once per program; they are released at its end,
// before the tracked allocator's report is read.
class PanelRelease : public ::testing::Environment {
 public:
  void TearDown() override { paramFreeVertices(); }
};
static ::testing::Environment *const panelRelease = ::testing::AddGlobalTestEnvironment(new PanelRelease);

class VertexPanelTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    ed3ddrawVtxResetDrag();
    vertex3dRegisterPanels();
    paramsFrameHooks.win3dUpdateParams = [] {
      calls().push_back("refresh");
      return 1;
    };
  }
  void TearDown() override {
    ed3ddrawVtxResetDrag();
    paramsFrameHooks = paramsFrameHooksDef{};
    SceneTest::TearDown();
  }

  // Selects vertices of objects, in this order (vertex selection).
  static void select(const std::vector<std::pair<editObj3dDef *, int>> &vertices) {
    edit3dEmptySelection(&edit3d);
    edit3d.selectKind = selKindVertex;
    for (auto it = vertices.rbegin(); it != vertices.rend(); ++it) {
      selected3dDef *entry = newSelected3d(it->first);
      entry->index = it->second;
      addElem(&edit3d.selection, entry);
    }
  }
  static std::vector<int> selectedIndexes() {
    std::vector<int> out;
    for (listDef *n = edit3d.selection; n; n = n->next) out.push_back(((selected3dDef *)n->element)->index);
    return out;
  }
  static std::vector<std::string> undoLabels() {
    std::vector<std::string> out;
    for (int i = 0; i < edit3d.undoCount; i++)
      out.push_back(edit3d.undoRing[(edit3d.undoFirst + i) % UNDO_LEVELS].label);
    return out;
  }
  // The cell at a row and column (from 0) of a built panel.
  template <typename T>
  static T *cell(paramsPanelId id, int row, int column) {
    paramsPanelDef *panel = paramsGetPanel(id);
    return (T *)panel->children[row * panel->grid.nbColumns + column];
  }
  static int tool(int entry) { return vertex3dFunc[entry].callback(nullptr); }

  // Corners in range, edges matching the faces, each face plane the one its
  // corners give; a closed mesh closed, oriented and so judged by admesh.
  static void expectSound(const obj3dDef *mesh, bool closed) {
    for (int f = 0; f < mesh->nbFaces; f++)
      for (int k = 0; k < mesh->faces[f].nbPoints; k++) {
        ASSERT_GE(mesh->faces[f].points[k], 0);
        ASSERT_LT(mesh->faces[f].points[k], mesh->nbPoints);
      }
    EXPECT_EQ(edgeProblems(mesh), "");
    obj3dDef *copy = dupObj3d(mesh);
    initObj3dNormal(copy);
    for (int f = 0; f < mesh->nbFaces; f++) {
      EXPECT_NEAR(mesh->faces[f].normal.local.x, copy->faces[f].normal.local.x, 1e-5) << "face " << f;
      EXPECT_NEAR(mesh->faces[f].normal.local.y, copy->faces[f].normal.local.y, 1e-5) << "face " << f;
      EXPECT_NEAR(mesh->faces[f].normal.local.z, copy->faces[f].normal.local.z, 1e-5) << "face " << f;
      EXPECT_NEAR(mesh->faces[f].D, copy->faces[f].D, 1e-3) << "face " << f;
    }
    freeObj3d(copy);
    if (!closed) return;
    Topology t = topologyOf(mesh);
    EXPECT_TRUE(t.closed && t.oriented);
    EXPECT_ADMESH_CLOSED_OUTWARDS(admeshReport(mesh));
  }
};

static Eigen::Vector3d toEigen(const vector3d &v) { return {v.x, v.y, v.z}; }

TEST_F(VertexPanelTest, ToolsThatOnlySwitchTheActionSetIt) {
  const struct {
    int entry;  // of vertex3dFunc, -1: normal3dFunc's Ok
    int action;
  } cases[] = {{0, actionVertexSelect}, {1, actionVertexRectSelect}, {2, actionVertexMove},
               {6, actionVertexAdd},    {11, actionVertexNormal},    {-1, actionVertexSelect}};
  for (const auto &c : cases) {
    edit3d.action = actionObjSelect;
    calls().clear();
    EXPECT_EQ(c.entry >= 0 ? tool(c.entry) : normal3dFunc[1].callback(nullptr), 1);
    EXPECT_EQ(edit3d.action, c.action) << c.entry;
    EXPECT_EQ(calls(), std::vector<std::string>{"changeAction"});
  }
  EXPECT_EQ(std::string(vertex3dFunc[12].key), "vtxBevel");
  EXPECT_EQ(std::string(normal3dFunc[1].tip), "Return to the vertex toolbox");
}

TEST_F(VertexPanelTest, GrabGivesANonPositiveRadiusTen) {
  // the bound itself is no radius; a radius below 1 or of 1 is one
  const struct { float radius, kept; } radii[] = {{-2, 10}, {3.5f, 3.5f}, {0, 10}, {0.5f, 0.5f}, {1, 1}};
  for (const auto &r : radii) {
    LogCapture log;
    edit3d.grabRadius = r.radius;
    tool(3);
    EXPECT_EQ(edit3d.grabRadius, r.kept) << r.radius;
    EXPECT_EQ(edit3d.action, actionVertexGrab);
    char line[64];
    snprintf(line, sizeof line, "vertex: grab radius=%g", r.kept);
    EXPECT_EQ(log.lines(), std::vector<std::string>{line}) << r.radius;
  }
  // the panel's radius is held at 0 and above
  ffvalInputDef *radius = cell<ffvalInputDef>(pnVertexGrab, 1, 1);
  commitTyped(radius, "-1");
  EXPECT_EQ(edit3d.grabRadius, 0);
}

TEST_F(VertexPanelTest, TheScalePanelsArrowsStepByFiveHundredths) {
  ffvalInputDef *factor = cell<ffvalInputDef>(pnScaleVertices, 1, 1);
  factor->value = 1;
  ffvalInputEvent(grEvKey, 0, 0, grKeyUp, factor);  // nothing is being scaled: only the value moves
  EXPECT_FLOAT_EQ(factor->value, 1.05f);
}

TEST_F(VertexPanelTest, ScaleAndRotateNeedTwoVertices) {
  editObj3dDef *cube = addObject(cubeAt(2, 0, 0, 0), "Cube");
  const struct {
    int entry, action;
    const char *undo;
  } cases[] = {{5, actionVertexScale, "Scale vertices"}, {4, actionVertexRotate, "rotate vertices"}};
  for (const auto &c : cases) {
    undo3dEmptyRing(&edit3d);
    select({{cube, 1}});
    tool(c.entry);
    EXPECT_EQ(edit3d.action, actionVertexSelect);
    EXPECT_TRUE(undoLabels().empty());
    select({{cube, 1}, {cube, 2}});
    tool(c.entry);
    EXPECT_EQ(edit3d.action, c.action);
    EXPECT_EQ(undoLabels(), std::vector<std::string>{c.undo});
  }
}

TEST_F(VertexPanelTest, TheTypedMoveMovesEachSelectedVertexOnce) {
  LogCapture log;
  editObj3dDef *a = addObject(cubeAt(2, 0, 0, 0), "A");
  editObj3dDef *b = addObject(cubeAt(2, 5, 0, 0), "B");
  std::vector<vector3d> beforeA, beforeB;
  for (int i = 0; i < 8; i++) beforeA.push_back(a->mesh.points[i].local), beforeB.push_back(b->mesh.points[i].local);
  // vertex 3 of A twice (as "Faces to vertices" lists a shared vertex),
  // vertex 7 of B, and an index that names no vertex
  select({{a, 3}, {b, 7}, {a, 3}, {a, 99}, {a, 0}});
  paramsGetPanel(pnMoveVertices);
  EXPECT_STREQ(cell<inputDef>(pnMoveVertices, 1, 1)->text, "0");
  snprintf(cell<inputDef>(pnMoveVertices, 1, 1)->text, GR_INPUT_SIZE, "1");
  snprintf(cell<inputDef>(pnMoveVertices, 2, 1)->text, GR_INPUT_SIZE, "abc");
  cell<inputDef>(pnMoveVertices, 3, 1)->text[0] = 0;
  buttonDef *proceed = cell<buttonDef>(pnMoveVertices, 4, 1);
  calls().clear();
  EXPECT_EQ(proceed->callback(proceed), 1);
  for (int i = 0; i < 8; i++) {
    vector3d da = a->mesh.points[i].local, db = b->mesh.points[i].local;
    EXPECT_EQ(da.x - beforeA[i].x, i == 3 || i == 0 ? 1 : 0) << i;
    EXPECT_EQ(db.x - beforeB[i].x, i == 7 ? 1 : 0) << i;
    EXPECT_EQ(da.y, beforeA[i].y);
    EXPECT_EQ(da.z, beforeA[i].z);
  }
  EXPECT_EQ(a->csg3d.id, CSG_MESH);
  EXPECT_EQ(b->csg3d.id, CSG_MESH);
  expectSound(&a->mesh, false);
  expectSound(&b->mesh, false);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"drop translate vertices : (1, 0, 0)"});
  EXPECT_EQ(undoLabels(), std::vector<std::string>{"Move vertices"});
  EXPECT_EQ(calls(), std::vector<std::string>{"refresh"});
  edit3dUndo(1);
  for (editObj3dDef *o : sceneObjects()) {
    const std::vector<vector3d> &before = std::string(o->csg3d.name) == "A" ? beforeA : beforeB;
    for (int i = 0; i < 8; i++) EXPECT_EQ(toEigen(o->mesh.points[i].local), toEigen(before[i]));
  }
}

TEST_F(VertexPanelTest, AMoveNoFloatHoldsReadsAsZeroAndLeavesTheVertexFinite) {
  editObj3dDef *a = addObject(cubeAt(2, 0, 0, 0), "A");
  const vector3d before = a->mesh.points[3].local;
  select({{a, 3}});
  paramsGetPanel(pnMoveVertices);
  const char *typed[3] = {"1e40", "2", "-inf"};
  for (int row = 0; row < 3; row++)
    snprintf(cell<inputDef>(pnMoveVertices, row + 1, 1)->text, GR_INPUT_SIZE, "%s", typed[row]);
  buttonDef *proceed = cell<buttonDef>(pnMoveVertices, 4, 1);
  proceed->callback(proceed);
  EXPECT_EQ(toEigen(a->mesh.points[3].local), toEigen(before) + Eigen::Vector3d(0, 2, 0));
}

TEST_F(VertexPanelTest, DeletionSeesAVertexListedTwiceOnce) {
  editObj3dDef *grid = addObject(gridMesh(3, 3), "Grid");
  // vertices 5 and 2 with 2 first in the list, 5 listed twice
  select({{grid, 2}, {grid, 5}, {grid, 5}});
  tool(7);
  EXPECT_EQ(grid->mesh.nbPoints, 14);
  EXPECT_EQ(selectedIndexes(), std::vector<int>{0});
  EXPECT_EQ(edit3d.action, actionVertexSelect);
  EXPECT_EQ(undoLabels(), std::vector<std::string>{"Remove vertices"});
  expectSound(&grid->mesh, false);
}

TEST_F(VertexPanelTest, MergeFollowsTheKeptVertexAsIndexesFall) {
  LogCapture log;
  editObj3dDef *grid = addObject(gridMesh(3, 3), "Grid");
  editObj3dDef *other = addObject(gridMesh(1, 1), "Other");
  // 7 kept; 3 (listed twice) then 9; a vertex of another object is left alone
  select({{grid, 7}, {grid, 3}, {other, 1}, {grid, 3}, {grid, 9}});
  tool(8);
  EXPECT_EQ(grid->mesh.nbPoints, 14);
  EXPECT_EQ(other->mesh.nbPoints, 4);
  EXPECT_EQ(selectedIndexes(), std::vector<int>{6});
  EXPECT_EQ(grid->csg3d.id, CSG_MESH);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"vertex: merge vertices, nu vertices= (7, 3, 0)",
                                                   "vertex: merge vertices, nu vertices= (6, 8, 0)"}));
  EXPECT_EQ(undoLabels(), std::vector<std::string>{"Merge vertices"});
  expectSound(&grid->mesh, false);
  // one vertex: the step alone
  tool(8);
  EXPECT_EQ(grid->mesh.nbPoints, 14);
  EXPECT_EQ(undoLabels().size(), 2u);
}

TEST_F(VertexPanelTest, TheBevelPanelPutsTheNewCornersAlongTheirEdges) {
  editObj3dDef *cube = addObject(cubeAt(10, 0, 0, 0), "Cube");
  select({{cube, 7}, {cube, 7}});
  tool(12);
  ASSERT_EQ(edit3d.action, actionVertexBevel);
  ffvalInputDef *percent = cell<ffvalInputDef>(pnBevelVertex, 1, 0);
  EXPECT_EQ(percent->value, 50);
  ASSERT_EQ(ed3dVtxDrag.nbBevels, 1);
  const linearVertexMoveArrayDef *moves = ed3dVtxDrag.bevels[0];
  ASSERT_EQ(moves->nbMoves, 3);
  percent->value = 40;
  percent->callback(percent);
  for (int k = 0; k < moves->nbMoves; k++) {
    const linearVertexMoveDef &m = moves->moves[k];
    Eigen::Vector3d expected = toEigen(m.origin.local) + 0.4 * toEigen(m.direction.local);
    EXPECT_LT((toEigen(cube->mesh.points[m.vertex].local) - expected).norm(), 1e-5);
  }
  // corners 40 % of the way from (10, 10, 10) to a neighbour
  EXPECT_EQ(cube->mesh.nbPoints, 10);
  expectSound(&cube->mesh, true);
  // typed into the input: held within 0 to 100, taken as typed just inside
  // either end; the arrows step by 1
  const struct {
    const char *typed;
    float shown;
  } typings[] = {{"150", 100}, {"-5", 0}, {"0.5", 0.5f}, {"99.5", 99.5f}};
  for (const auto &t : typings) {
    commitTyped(percent, t.typed);
    EXPECT_FLOAT_EQ(percent->value, t.shown) << t.typed;
    const linearVertexMoveDef &m = moves->moves[0];
    Eigen::Vector3d expected = toEigen(m.origin.local) + t.shown / 100 * toEigen(m.direction.local);
    EXPECT_LT((toEigen(cube->mesh.points[m.vertex].local) - expected).norm(), 1e-5) << t.typed;
  }
  percent->value = 40;
  ffvalInputEvent(grEvKey, 0, 0, grKeyUp, percent);
  EXPECT_FLOAT_EQ(percent->value, 41);
}

TEST_F(VertexPanelTest, TheBevelInputFollowsADragInAViewAndAFreshStart) {
  containerDef area{}, *savedArea = params;
  params = &area;
  editObj3dDef *cube = addObject(cubeAt(10, 0, 0, 0), "Cube");
  select({{cube, 7}});
  tool(12);
  ffvalInputDef *percent = cell<ffvalInputDef>(pnBevelVertex, 1, 0);
  // from the 50 of the start, 30 pixels to the left then 90 to the right
  grUserDef view{};
  ed3ddrawVertexBevelEv(grEvButtonDown, 100, 0, 0, (grObjDef *)&view);
  const struct {
    int x;
    float shown;
  } drags[] = {{70, 60}, {190, 20}};
  for (const auto &d : drags) {
    percent->reformat = 0;
    area.redraw = 0;
    ed3ddrawVertexBevelEv(grEvDrag, d.x, 0, 0, (grObjDef *)&view);
    EXPECT_FLOAT_EQ(percent->value, d.shown) << d.x;
    EXPECT_EQ(percent->reformat, 1) << d.x;
    EXPECT_EQ(area.redraw, 1) << d.x;
  }
  ed3ddrawVertexBevelEv(grEvButtonUp, 190, 0, 0, (grObjDef *)&view);
  // a bevel started from a view's popup shows its 50 too
  select({{cube, 0}});
  bevel3dVertexCallback();
  ASSERT_EQ(edit3d.action, actionVertexBevel);
  EXPECT_FLOAT_EQ(percent->value, 50);
  params = savedArea;
}

TEST_F(VertexPanelTest, MergingAMirroredObjectsVerticesTakesItsPlaneIndexesDown) {
  editObj3dDef *grid = addObject(gridMesh(3, 3), "Grid");
  grid->csg3d.id = CSG_SYMMETRICAL;
  int *plane = &grid->csg3d.intParams[13];
  plane[0] = 2, plane[1] = 5, plane[2] = 12;
  // 3 then 9 (8 by then) merged into 7
  select({{grid, 7}, {grid, 3}, {grid, 9}});
  tool(8);
  EXPECT_EQ(std::vector<int>(plane, plane + 3), (std::vector<int>{2, 4, 10}));
}

TEST_F(VertexPanelTest, RotateVerticesTurnsThemAboutTheirCentre) {
  editObj3dDef *cube = addObject(cubeAt(2, 1, 1, 1), "Cube");
  // the top face: vertices 4 to 7
  select({{cube, 4}, {cube, 5}, {cube, 6}, {cube, 7}});
  tool(4);
  radioDef *x = cell<radioDef>(pnRotateVertices, 1, 0), *y = cell<radioDef>(pnRotateVertices, 2, 0),
           *z = cell<radioDef>(pnRotateVertices, 3, 0);
  intInputDef *angle = cell<intInputDef>(pnRotateVertices, 5, 0);
  // no axis: nothing
  angle->value = 90;
  angle->callback(angle);
  EXPECT_EQ(undoLabels().size(), 1u);
  // the axes stay exclusive
  x->checked = 1;
  x->callback(x);
  z->checked = 1;
  z->callback(z);
  EXPECT_FALSE(x->checked);
  EXPECT_FALSE(y->checked);
  ASSERT_TRUE(z->checked);
  std::vector<Eigen::Vector3d> before;
  Eigen::Vector3d centre = Eigen::Vector3d::Zero();
  for (int i = 4; i < 8; i++) before.push_back(toEigen(cube->mesh.points[i].local)), centre += before.back() / 4;
  angle->value = 90;
  angle->callback(angle);
  Eigen::Matrix3d r = Eigen::AngleAxisd(M_PI / 2, Eigen::Vector3d::UnitZ()).toRotationMatrix();
  for (int i = 4; i < 8; i++)
    EXPECT_LT((toEigen(cube->mesh.points[i].local) - (r * (before[i - 4] - centre) + centre)).norm(), 1e-4) << i;
  EXPECT_EQ(undoLabels(), (std::vector<std::string>{"rotate vertices", "Rotate vertices"}));
  expectSound(&cube->mesh, true);
}

TEST_F(VertexPanelTest, SelVerticesTakesANumberAndAPositionOnlyInRange) {
  LogCapture log;
  editObj3dDef *cube = addObject(cubeAt(2, 0, 0, 0), "Cube");
  select({{cube, 1}});
  paramsPanelDef *panel = paramsGetPanel(pnVertex);
  inputDef *number = (inputDef *)panel->fields[pfSelRowText];
  const struct {
    const char *typed;
    int index;
  } numbers[] = {{"3", 3}, {"8", 3}, {"-1", 3}, {"4294967299", 3}, {"abc", 0}, {"7", 7}};
  for (const auto &n : numbers) {
    snprintf(number->text, GR_INPUT_SIZE, "%s", n.typed);
    number->changeCallback(number);
    EXPECT_EQ(selectedIndexes(), std::vector<int>{n.index}) << n.typed;
  }
  ffvalInputDef *x = (ffvalInputDef *)panel->fields[pfSelX], *y = (ffvalInputDef *)panel->fields[pfSelY],
                *z = (ffvalInputDef *)panel->fields[pfSelZ];
  x->value = 4, y->value = 5, z->value = 6;
  x->callback(x);
  EXPECT_EQ(toEigen(cube->mesh.points[7].local), Eigen::Vector3d(4, 5, 6));
  EXPECT_EQ(cube->csg3d.id, CSG_MESH);
  expectSound(&cube->mesh, false);
  // an index the refresh may show but that names no vertex changes nothing
  ((selected3dDef *)edit3d.selection->element)->index = 8;
  x->callback(x);
  EXPECT_EQ(cube->mesh.nbPoints, 8);
  std::vector<std::string> lines(6, "tools: down vertex num");
  lines.insert(lines.end(), 2, "tools: down vertex");
  EXPECT_EQ(log.lines(), lines);
}

TEST_F(VertexPanelTest, TheWeightIsStoredAsAByte) {
  editObj3dDef *cube = addObject(cubeAt(2, 0, 0, 0), "Cube");
  select({{cube, 2}});
  ffvalInputDef *weight = cell<ffvalInputDef>(pnWeightVertex, 1, 0);
  const struct {
    float typed;
    int stored;
  } cases[] = {{0.5f, 127}, {1, 255}, {40, 255}, {-3, 0}};
  for (const auto &c : cases) {
    weight->value = c.typed;
    weight->callback(weight);
    EXPECT_EQ(cube->mesh.points[2].weight, c.stored) << c.typed;
  }
  // typed into the input: the input holds 0 to 100, the weight 0 to 1
  const struct {
    const char *typed;
    float shown;
    int stored;
  } typings[] = {{"150", 100, 255}, {"-3", 0, 0}, {"0.4", 0.4f, 102}, {"0.95", 0.95f, 242}};
  for (const auto &t : typings) {
    commitTyped(weight, t.typed);
    EXPECT_FLOAT_EQ(weight->value, t.shown) << t.typed;
    EXPECT_EQ(cube->mesh.points[2].weight, t.stored) << t.typed;
  }
  weight->value = 0;
  ffvalInputEvent(grEvKey, 0, 0, grKeyUp, weight);  // a step of 1
  EXPECT_FLOAT_EQ(weight->value, 1);
  EXPECT_EQ(cube->mesh.points[2].weight, 255);
}

TEST_F(VertexPanelTest, ANewVertexJoinsTheMeshAloneAndUndoTakesItBack) {
  LogCapture log;
  editObj3dDef *cube = addObject(cubeAt(2, 0, 0, 0), "Cube");
  select({{cube, 2}, {cube, 4}});
  const vector3d p = {1, 2, 3};
  vertexAddNew(&p);
  ASSERT_EQ(cube->mesh.nbPoints, 9);
  EXPECT_EQ(toEigen(cube->mesh.points[8].local), Eigen::Vector3d(1, 2, 3));
  EXPECT_EQ(selectedIndexes(), std::vector<int>{8});
  EXPECT_EQ(edit3d.action, actionVertexSelect);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"vertex: new at  (1, 2, 3)"});
  expectSound(&cube->mesh, false);
  edit3dUndo(1);
  ASSERT_EQ(nbElem(edit3d.objects), 1);
  EXPECT_EQ(((editObj3dDef *)edit3d.objects->element)->mesh.nbPoints, 8);
}

TEST_F(VertexPanelTest, PlaneBoundMovesKeepTheSelectionWhileAPlaneIsPicked) {
  editObj3dDef *cube = addObject(cubeAt(2, 0, 0, 0), "Cube");
  const struct { int entry, pending; } cases[] = {{9, actionVertexParallelPick}, {10, actionVertexNormalPick}};
  for (const auto &c : cases) {
    freeListAndElems(&edit3d.savedSelection, freeSelectedElem);
    select({{cube, 2}, {cube, 4}});
    tool(c.entry);
    EXPECT_EQ(edit3d.pendingAction, c.pending);
    EXPECT_EQ(edit3d.action, actionPlanePickFace);
    EXPECT_EQ(edit3d.selectKind, selKindFace);
    EXPECT_EQ(nbElem(edit3d.savedSelection), 2);
  }
  freeListAndElems(&edit3d.savedSelection, freeSelectedElem);
  edit3dEmptySelection(&edit3d);
  edit3d.action = actionVertexSelect;
  tool(9);
  EXPECT_EQ(edit3d.action, actionVertexSelect);
}
