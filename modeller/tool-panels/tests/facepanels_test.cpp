// The face tools and panels on small meshes: the toolbox's action-only
// entries; splitting, insetting and extruding keep a cube closed and
// outward (our checker and admesh) and undo gives it back; the inset's
// moving vertices follow the "Small Face" panel and live until the action
// changes, also when the tool is started again or after an undo; deleting,
// dividing, flipping, separating, hiding and the new face re-point the
// selection object by object; the "Sel. Faces" panel selects a typed face.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "3dedfacs.h"
#include "3dmdface.h"
#include "action3d.h"
#include "grcontainer.h"
#include "grinput.h"
#include "grstatic.h"
#include "logcapture.h"
#include "mainapp.h"
#include "meshface.h"
#include "meshtest.h"
#include "objops.h"
#include "scenetest.h"
#include "toolframe.h"
#include "undo3d.h"
#include "typedinput.h"

// The tools link the views and so the port layer, whose logic entry is the
// program's; these tests never start the port.
int mainApp(int, char **) { return 0; }

namespace {

// The panels are static records built once per run: released at its end.
class PanelsEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { paramFreeFaces(); }
};
const auto *const panelsEnvironment = ::testing::AddGlobalTestEnvironment(new PanelsEnvironment);

class FacePanelsTest : public SceneTest {
 protected:
  void TearDown() override {
    if (edit3d.allocatedSet && edit3d.allocatedFree) edit3d.allocatedFree();
    SceneTest::TearDown();
  }
  // Selects these faces of obj, the first listed first in the list.
  static void selectFaces(editObj3dDef *obj, const std::vector<int> &faces, bool keep = false) {
    if (!keep) edit3dEmptySelection(&edit3d);
    edit3d.selectKind = selKindFace;
    for (int f : faces) {
      selected3dDef *entry = newSelected3d(obj);
      entry->face = &obj->mesh.faces[f];
      addElemAtEnd(&edit3d.selection, entry);
    }
  }
  // A cube of side 10 from the origin (faces -z, +z, -y, +y, -x, +x) with
  // these faces selected.
  editObj3dDef *cube(const std::vector<int> &faces, const char *name = "Cube") {
    editObj3dDef *obj = addObject(cubeAt(10, 0, 0, 0), name);
    selectFaces(obj, faces);
    return obj;
  }
  static const edit3dUndoDef &lastUndo() {
    return edit3d.undoRing[(edit3d.undoFirst + edit3d.undoCount - 1) % UNDO_LEVELS];
  }
  static void expectSound(const obj3dDef *mesh) { EXPECT_EQ(edgeProblems(mesh), ""); }
  static void expectClosedOutwards(const obj3dDef *mesh) {
    expectSound(mesh);
    Topology t = topologyOf(mesh);
    EXPECT_TRUE(t.closed && t.oriented);
    EXPECT_ADMESH_CLOSED_OUTWARDS(admeshReport(mesh));
  }
  // The selection as (object, face index), list order.
  static std::vector<std::pair<editObj3dDef *, int>> selectedFaces() {
    std::vector<std::pair<editObj3dDef *, int>> out;
    for (listDef *n = edit3d.selection; n; n = n->next) {
      selected3dDef *e = (selected3dDef *)n->element;
      out.push_back({e->obj, ed3dFaceIndexOf(e)});
    }
    return out;
  }
  static std::vector<vector3d> entryNormals() {
    std::vector<vector3d> out;
    for (listDef *n = edit3d.selection; n; n = n->next)
      out.push_back(((selected3dDef *)n->element)->face->normal.local);
    return out;
  }
};

void expectSameVectors(const std::vector<vector3d> &a, const std::vector<vector3d> &b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); i++) {
    EXPECT_NEAR(a[i].x, b[i].x, 1e-5);
    EXPECT_NEAR(a[i].y, b[i].y, 1e-5);
    EXPECT_NEAR(a[i].z, b[i].z, 1e-5);
  }
}

