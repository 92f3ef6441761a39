// The object toolbox and its panels: the tools that only choose an action,
// the primitives added with their names, log lines and undo steps, deleting
// and undoing, duplicating (chooser, ghost ellipse and rectangle with their
// copies placed and turned), merging and unmerging, the material tool, and
// the panels "Sel. Objects", "Pivot", "Move", "Free Rotate" (judged by
// Eigen), "Resize" and "Unif. Scale" with their exact log lines.
#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <algorithm>

#include "action3d.h"
#include "dupwin.h"
#include "fixed.h"
#include "meshface.h"
#include "objops.h"
#include "objprim.h"
#include "objtooltest.h"
#include "txtproj.h"
#include "typedinput.h"

// The tools link the views and so the port layer, whose logic entry is the
// program's; these tests never start the port.
int mainApp(int, char **) { return 0; }

namespace {

// The newest step sits undoCount - 1 places after undoFirst, wrapped round the ring; with
// undoFirst at UNDO_LEVELS - 1 and two steps, it is index 0. At least one step must have been
// recorded before this is called.
const edit3dUndoDef &lastUndo() { return edit3d.undoRing[(edit3d.undoFirst + edit3d.undoCount - 1) % UNDO_LEVELS]; }

// A cube of the given side centred on (x, y, z).
editObj3dDef *cubeObject(const char *name, float side, float x, float y, float z) {
  // cubeAt is given the lowest corner, hence half a side is taken off each coordinate: side 2
  // centred on (5, 0, 0) starts at (4, -1, -1).
  return addObject(cubeAt(side, x - side / 2, y - side / 2, z - side / 2), name);
}

}  // namespace

// The action constants double as indices into obj3dFunc. Reordering either the constants or the
// table breaks the link that the last check of the loop holds in place.
TEST_F(ObjToolTest, TheToolsThatChooseAnActionSetItAndAreTheirTableEntry) {
  const struct {
    grCallbackFn callback;
    int action;
  } cases[] = {
      {select3dObjCallback, actionObjSelect},
      {translate3dObjCallback, actionObjMove},
      {rotate3dObjCallback, actionObjRotate},
      {scale3dObjCallback, actionObjScale},
  };
  for (const auto &c : cases) {
    // No row expects actionFaceSelect, so a callback that leaves the action alone fails in each of
    // them.
    edit3d.action = actionFaceSelect;
    calls().clear();
    EXPECT_EQ(c.callback(nullptr), 1);
    EXPECT_EQ(edit3d.action, c.action);
    EXPECT_EQ(calls(), std::vector<std::string>{"changeAction"});
    // the toolbox highlights entry action + 1, which is this tool
    EXPECT_EQ(obj3dFunc[c.action].callback, c.callback);
  }
}

// The fixed indices 7 and 15 pin the order of the toolbox entries, so inserting a tool before them
// means changing this test as well.
TEST_F(ObjToolTest, TheToolTablesHaveTheirKeysAndTheGhostTablesNone) {
  LogCapture log;
  EXPECT_EQ(obj3dInitTools(), OBJ3D_NB_TOOLS);
  EXPECT_STREQ(obj3dFunc[7].key, "objCube");
  EXPECT_EQ(obj3dFunc[7].callback, addCubeCallback);
  EXPECT_STREQ(obj3dFunc[15].key, "objTube");
  for (const toolFuncDef *table : {ellipse3dFunc, rectangle3dFunc}) {
    // The ghost tools carry a tip but no key, which sets them apart from the toolbox entries
    // checked above.
    for (int i = 0; i < GHOST3D_NB_TOOLS; i++) EXPECT_EQ(table[i].key, nullptr);
    EXPECT_STREQ(table[2].tip, "Proceed");
  }
  EXPECT_STREQ(ellipse3dFunc[0].tip, "Move, scale, Rotate the Ellipse");
  EXPECT_STREQ(rectangle3dFunc[0].tip, "Move, scale, Rotate the Rectangle");
}

// One row of the primitive table. The rows share a scene and run in order, since the number in
// each expected name goes on counting across the different kinds of primitive.
struct PrimitiveCase {
  grCallbackFn callback;
  const char *name;
  const char *log;
  const char *undo;
  vector3d halfSize; /* maximum corner minus centre */
};

