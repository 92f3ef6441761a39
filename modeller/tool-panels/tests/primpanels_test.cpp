// The kind panels and the add-object tools: a box, plane, cylinder, thick
// cylinder and thick cone rebuilt in place from typed values (same object
// and name, no undo step, sound meshes judged by admesh), counts beyond
// the bound and unreadable texts, the SdS level, the lathe's axis taken
// from its profile, the tools that start drawing a shape and the patch
// conversion.
#include <gtest/gtest.h>

#include "3dpatch.h"
#include "action3d.h"
#include "grradio.h"
#include "objprim.h"
#include "objtooltest.h"

// The tools link the views and so the port layer, whose logic entry is the
// program's; these tests never start the port.
int mainApp(int, char **) { return 0; }

// Drives the kind panels as a user would: a test writes values into a panel's inputs by panel id
// and slot, then calls the panel's callback, which rebuilds the selected object from them. The
// helpers write straight into the input structures, so they trigger no rebuild and skip the
// inputs' own limits; out-of-range values therefore reach the callback.
class PrimPanelTest : public ObjToolTest {
 protected:
  void SetUp() override {
    ObjToolTest::SetUp();
    // Holds whatever is logged while the tools are built, and ends with SetUp, before a test
    // starts its own capture.
    LogCapture quiet;
    obj3dInitTools();
  }
  // The cast is unchecked, so T must be the structure really stored in that slot: the box has
  // ffvalInputDef and intInputDef, while the thick panels keep their numbers as text in inputDef.
  template <typename T>
  static T *field(paramsPanelId id, int slot) {
    return (T *)paramsGetPanel(id)->fields[slot];
  }
  static void typeFloat(paramsPanelId id, int slot, float value) { field<ffvalInputDef>(id, slot)->value = value; }
  static void typeInt(paramsPanelId id, int slot, int value) { field<intInputDef>(id, slot)->value = value; }
  // Text too long for the input is cut to GR_INPUT_SIZE - 1 characters and still ends with a zero.
  static void typeText(paramsPanelId id, int slot, const char *text) {
    snprintf(field<inputDef>(id, slot)->text, GR_INPUT_SIZE, "%s", text);
  }
  static void check(paramsPanelId id, int slot, int on) { field<radioDef>(id, slot)->checked = (unsigned char)on; }
  static vector3d extentOf(const editObj3dDef *obj) {
    vector3d low, high;
    obj3dExtent(&obj->mesh, &low, &high);
    return vector3d{high.x - low.x, high.y - low.y, high.z - low.z};
  }
  // Counts faces whose normal has this z within 1e-4: 1 finds those facing straight up, -1
  // straight down, while the upright sides of a cylinder have 0 and match neither.
  static int facesFacing(const obj3dDef *mesh, float nz) {
    int n = 0;
    for (int f = 0; f < mesh->nbFaces; f++) n += fabsf(mesh->faces[f].normal.local.z - nz) < 1e-4f;
    return n;
  }
};

TEST_F(PrimPanelTest, ABoxTypedToANewSizeIsRebuiltInPlaceWithoutAnUndoStep) {
  REQUIRE_TOOL("admesh", "admesh");
  LogCapture log;
  addCubeCallback(nullptr);
  editObj3dDef *box = sceneObjects().front();
  // Reading the lines also empties the capture, so the check below sees the rebuild's line without
  // those of the creation.
  log.lines();
  const float size[3] = {20, 10, 5};
  const int divs[3] = {2, 1, 1};
  for (int i = 0; i < 3; i++) {
    // Adding i to the first slot relies on the X, Y and Z slots following one another.
    typeFloat(pnCube, pfCubeX + i, size[i]);
    typeInt(pnCube, pfCubeDivX + i, divs[i]);
  }
  paramsCubeCallback(nullptr);
  // The pointer itself must be the same: the rebuild replaces the mesh inside the object, not the
  // object.
  ASSERT_EQ(sceneObjects(), std::vector<editObj3dDef *>{box});
  EXPECT_STREQ(box->csg3d.name, "Box 000");
  ASSERT_EQ(nbElem(edit3d.selection), 1);
  EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->obj, box);
  EXPECT_EQ(undoLabels(), std::vector<std::string>{"Add cube"});
  EXPECT_VEC(extentOf(box), 20, 10, 5);
  // Opposite sides come in pairs: 2 x 1 cells on XY, 2 x 1 on XZ and 1 x 1 on YZ make 5, doubled
  // to 10 faces.
  EXPECT_EQ(box->mesh.nbFaces, 2 * (2 * 1 + 2 * 1 + 1 * 1));
  EXPECT_EQ(box->csg3d.intParams[0], 2);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"tools: edit cude : nb= (2, 1, 1)"});
  expectSound(&box->mesh, true);
}

