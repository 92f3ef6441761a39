// The tools toolbox: its table, merging coplanar faces (boxes down to six
// faces, weights kept, a refused merge ends), perturbation, triangulation
// and subdivision with their logs and undo steps, the plane-picking starts
// carried through to a cut, the mirror and deformer entries, and the
// re-editing of each construction kind.
#include <math.h>

#include <string>
#include <vector>

#include "3dmdplan.h"
#include "3dmdtool.h"
#include "3dprim.h"
#include "blob3d.h"
#include "objprim.h"
#include "objtooltest.h"

// Runs the callbacks of the tools toolbox on small scenes and checks the mesh, the log line, the
// undo label and the action that each leaves behind. Replies to prompts and button dialogs are
// queued through texts() and answers() before a callback runs, since it takes them while running.
// Tests that loop over cases empty the scene in each round and open the log only after building
// their object, so that just the tool's own lines are compared. An undo replaces the objects of
// the scene, so pointers taken earlier are looked up again after it.
int mainApp(int, char **) { return 0; }

// Adds to the object tool fixture a stub for the deformer window and the saved table of window
// hooks. Single tests replace further hooks of that table, which is why the whole table is kept
// and not one entry.
class ModifToolTest : public ObjToolTest {
 protected:
  void SetUp() override {
    ObjToolTest::SetUp();
    saved_ = modif3dDialogs;
    modif3dDialogs.chooseDeformersWinOpen = [] { calls().push_back("chooseDeformers"); };
  }
  // The hooks go back before the base class cleans up, so a stub set by one test does not stay for
  // the next.
  void TearDown() override {
    modif3dDialogs = saved_;
    ObjToolTest::TearDown();
  }
  // The newest step sits count - 1 places after the oldest, wrapped at the ring's end: with
  // undoFirst 3 and undoCount 2 it is slot 4. At least one step must have been pushed, since a
  // count of 0 gives a slot before the oldest.
  static const edit3dUndoDef &lastUndo() {
    return edit3d.undoRing[(edit3d.undoFirst + edit3d.undoCount - 1) % UNDO_LEVELS];
  }
  // A box of the builders with its history, the only selection.
  static editObj3dDef *box(float side, int n) {
    vector3d size = {side, side, side};
    modelerNewCube(&edit3d, &size, n, n, n, NULL);
    // The builder leaves the new object at the head of the selection, so it is read back from
    // there.
    return ((selected3dDef *)edit3d.selection->element)->obj;
  }
  // Picks the merge progress out of the recorded calls, in order; the search is pinned to position
  // 0, so only entries that begin with the prefix count.
  static std::vector<std::string> progress() {
    std::vector<std::string> out;
    for (const std::string &c : calls())
      if (c.rfind("Merge Faces :", 0) == 0) out.push_back(c);
    return out;
  }

 private:
  modif3dDialogsDef saved_;
};

TEST_F(ModifToolTest, TheTableHoldsEighteenToolsWithTheTurnsTipsAsStored) {
  EXPECT_EQ(modif3dInitTools(), MODIF3D_NB_TOOLS);
  EXPECT_EQ(toolTables[toolsModif3d].table, modif3dFunc);
  // The tip is compared byte for byte, with A7 as a single byte; a table saved again as UTF-8
  // would hold two bytes there and fail. The space after it also ends the hex escape, which would
  // otherwise swallow any hex digits that follow.
  EXPECT_STREQ(modif3dFunc[7].tip, "Rotate by 45\xA7 around the z axis");
  EXPECT_STREQ(modif3dFunc[5].key, "toolSimplify");
  EXPECT_STREQ(modif3dFunc[17].key, "toolEdit");
}