TEST_F(ObjToolTest, EachPrimitiveIsAddedSelectedLoggedAndUndoable) {
  const PrimitiveCase cases[] = {
      {addCubeCallback, "Box 000", "object: add cube", "Add cube", {5, 5, 5}},
      {addCylinderCallback, "Cylinder 001", "object: add cylinder", "Add cylinder", {10, 10, 5}},
      {addSphereCallback, "Sphere 002", "object: add sphere", "Add sphere", {10, 10, 10}},
      {addConeCallback, "Cone 003", "object: add cone", "Add cone", {10, 10, 5}},
  };
  LogCapture log;
  for (const PrimitiveCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Action and editExisting are set to values the tool has to replace; adding a primitive must
    // end in object selection with editing of an existing object switched off.
    edit3d.action = actionFaceSelect;
    edit3d.editExisting = 1;
    calls().clear();
    EXPECT_EQ(c.callback(nullptr), 1);
    // New objects are pushed at the front of the scene list, so the front is the one just added.
    editObj3dDef *obj = sceneObjects().front();
    EXPECT_STREQ(obj->csg3d.name, c.name);
    // This has to stop the test on failure, because the next line dereferences the first selection
    // element.
    ASSERT_EQ(nbElem(edit3d.selection), 1);
    EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->obj, obj);
    EXPECT_EQ(edit3d.action, actionObjSelect);
    EXPECT_EQ(edit3d.editExisting, 0);
    EXPECT_EQ(calls(), (std::vector<std::string>{"update", "changeAction"}));
    // Reading the log also empties it, which is why each row sees its own single line although the
    // capture lives outside the loop.
    EXPECT_EQ(log.lines(), std::vector<std::string>{c.log});
    const vector3d &mx = obj->max.local, &c0 = obj->center.local;
    // The half size is taken from the object's own bounds, so it does not matter where the tool
    // puts the primitive. For the box, 5 on each axis means a side of 10.
    EXPECT_VEC((vector3d{mx.x - c0.x, mx.y - c0.y, mx.z - c0.z}), c.halfSize.x, c.halfSize.y, c.halfSize.z);
    EXPECT_EQ(lastUndo().kind, UNDO_ADDED);
    EXPECT_STREQ(lastUndo().label, c.undo);
    expectSound(&obj->mesh, false);
  }
  // Undoing the four steps takes the four objects out again.
  edit3dUndo(4);
  EXPECT_TRUE(sceneObjects().empty());
}

TEST_F(ObjToolTest, DeleteRemovesTheSelectedObjectsAndUndoBringsThemBack) {
  LogCapture log;
  addCubeCallback(nullptr);
  addSphereCallback(nullptr);
  addConeCallback(nullptr);
  std::vector<editObj3dDef *> objs = sceneObjects();  // cone, sphere, box
  selectObjects({objs[0], objs[2]});
  edit3d.action = actionObjMove;  // deleting goes back to selecting
  // Throws away the lines of the three additions, leaving the deletion as the only one to compare.
  log.lines();
  EXPECT_EQ(del3dObjCallback(nullptr), 1);
  EXPECT_EQ(objectNames(), std::vector<std::string>{"Sphere 001"});
  EXPECT_EQ(edit3d.selection, nullptr);
  EXPECT_EQ(edit3d.action, actionObjSelect);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"object: delete 2 objects"});
  // Both deleted objects belong to a single step, so undoing one step must bring back the two of
  // them.
  edit3dUndo(1);
  std::vector<std::string> names = objectNames();
  // Sorted because the place in the list where undo puts the restored objects is not part of what
  // is tested.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Box 000", "Cone 002", "Sphere 001"}));
}

TEST_F(ObjToolTest, DeleteWithFacesSelectedRemovesTheirObjectOnceAndUndoRestoresOnlyIt) {
  addCubeCallback(nullptr);
  addSphereCallback(nullptr);
  editObj3dDef *box = sceneObjects().back();
  edit3dEmptySelection(&edit3d);
  edit3d.selectKind = selKindFace;
  // The selection gets three entries with the same object and different faces. Deleting once per
  // entry would handle the box three times.
  for (int f = 0; f < 3; f++) {
    selected3dDef *entry = newSelected3d(box);
    entry->face = &box->mesh.faces[f];
    addElem(&edit3d.selection, entry);
  }
  del3dObjCallback(nullptr);
  EXPECT_EQ(objectNames(), std::vector<std::string>{"Sphere 001"});
  edit3dUndo(1);
  // The restored box is selected as an object, with one entry, although three faces were selected
  // before the deletion.
  EXPECT_EQ(nbElem(edit3d.selection), 1);
  EXPECT_EQ(nbElem(edit3d.objects), 2);
}

// Each row queues one answer for the chooser and states what it must lead to. The ghost and curve
// modes enter an intermediate action and keep actionObjDup pending for when that is finished; the
// free mode goes to actionObjDup at once; the window and cancel modes stay in the action that was
// current.
TEST_F(ObjToolTest, DuplicateStartsTheChosenModeOrRefusesWithoutSelection) {
  const struct {
    int mode;
    const char *log;
    int action, pending;
    bool ghost, curve, window;
  } cases[] = {
      {DUP_MODE_CIRCLE, "object: open dup on ellipse", actionGhostEllipse, actionObjDup, true, false, false},
      {DUP_MODE_RECTANGLE, "object: open dup on rectangle", actionGhostRectangle, actionObjDup, true, false, false},
      {DUP_MODE_SPLINE, "object: open dup on polygon", actionCurve3dSelect, actionObjDup, false, true, false},
      {DUP_MODE_MOUSE, "object: start free dup", actionObjDup, 0, false, false, false},
      {DUP_MODE_WINDOW, "object: win dup", actionObjRotate, 0, false, false, true},
      {DUP_MODE_CANCEL, nullptr, actionObjRotate, 0, false, false, false},
  };
  LogCapture log;
  editObj3dDef *obj = cubeObject("A", 2, 0, 0, 0);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.mode);
    // actionObjRotate stands for whatever the user was doing before. The window and cancel rows
    // expect to find it unchanged.
    edit3d.action = actionObjRotate;
    edit3d.pendingAction = 0;
    calls().clear();
    answers() = {c.mode};
    dup3dObjCallback(nullptr);
    EXPECT_EQ(edit3d.action, c.action);
    EXPECT_EQ(edit3d.pendingAction, c.pending);
    EXPECT_EQ(edit3d.guideObj != nullptr, c.ghost);
    if (c.curve) {
      ASSERT_NE(edit3d.curve3d, nullptr);
      EXPECT_EQ(edit3d.editedObj, obj);
    }
    // The order counts: the window is opened first, then the action change is announced. That
    // announcement is expected even after a cancel, where the action stays the same.
    std::vector<std::string> expected;
    if (c.window) expected.push_back("duplicateWindow");
    expected.push_back("changeAction");
    EXPECT_EQ(calls(), expected);
    EXPECT_EQ(log.lines(), c.log ? std::vector<std::string>{c.log} : std::vector<std::string>{});
    // Neither OK nor Cancel of a ghost runs here, so the test frees the ghost itself before the
    // next row. Rows without a ghost pass a null pointer, which freeDrawObj3d therefore has to
    // accept.
    freeDrawObj3d(edit3d.guideObj);
    edit3d.guideObj = nullptr;
  }
  edit3dEmptySelection(&edit3d);
  // Unlike a cancel, the refusal does not keep the rotate action but falls back to object
  // selection.
  edit3d.action = actionObjRotate;
  dup3dObjCallback(nullptr);
  EXPECT_EQ(warnings(), std::vector<std::string>{"Error: No Object Selected !"});
  EXPECT_EQ(edit3d.action, actionObjSelect);
}