TEST_F(PrimPanelTest, CountsBeyondTheBoundChangeNothing) {
  LogCapture log;
  addCubeCallback(nullptr);
  editObj3dDef *box = sceneObjects().front();
  log.lines();
  const auto before = meshShapeOf(&box->mesh);
  // Written past the input's own maximum, so it is the callback's check that must refuse it.
  typeInt(pnCube, pfCubeDivX, PARAMS_MAX_SUBDIVISIONS + 1);
  typeInt(pnCube, pfCubeDivY, 1);
  typeInt(pnCube, pfCubeDivZ, 1);
  paramsCubeCallback(nullptr);
  EXPECT_EQ(meshShapeOf(&box->mesh), before);
  // The refusal comes before the callback logs its edit, so no line appears either.
  EXPECT_TRUE(log.lines().empty());
  // the most subdivisions themselves are taken
  typeInt(pnCube, pfCubeDivX, PARAMS_MAX_SUBDIVISIONS);
  paramsCubeCallback(nullptr);
  EXPECT_EQ(box->csg3d.intParams[0], PARAMS_MAX_SUBDIVISIONS);
  log.lines();
  // the inputs themselves stop at the bound
  EXPECT_EQ(field<intInputDef>(pnCube, pfCubeDivX)->max, PARAMS_MAX_SUBDIVISIONS);
  EXPECT_EQ(field<intInputDef>(pnSphere, pfSphereV)->min, 3);
}

TEST_F(PrimPanelTest, TypedCountsAreHeldBetweenEachInputsLeastValueAndTheMostSubdivisions) {
  const struct {
    paramsPanelId panel;
    int slot, least;
  } cases[] = {
      {pnCube, pfCubeDivX, 1},     {pnCube, pfCubeDivZ, 1},      {pnCylinder, pfCylN, 1},
      {pnCylinder, pfCylS, 3},     {pnSphere, pfSphereV, 3},     {pnSphere, pfSphereZ, 3},
      {pnGrid, pfGridDivX, 1},     {pnGrid, pfGridDivY, 1},      {pnCone, pfConeS, 1},
      {pnTorus, pfTorusDivB, 3},   {pnTorus, pfTorusDivS, 1},    {pnThickCube, pfTCubeDivX, 1},
      {pn1Curve, pfCurvesDiv1, 1}, {pn2Curves, pfCurvesDiv2, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << paramsPanels[c.panel].name << " field " << c.slot);
    intInputDef *input = field<intInputDef>(c.panel, c.slot);
    // Both ends of the range are tried from each side: with a least value of 3, typing 2 shows 3
    // and 4 stays 4, and one above the maximum falls back to it.
    const struct {
      int typed, shown;
    } typings[] = {{c.least - 1, c.least},
                   {c.least, c.least},
                   {c.least + 1, c.least + 1},
                   {PARAMS_MAX_SUBDIVISIONS, PARAMS_MAX_SUBDIVISIONS},
                   {PARAMS_MAX_SUBDIVISIONS + 1, PARAMS_MAX_SUBDIVISIONS}};
    for (const auto &t : typings) {
      // The text is set here rather than the value, because the commit reads the text and limits
      // the number it finds.
      snprintf(input->text, sizeof input->text, "%d", t.typed);
      intInputCommit(input);  // nothing selected: the rebuild does nothing
      EXPECT_EQ(input->value, t.shown) << t.typed;
    }
  }
}