TEST_F(ModifToolTest, MergingCoplanarFacesLeavesOneFacePerSideOfASubdividedBox) {
  for (int n : {2, 3, 8, 13}) {
    SCOPED_TRACE(n);
    edit3dFreeScene(&edit3d);
    // With the ring emptied, the last undo step found below can only come from this round.
    undo3dEmptyRing(&edit3d);
    editObj3dDef *obj = box(10, n);
    // Drops what building the box recorded, so that progress() sees the merge alone.
    calls().clear();
    LogCapture log;
    EXPECT_EQ(simplify3dObjCallback(), 1);
    EXPECT_EQ(obj->mesh.nbFaces, 6);
    // Merging removes the edges inside a side but not the vertices along the box's 12 edges, each
    // of which stays cut into n pieces: for n = 2 that is 24 segments around 6 faces.
    EXPECT_EQ(obj->mesh.nbSegments,
              12 * n);  // the sides keep their border vertices
    expectSound(&obj->mesh, true);
    EXPECT_EQ(obj->csg3d.id, CSG_MESH);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"tools: simplify"});
    EXPECT_STREQ(lastUndo().label, "Simplify object");
    EXPECT_EQ(edit3d.action, actionToolSelect);
    ASSERT_FALSE(progress().empty());
    // The last progress message must reach its total, here the number of segments left: "36/36"
    // for n = 3.
    EXPECT_EQ(progress().back(), "Merge Faces :" + std::to_string(12 * n) + "/" + std::to_string(12 * n));
    // The merge changes the face array, so the selection entry must point at the first face of the
    // present one and not at a face that is gone.
    EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->face, obj->mesh.faces);
    edit3dUndo(1);
    // The object is fetched from the scene because the undo put another in its place. It has its n
    // x n squares per side back: 6 x 13 x 13 = 1014 for n = 13.
    EXPECT_EQ(((editObj3dDef *)edit3d.objects->element)->mesh.nbFaces, 6 * n * n);
  }
}

TEST_F(ModifToolTest, MergingKeepsEdgeWeightsAndLeavesCurvedOrRefusedFaces) {
  // a weighted border edge of a flat grid keeps its weight
  obj3dDef *grid = gridMesh(4, 4);
  int border = -1;
  // A border edge has a single neighbour, stored in both face fields, so equal fields mark it.
  for (int s = 0; s < grid->nbSegments && border < 0; s++)
    if (grid->segments[s].face1 == grid->segments[s].face2) border = s;
  ASSERT_GE(border, 0);
  grid->segments[border].weight = 77;
  // The merge renumbers the segments, so the edge is remembered by its end points and not by its
  // index.
  const int p1 = grid->segments[border].p1, p2 = grid->segments[border].p2;
  // The result is the number of merges: 4 x 4 squares becoming one face take 16 - 1 = 15.
  EXPECT_EQ(obj3dMergeCoplanar(grid, NULL), 15);
  EXPECT_EQ(grid->nbFaces, 1);
  EXPECT_EQ(edgeProblems(grid), "");
  // Stays -1 if the edge is gone or its end points are swapped, so the check below also covers the
  // direction of the edge.
  int weight = -1;
  for (int s = 0; s < grid->nbSegments; s++)
    if (grid->segments[s].p1 == p1 && grid->segments[s].p2 == p2) weight = grid->segments[s].weight;
  EXPECT_EQ(weight, 77);
  freeObj3d(grid);
  // no two faces of a sphere are coplanar
  obj3dDef *sphere = build3dSphere(5, 8, 8);
  const int faces = sphere->nbFaces;
  EXPECT_EQ(obj3dMergeCoplanar(sphere, NULL), 0);
  EXPECT_EQ(sphere->nbFaces, faces);
  freeObj3d(sphere);
  // an L of three squares: one merge, the third square would make it concave
  obj3dDef *ell = gridMesh(2, 2);
  freeFace3d(&ell->faces[3]);
  ell->nbFaces = 3;
  // The segments still name the face just removed and have to be rebuilt before the merge walks
  // them.
  initSegObj3d(ell, NULL);
  EXPECT_EQ(obj3dMergeCoplanar(ell, NULL), 1);
  EXPECT_EQ(ell->nbFaces, 2);
  EXPECT_EQ(edgeProblems(ell), "");
  freeObj3d(ell);
}