// The copies made by a ghost, oldest first (they are pushed at the front).
static std::vector<editObj3dDef *> copiesOf(const editObj3dDef *source) {
  std::vector<editObj3dDef *> out;
  // Inserting at the beginning reverses the list: a scene of copy 3, copy 2, copy 1, source
  // becomes copy 1, copy 2, copy 3, so index i matches entry i of the expected positions.
  for (editObj3dDef *o : sceneObjects())
    if (o != source) out.insert(out.begin(), o);
  return out;
}

TEST_F(ObjToolTest, TheGhostEllipsePlacesCopiesAtWholeDegreesFacingOutwards) {
  const struct {
    const char *typed;
    std::vector<int> degrees;
  } cases[] = {
      {"4", {0, 90, 180, 270}}, {"7", {0, 51, 102, 154, 205, 257, 308}}, {"3", {0, 120, 240}}, {"2", {}}, {"many", {}},
      {"100001", {}},
  };
  LogCapture log;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.typed);
    // Each row starts from an empty scene; otherwise the copies of the row before would be counted
    // by copiesOf.
    edit3dFreeScene(&edit3d);
    // a cube of side 2 away from the origin, 10 above it: its copies stand
    // on the ghost circle of radius 10, their centres 1 further out, their
    // tops 2 further, wherever the cube was
    editObj3dDef *source = cubeObject("S", 2, 3, -2, 10);
    edit3d.guideObj = ellipseDrawObj3d();
    edit3d.pendingAction = actionObjDup;
    edit3d.action = actionGhostEllipse;
    texts() = {c.typed};
    // Warnings pile up until cleared, and the check at the end of the row counts only its own.
    warnings().clear();
    log.lines();
    ellipse3dOkCallback(nullptr);
    std::vector<editObj3dDef *> copies = copiesOf(source);
    // Stops on a wrong count, since the loop below indexes the list of degrees by copy.
    ASSERT_EQ(copies.size(), c.degrees.size());
    for (size_t i = 0; i < copies.size(); i++) {
      int a = c.degrees[i];
      // The unit vector from the ghost's centre through the copy, in the xy plane. The source's z
      // axis has to end up along it, so what was up now points outwards.
      vector3d out = {floatCos(a), floatSin(a), 0};
      EXPECT_TRUE(vecNear(copies[i]->center.local, 11 * out.x, 11 * out.y, 0, 2e-3f)) << a;
      for (int v = 0; v < source->mesh.nbPoints; v++) {
        // The source's corners lie at z 9 and z 11, so 10.5 separates bottom from top. The copy
        // keeps the order of the points, which lets index v pick the matching corner there.
        if (source->mesh.points[v].local.z < 10.5f) continue;  // the top corners
        // The dot product measures only the distance along the outward direction and ignores the
        // sideways offset of a corner: radius 10 plus the cube's height 2 is 12 for all four top
        // corners.
        EXPECT_NEAR(vectorDot(&copies[i]->mesh.points[v].local, &out), 12, 2e-3) << a;
      }
      EXPECT_STREQ(copies[i]->csg3d.name, "S");
      expectSound(&copies[i]->mesh, false);
    }
    // The selection still has one entry, however many copies were made, and the line below shows
    // that placing them records no undo step.
    EXPECT_EQ(nbElem(edit3d.selection), 1);
    EXPECT_EQ(edit3d.undoCount, 0);
    EXPECT_EQ(edit3d.action, actionObjDup);
    EXPECT_EQ(edit3d.guideObj, nullptr);
    std::vector<std::string> lines = log.lines();
    if (copies.empty())
      EXPECT_TRUE(lines.empty());
    else
      EXPECT_EQ(lines, std::vector<std::string>{"dup: dup " + std::string(c.typed) + " objects on ellipse"});
    // Only the count above the limit is reported; "2" and "many" are dropped without a message.
    EXPECT_EQ(warnings().size(), std::string(c.typed) == "100001" ? 1u : 0u);
  }
  // The number in brackets is the preset the question offers, here 4 copies.
  EXPECT_EQ(asked().back(), "Duplicate: Nb objects on the ellipse : [4]");
}