TEST_F(PrimPanelTest, APlaneTakesCellsAndStoresPointCounts) {
  // This call takes point counts, 2 along each axis for a single cell, whereas the panel takes
  // cells.
  modelerNewGrid(&edit3d, 10, 10, 2, 2, 0, NULL);  // 1 x 1 cells
  editObj3dDef *plane = sceneObjects().front();
  typeFloat(pnGrid, pfGridX, 12);
  typeFloat(pnGrid, pfGridY, 6);
  typeInt(pnGrid, pfGridDivX, 3);
  typeInt(pnGrid, pfGridDivY, 1);
  check(pnGrid, pfGrid2Sided, 0);
  paramsGridCallback(nullptr);
  // Three cells along X need 4 points and one cell along Y needs 2. With the two-sided box
  // unchecked, the 3 x 1 cells give 3 faces.
  EXPECT_EQ(plane->csg3d.intParams[0], 4);
  EXPECT_EQ(plane->csg3d.intParams[1], 2);
  EXPECT_EQ(plane->mesh.nbFaces, 3);
  EXPECT_VEC(extentOf(plane), 12, 6, 0);
  expectSound(&plane->mesh, false);
}

TEST_F(PrimPanelTest, UncheckingTopTakesTheTopCapOff) {
  LogCapture log;
  addCylinderCallback(nullptr);  // 8 sides
  editObj3dDef *cylinder = sceneObjects().front();
  typeFloat(pnCylinder, pfCylR, 10);
  typeFloat(pnCylinder, pfCylH, 10);
  typeInt(pnCylinder, pfCylN, 1);
  typeInt(pnCylinder, pfCylS, 8);
  check(pnCylinder, pfCylBottom, 1);
  check(pnCylinder, pfCylTop, 0);
  log.lines();
  paramsCylinderCallback(nullptr);
  EXPECT_EQ(cylinder->csg3d.intParams[2], 0);  // top
  EXPECT_EQ(cylinder->csg3d.intParams[3], 1);  // bottom
  EXPECT_EQ(facesFacing(&cylinder->mesh, 1), 0);
  // The bottom cap is one polygon with all 8 sides, hence a single face pointing down.
  EXPECT_EQ(facesFacing(&cylinder->mesh, -1), 1);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"tools: edit cylinder"});
  // Without its top the cylinder is an open mesh, so the closed checks do not apply.
  expectSound(&cylinder->mesh, false);
}