TEST_F(ModifToolTest, PerturbTriangulateAndSmoothLogUndoAndConvert) {
  struct {
    int (*callback)(void);
    const char *text;  // the perturbation asked; null: none asked
    int answer;        // the triangulation's button
    const char *log, *undo;
    // A polygon of k corners gives k - 2 triangles, so a side gives 2 and a cap 6: 16 + 12 = 28.
    // With quadrangles allowed, a side stays whole and a cap gives 3: 8 + 6 = 14. Smoothing makes
    // one face per corner, 4 for a side and 8 for a cap: 32 + 16 = 48.
    int faces;  // of an eight-sided cylinder (10 faces: 8 sides, 2 caps)
    int maxCorners;
  } cases[] = {
      {perturbFaces3dObjCallback, "0.5", 0, "tools: perturb 0.5", "perturbation", 10, 8},
      {triangulate3dObjCallback, nullptr, 1, "tools: triangulate", "Triangulate object", 8 * 2 + 2 * 6, 3},
      {triangulate3dObjCallback, nullptr, 2, "tools: triangle and quadrangle", "Tri & quandrangle faces", 8 + 2 * 3, 4},
      {smooth3dObjCallback, nullptr, 0, "tools: smooth", "Smooth object", 8 * 4 + 2 * 8, 4},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.log);
    edit3dFreeScene(&edit3d);
    modelerNewCylinder(&edit3d, 5, 10, 1, 8, 1, 1, NULL);
    editObj3dDef *obj = ((selected3dDef *)edit3d.selection->element)->obj;
    ASSERT_EQ(obj->mesh.nbFaces, 10);
    // Replies are queued only for the tools that ask; one left over would be taken by a later
    // round.
    if (c.text) texts().push_back(c.text);
    if (c.answer) answers().push_back(c.answer);
    LogCapture log;
    EXPECT_EQ(c.callback(), 1);
    EXPECT_EQ(log.lines(), std::vector<std::string>{c.log});
    EXPECT_STREQ(lastUndo().label, c.undo);
    EXPECT_EQ(obj->mesh.nbFaces, c.faces);
    for (int f = 0; f < obj->mesh.nbFaces; f++) EXPECT_LE(obj->mesh.faces[f].nbPoints, c.maxCorners);
    EXPECT_EQ(obj->csg3d.id, CSG_MESH);
    EXPECT_EQ(edit3d.action, actionToolSelect);
    expectSound(&obj->mesh, true);
  }
  // a perturbation that is no number moves nothing
  edit3dFreeScene(&edit3d);
  editObj3dDef *obj = box(10, 1);
  std::vector<std::vector<float>> before = meshShapeOf(&obj->mesh);
  // Text without a number must leave the vertices exactly where they were, so the shapes are
  // compared for equality and not within a tolerance.
  texts().push_back("much");
  perturbFaces3dObjCallback();
  EXPECT_EQ(meshShapeOf(&obj->mesh), before);
}

TEST_F(ModifToolTest, AnObjectWithTooManyCornersToTriangulateOrSmoothIsLeftAsItWasAndTheUserIsTold) {
  modelerNewCylinder(&edit3d, 5, 10, 1, 8, 1, 1, NULL);
  editObj3dDef *obj = ((selected3dDef *)edit3d.selection->element)->obj;
  // a cap of more corners than one array of faces holds triangles of
  face3dDef *cap = &obj->mesh.faces[obj->mesh.nbFaces - 1];
  int *corners = cap->points, *normals = cap->normals, nbCorners = cap->nbPoints;
  texturePosDef *texels = cap->texturePos;
  // Both arrays have entries for the cap's real corners only and would be read past their end with
  // the larger count, so they are taken off until the end of the test.
  cap->normals = nullptr;
  cap->texturePos = nullptr;
  // The cap would give n - 2 triangles, one more than fit in 0x7fffffff bytes. If a face took 40
  // bytes, 53687091 would fit, n would be 53687094 and the 53687092 triangles would need
  // 2147483680 bytes, more than an int can hold.
  int n = (int)(0x7fffffff / sizeof(face3dDef)) + 3;
  cap->points = (int *)gMalloc((int)sizeof(int) * n);
  // The corners repeat the cap's own indices in turn, so each one still names an existing vertex.
  for (int k = 0; k < n; k++) cap->points[k] = corners[k % nbCorners];
  cap->nbPoints = n;
  int faces = obj->mesh.nbFaces;
  answers().push_back(1);  // "Triangles"
  EXPECT_EQ(triangulate3dObjCallback(), 1);
  // The question about the kind of faces is recorded like a warning, so it comes before the
  // refusal; smoothing asks nothing and shows the refusal alone.
  EXPECT_EQ(warnings(), (std::vector<std::string>{
                            "Triangulate: Convert 3d Object faces to :",
                            "Triangulate: The object has too many faces' corners to triangulate: it is left as it was.",
                        }));
  EXPECT_EQ(obj->mesh.nbFaces, faces);
  warnings().clear();
  EXPECT_EQ(smooth3dObjCallback(), 1);
  EXPECT_EQ(warnings(), (std::vector<std::string>{
                            "Smooth: The object has too many faces' corners to smooth: it is left as it was.",
                        }));
  EXPECT_EQ(obj->mesh.nbFaces, faces);
  cap = &obj->mesh.faces[faces - 1];
  EXPECT_EQ(cap->nbPoints, n);
  // The large array is released and the cap's own arrays and count are put back, so that the later
  // cleanup of the scene frees what the builder allocated.
  gFree(cap->points);
  cap->points = corners;
  cap->normals = normals;
  cap->texturePos = texels;
  cap->nbPoints = nbCorners;
}