// With n copies on a side, copy i lies at fraction i / (n - 1), so 3 on X gives 0, 0.5 and 1. X is
// the outer loop, as the order of the first row shows. The product 65536 * 65536 is 2 to the 32nd,
// which would wrap to 0 in 32 bits and slip under the limit, hence its own row.
TEST_F(ObjToolTest, TheGhostRectanglePlacesCopiesAtFractionsOfItsSides) {
  const struct {
    std::vector<std::string> typed;
    std::vector<std::pair<float, float>> fractions;
    const char *log;
  } cases[] = {
      {{"3", "2"},
       {{0, 0}, {0, 1}, {0.5f, 0}, {0.5f, 1}, {1, 0}, {1, 1}},
       "rectangle: dup on rectangle, nb= (3, 2, 0)"},
      // the presets: one copy on each side lies at fraction 0, not 0 / 0
      {{}, {{0, 0}}, "rectangle: dup on rectangle, nb= (1, 1, 0)"},
      {{"0", "5"}, {}, "rectangle: dup on rectangle, nb= (0, 5, 0)"},
      {{"1000", "1000"}, {}, "rectangle: dup on rectangle, nb= (1000, 1000, 0)"},
      // a product beyond the integers is too many all the same
      {{"65536", "65536"}, {}, "rectangle: dup on rectangle, nb= (65536, 65536, 0)"},
  };
  LogCapture log;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.log);
    edit3dFreeScene(&edit3d);
    editObj3dDef *source = cubeObject("S", 2, 0, 0, 0);
    // the ghost square 10 x 10, lying in the xz plane (its z axis along -y)
    edit3d.guideObj = rectangleDrawObj3d();
    matrix3d turn = matrixUnit, placed;
    makeRotateMatrix(&turn, 0, 90, 0);
    // The product is written to a matrix of its own, not over one of its operands. It is also
    // needed after the callback, to work out where the copies should be.
    matrix4x4Mul(&placed, &edit3d.guideObj->matrix, &turn);
    edit3d.guideObj->matrix = placed;
    edit3d.pendingAction = actionObjDup;
    // An empty list leaves both questions unanswered, so the presets 1 and 1 apply and one copy is
    // made.
    texts().assign(c.typed.begin(), c.typed.end());
    log.lines();
    rectangle3dOkCallback(nullptr);
    std::vector<editObj3dDef *> copies = copiesOf(source);
    ASSERT_EQ(copies.size(), c.fractions.size());
    // dir becomes the normal of the turned square. It has to be normalised after the
    // transformation, because the ghost's matrix also carries the scale that makes the unit square
    // 10 wide.
    vector3d z = {0, 0, 1}, dir, corner;
    vectorTransform(&dir, &z, &placed);
    vectorNorm(&dir);
    for (size_t i = 0; i < copies.size(); i++) {
      vector3d at = {c.fractions[i].first, c.fractions[i].second, 0};
      // The square's own coordinates run from 0 to 1 on both sides, so a fraction can be used
      // directly as a point: (0.5, 1) is the middle of the far side.
      pointTransform(&corner, &at, &placed);
      // the centre one unit above the target along the square's normal
      EXPECT_TRUE(vecNear(copies[i]->center.local, corner.x + dir.x, corner.y + dir.y, corner.z + dir.z, 2e-3f));
      EXPECT_FALSE(std::isnan(copies[i]->center.local.x));
    }
    // The log line is written for refused counts too, with the numbers as typed.
    EXPECT_EQ(log.lines(), std::vector<std::string>{c.log});
  }
  // The questions are collected over all rows, so the first two entries come from the first row.
  EXPECT_EQ(asked()[0], "Duplicate: Number of duplicated elements on X : [1]");
  EXPECT_EQ(asked()[1], "Duplicate: Number of duplicated elements on Y : [1]");
  // Two warnings for the two oversized rows. A count of 0 on one side makes no copies either, but
  // raises no warning.
  EXPECT_EQ(warnings(),
            std::vector<std::string>(2, "Duplicate: Too many copies: at most 100000 objects can be made at once"));
}

// Both ways out without copies must free the ghost and return to the pending action. The question
// for the number of copies must not appear, as the empty list of questions at the end shows.
TEST_F(ObjToolTest, GhostCancelAndOkWithoutSelectionGoBackToThePendingOperation) {
  const struct {
    grCallbackFn callback;
    bool ellipse;
    const char *log;
  } cases[] = {
      {ellipse3dCancelCallback, true, "ellipse: cancel"},
      {ellipse3dOkCallback, true, "ellipse: ok"},
      {rectangle3dCancelCallback, false, "rectangle: cancel"},
      {rectangle3dOkCallback, false, "rectangle: cancel"},
  };
  LogCapture log;
  editObj3dDef *source = cubeObject("S", 2, 0, 0, 0);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.log);
    selectObjects({source});
    // The OK rows lose their selection, while the cancel rows keep it, so there it is the cancel
    // itself and not a missing selection that prevents copies.
    if (c.callback == ellipse3dOkCallback || c.callback == rectangle3dOkCallback) edit3dEmptySelection(&edit3d);
    edit3d.guideObj = c.ellipse ? ellipseDrawObj3d() : rectangleDrawObj3d();
    edit3d.pendingAction = actionObjDup;
    edit3d.action = c.ellipse ? actionGhostEllipse : actionGhostRectangle;
    c.callback(nullptr);
    EXPECT_EQ(edit3d.action, actionObjDup);
    EXPECT_EQ(edit3d.guideObj, nullptr);
    EXPECT_EQ(nbElem(edit3d.objects), 1);
    EXPECT_EQ(log.lines(), std::vector<std::string>{c.log});
  }
  EXPECT_TRUE(asked().empty());
}