TEST_F(PrimPanelTest, EveryCellOfTheThickPanelsRebuildsAndUnreadableTextCountsAsZero) {
  REQUIRE_TOOL("admesh", "admesh");
  LogCapture log;
  modelerNewThickCylinder(&edit3d, 10, 20, 2, 2, 1, 8, 1, 1, NULL);
  editObj3dDef *tube = sceneObjects().front();
  const char *texts[6] = {"10", "20", "2", "2", "1", "8"};
  // The typed texts repeat the values the tube was made with, and the six slots follow one another
  // from pfTCylR.
  for (int i = 0; i < 6; i++) typeText(pnThickCylinder, pfTCylR + i, texts[i]);
  check(pnThickCylinder, pfTCylBottom, 1);
  check(pnThickCylinder, pfTCylTop, 1);
  paramsThickCylinderCallback(nullptr);
  // Kept as the face count with both caps on, to compare with once the top is gone.
  const int closedFaces = tube->mesh.nbFaces;
  // two closed shells, the inner one facing inwards
  expectSound(&tube->mesh, false);
  // expectSound was told the mesh is open because its closed branch expects an outward-facing
  // mesh, which the inner shell is not. Closure is therefore checked here, with admesh asked for
  // two parts and no backwards edges.
  Topology shells = topologyOf(&tube->mesh);
  EXPECT_TRUE(shells.closed && shells.oriented);
  AdmeshReport report = admeshReport(&tube->mesh);
  EXPECT_EQ(report.parts, 2) << report.text;
  EXPECT_EQ(report.backwardsEdges, 0) << report.text;
  EXPECT_EQ(report.disconnectedFacets, 0) << report.text;
  // "Top" is a cell of the panel like the others
  check(pnThickCylinder, pfTCylTop, 0);
  ((radioDef *)paramsThickCylinder.fields[pfTCylTop])->callback(paramsThickCylinder.fields[pfTCylTop]);
  // The rebuild was started through the cell's own callback, so fewer faces also prove that the
  // cell is connected to it.
  EXPECT_LT(tube->mesh.nbFaces, closedFaces);
  EXPECT_EQ(tube->csg3d.intParams[2], 0);
  // each keystroke of a text rebuilds; "abc" reads 0
  inputDef *ht = field<inputDef>(pnThickCylinder, pfTCylHT);
  typeText(pnThickCylinder, pfTCylHT, "abc");
  // Calls the input's change callback as a keystroke would, showing that the field rebuilds
  // without the panel callback being called by hand.
  ht->changeCallback((grObjDef *)ht);
  EXPECT_EQ(tube->csg3d.floatParams[3], 0);
  // a count beyond the bound changes nothing
  const auto before = meshShapeOf(&tube->mesh);
  // These inputs hold plain text with no maximum, so the panel callback has to check the bound.
  // "abc" is still in the other field, and the rebuild at 1024 below runs with that 0 too.
  typeText(pnThickCylinder, pfTCylS, "1025");
  paramsThickCylinderCallback(nullptr);
  EXPECT_EQ(meshShapeOf(&tube->mesh), before);
  // and the bound itself is taken
  typeText(pnThickCylinder, pfTCylS, "1024");
  paramsThickCylinderCallback(nullptr);
  EXPECT_EQ(tube->csg3d.intParams[1], 1024);
  // Four rebuilds were logged: the first one, the "Top" cell, the "abc" keystroke and the count of
  // 1024. The refused 1025 left no line.
  EXPECT_EQ(log.lines(), std::vector<std::string>(4, "tools: edit thick cylinder"));
  EXPECT_EQ(edit3d.undoCount, 0);

  modelerNewThickCone(&edit3d, 10, 20, 2, 2, 8, 1, NULL);
  // The tube is still in the scene; the newest object stands first, so front() is the cone.
  editObj3dDef *cone = sceneObjects().front();
  const char *coneTexts[5] = {"10", "20", "2", "2", "8"};
  for (int i = 0; i < 5; i++) typeText(pnThickCone, pfTConeR + i, coneTexts[i]);
  check(pnThickCone, pfTConeCap, 1);
  paramsThickConeCallback(nullptr);
  const int capped = cone->mesh.nbFaces;
  check(pnThickCone, pfTConeCap, 0);
  paramsThickConeCallback(nullptr);
  // Taking the cap off must remove faces, as with the tube's top.
  EXPECT_LT(cone->mesh.nbFaces, capped);
  EXPECT_EQ(cone->csg3d.intParams[1], 0);
  EXPECT_EQ(log.lines(), std::vector<std::string>(2, "tools: edit cone"));
}

TEST_F(PrimPanelTest, TheSdsLevelIsTakenFromOneToFiveOnly) {
  editObj3dDef *a = addObject(cubeAt(2, 0, 0, 0), "A", CSG_SDS);
  editObj3dDef *b = addObject(cubeAt(2, 5, 0, 0), "B", CSG_SDS);
  selectObjects({a, b});
  // The order matters, as a refused level keeps the one before: 0 and 6 both leave the 3 set by
  // the first case, then 5 and 1, the ends of the range, are taken.
  const struct { int typed, expected; } cases[] = {{3, 3}, {0, 3}, {6, 3}, {5, 5}, {1, 1}};
  for (const auto &c : cases) {
    typeInt(pnSds, pfSdsLevel, c.typed);
    paramsSdsCallback(nullptr);
    EXPECT_EQ(a->csg3d.intParams[0], c.expected) << c.typed;
    // One typed level goes to every selected object, not just the first.
    EXPECT_EQ(b->csg3d.intParams[0], c.expected) << c.typed;
  }
}