TEST_F(FacePanelsTest, ToolboxEntriesThatOnlyChooseAToolSetItsAction) {
  const struct {
    toolFuncDef *table;
    int entry;  // from 1
    const char *key;
    int action;
  } cases[] = {
      {face3dFunc, 1, "faceSelect", actionFaceSelect},
      {face3dFunc, 2, "faceRectSel", actionFaceRectSelect},
      {faceAddPolyFunc, 1, "facePolyAddEdge", actionFacePolyAddEdge},
      {faceAddPolyFunc, 2, "facePolyRmEdge", actionFacePolyDelEdge},
      {faceAddPolyFunc, 3, "facePolyMoveVtx", actionFacePolyMovePoint},
      {faceAddPolyFunc, 4, "facePolyRmVtx", actionFacePolyDelPoint},
      {faceAddPolyFunc, 5, "facePolyRegular", actionFacePolyAddRegular},
      {faceAddPolyFunc, 6, "facePolyRectangle", actionFacePolyAddSquare},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.key);
    edit3d.action = actionObjSelect;
    calls().clear();
    const toolFuncDef &tool = c.table[c.entry - 1];
    EXPECT_STREQ(tool.key, c.key);
    EXPECT_EQ(tool.label, nullptr);
    EXPECT_EQ(tool.callback(nullptr), 1);
    EXPECT_EQ(edit3d.action, c.action);
    EXPECT_EQ(calls(), std::vector<std::string>{"changeAction"});
  }
  // the new-face toolbox's second entry is a blank spacer without a key
  EXPECT_EQ(newFace3dFunc[1].key, nullptr);
  EXPECT_STREQ(newFace3dFunc[1].tip, "");
}

TEST_F(FacePanelsTest, SplittingInsettingAndExtrudingKeepTheCubeClosedAndUndoRestoresIt) {
  REQUIRE_TOOL("admesh", "admesh");
  const struct {
    int (*callback)(void);
    const char *undo;
    std::vector<std::string> log;
    int faces;  // after changing faces 1 and 5 of the cube
    int action;
  } cases[] = {
      {midPoint3dFaceCallback,
       "Faces split middle",
       {"face : split middle 2 selected faces"},
       6 + 2 * 3,
       actionFaceSelect},
      {small3dFaceCallback, "Faces insert small", {"face : small 2 selected faces"}, 6 + 2 * 4, actionFaceSmall},
      // the two faces share an edge: one group with six sides
      {extrude3dFaceCallback, "Extrude faces", {"face: extrude faces"}, 6 + 6, actionFaceExtrude},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.undo);
    LogCapture log;
    editObj3dDef *obj = cube({5, 1});
    const auto before = meshShapeOf(&obj->mesh);
    const std::vector<vector3d> normals = entryNormals();
    calls().clear();
    EXPECT_EQ(c.callback(), 1);
    if (c.callback == extrude3dFaceCallback) {
      paramsExtrudeFaceInit();
      ((ffvalInputDef *)paramsExtrudeFace.fields[pfFactor])->value = 2;
      paramsExtrudeFaceCallback(nullptr);
    }
    EXPECT_EQ(obj->mesh.nbFaces, c.faces);
    expectClosedOutwards(&obj->mesh);
    // the entries still name faces in the selected faces' planes, although
    // the first change moved the later face up
    expectSameVectors(entryNormals(), normals);
    EXPECT_EQ(obj->csg3d.id, CSG_MESH);
    EXPECT_EQ(edit3d.action, c.action);
    EXPECT_EQ(calls().back(), "changeAction");
    EXPECT_EQ(log.lines(), c.log);
    EXPECT_STREQ(lastUndo().label, c.undo);
    edit3dUndo(1);
    EXPECT_FALSE(edit3d.allocatedSet);
    EXPECT_EQ(meshShapeOf(&sceneObjects().front()->mesh), before);
    edit3dFreeScene(&edit3d);
    undo3dEmptyRing(&edit3d);
  }
}

// The inset face of a cube's top after small3dFaceCallback: the face all
// of whose corners are new vertices.
static int insetFace(const obj3dDef *mesh) {
  for (int f = mesh->nbFaces; f-- > 0;) {
    bool fresh = true;
    for (int v : cornersOf(mesh, f)) fresh = fresh && v >= 8;
    if (fresh) return f;
  }
  return -1;
}