TEST_F(ObjToolTest, MergingThreeObjectsLeavesOneAndUnmergingPutsThePartsLast) {
  LogCapture log;
  editObj3dDef *a = cubeObject("A", 2, 0, 0, 0);
  editObj3dDef *b = cubeObject("B", 2, 5, 0, 0);
  editObj3dDef *c = cubeObject("C", 2, 10, 0, 0);
  editObj3dDef *d = cubeObject("D", 2, 20, 0, 0);
  selectObjects({a, b, c});
  merge3dCallback(nullptr);
  EXPECT_EQ(objectNames(), (std::vector<std::string>{"D", "group"}));
  editObj3dDef *merged = sceneObjects().back();
  EXPECT_EQ(merged->csg3d.id, CSG_MERGE);
  // Three cubes of 8 corners: the meshes are joined without dropping points.
  EXPECT_EQ(merged->mesh.nbPoints, 24);
  ASSERT_EQ(nbElem(edit3d.selection), 1);
  EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->obj, merged);
  // Merging records no undo step; unmerge is the way back, and it leaves none either.
  EXPECT_EQ(edit3d.undoCount, 0);
  EXPECT_EQ(asked(), std::vector<std::string>{"Merge Objects: Group name : [group]"});

  selectObjects({d, merged});  // d is no merged object and stays
  unmerge3dCallback(nullptr);
  std::vector<std::string> names = objectNames();
  // Must hold before the sort below, which starts at the second element.
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[0], "D");
  // D has to stay in front, but the order of the three parts among themselves is left open, so
  // only they are sorted.
  std::sort(names.begin() + 1, names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"D", "A", "B", "C"}));
  // The merged object no longer exists after the call, so its entry must be gone from the
  // selection while d keeps its own.
  ASSERT_EQ(nbElem(edit3d.selection), 1);
  EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->obj, d);
  EXPECT_EQ(edit3d.undoCount, 0);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"object: merge 3 objects", "object: unmerge"}));
}

// One object is too few to merge, and an empty selection holds nothing to unmerge. Both refusals
// leave the scene as it was.
TEST_F(ObjToolTest, MergeAndUnmergeRefuseWithTheirMessages) {
  editObj3dDef *a = cubeObject("A", 2, 0, 0, 0);
  selectObjects({a});
  merge3dCallback(nullptr);
  edit3dEmptySelection(&edit3d);
  unmerge3dCallback(nullptr);
  EXPECT_EQ(warnings(), (std::vector<std::string>{"Merge Objects: You need at least 2 selected objects",
                                                  "Unmerge Objects: You need a merged object selected"}));
  EXPECT_EQ(objectNames(), std::vector<std::string>{"A"});
  EXPECT_EQ(edit3d.action, actionObjSelect);
  // two objects are enough to merge
  editObj3dDef *b = cubeObject("B", 2, 5, 0, 0);
  selectObjects({a, b});
  merge3dCallback(nullptr);
  EXPECT_EQ(objectNames(), std::vector<std::string>{"group"});
  // Still the two warnings from above: the successful merge added none.
  EXPECT_EQ(warnings().size(), 2u);
}

TEST_F(ObjToolTest, TheMaterialToolMakesAProjectorWithoutAskingWhenThereIsNone) {
  editObj3dDef *a = cubeObject("A", 2, 0, 0, 0);
  calls().clear();
  // The object has no projection yet, so the tool goes straight on to make one, with the object as
  // projObj and an undo step, but without a question.
  color3dObjCallback(nullptr);
  EXPECT_EQ(calls(), std::vector<std::string>{"newTextureProjector"});
  EXPECT_EQ(edit3d.projObj, a);
  EXPECT_STREQ(lastUndo().label, "Object material properties");
  EXPECT_TRUE(warnings().empty());
  // with a projector over listed faces: asked; "Edit" enters the projector tool
  a->nbTextureProjections = 1;
  // The projector state is put together by hand: an array with one projection, whose face list
  // holds index 2. This is what makes the second call ask.
  a->textureProjections = (textureProjectionDef **)gMalloc(sizeof(textureProjectionDef *));
  a->textureProjections[0] = newTextureProjection(NULL, "p");
  addElem(&a->textureProjections[0]->faces, intToElem(2));
  answers() = {2};
  color3dObjCallback(nullptr);
  EXPECT_EQ(edit3d.action, actionTextureProj);
  // The question itself is the one entry in warnings(), which was still empty after the first
  // call.
  EXPECT_EQ(warnings().size(), 1u);
}

// --- the object panels ---

class ObjPanelTest : public ObjToolTest {
 protected:
  void SetUp() override {
    ObjToolTest::SetUp();
    // Catches what is logged while the tools are set up and ends with SetUp, before a test opens a
    // capture of its own.
    LogCapture quiet;
    obj3dInitTools();
  }
  // Column 1 holds the inputs, and the tests use rows 1 to 3 for x, y and z. The cell is cast to a
  // float input, so the panel must really have one at that row.
  static ffvalInputDef *floatAt(paramsPanelDef &panel, int row) { return cell<ffvalInputDef>(panel, row, 1); }
};