TEST_F(PrimPanelTest, ALatheWithoutAxisTurnsAboutItsProfilesEnds) {
  shape2dDef *profile = newShape2d();
  shape2dAdd(profile, newCurve2dHalfCircle(10));
  curve2dDef *curve = profile->curves[0];
  // the last point moved off the half circle, away from its handle, and
  // the first handle off the first point's row
  curve->points[curve->nbPoints - 1].x += 2;
  curve->points[curve->nbPoints - 1].y += 3;
  curve->points[1].y += 1;
  // The expected axis runs from the last point to the first. With the end points moved away from
  // their handles, an axis taken from a handle would give other numbers.
  const float ax = curve->points[0].x - curve->points[curve->nbPoints - 1].x;
  const float ay = curve->points[0].y - curve->points[curve->nbPoints - 1].y;
  // The lathe is made with the axis (0, 1), so the axis of the profile's ends can come only from
  // the rebuild.
  point2dDef axis = {0, 1};
  modelerNewRotate(&edit3d, NULL, &axis, profile, 8, 4);
  editObj3dDef *lathe = sceneObjects().front();
  ASSERT_EQ(lathe->csg3d.id, CSG_LATHE);
  // an axis with one component 0 is kept; only (0, 0) is taken from the profile
  const struct { float x, y, expectedX, expectedY; } cases[] = {{0, 0, ax, ay}, {0, 1, 0, 1}, {2, 0, 2, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    // The same lathe serves all the cases, so its axis is set again each time; otherwise the
    // result of one case would be the input of the next.
    lathe->csg3d.floatParams[0] = c.x;
    lathe->csg3d.floatParams[1] = c.y;
    typeInt(pn2Curves, pfCurvesDiv1, 12);
    typeInt(pn2Curves, pfCurvesDiv2, 6);
    params2CurvesObjCallback(nullptr);
    EXPECT_EQ(sceneObjects(), std::vector<editObj3dDef *>{lathe});
    EXPECT_EQ(lathe->csg3d.intParams[0], 12);
    EXPECT_EQ(lathe->csg3d.intParams[1], 6);
    EXPECT_FLOAT_EQ(lathe->csg3d.floatParams[0], c.expectedX);
    EXPECT_FLOAT_EQ(lathe->csg3d.floatParams[1], c.expectedY);
    // The profile must outlive the rebuild, since the next one needs it again.
    EXPECT_NE(lathe->csg3d.shape2d, nullptr);
  }
}

TEST_F(PrimPanelTest, ALatheWithoutAxisOrProfileEndsIsRebuiltWithoutReadingThem) {
  // a lathe read from a file may hold a profile without curves or points,
  // or none at all
  const struct { int curves, points; } profiles[] = {{-1, 0}, {0, 0}, {1, 0}};
  for (const auto &p : profiles) {
    SCOPED_TRACE(testing::Message() << p.curves << " curves, " << p.points << " points");
    shape2dDef *profile = newShape2d();
    shape2dAdd(profile, newCurve2dHalfCircle(10));
    point2dDef axis = {0, 1};
    modelerNewRotate(&edit3d, NULL, &axis, profile, 8, 4);
    editObj3dDef *lathe = sceneObjects().front();
    ASSERT_EQ(lathe->csg3d.id, CSG_LATHE);
    // The lathe is built whole and its own profile is then emptied, which leaves the object in the
    // state such a file would give.
    shape2dDef *kept = lathe->csg3d.shape2d;
    if (p.curves < 0) {
      freeShape2d(kept);
      lathe->csg3d.shape2d = nullptr;
    } else if (p.curves == 0) {
      // The freed curve's pointer and the count are cleared together, so nothing reads or frees it
      // again.
      freeCurve2d(kept->curves[0]);
      kept->curves[0] = nullptr;
      kept->nbCurves = 0;
    } else {
      // Just the count goes to 0; the curve and its point array stay allocated.
      kept->curves[0]->nbPoints = p.points;
    }
    // A (0, 0) axis is what sends the rebuild to the profile's ends, and here there are none.
    lathe->csg3d.floatParams[0] = lathe->csg3d.floatParams[1] = 0;
    typeInt(pn2Curves, pfCurvesDiv1, 12);
    typeInt(pn2Curves, pfCurvesDiv2, 6);
    params2CurvesObjCallback(nullptr);
    // With no ends to take an axis from, it stays (0, 0) instead of being filled from points that
    // do not exist.
    EXPECT_EQ(lathe->csg3d.floatParams[0], 0);
    EXPECT_EQ(lathe->csg3d.floatParams[1], 0);
  }
}

TEST_F(PrimPanelTest, TheShapeToolsStartDrawingWithAnEmptySelection) {
  const struct {
    grCallbackFn callback;
    const char *log;
    int pending;
  } cases[] = {
      {addPolygonCallback, "object: start add polygon", actionBuildPolygon},
      {addPyramidCallback, "object: start add pyramid", actionBuildPyramid},
      {addSkinCallback, "object: start add Skin", actionBuildSkin},
      {addExtrudeCallback, "object: start add Extrude", actionBuildExtrude},
  };
  LogCapture log;
  editObj3dDef *a = addObject(cubeAt(2, 0, 0, 0), "A");
  for (const auto &c : cases) {
    SCOPED_TRACE(c.log);
    selectObjects({a});
    // Both flags, like the selection, start opposite to what the tool should leave, so each check
    // below proves a change.
    edit3d.editExisting = 1;
    edit3d.shapeClosed = 0;
    c.callback(nullptr);
    EXPECT_EQ(edit3d.pendingAction, c.pending);
    EXPECT_EQ(edit3d.action, actionShapeSelect);
    EXPECT_EQ(edit3d.editExisting, 0);
    EXPECT_EQ(edit3d.shapeClosed, 1);
    EXPECT_EQ(edit3d.selection, nullptr);
    // The shape set must exist but be empty, ready for the first shape drawn.
    ASSERT_NE(edit3d.shapeSet, nullptr);
    EXPECT_EQ(edit3d.shapeSet->nbShapes, 0);
    EXPECT_EQ(log.lines(), std::vector<std::string>{c.log});
  }
}

TEST_F(PrimPanelTest, ALatheStartsClosedOrWithAnOpenHalfCircle) {
  LogCapture log;
  // The second button means open, so shapeClosed becomes 0 and the user starts on the points of a
  // ready-made half circle; the first button means closed and starts with no shape.
  answers() = {2};  // "Open"
  addRotateCallback(nullptr);
  EXPECT_EQ(edit3d.pendingAction, actionBuildLathe);
  EXPECT_EQ(edit3d.action, actionShapePointSelect);
  EXPECT_EQ(edit3d.shapeClosed, 0);
  ASSERT_EQ(edit3d.shapeSet->nbShapes, 1);
  EXPECT_EQ(edit3d.currentShape, edit3d.shapeSet->shapes[0]);
  const curve2dDef *half = edit3d.currentShape->curves[0];
  EXPECT_FALSE(half->closed);
  // A height of 20 is the diameter of a half circle of radius 10.
  EXPECT_NEAR(half->maxY - half->minY, 20, 1e-3);
  answers() = {1};  // "Closed"
  addRotateCallback(nullptr);
  EXPECT_EQ(edit3d.action, actionShapeSelect);
  EXPECT_EQ(edit3d.shapeClosed, 1);
  // The second start discards the half circle of the first, leaving neither a shape in the set nor
  // a current one.
  EXPECT_EQ(edit3d.shapeSet->nbShapes, 0);
  EXPECT_EQ(edit3d.currentShape, nullptr);
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"object: start add lathe, closed = 0", "object: start add lathe, closed = 1"}));
  EXPECT_EQ(warnings(),
            std::vector<std::string>(
                2, "Rotate: The path can be :\n- closed => torus\n- open => cylinder.\nDo you want a path :"));
}