TEST_F(ModifToolTest, InAnotherSelectionKindOnlyTheFirstEntrysObjectChanges) {
  editObj3dDef *a = addObject(cubeAt(2, 0, 0, 0), "A"), *b = addObject(cubeAt(2, 5, 0, 0), "B");
  a->pivot.local = {0, 0, 5};
  selectObjects({a, b});
  // Both objects remain in the selection, but with a kind other than objects the tool is to act on
  // the first entry only.
  edit3d.selectKind = selKindFace;
  std::vector<std::vector<float>> bBefore = meshShapeOf(&b->mesh);
  std::vector<vector3d> aBefore;
  for (int i = 0; i < a->mesh.nbPoints; i++) aBefore.push_back(a->mesh.points[i].local);
  std::vector<std::vector<float>> aShape = meshShapeOf(&a->mesh);
  xyRotation3dObjCallback();
  EXPECT_NE(meshShapeOf(&a->mesh), aShape);
  EXPECT_EQ(meshShapeOf(&b->mesh), bBefore);
  edit3dUndo(1);
  // The undo replaced the objects, so the old pointer is exchanged for the object now carrying the
  // name.
  for (editObj3dDef *o : sceneObjects())
    if (std::string(o->csg3d.name) == "A") a = o;
  // one entry: about its pivot, z becomes 10 - z
  a->pivot.local = {0, 0, 5};
  selectObjects({a});
  xySymetry3dObjCallback();
  // Mirroring about the pivot's height 5 gives 2 x 5 - z, so a vertex at z = 2 lands at 8. The
  // heights were noted before the rotation, so this also relies on the undo having restored them
  // in the same vertex order.
  for (int i = 0; i < a->mesh.nbPoints; i++) EXPECT_NEAR(a->mesh.points[i].local.z, 10 - aBefore[(size_t)i].z, 1e-5);
}

TEST_F(ModifToolTest, PlanePickingStartsKeepTheSelectionAsideAndTheCutCompletes) {
  struct {
    int (*callback)(void);
    int pending;
    const char *log;  // null: none
  } cases[] = {
      {planeCut3dObjCallback, actionPlaneCut, "tools: open plane cut"},
      {polycut3dObjCallback, actionPolyCut, "tools: open polycut"},
      {stick3dFacesCallback, actionStickFaces, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.pending);
    edit3dFreeScene(&edit3d);
    // The selection kept aside is emptied by hand between rounds, so that the count of 2 below
    // comes from this callback alone.
    freeListAndElems(&edit3d.savedSelection, freeSelectedElem);
    editObj3dDef *a = addObject(cubeAt(2, 0, 0, -1), "A"), *b = addObject(cubeAt(2, 5, 0, -1), "B");
    selectObjects({a, b});
    LogCapture log;
    EXPECT_EQ(c.callback(), 1);
    EXPECT_EQ(log.lines(), c.log ? std::vector<std::string>{c.log} : std::vector<std::string>{});
    // Both objects wait in the saved selection while the live one shrinks to a single entry on the
    // first object's first face, where picking the plane starts.
    EXPECT_EQ(nbElem(edit3d.savedSelection), 2);
    ASSERT_EQ(nbElem(edit3d.selection), 1);
    const selected3dDef *pick = (const selected3dDef *)edit3d.selection->element;
    EXPECT_EQ(pick->obj, a);
    EXPECT_EQ(pick->face, a->mesh.faces);
    EXPECT_EQ(edit3d.selectKind, selKindFace);
    EXPECT_EQ(edit3d.pendingAction, c.pending);
    EXPECT_EQ(edit3d.action, actionPlanePickFace);
  }
  // the cut goes on with the picked plane over both kept objects
  edit3dFreeScene(&edit3d);
  freeListAndElems(&edit3d.savedSelection, freeSelectedElem);
  // A side of 2 starting at z = -1 puts the plane z = 0 through the middle of both cubes, so each
  // keeps a height of 1 after the cut.
  editObj3dDef *a = addObject(cubeAt(2, 0, 0, -1), "A"), *b = addObject(cubeAt(2, 5, 0, -1), "B");
  selectObjects({a, b});
  planeCut3dObjCallback();
  selFaceXYPlaneCallback();
  for (editObj3dDef *o : {a, b}) {
    vector3d lo, hi;
    obj3dExtent(&o->mesh, &lo, &hi);
    EXPECT_NEAR(hi.z - lo.z, 1, 1e-4);
  }
  // Finishing the cut brings the two objects set aside back into the selection.
  EXPECT_EQ(nbElem(edit3d.selection), 2);
}