// Rows with an empty field list belong to panels whose inputs the tests reach by grid cell instead
// of through the field table. A null title means that the panel must have none.
TEST_F(ObjPanelTest, EveryPanelIsBuiltOnceWithItsTitleGridAndRefreshedFields) {
  const struct {
    paramsPanelId id;
    const char *title;
    int columns, rows;
    std::vector<std::pair<int, grObjType>> fields;
  } cases[] = {
      {pnObjSel,
       "Sel. Objects",
       2,
       8,
       {{pfObjSelX, grFfvalInput}, {pfObjSelZ, grFfvalInput}, {pfObjSelSizeX, grInput}, {pfObjSelSizeZ, grInput}}},
      {pnPivot, "Pivot", 2, 4, {{pfPosX, grFfvalInput}, {pfPosZ, grFfvalInput}}},
      {pnMove, "Move", 2, 5, {}},
      {pnRotate, "Free Rotate", 2, 5, {}},
      {pnScale, "Resize", 2, 5, {}},
      {pnUnifScale, "Unif. Scale", 2, 3, {}},
      {pnCube, "Box", 2, 8, {{pfCubeX, grFfvalInput}, {pfCubeZ, grFfvalInput}, {pfCubeDivZ, grIntInput}}},
      {pnCylinder, "Cylinder", 2, 7, {{pfCylR, grFfvalInput}, {pfCylS, grIntInput}, {pfCylTop, grRadio}}},
      {pnSphere, "Sphere", 2, 3, {{pfSphereR, grFfvalInput}, {pfSphereZ, grIntInput}}},
      {pnGrid, "Plane", 2, 7, {{pfGridY, grFfvalInput}, {pfGridDivY, grIntInput}, {pfGrid2Sided, grRadio}}},
      {pnCone, "Cone", 2, 4, {{pfConeH, grFfvalInput}, {pfConeS, grIntInput}, {pfConeCap, grRadio}}},
      {pnTorus, "Torus", 2, 6, {{pfTorusS, grFfvalInput}, {pfTorusDivS, grIntInput}}},
      {pnMesh, "Mesh", 1, 6, {{pfMeshVertices, grInput}, {pfMeshFaces, grInput}}},
      {pnSdsMesh, "SdsMesh", 1, 6, {{pfMeshEdges, grInput}}},
      {pnSds, "SdS", 1, 2, {{pfSdsLevel, grIntInput}}},
      {pnThickCube, "Thick Box", 2, 12, {{pfTCubeTZ, grInput}, {pfTCubeDivZ, grIntInput}}},
      {pnThickCylinder, "Thick Cylinder", 2, 9, {{pfTCylS, grInput}, {pfTCylBottom, grRadio}, {pfTCylTop, grRadio}}},
      {pnThickSphere, "Thick Sphere", 2, 4, {{pfTSphereZ, grInput}}},
      {pnThickCone, "Thick Cone", 2, 6, {{pfTConeS, grInput}, {pfTConeCap, grRadio}}},
      {pnThickTorus, "Thick Torus", 2, 8, {{pfTTorusThick, grInput}, {pfTTorusDivS, grInput}}},
      {pn1Curve, nullptr, 1, 2, {{pfCurvesDiv1, grIntInput}}},
      {pn2Curves, nullptr, 1, 4, {{pfCurvesDiv1, grIntInput}, {pfCurvesDiv2, grIntInput}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(paramsPanels[c.id].name);
    paramsPanelDef *panel = paramsGetPanel(c.id);
    ASSERT_NE(panel, nullptr);
    // The children array is remembered and compared by address with that of a second request; a
    // panel built again would have a new one.
    grObjDef **children = panel->children;
    EXPECT_EQ(paramsGetPanel(c.id)->children, children);  // no second build
    if (c.title)
      EXPECT_STREQ(panel->drop.title, c.title);
    else
      EXPECT_EQ(panel->drop.title, nullptr);
    EXPECT_EQ(panel->grid.nbColumns, c.columns);
    EXPECT_EQ(panel->grid.nbRows, c.rows);
    for (const auto &f : c.fields) {
      // Stops on a missing field, because its type is read through the pointer right after.
      ASSERT_NE(panel->fields[f.first], nullptr) << f.first;
      EXPECT_EQ(panel->fields[f.first]->type, f.second) << f.first;
    }
  }
  // the "Mesh" displays and the size displays of "Sel. Objects" are read-only
  EXPECT_EQ(((inputDef *)paramsMesh.fields[pfMeshFaces])->editable, 0);
  EXPECT_EQ(((inputDef *)paramsObjSel.fields[pfObjSelSizeY])->editable, 0);
  // the thick panels rebuild on each edit of their texts, Enter does nothing
  EXPECT_EQ(((inputDef *)paramsThickCube.fields[pfTCubeX])->changeCallback, paramsThickCubeCallback);
  EXPECT_EQ(paramsThickCylinder.grid.y, 7);
}

TEST_F(ObjPanelTest, ATypedCentreMovesTheSelectionTogetherAndOneUndoRestoresIt) {
  LogCapture log;
  editObj3dDef *a = cubeObject("A", 2, 0, 0, 0);
  editObj3dDef *b = cubeObject("B", 2, 4, 2, 0);
  selectObjects({a, b});
  paramsObjSelInit();
  ffvalInputDef *x = (ffvalInputDef *)paramsObjSel.fields[pfObjSelX];
  // The typed value is a target for the barycentre and not a distance: from 2 to 10 is a shift of
  // 8, which moves a from 0 to 8 and b from 4 to 12 and keeps their spacing.
  x->value = 10;  // the barycentre is at x 2
  paramsObjSelXCallback(x);
  EXPECT_VEC(a->center.local, 8, 0, 0);
  EXPECT_VEC(b->center.local, 12, 2, 0);
  EXPECT_EQ(undoLabels(), std::vector<std::string>{"Translate"});
  EXPECT_EQ(log.lines(), std::vector<std::string>{"params translate : (8, 0, 0)"});
  edit3dUndo(1);
  // The objects are read from the scene again, in whatever order, instead of through a and b,
  // which the undo may have replaced.
  for (editObj3dDef *o : sceneObjects()) {
    const vector3d &c = o->center.local;
    EXPECT_TRUE(vecNear(c, 0, 0, 0) || vecNear(c, 4, 2, 0));
  }
}

TEST_F(ObjPanelTest, EachCentreInputMovesTheSelectionAlongItsOwnAxisAlone) {
  editObj3dDef *a = cubeObject("A", 2, 0, 0, 0);
  editObj3dDef *b = cubeObject("B", 2, 4, 2, 6);  // the barycentre is at (2, 1, 3)
  selectObjects({a, b});
  paramsObjSelInit();
  // The rows build on each other. The shifts are 10 - 2 = 8 on x, 10 - 1 = 9 on y and 10 - 3 = 7
  // on z, and each expected centre keeps the shifts of the rows before.
  const struct {
    int field;
    grCallbackFn callback;
    vector3d expected;  // a's centre after the typed 10
  } axes[] = {{pfObjSelX, paramsObjSelXCallback, {8, 0, 0}},
              {pfObjSelY, paramsObjSelYCallback, {8, 9, 0}},
              {pfObjSelZ, paramsObjSelZCallback, {8, 9, 7}}};
  for (const auto &axis : axes) {
    ffvalInputDef *input = (ffvalInputDef *)paramsObjSel.fields[axis.field];
    // Only this input is changed. The callback must leave the other two axes alone even though
    // their fields hold values too.
    input->value = 10;
    EXPECT_EQ(axis.callback(input), 1);
    EXPECT_VEC(a->center.local, axis.expected.x, axis.expected.y, axis.expected.z);
    // the step leads back to object selection
    EXPECT_EQ(edit3d.undoRing[(edit3d.undoFirst + edit3d.undoCount - 1) % UNDO_LEVELS].undoAction, actionObjSelect);
  }
}

TEST_F(ObjPanelTest, ThePivotTakesTypedValuesOnlyForASingleObject) {
  LogCapture log;
  editObj3dDef *a = cubeObject("A", 2, 0, 0, 0);
  editObj3dDef *b = cubeObject("B", 2, 4, 2, 0);
  paramsPivotInit();
  for (int i = 0; i < 3; i++) {
    // Relies on the three position fields having consecutive indices from pfPosX on.
    ffvalInputDef *in = (ffvalInputDef *)paramsPivot.fields[pfPosX + i];
    in->value = float(i + 1);
    EXPECT_EQ(in->step, 0.5f);
  }
  // The same typed values are offered three times: with nothing selected, with two objects and
  // with one. Only the last call may take effect, so the log holds a single line.
  edit3dEmptySelection(&edit3d);
  paramsPivotCallback(nullptr);
  selectObjects({a, b});
  paramsPivotCallback(nullptr);
  EXPECT_VEC(a->pivot.local, 0, 0, 0);
  selectObjects({b});
  paramsPivotCallback(nullptr);
  EXPECT_VEC(b->pivot.local, 1, 2, 3);
  // Moving the pivot is logged but leaves no undo step.
  EXPECT_EQ(edit3d.undoCount, 0);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"tools: move pivot"});
}