TEST_F(PrimPanelTest, ThePatchConversionNeedsASelection) {
  LogCapture log;
  edit3d.action = actionFaceSelect;
  // Nothing is selected yet, so the tool falls back to object selection and makes no patch.
  convertToPatchCallback(nullptr);
  EXPECT_EQ(edit3d.action, actionObjSelect);
  EXPECT_EQ(edit3d.patch, nullptr);
  // Adding the cube also selects it, which gives the conversion its object.
  addCubeCallback(nullptr);
  log.lines();
  convertToPatchCallback(nullptr);
  ASSERT_NE(edit3d.patch, nullptr);
  ASSERT_NE(edit3d.patchObj, nullptr);
  EXPECT_NE(edit3d.patchNetObj, nullptr);
  // the preview is the patch tessellated in the 8 steps it shows
  obj3dDef *eightSteps = patch3dToObj3d(edit3d.patch, 8);
  // The comparison mesh is made from the same patch, so the counts agree only if the preview used
  // 8 steps too.
  EXPECT_EQ(edit3d.patchObj->nbPoints, eightSteps->nbPoints);
  EXPECT_EQ(edit3d.patchObj->nbFaces, eightSteps->nbFaces);
  freeObj3d(eightSteps);
  EXPECT_EQ(edit3d.patchSteps, 8);
  EXPECT_EQ(edit3d.patchViewMode, 3);
  EXPECT_EQ(edit3d.action, actionPatchSelect);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"object: start add patch"});
  // This fixture does not cancel the patch at its end, so the test frees the patch, surface and
  // net itself and clears the pointers, leaving none to freed memory.
  freePatch3dObj(edit3d.patch);
  freeObj3d(edit3d.patchObj);
  freeObj3d(edit3d.patchNetObj);
  edit3d.patch = NULL;
  edit3d.patchObj = edit3d.patchNetObj = NULL;
}