TEST_F(FacePanelsTest, TheSmallFacePanelScalesTheInsetAboutItsCentreWithinZeroToHundred) {
  editObj3dDef *obj = cube({1});
  smallFaceSetPercentage(20);
  small3dFaceCallback();
  EXPECT_EQ(smallFaceGetPercentage(), 50);  // a new inset starts half-way
  paramsSmallFaceInit();
  ffvalInputDef *scale = (ffvalInputDef *)paramsSmallFace.fields[pfFactor];
  EXPECT_EQ(scale->value, 50);
  const obj3dDef *mesh = &obj->mesh;
  const int inset = insetFace(mesh);
  ASSERT_GE(inset, 0);
  EXPECT_NEAR(faceArea(mesh, inset), 25, 1e-3);
  const struct {
    float typed;
    double area;  // of the 10 x 10 top
  } cases[] = {{100, 100}, {150, 100}, {80, 64}, {-5, 0}, {50, 25}};
  for (const auto &c : cases) {
    scale->value = c.typed;
    EXPECT_EQ(paramsSmallFaceCallback(nullptr), 1);
    EXPECT_NEAR(faceArea(mesh, inset), c.area, 1e-3) << c.typed;
    expectSound(mesh);
  }
  // typed into the input: held within 0 to 100 by the input, taken as
  // typed just inside either end
  const struct {
    const char *typed;
    float shown;
    double area;
  } typings[] = {{"150", 100, 100}, {"-5", 0, 0}, {"0.5", 0.5f, 0.0025}, {"99.5", 99.5f, 99.0025}};
  for (const auto &t : typings) {
    commitTyped(scale, t.typed);
    EXPECT_FLOAT_EQ(scale->value, t.shown) << t.typed;
    EXPECT_NEAR(faceArea(mesh, inset), t.area, 1e-3) << t.typed;
  }
  // the arrows step by 1
  scale->value = 50;
  ffvalInputEvent(grEvKey, 0, 0, grKeyUp, scale);
  EXPECT_FLOAT_EQ(scale->value, 51);
  EXPECT_NEAR(faceArea(mesh, inset), 51 * 51 / 100.0, 1e-3);
  smallFaceFree();
  small3dFaceProceed(100);  // nothing pending: nothing moves
  EXPECT_NEAR(faceArea(mesh, inset), 51 * 51 / 100.0, 1e-3);
}

TEST_F(FacePanelsTest, AnInsetStartedAgainJoinsTheFirstAndBothLiveUntilTheActionChanges) {
  editObj3dDef *obj = cube({1});
  small3dFaceCallback();
  ASSERT_TRUE(edit3d.allocatedSet);
  selectFaces(obj, {0});
  small3dFaceCallback();  // inside actionFaceSmall: the first inset stays pending
  EXPECT_EQ(edit3d.allocatedAction, actionFaceSmall);
  EXPECT_EQ(edit3d.allocatedFree, smallFaceFree);
  small3dFaceProceed(100);  // both collapse to their centres
  int collapsed = 0;
  for (int f = 0; f < obj->mesh.nbFaces; f++) collapsed += faceArea(&obj->mesh, f) < 1e-6;
  EXPECT_EQ(collapsed, 2);
  // another tool: the clean-up runs once and nothing answers any more
  edit3d.action = actionFaceSelect;
  win3dFreeAllocatedAction();
  EXPECT_FALSE(edit3d.allocatedSet);
  const auto shape = meshShapeOf(&obj->mesh);
  small3dFaceProceed(0);
  EXPECT_EQ(meshShapeOf(&obj->mesh), shape);
}

TEST_F(FacePanelsTest, AnInsetStartedAfterAnUndoInItsActionRegistersItsCleanUpAgain) {
  cube({1});
  small3dFaceCallback();
  edit3dUndo(1);  // runs the clean-up; the action stays
  EXPECT_FALSE(edit3d.allocatedSet);
  editObj3dDef *obj = sceneObjects().front();
  selectFaces(obj, {1});
  small3dFaceCallback();
  EXPECT_TRUE(edit3d.allocatedSet);
  EXPECT_EQ(edit3d.allocatedFree, smallFaceFree);
  edit3dUndo(1);  // frees the new arrays before the object they move goes
  EXPECT_FALSE(edit3d.allocatedSet);
  small3dFaceProceed(100);
  expectSound(&sceneObjects().front()->mesh);
}