TEST_F(ModifToolTest, WithoutTheirSelectionTheToolsOnlyGoBackOrWarn) {
  for (int (*tool)(void) : {simplify3dObjCallback, smooth3dObjCallback, perturbFaces3dObjCallback,
                            triangulate3dObjCallback, planeCut3dObjCallback, polycut3dObjCallback, edit3dObjCallback}) {
    // Starts from another action, so that going back to the toolbox shows as a change.
    edit3d.action = actionObjSelect;
    EXPECT_EQ(tool(), 1);
    EXPECT_EQ(edit3d.action, actionToolSelect);
  }
  EXPECT_TRUE(asked().empty());
  EXPECT_EQ(edit3d.undoCount, 0);
  // sticking one object warns and changes nothing
  editObj3dDef *a = addObject(cubeAt(2, 0, 0, 0), "A");
  edit3d.action = actionToolSelect;
  EXPECT_EQ(stick3dFacesCallback(), 1);  // the toolbox goes on
  EXPECT_EQ(warnings(), std::vector<std::string>{"Merge: This function require two selected objects."});
  EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->obj, a);
  // No plane picking may have begun: nothing is pending and the action is unchanged.
  EXPECT_EQ(edit3d.pendingAction, 0);
  EXPECT_EQ(edit3d.action, actionToolSelect);
}

TEST_F(ModifToolTest, TheMirrorAndDeformerEntriesOpenTheirTools) {
  LogCapture log;
  // A value other than the tool's starting one, so that the reset to 0.1 on opening can be seen.
  edit3d.mirorThickness = 3;
  planeMiror3dObjCallback();
  EXPECT_EQ(log.lines(), std::vector<std::string>{"tools: open miror"});
  EXPECT_FLOAT_EQ(edit3d.mirorThickness, 0.1f);
  EXPECT_EQ(edit3d.action, actionMirorSelect);
  edit3d.action = actionToolSelect;
  calls().clear();
  deform3dObjCallback();
  EXPECT_EQ(calls(), std::vector<std::string>{"chooseDeformers"});
  EXPECT_EQ(edit3d.action, actionToolSelect);
}