TEST_F(ObjPanelTest, MoveShiftsEveryObjectByTheTypedVector) {
  LogCapture log;
  editObj3dDef *a = cubeObject("A", 2, 0, 0, 0);
  editObj3dDef *b = cubeObject("B", 2, 4, 2, 0);
  selectObjects({a, b});
  paramsMoveInit();
  const float d[3] = {1, -2, 0.5f};
  // These are distances added to each object, unlike the centre inputs of "Sel. Objects", which
  // name a target. For b, (4, 2, 0) becomes (5, 0, 0.5).
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(floatAt(paramsMove, i + 1)->reformat, 1);  // shows "0" until typed
    floatAt(paramsMove, i + 1)->value = d[i];
  }
  paramsMoveCallback(nullptr);
  EXPECT_VEC(a->center.local, 1, -2, 0.5f);
  EXPECT_VEC(b->center.local, 5, 0, 0.5f);
  // Two objects were moved, yet there is one step, so a single undo covers both.
  EXPECT_EQ(undoLabels(), std::vector<std::string>{"Translate"});
  EXPECT_EQ(log.lines(), std::vector<std::string>{"drop translate : (1, -2, 0.5)"});
}

TEST_F(ObjPanelTest, FreeRotateTurnsTwoObjectsAboutTheirCommonBarycentre) {
  const struct {
    int angles[3];
    Eigen::Vector3d axis;
    const char *log;
  } cases[] = {
      {{90, 0, 0}, Eigen::Vector3d::UnitX(), "drop rotate : (90, 0, 0)"},
      {{0, 90, 0}, Eigen::Vector3d::UnitY(), "drop rotate : (0, 90, 0)"},
      {{0, 0, 30}, Eigen::Vector3d::UnitZ(), "drop rotate : (0, 0, 30)"},
      {{-45, 0, 0}, Eigen::Vector3d::UnitX(), "drop rotate : (-45, 0, 0)"},
  };
  LogCapture log;
  paramsRotateInit();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.log);
    edit3dFreeScene(&edit3d);
    editObj3dDef *a = cubeObject("A", 2, 0, 0, 0);
    editObj3dDef *b = cubeObject("B", 2, 4, 2, 6);
    selectObjects({a, b});
    // Halfway between the centres (0, 0, 0) and (4, 2, 6). Turning each object about its own
    // centre would leave the centres in place and fail for most points.
    const Eigen::Vector3d centre(2, 1, 3);
    // Each row has one angle other than 0, so the sum is that angle, and it goes with the row's
    // axis. A row with two angles would need a product of rotations instead.
    int degrees = c.angles[0] + c.angles[1] + c.angles[2];
    const Eigen::AngleAxisd turn(degrees * M_PI / 180, c.axis);
    // The expected points are worked out before the callback runs, since it changes the mesh
    // points in place.
    std::vector<std::vector<Eigen::Vector3d>> expected;
    for (editObj3dDef *o : {a, b}) {
      expected.emplace_back();
      for (int v = 0; v < o->mesh.nbPoints; v++) {
        const vector3d &p = o->mesh.points[v].local;
        expected.back().push_back(centre + turn * (Eigen::Vector3d(p.x, p.y, p.z) - centre));
      }
    }
    // All three inputs are written in each row, so no angle is left over from the row before; the
    // panel itself is set up only once.
    for (int i = 0; i < 3; i++) cell<intInputDef>(paramsRotate, i + 1, 1)->value = c.angles[i];
    paramsRotateCallback(nullptr);
    int k = 0;
    for (editObj3dDef *o : {a, b}) {
      for (int v = 0; v < o->mesh.nbPoints; v++) {
        const vector3d &p = o->mesh.points[v].local;
        EXPECT_LT((Eigen::Vector3d(p.x, p.y, p.z) - expected[k][v]).norm(), 1e-3) << v;
      }
      k++;
    }
    EXPECT_STREQ(lastUndo().label, "Rotate");
    EXPECT_EQ(log.lines(), std::vector<std::string>{c.log});
  }
}