TEST_F(FacePanelsTest, FlippingTwiceGivesBackCornersNormalIndexesAndTexturePositions) {
  obj3dDef *mesh = cubeAt(10, 0, 0, 0);
  textureFace(mesh, 1, 0);
  face3dDef *top = &mesh->faces[1];
  top->normals = (int *)gMalloc(4 * (int)sizeof(int));
  for (int k = 0; k < 4; k++) top->normals[k] = 10 + k;
  editObj3dDef *obj = addObject(mesh, "Box");
  selectFaces(obj, {1});
  const face3dDef *face = &obj->mesh.faces[1];
  auto corners = [&] {
    std::vector<int> out;
    for (int k = 0; k < 4; k++)
      out.insert(out.end(), {face->points[k], face->normals[k], face->texturePos[k].u, face->texturePos[k].v});
    return out;
  };
  const std::vector<int> before = corners();
  LogCapture log;
  invert3dFaceCallback();
  EXPECT_EQ(cornersOf(&obj->mesh, 1), (std::vector<int>{6, 7, 5, 4}));
  // each corner keeps its normal index and texture position
  std::vector<int> turned;
  for (int k = 3; k >= 0; k--) turned.insert(turned.end(), before.begin() + 4 * k, before.begin() + 4 * k + 4);
  EXPECT_EQ(corners(), turned);
  EXPECT_NEAR(face->normal.local.z, -1, 1e-6);
  EXPECT_EQ(obj->csg3d.id, 1);  // a flip keeps the construction
  EXPECT_STREQ(lastUndo().label, "Faces invert");
  invert3dFaceCallback();
  EXPECT_EQ(corners(), before);
  EXPECT_NEAR(face->normal.local.z, 1, 1e-6);
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"face : invert 1 selected faces", "face : invert 1 selected faces"}));
}

TEST_F(FacePanelsTest, DeletingSelectsTheFaceBeforeTheLastRemovedOne) {
  const struct {
    std::vector<int> faces;  // list order: the last listed was selected first
    int selected;            // afterwards
  } cases[] = {{{7, 3}, 2},
               {{3, 7}, 5},
               {{0}, 0},
               {{2, 3}, 1},                         // the face before 3 goes too
               {{0, 1, 2, 3, 4, 5, 6, 7, 8}, -1}};  // none left: the entry names no face
  for (const auto &c : cases) {
    editObj3dDef *obj = addObject(gridMesh(3, 3), "Grid");
    selectFaces(obj, c.faces);
    LogCapture log;
    EXPECT_EQ(del3dFaceCallback(), 1);
    EXPECT_EQ(obj->mesh.nbFaces, 9 - (int)c.faces.size());
    expectSound(&obj->mesh);
    EXPECT_EQ(selectedFaces(), (std::vector<std::pair<editObj3dDef *, int>>{{obj, c.selected}}));
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"face : delete " + std::to_string(c.faces.size()) + " selected faces"});
    EXPECT_EQ(edit3d.action, actionFaceSelect);
    EXPECT_EQ(obj->csg3d.id, CSG_MESH);
    edit3dFreeScene(&edit3d);
  }
  EXPECT_STREQ(lastUndo().label, "Remove faces");
}

TEST_F(FacePanelsTest, OperationsOnTwoObjectsChangeAndRePointEachObjectsOwnFaces) {
  editObj3dDef *a = addObject(cubeAt(10, 0, 0, 0), "A");
  editObj3dDef *b = addObject(cubeAt(10, 20, 0, 0), "B");
  // faces 1 and 3 of a, face 1 of b, interleaved
  selectFaces(a, {1});
  selectFaces(b, {1}, true);
  selectFaces(a, {3}, true);
  const std::vector<vector3d> normals = entryNormals();
  midPoint3dFaceCallback();
  EXPECT_EQ(a->mesh.nbFaces, 6 + 2 * 3);
  EXPECT_EQ(b->mesh.nbFaces, 6 + 3);
  expectSameVectors(entryNormals(), normals);
  expectSound(&a->mesh);
  expectSound(&b->mesh);
  // divide: each object's faces in its own mesh, the pieces selected
  selectFaces(a, {0});
  selectFaces(b, {0}, true);
  split3dFaceCallback();
  std::set<editObj3dDef *> owners;
  for (auto &f : selectedFaces()) owners.insert(f.first);
  EXPECT_EQ(nbElem(edit3d.selection), 8);
  EXPECT_EQ(owners, (std::set<editObj3dDef *>{a, b}));
  expectSound(&a->mesh);
  expectSound(&b->mesh);
}