TEST_F(ModifToolTest, EditingAPrimitiveKeepsItsSizesAndUndoes) {
  struct {
    const char *name;
    void (*make)(void);
    std::vector<std::string> answers;
    const char *log, *undo;
    // The cylinder has 8 sides around and is cut into 2 parts: 8 x 2 + 2 caps = 18. The grid of 3
    // by 2 gives 6. A value of -1 leaves the count unchecked.
    int faces;
    // For the round kinds this is twice the radius: 14 for the cylinder of radius 7 and 12 for the
    // sphere of radius 6.
    float extent;  // of the rebuilt object along x
  } cases[] = {
      {"box",
       [] {
         vector3d size = {20, 20, 20};
         modelerNewCube(&edit3d, &size, 3, 3, 3, NULL);
       },
       {"1", "1", "1"},
       "tools: edit cude : nb= (1, 1, 1)",
       "Edit cube",
       6,
       20},
      {"box without stored sizes",  // takes the builders' standard 10
       [] {
         vector3d size = {20, 20, 20};
         modelerNewCube(&edit3d, &size, 3, 3, 3, NULL);
         float *f = ((selected3dDef *)edit3d.selection->element)->obj->csg3d.floatParams;
         f[0] = f[1] = f[2] = 0;
       },
       {"1", "1", "1"},
       "tools: edit cude : nb= (1, 1, 1)",
       "Edit cube",
       6,
       10},
      {"cylinder",
       [] { modelerNewCylinder(&edit3d, 7, 4, 5, 8, 1, 1, NULL); },
       {"2"},
       "tools: edit cylinder, nbPart=2",
       "Edit cylinder",
       8 * 2 + 2,
       14},
      {"sphere", [] { modelerNewSphere(&edit3d, 6, 12, 12, NULL); }, {}, "tools: edit sphere", "Edit sphere", -1, 12},
      {"grid",
       [] { modelerNewGrid(&edit3d, 30, 8, 2, 2, 0, NULL); },
       {"3", "2"},
       "tools: edit grid : nb= (3, 2, 0)",
       "Edit grid",
       6,
       30},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    edit3dFreeScene(&edit3d);
    undo3dEmptyRing(&edit3d);
    c.make();
    editObj3dDef *obj = ((selected3dDef *)edit3d.selection->element)->obj;
    std::vector<std::vector<float>> before = meshShapeOf(&obj->mesh);
    // The prompts take these in the order asked, so they must stand in the order in which the log
    // prints the numbers.
    for (const std::string &t : c.answers) texts().push_back(t);
    edit3d.action = actionToolSelect;
    LogCapture log;
    EXPECT_EQ(edit3dObjCallback(), 1);
    EXPECT_EQ(log.lines(), std::vector<std::string>{c.log});
    EXPECT_STREQ(lastUndo().label, c.undo);
    if (c.faces >= 0) {
      EXPECT_EQ(obj->mesh.nbFaces, c.faces);
    }
    vector3d lo, hi;
    obj3dExtent(&obj->mesh, &lo, &hi);
    EXPECT_NEAR(hi.x - lo.x, c.extent, 1e-3);
    ASSERT_EQ(nbElem(edit3d.selection), 1);
    // The mesh is rebuilt inside the same object, so pointers to it stay good after an edit; only
    // the undo replaces it.
    EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->obj, obj);
    EXPECT_EQ(edit3d.action, std::string(c.name) == "grid" ? actionToolSelect : actionObjSelect);
    // A grid is an open sheet, so it is not required to be closed as the solids are.
    expectSound(&obj->mesh, std::string(c.name) != "grid");
    edit3dUndo(1);
    EXPECT_EQ(meshShapeOf(&((editObj3dDef *)edit3d.objects->element)->mesh), before);
  }
}

TEST_F(ModifToolTest, EditingAShapeBuiltObjectOrABlobGoesBackToItsTools) {
  struct {
    int kind;
    const char *log;
    int pending, action, closed;
  } cases[] = {
      {CSG_LATHE, "tools: edit lathe", actionBuildLathe, actionShapePointSelect, 0},
      {CSG_CLOSED_LATHE, "tools: edit torus lathe", actionBuildLathe, actionShapeSelect, 1},
      {CSG_EXTRUDE, "tools: edit extrude", actionBuildExtrude, actionShapeSelect, 1},
      {CSG_PYRAMID, "tools: edit pyramid", actionBuildPyramid, actionShapeSelect, 1},
      {CSG_PLANE_POLYGON, "tools: edit poly3d", actionBuildPolygon, actionShapeSelect, 1},
      {CSG_SKIN, "tools: edit extrude", actionBuildSkin, actionShapeSelect, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.log);
    edit3dFreeScene(&edit3d);
    editObj3dDef *obj = addObject(cubeAt(2, 0, 0, 0), "S", c.kind);
    obj->csg3d.shape2d = newShape2d();
    // One curve is enough to tell later that the shape being edited has the object's content.
    shape2dAdd(obj->csg3d.shape2d, newCurve2dHalfCircle(10));
    selectObjects({obj});
    LogCapture log;
    edit3dObjCallback();
    EXPECT_EQ(log.lines(), std::vector<std::string>{c.log});
    EXPECT_EQ(edit3d.pendingAction, c.pending);
    EXPECT_EQ(edit3d.action, c.action);
    EXPECT_EQ(edit3d.shapeClosed, c.closed);
    ASSERT_NE(edit3d.currentShape, nullptr);
    // The editor works on a copy, so moving its points does not touch the shape stored in the
    // object.
    EXPECT_NE(edit3d.currentShape, obj->csg3d.shape2d);
    EXPECT_EQ(edit3d.currentShape->nbCurves, 1);
    EXPECT_EQ(edit3d.editExisting, 1);
    EXPECT_EQ(edit3d.editedObj, obj);
    EXPECT_EQ(edit3d.selection, nullptr);
  }
  edit3dFreeScene(&edit3d);
  editObj3dDef *obj = addObject(cubeAt(2, 0, 0, 0), "B", CSG_BLOB);
  obj->csg3d.blob = newBlob(0.5f);
  selectObjects({obj});
  // Switched on beforehand, so that the check below shows the tool turning it off.
  edit3d.blobPreview = 1;
  edit3dObjCallback();
  ASSERT_NE(edit3d.blob, nullptr);
  EXPECT_NE(edit3d.blob, obj->csg3d.blob);
  EXPECT_EQ(edit3d.blobPreview, 0);
  EXPECT_EQ(edit3d.action, actionBlobSelect);
  EXPECT_EQ(edit3d.editExisting, 1);
  EXPECT_EQ(edit3d.editedObj, obj);
}