TEST_F(ObjPanelTest, ResizeScalesToTheTypedSizeAndKeepsAFlatAxis) {
  LogCapture log;
  obj3dDef *flat = gridMesh(4, 2);  // 4 x 2 in z = 0
  editObj3dDef *a = addObject(flat, "Flat");
  selectObjects({a});
  paramsScaleInit();
  // "Resize" opens with the selection's extent
  EXPECT_EQ(floatAt(paramsScale, 1)->value, 4);
  EXPECT_EQ(floatAt(paramsScale, 2)->value, 2);
  // The typed sizes become factors against the current extent: 8 / 4 = 2 and 1 / 2 = 0.5. On z the
  // extent is 0 and no factor could reach 5, so that axis takes factor 1 and stays flat.
  floatAt(paramsScale, 1)->value = 8;
  floatAt(paramsScale, 2)->value = 1;
  floatAt(paramsScale, 3)->value = 5;
  paramsScaleCallback(nullptr);
  vector3d size;
  computeSize(&size);
  EXPECT_VEC(size, 8, 1, 0);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"drop size : (2, 0.5, 1)"});
  EXPECT_STREQ(lastUndo().label, "Scale");
  // shown again, it takes the new extent
  floatAt(paramsScale, 1)->value = 0;
  paramsScaleInit();
  EXPECT_EQ(floatAt(paramsScale, 1)->value, 8);
  // a size typed below 0 is taken as 0, which flattens the axis
  commitTyped(floatAt(paramsScale, 1), "-4");
  paramsScaleCallback(nullptr);
  computeSize(&size);
  EXPECT_VEC(size, 0, 1, 0);
}

TEST_F(ObjPanelTest, UniformScaleOfZeroCollapsesTheSelectionOntoItsBarycentre) {
  LogCapture log;
  editObj3dDef *a = cubeObject("A", 2, 0, 0, 0);
  editObj3dDef *b = cubeObject("B", 2, 4, 2, 0);
  selectObjects({a, b});
  paramsUnifScaleInit();
  // typed below the lower bound, the factor is 0
  commitTyped(floatAt(paramsUnifScale, 1), "-1");
  paramsUnifScaleCallback(nullptr);
  // All corners of both cubes must meet at (2, 1, 0), halfway between the centres (0, 0, 0) and
  // (4, 2, 0).
  for (editObj3dDef *o : {a, b})
    for (int v = 0; v < o->mesh.nbPoints; v++) EXPECT_VEC(o->mesh.points[v].local, 2, 1, 0);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"drop uniform scale : (0, 0, 0)"});
  EXPECT_STREQ(lastUndo().label, "Uniform Scale");
  // A scale by 0 has no inverse, so the undo can only succeed if the earlier geometry was kept.
  edit3dUndo(1);
  vector3d size;
  selectObjects(sceneObjects());
  computeSize(&size);
  // The extent of both cubes together: x from -1 to 5, y from -1 to 3 and z from -1 to 1.
  EXPECT_VEC(size, 6, 4, 2);
}