TEST_F(FacePanelsTest, FacesTheirObjectCannotTakeThePiecesOfAreLeftWholeAndTheUserIsTold) {
  std::vector<std::string> &shown = recordWarnings();
  const struct {
    int (*tool)(void);
    long long faces;  // the most the tool's new face array holds
    const char *warning;
  } cases[] = {
      // a square's fan: 6 - 1 + 4 faces
      {midPoint3dFaceCallback, 9,
       "Split: The object has too many faces to split them all: those it could not take are left whole."},
      // a square's division: at most 6 + 4 faces
      {split3dFaceCallback, 10, "Divide: The object has too many faces to divide its faces: it is left as it was."},
  };
  for (const auto &c : cases) {
    for (long long over : {1, 0}) {
      SCOPED_TRACE(c.warning + std::string(over ? ", one byte over" : ", at the limit"));
      editObj3dDef *obj = cube({0});
      std::vector<std::vector<float>> before = meshShapeOf(&obj->mesh);
      shown.clear();
      {
        BlockLimit limit(c.faces * (long long)sizeof(face3dDef) - over);
        c.tool();
      }
      if (over) {
        EXPECT_EQ(shown, std::vector<std::string>{c.warning});
        EXPECT_EQ(meshShapeOf(&obj->mesh), before);
      } else {
        EXPECT_EQ(shown, std::vector<std::string>{});
        EXPECT_GT(obj->mesh.nbFaces, 6);
      }
      expectSound(&obj->mesh);
      edit3dFreeScene(&edit3d);
    }
  }
}

TEST_F(FacePanelsTest, SeparatingCopiesTheFacesIntoANewObjectNamedWithAnApostrophe) {
  editObj3dDef *box = cube({1, 0}, "box");
  LogCapture log;
  separate3dFaceCallback();
  EXPECT_EQ(box->mesh.nbFaces, 6);  // the source keeps its faces
  EXPECT_EQ(objectNames(), (std::vector<std::string>{"box'", "box"}));
  editObj3dDef *part = sceneObjects().front();
  EXPECT_EQ(part->mesh.nbFaces, 2);
  EXPECT_EQ(part->mesh.nbPoints, 8);
  EXPECT_EQ(part->csg3d.id, CSG_MESH);
  EXPECT_EQ(selectedFaces(), (std::vector<std::pair<editObj3dDef *, int>>{{part, 0}}));
  EXPECT_EQ(edit3d.selectKind, selKindFace);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"face : separate 2 selected faces"});
  EXPECT_STREQ(lastUndo().label, "Separate faces");
}

TEST_F(FacePanelsTest, HidingMovesTheSelectionToTheFirstShownFaceAndUnhideShowsAll) {
  editObj3dDef *obj = cube({0, 2});
  const int undos = edit3d.undoCount;
  hide3dFaceCallback();
  EXPECT_TRUE(obj->mesh.faces[0].hidden && obj->mesh.faces[2].hidden);
  EXPECT_EQ(selectedFaces(), (std::vector<std::pair<editObj3dDef *, int>>{{obj, 1}}));
  selectFaces(obj, {1, 3, 4, 5});
  hide3dFaceCallback();  // all hidden: the first entry keeps its face
  EXPECT_EQ(selectedFaces(), (std::vector<std::pair<editObj3dDef *, int>>{{obj, 1}}));
  unhide3dFaceCallback();
  for (int f = 0; f < 6; f++) EXPECT_EQ(obj->mesh.faces[f].hidden, 0);
  EXPECT_EQ(edit3d.undoCount, undos);  // neither pushes an undo step
}

TEST_F(FacePanelsTest, FacesToVerticesListsEachVertexOnceAndLogs) {
  editObj3dDef *obj = cube({1, 5});
  LogCapture log;
  vertex3dFaceCallback();
  std::vector<int> vertices;
  for (listDef *n = edit3d.selection; n; n = n->next) {
    EXPECT_EQ(((selected3dDef *)n->element)->obj, obj);
    vertices.push_back(((selected3dDef *)n->element)->index);
  }
  std::sort(vertices.begin(), vertices.end());
  EXPECT_EQ(vertices, (std::vector<int>{1, 3, 4, 5, 6, 7}));
  EXPECT_EQ(edit3d.selectKind, selKindVertex);
  EXPECT_EQ(edit3d.action, actionVertexMove);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"face : select vertex of 2 selected faces"});
}