TEST_F(PrimPanelTest, ThePyramidAndTheFaceObjectAreRebuiltWithTheTypedSubdivision) {
  const struct {
    int kind;
    int oneSided;
  } cases[] = {{CSG_PYRAMID, 0}, {CSG_PLANE_POLYGON, 1}, {CSG_PLANE_POLYGON, 0}};
  for (const auto &c : cases) {
    // Packs both fields into one number, the last digit being the one-sided flag.
    SCOPED_TRACE(c.kind * 10 + c.oneSided);
    // Each case starts from an empty scene, so that the new object is the only one and the
    // comparison of the whole list holds.
    edit3dFreeScene(&edit3d);
    shape2dDef *disc = newShape2d();
    shape2dAdd(disc, newCurve2dCircle(5));
    if (c.kind == CSG_PYRAMID)
      modelerNewPyramid(&edit3d, NULL, disc, 2);
    else if (c.oneSided)
      modelerNewSingleface(&edit3d, NULL, disc, 2);
    else
      modelerNewBiface(&edit3d, NULL, disc, 2);
    editObj3dDef *obj = sceneObjects().front();
    ASSERT_EQ(obj->csg3d.id, c.kind);
    // The point count at subdivision 2, which the rebuild at 8 must exceed.
    const int coarse = obj->mesh.nbPoints;
    typeInt(pn1Curve, pfCurvesDiv1, 8);
    params1CurveObjCallback(nullptr);
    EXPECT_EQ(sceneObjects(), std::vector<editObj3dDef *>{obj});
    EXPECT_EQ(obj->csg3d.id, c.kind);
    EXPECT_EQ(obj->csg3d.intParams[0], 8);
    if (c.kind == CSG_PLANE_POLYGON) {
      // One-sided and two-sided faces share a kind and differ in this flag alone, so a rebuild
      // that lost it would turn one into the other.
      EXPECT_EQ(obj->csg3d.intParams[1], c.oneSided);
    }
    EXPECT_GT(obj->mesh.nbPoints, coarse);
    expectSound(&obj->mesh, false);
  }
}