TEST_F(ModifToolTest, EditingATerrainRebuildsItFromTheWindowsFieldFiveTimesAsHigh) {
  // Static because the stub has no captures and could not reach a local variable.
  static heightfieldDef *answer;
  answer = newHeightfield(3, 3);
  // Index 4 is row 1, column 1 of the 3 x 3 field, the only sample not on the border.
  answer->samples[4] = 2;  // one hill in the middle
  // The stub hands over a duplicate, so the test keeps its own field to build the expected mesh
  // from and to free at the end.
  modif3dDialogs.heightfieldWinOpen = [](edit3dDef *, const heightfieldDef *) { return dupHeightfield(answer); };
  editObj3dDef *obj = addObject(cubeAt(2, 0, 0, 0), "T", CSG_HEIGHT_FIELD);
  selectObjects({obj});
  edit3dObjCallback();
  obj3dDef *expected = build3dHighField(answer, 5.0f);
  EXPECT_EQ(meshShapeOf(&obj->mesh), meshShapeOf(expected));
  EXPECT_STREQ(lastUndo().label, "Edit terrain");
  EXPECT_EQ(edit3d.action, actionToolSelect);
  freeObj3d(expected);
  freeHeightfield(answer);
}

TEST_F(ModifToolTest, CancelledWindowsAndKindsWithoutEditChangeNothing) {
  // A null result stands for a cancelled window; the call is still recorded, to show that the
  // window was opened.
  modif3dDialogs.heightfieldWinOpen = [](edit3dDef *, const heightfieldDef *) -> heightfieldDef * {
    calls().push_back("heightfield");
    return nullptr;
  };
  modif3dDialogs.plantWinOpen = [](edit3dDef *, lsystemDef *) -> lsystemDef * {
    calls().push_back("plant");
    return nullptr;
  };
  for (int kind : {CSG_HEIGHT_FIELD, CSG_LSYSTEM, CSG_TORUS, CSG_CONE}) {
    SCOPED_TRACE(kind);
    edit3dFreeScene(&edit3d);
    editObj3dDef *obj = addObject(cubeAt(2, 0, 0, 0), "K", kind);
    selectObjects({obj});
    std::vector<std::vector<float>> before = meshShapeOf(&obj->mesh);
    edit3d.action = actionObjSelect;
    calls().clear();
    edit3dObjCallback();
    EXPECT_EQ(meshShapeOf(&obj->mesh), before);
    EXPECT_EQ(edit3d.undoCount, 0);
    const bool windowed = kind == CSG_HEIGHT_FIELD || kind == CSG_LSYSTEM;
    // Kinds with a window return to the toolbox even when it is cancelled, whereas the torus and
    // the cone leave the action as it was.
    EXPECT_EQ(edit3d.action, windowed ? actionToolSelect : actionObjSelect);
    // Stays empty for the torus and the cone, which must open no window and change no action. For
    // the others the order counts: the window first, then the change of action.
    std::vector<std::string> expected;
    if (kind == CSG_HEIGHT_FIELD) expected = {"heightfield", "changeAction"};
    if (kind == CSG_LSYSTEM) expected = {"plant", "changeAction"};
    EXPECT_EQ(calls(), expected);
  }
}