TEST_F(FacePanelsTest, TheNewFaceToolClosesTheMeshWithTheVerticesInPickingOrderWithoutUndo) {
  REQUIRE_TOOL("admesh", "admesh");
  obj3dDef *mesh = cubeAt(10, 0, 0, 0);
  const std::vector<int> top = cornersOf(mesh, 1);
  rm3dFace(mesh, 1);
  editObj3dDef *obj = addObject(mesh, "Box");
  selectFaces(obj, {0, 2});
  new3dFaceCallback();
  EXPECT_EQ(nbElem(edit3d.selection), 1);
  EXPECT_EQ(edit3d.action, actionFaceNew);
  const int undos = edit3d.undoCount;
  const struct {
    std::vector<int> picks;  // oldest first
    int faces;
  } cases[] = {
      {{top[0], top[1]}, 5},          // too few: as Cancel
      {{top[0], top[1], top[0]}, 5},  // a vertex twice: as Cancel
      {{top[0], top[1], top[2]}, 6},  // three are enough: a triangle
      {top, 7},
  };
  for (const auto &c : cases) {
    edit3dEmptySelection(&edit3d);
    edit3d.selectKind = selKindVertex;
    for (int v : c.picks) {
      selected3dDef *entry = newSelected3d(obj);
      entry->index = v;
      addElem(&edit3d.selection, entry);
    }
    edit3d.action = actionFaceNew;
    EXPECT_EQ(faceNewOkCallback(), 1);
    EXPECT_EQ(obj->mesh.nbFaces, c.faces);
    EXPECT_EQ(selectedFaces(), (std::vector<std::pair<editObj3dDef *, int>>{{obj, c.faces > 5 ? c.faces - 1 : 0}}));
    EXPECT_EQ(edit3d.selectKind, selKindFace);
    EXPECT_EQ(edit3d.action, actionFaceSelect);
  }
  EXPECT_EQ(cornersOf(&obj->mesh, 5), std::vector<int>(top.begin(), top.begin() + 3));
  EXPECT_EQ(cornersOf(&obj->mesh, 6), top);
  rm3dFace(&obj->mesh, 5);  // the triangle goes: the quadrangle closes the box
  expectClosedOutwards(&obj->mesh);
  EXPECT_EQ(edit3d.undoCount, undos);
}

TEST_F(FacePanelsTest, ANewFaceTheObjectCannotTakeIsToldAndTheMeshKept) {
  std::vector<std::string> &shown = recordWarnings();
  obj3dDef *mesh = cubeAt(10, 0, 0, 0);
  const std::vector<int> top = cornersOf(mesh, 1);
  rm3dFace(mesh, 1);
  editObj3dDef *obj = addObject(mesh, "Box");
  selectFaces(obj, {0});
  new3dFaceCallback();
  edit3dEmptySelection(&edit3d);
  edit3d.selectKind = selKindVertex;
  for (int v : top) {
    selected3dDef *entry = newSelected3d(obj);
    entry->index = v;
    addElem(&edit3d.selection, entry);
  }
  edit3d.action = actionFaceNew;
  {
    BlockLimit limit(6 * (long long)sizeof(face3dDef) - 1);  // the five faces and the new one, a byte short
    EXPECT_EQ(faceNewOkCallback(), 1);
  }
  EXPECT_EQ(shown, std::vector<std::string>{
                       "New face: The object has too many faces to take one more: it is left as it was."});
  EXPECT_EQ(obj->mesh.nbFaces, 5);
  EXPECT_NE(edit3d.action, actionFaceNew) << "the tool ends as Cancel ends it";
}

TEST_F(FacePanelsTest, TheSelFacesPanelSelectsATypedFaceNumberInRange) {
  editObj3dDef *obj = cube({2});
  paramsFaceInit();
  inputDef *number = (inputDef *)paramsFace.fields[pfSelRowText];
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->changeCallback, paramsFaceCallback);
  EXPECT_STREQ(((promptDef *)paramsFace.fields[pfSelRowPrompt])->text, "Face nu. :");
  const struct {
    const char *typed;
    int selected;
  } cases[] = {{"4", 4}, {"6", 4}, {"-1", 4}, {"x", 0}, {"5", 5}};
  LogCapture log;
  for (const auto &c : cases) {
    snprintf(number->text, sizeof number->text, "%s", c.typed);
    EXPECT_EQ(paramsFaceCallback(nullptr), 1);
    EXPECT_EQ(selectedFaces(), (std::vector<std::pair<editObj3dDef *, int>>{{obj, c.selected}})) << c.typed;
  }
  EXPECT_EQ(log.lines().size(), 5u);
  // two selected faces: the callback does nothing
  selectFaces(obj, {1}, true);
  snprintf(number->text, sizeof number->text, "0");
  paramsFaceCallback(nullptr);
  EXPECT_EQ(ed3dFaceIndexOf((selected3dDef *)edit3d.selection->element), 5);
  EXPECT_TRUE(log.lines().empty());
  // nothing selected: nothing done
  edit3dEmptySelection(&edit3d);
  EXPECT_EQ(paramsFaceCallback(nullptr), 1);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(FacePanelsTest, TheExtrudeScaleAndRotatePanelsDriveTheirToolWithTheirOwnValues) {
  cube({1});
  containerDef area{};
  containerDef *const savedParams = params;
  params = &area;
  edit3dHooks.modeler3dRedraw = [] { calls().push_back("redraw"); };
  paramsExtrudeFaceInit();
  paramsScaleFaceInit();
  paramsRotateFaceInit();
  // each panel's callback applies its value, flags the area and redraws the views
  auto expectApplied = [&](int (*callback)(grObjDef *)) {
    area.redraw = 0;
    calls().clear();
    EXPECT_EQ(callback(nullptr), 1);
    EXPECT_EQ(area.redraw, 1);
    EXPECT_EQ(calls(), std::vector<std::string>{"redraw"});
  };
  extrude3dFaceCallback();
  ((ffvalInputDef *)paramsExtrudeFace.fields[pfFactor])->value = 2.5f;
  expectApplied(paramsExtrudeFaceCallback);
  EXPECT_FLOAT_EQ(extrude3dFaceGetFactor(), 2.5f);
  scale3dFaceCallback();
  ((ffvalInputDef *)paramsScaleFace.fields[pfFactor])->value = 1.5f;
  expectApplied(paramsScaleFaceCallback);
  EXPECT_FLOAT_EQ(scale3dFaceGetFactor(), 1.5f);
  // a drag in the views writes the factor it reached into the input
  ffvalInputDef *scaleBy = (ffvalInputDef *)paramsScaleFace.fields[pfFactor];
  scaleBy->reformat = 0;
  area.redraw = 0;
  scaleFaceShowFactor(0.7f);
  EXPECT_FLOAT_EQ(scaleBy->value, 0.7f);
  EXPECT_TRUE(scaleBy->reformat);
  EXPECT_EQ(area.redraw, 1);
  rotate3dFaceCallback();
  const int slots[3] = {pfFactor, pfFactorV, pfFactorW};
  for (int i = 0; i < 3; i++) ((intInputDef *)paramsRotateFace.fields[slots[i]])->value = 10 * (i + 1);
  expectApplied(paramsRotateFaceCallback);
  int u = 0, v = 0, w = 0;
  rotate3dFaceGetFactor(&u, &v, &w);
  EXPECT_EQ(std::vector<int>({u, v, w}), std::vector<int>({10, 20, 30}));
  small3dFaceCallback();
  paramsSmallFaceInit();
  ((ffvalInputDef *)paramsSmallFace.fields[pfFactor])->value = 80;
  expectApplied(paramsSmallFaceCallback);
  EXPECT_FLOAT_EQ(smallFaceGetPercentage(), 80);
  params = savedParams;
}

TEST_F(FacePanelsTest, TheRotatePanelKeepsItsAnglesWithinAHalfTurn) {
  paramsRotateFaceInit();
  for (int slot : {pfFactor, pfFactorV, pfFactorW}) {
    const intInputDef *angle = (const intInputDef *)paramsRotateFace.fields[slot];
    ASSERT_NE(angle, nullptr);
    EXPECT_EQ(angle->min, -180);
    EXPECT_EQ(angle->max, 180);
    EXPECT_EQ(angle->callback, paramsRotateFaceCallback);
  }
}

TEST_F(FacePanelsTest, TheScalePanelsArrowsStepByFiveHundredths) {
  paramsScaleFaceInit();
  ffvalInputDef *factor = (ffvalInputDef *)paramsScaleFace.fields[pfFactor];
  factor->value = 1;
  ffvalInputEvent(grEvKey, 0, 0, grKeyUp, factor);  // nothing is being scaled: only the value moves
  EXPECT_FLOAT_EQ(factor->value, 1.05f);
}

}  // namespace
