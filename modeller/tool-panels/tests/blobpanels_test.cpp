// The blob tools: the panels' bounds and kinds, deleting components, the
// tube's radii through path edits, cancelling a component edit, import,
// and OK, which refuses a bad grid step, keeps an empty blob in the editor
// and makes an object that admesh finds closed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "3dmdblob.h"
#include "3dmdcurvpt.h"
#include "3dmdtobj.h"
#include "2dcurve.h"
#include "blob3d.h"
#include "grinput.h"
#include "logcapture.h"
#include "meshtest.h"
#include "peer.h"
#include "scenetest.h"
#include "tempdir.h"
#include "toolframe.h"
#include "undo3d.h"
#include "typedinput.h"

// Drives the blob tools and their parameter panels through their callbacks, then checks the shared
// editor state in edit3d, the recorded warnings and the log. The fixture gives each test a blob
// without components, and replaces the dialogs with lambdas that read and write Answers. Adding or
// editing a tube or face opens a path or shape editor on edit3d.curve3d or edit3d.shapeSet; the
// test changes that data and then calls blobAddHook, blobDelHook, blobOkHook or blobCancelHook
// itself. A hook is usable only between the callback that opens the editor and the OK or cancel
// that closes it.
int mainApp(int, char **) { return 0; }

namespace {

// Holds what the dialog lambdas share with the tests. Those lambdas capture nothing, so their data
// has to live in statics, which also outlast a single test.
struct Answers {
  static std::string &text() {
    static std::string t;
    return t;
  }
  static std::vector<std::string> &warnings() {
    static std::vector<std::string> w;
    return w;
  }
};

class BlobToolTest : public SceneTest {
 protected:
  // The base fixture is set up first, because the lines below overwrite parts of the state it
  // prepares.
  void SetUp() override {
    SceneTest::SetUp();
    saved_ = obj3dDialogs;
    // The returned pointer leads into the static string, so it stays good only until a test next
    // assigns the text.
    obj3dDialogs.askString = [](const char *, const char *, const char *) { return (char *)Answers::text().c_str(); };
    // Warnings left by an earlier test would spoil the exact comparisons. The answer text is not
    // reset, so a test that presses OK sets its own first.
    Answers::warnings().clear();
    edit3dHooks.displayWarningMsg = [](const char *title, const char *text, const char *, const char *, const char *) {
      Answers::warnings().push_back(std::string(title) + "|" + text);
      return 0;
    };
    edit3d.splineRes = 12;
    edit3d.gridStepX = edit3d.gridStepY = edit3d.gridStepZ = 0.1f;
    edit3d.blob = newBlob(0.7f);
    edit3d.blobStep = 15;
    edit3d.selectKind = selKindBlob;
    edit3d.action = actionBlobSelect;
  }
  // Also runs after a successful OK, when edit3d.blob is already null.
  void TearDown() override {
    obj3dDialogs = saved_;
    paramFreeBlob();
    SceneTest::TearDown();
  }
  static void addSphere(float x, float r) {
    const vector3d c = {x, 0, 0};
    blobAddComponent(edit3d.blob, newBlobSphere(&c, r, 2.0f));
  }
  // An entry names its component by position in the blob's array, so a selection means something
  // else once components are added or removed before that position.
  static void select(const std::vector<int> &indexes) {
    edit3dEmptySelection(&edit3d);
    for (int i : indexes) {
      selected3dDef *e = newSelected3d(nullptr);
      e->index = i;
      addElem(&edit3d.selection, e);
    }
  }
  // Casts each component to a sphere without checking its kind, so it may be used only while the
  // blob holds nothing but spheres.
  static std::vector<float> centresX() {
    std::vector<float> out;
    for (int i = 0; i < edit3d.blob->nbComponents; i++)
      out.push_back(((blobSphereDef *)edit3d.blob->components[i])->center.x);
    return out;
  }
  // The cast is unchecked: the caller must know that component i is a tube. Fetch it again after
  // an edit starts or ends, since the pointer in that slot can change.
  static blobSplineDef *spline(int i) { return (blobSplineDef *)edit3d.blob->components[i]; }
  // The path editor's selection: the one point index, or none below 0.
  static void selectPathPoint(int index) {
    edit3dEmptySelection(&edit3d);
    if (index < 0) return;
    selected3dDef *e = newSelected3d(nullptr);
    e->index = index;
    addElem(&edit3d.selection, e);
  }
  // A new tube with a point inserted at (0, 0, z), selected, its radius
  // given by the hook: the tube's path, and the point's index in it.
  static curve3dDef *tubeWithInsertedPoint(float z, int *index) {
    // Opens the path editor, which puts the path to work on in edit3d.curve3d.
    blobAddSplineCallback(nullptr);
    curve3dDef *curve = edit3d.curve3d;
    *index = -1;
    curve3dAddPt(curve, 0, 0, z, index);
    // The selection has to come before the hook, which finds the place of the new radius from the
    // selected point; with nothing selected it adds no radius.
    selectPathPoint(*index);
    edit3d.blobAddHook();
    return curve;
  }
  obj3dDialogsDef saved_;
};

}  // namespace

TEST_F(BlobToolTest, TheEmptyToolOnlyAnnouncesTheActionAgain) {
  addSphere(0, 1);
  // Drops whatever the preparation recorded, so that the comparison sees the tool's own calls
  // alone.
  calls().clear();
  EXPECT_EQ(blobEmptyCallback(nullptr), 1);
  EXPECT_EQ(calls(), std::vector<std::string>{"changeAction"});
  EXPECT_EQ(edit3d.action, actionBlobSelect);
  EXPECT_EQ(edit3d.blob->nbComponents, 1);
}

// The two fields treat bad input differently: a threshold of -1 is stored as 0, while a step of 0
// is dropped and the earlier 15 stays.
TEST_F(BlobToolTest, TheBlobPanelStoresANegativeThresholdAsZeroAndIgnoresAStepOfZero) {
  paramsBlobInit();
  auto *threshold = (ffvalInputDef *)paramsBlob.fields[pfBlobThreshold];
  auto *step = (ffvalInputDef *)paramsBlob.fields[pfBlobStep];
  threshold->value = -1;
  paramsBlobCallback(threshold);
  EXPECT_EQ(edit3d.blob->threshold, 0.0f);
  step->value = 0;
  paramsBlobCallback(step);
  EXPECT_EQ(edit3d.blobStep, 15.0f);
  step->value = 2.5f;
  paramsBlobCallback(step);
  EXPECT_EQ(edit3d.blobStep, 2.5f);
  // each input stores its own value only; the panel's refresh (no input)
  // stores both
  threshold->value = 0.3f;
  // The threshold input now shows 0.3, but the callback is given the step input, so the blob keeps
  // 0 and only the step becomes 4.
  step->value = 4;
  paramsBlobCallback(step);
  EXPECT_EQ(edit3d.blob->threshold, 0.0f);
  EXPECT_EQ(edit3d.blobStep, 4.0f);
  // The reverse case: 6 waits in the step input while the threshold is stored, and reaches
  // blobStep only with the call without an input below.
  step->value = 6;
  paramsBlobCallback(threshold);
  EXPECT_EQ(edit3d.blob->threshold, 0.3f);
  EXPECT_EQ(edit3d.blobStep, 4.0f);
  threshold->value = 0.4f;
  paramsBlobCallback(nullptr);
  EXPECT_EQ(edit3d.blob->threshold, 0.4f);
  EXPECT_EQ(edit3d.blobStep, 6.0f);
  // without a blob nothing is stored
  blobDef *blob = edit3d.blob;
  // The blob is only set aside, and must be put back for the teardown to release it.
  edit3d.blob = nullptr;
  EXPECT_EQ(paramsBlobCallback(threshold), 1);
  edit3d.blob = blob;
}

TEST_F(BlobToolTest, TheSizesAndStrengthsAreTypedFromZeroUpAndStepAsBuilt) {
  const struct {
    paramsPanelDef *panel;
    void (*init)(void);
    int slot;
    float step;  // 0: the grid step, set again by every refresh
  } cases[] = {
      {&paramsBlob, paramsBlobInit, pfBlobThreshold, 0.05f},
      {&paramsBlob, paramsBlobInit, pfBlobStep, 0.1f},
      {&paramsBlobSphere, paramsBlobSphereInit, pfCompR, 0},
      {&paramsBlobSphere, paramsBlobSphereInit, pfCompStrength, 0.1f},
      {&paramsBlobObj, paramsBlobObjInit, pfCompR, 0.1f},
      {&paramsBlobObj, paramsBlobObjInit, pfCompStrength, 0.1f},
      {&paramsBlobEllipse, paramsBlobEllipseInit, pfCompR, 0},
      {&paramsBlobEllipse, paramsBlobEllipseInit, pfCompRY, 0},
      {&paramsBlobEllipse, paramsBlobEllipseInit, pfCompRZ, 0},
      {&paramsBlobEllipse, paramsBlobEllipseInit, pfCompStrength, 0.1f},
      {&paramsBlobSpline, paramsBlobSplineInit, pfCompR, 0.1f},
      {&paramsBlobSpline, paramsBlobSplineInit, pfCompStrength, 0.1f},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.panel->drop.title << " field " << c.slot);
    // Each case builds its panel again before reading the field, so the input pointer must be
    // fetched after this call.
    c.init();
    auto *input = (ffvalInputDef *)c.panel->fields[c.slot];
    ASSERT_NE(input, nullptr);
    // nothing is selected: the typed values change no component
    for (const auto &t : {std::make_pair("-1", 0.0f), std::make_pair("0.25", 0.25f)}) {
      commitTyped(input, t.first);
      EXPECT_FLOAT_EQ(input->value, t.second) << t.first;
    }
    // A key-up event adds one step to the value: from 1, the threshold goes to 1.05 and a strength
    // to 1.1. Fields with a 0 in the table are left out, as their step follows the grid.
    if (c.step > 0) {
      input->value = 1;
      ffvalInputEvent(grEvKey, 0, 0, grKeyUp, input);
      EXPECT_FLOAT_EQ(input->value, 1 + c.step);
    }
  }
  // the blob's own values just above 0 are taken as typed
  auto *threshold = (ffvalInputDef *)paramsBlob.fields[pfBlobThreshold];
  auto *step = (ffvalInputDef *)paramsBlob.fields[pfBlobStep];
  threshold->value = 0.25f;
  paramsBlobCallback(threshold);
  EXPECT_FLOAT_EQ(edit3d.blob->threshold, 0.25f);
  step->value = 0.25f;
  paramsBlobCallback(step);
  EXPECT_FLOAT_EQ(edit3d.blobStep, 0.25f);
}

TEST_F(BlobToolTest, TheCylinderHasAsManySidesAsTheCurveResolution) {
  for (int resolution : {8, 5}) {
    SCOPED_TRACE(resolution);
    edit3d.splineRes = resolution;
    blobAddCylinderCallback(nullptr);
    // Both passes add to the same blob, so the cylinder just made is the last component.
    const auto *solid = (const blobFaceDef *)edit3d.blob->components[edit3d.blob->nbComponents - 1];
    ASSERT_NE(solid->mesh, nullptr);
    // A resolution of 8 gives 10 faces and one of 5 gives 7.
    EXPECT_EQ(solid->mesh->nbFaces, resolution + 2);  // the sides and the two caps
  }
}

TEST_F(BlobToolTest, TheSpherePanelChangesOnlyOneSelectedSphere) {
  addSphere(0, 5);
  addSphere(20, 5);
  paramsBlobSphereInit();
  auto *radius = (ffvalInputDef *)paramsBlobSphere.fields[pfCompR];
  radius->value = 3;
  // With two spheres selected the typed 3 must not reach the first one, which keeps its radius of
  // 5.
  select({0, 1});
  paramsBlobSphereCallback(radius);
  EXPECT_EQ(((blobSphereDef *)edit3d.blob->components[0])->radius, 5.0f);
  select({1});
  paramsBlobSphereCallback(radius);
  auto *s = (blobSphereDef *)edit3d.blob->components[1];
  EXPECT_EQ(s->radius, 3.0f);
  // The square is stored beside the radius, so whatever changes one must change the other.
  EXPECT_EQ(s->radius2, 9.0f);
}

// The centres equal the original indexes, which shows who was removed. Deleting slot 1 first moves
// the old 3 into slot 2; taking slot 3 next would then remove centre 4 and leave 0, 2, 3.
TEST_F(BlobToolTest, DeletingComponentsOneAndThreeOfFiveLeavesTheOthersInOrder) {
  LogCapture log;
  for (int i = 0; i < 5; i++) addSphere(float(i), 1);
  select({1, 3});
  blobDelCallback(nullptr);
  EXPECT_EQ(centresX(), (std::vector<float>{0, 2, 4}));
  // The old indexes no longer name the same components, so the selection has to be emptied.
  EXPECT_EQ(edit3d.selection, nullptr);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"blob: delete 2 components"});
  edit3dUndo(1);
  EXPECT_EQ(edit3d.blob->nbComponents, 5);
}

TEST_F(BlobToolTest, AddingATubeAndCancellingItsPathLeavesTheBlobAsItWas) {
  addSphere(0, 5);
  blobAddSplineCallback(nullptr);
  ASSERT_EQ(edit3d.action, actionCurve3dSelect);
  EXPECT_EQ(edit3d.selectKind, selKindCurve3dPoint);
  ASSERT_NE(edit3d.curve3d, nullptr);
  EXPECT_NE(edit3d.curve3d, spline(1)->path);  // the editor works on its own copy
  ASSERT_NE(edit3d.blobCancelHook, nullptr);
  // A cancelled addition removes the tube that the callback had already put in slot 1, not just
  // the editor's copy of its path.
  edit3d.blobCancelHook(edit3d.blobComponent);
  EXPECT_EQ(edit3d.blob->nbComponents, 1);
  EXPECT_EQ(edit3d.curve3d, nullptr);
  EXPECT_EQ(edit3d.action, actionBlobSelect);
  EXPECT_EQ(edit3d.blobOkHook, nullptr);
}

TEST_F(BlobToolTest, APointInsertedAfterTheFirstTakesItsRadiusAndOkHandsThePathOver) {
  int index;
  curve3dDef *curve = tubeWithInsertedPoint(-5, &index);
  ASSERT_GE(index, 0);
  // Two radii became three: the inserted point copied the 10 of the point before it, giving 10,
  // 10, 20.
  std::vector<float> onRadii(spline(0)->radii, spline(0)->radii + 3);
  EXPECT_EQ(onRadii, (std::vector<float>{10, 10, 20}));
  edit3d.blobOkHook(edit3d.blobComponent);
  // The component takes over the editor's curve itself, not a copy. That is why edit3d.curve3d
  // must be null afterwards: the curve would otherwise have two holders.
  EXPECT_EQ(spline(0)->path, curve);
  EXPECT_EQ(spline(0)->radiiCount, curve->nbPoints);
  EXPECT_EQ(edit3d.curve3d, nullptr);
  ASSERT_NE(edit3d.selection, nullptr);
  EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->index, 0);
}

// Point 0 has none before it and takes the 10 that follows; point 1 takes the 10 before it; the
// last takes the 20 before it. Without a selected point, or when the path has not grown, the radii
// stay 10 and 20.
TEST_F(BlobToolTest, AnInsertedPointTakesTheRadiusBeforeItOrAfterItAtTheStart) {
  // a new tube's two points have the radii 10 and 20; the selected point
  // is the one the path editor inserted
  const struct {
    int selected;  // -1: the last point; -2: no point selected
    bool added;    // an on-curve point was added before the hook ran
    std::vector<float> radii;
  } cases[] = {{0, true, {10, 10, 20}},
               {1, true, {10, 10, 20}},
               {-1, true, {10, 20, 20}},
               {-2, true, {10, 20}},
               {0, false, {10, 20}}};
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    const auto &c = cases[i];
    SCOPED_TRACE(testing::Message() << "point " << c.selected << (c.added ? " added" : " not added"));
    blobAddSplineCallback(nullptr);
    curve3dDef *curve = edit3d.curve3d;
    int index = -1;
    if (c.added) curve3dAddPt(curve, 0, 0, -5, &index);
    // Turns the table's codes into a point index: -2 becomes -1, which selects nothing, and -1
    // becomes the last point of the path, counted after the insertion.
    selectPathPoint(c.selected == -2 ? -1 : c.selected == -1 ? curve->nbPoints - 1 : c.selected);
    LogCapture log;
    edit3d.blobAddHook();
    EXPECT_EQ(log.lines(), std::vector<std::string>{"blob spline: add point, center"});
    // Each pass adds one tube and keeps it, so pass i works on component i.
    const blobSplineDef *s = spline((int)i);
    EXPECT_EQ(std::vector<float>(s->radii, s->radii + s->radiiCount), c.radii);
    // Closes the path editor, so that the next pass can open it for a new tube.
    edit3d.blobOkHook(edit3d.blobComponent);
  }
}

TEST_F(BlobToolTest, ARemovedPointTakesItsRadiusAlong) {
  // a tube of three points with the radii 10, 15 and 20
  const struct {
    int removed;  // -1: the last point; -2: none, the hook runs alone
    std::vector<float> radii;
  } cases[] = {{0, {15, 20}}, {1, {10, 20}}, {-1, {10, 15}}, {-2, {10, 15, 20}}};
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    const auto &c = cases[i];
    SCOPED_TRACE(testing::Message() << "point " << c.removed);
    int index;
    curve3dDef *curve = tubeWithInsertedPoint(-5, &index);
    ASSERT_EQ(index, 1);
    blobSplineDef *s = spline((int)i);
    ASSERT_EQ(s->radiiCount, 3);
    // The inserted point had copied the 10 before it. With 15 the three radii all differ, so
    // losing the wrong one shows.
    s->radii[1] = 15;
    LogCapture log;
    if (c.removed == -2) {
      // Called with 0 and no point removed, the hook must leave all three radii alone.
      edit3d.blobDelHook(0, edit3d.blobComponent);
    } else {
      selectPathPoint(c.removed == -1 ? curve->nbPoints - 1 : c.removed);
      // The path editor's own delete runs the blob's hook, as the log line checked below confirms.
      curve3dDelPtCallback();
    }
    EXPECT_EQ(log.lines(), std::vector<std::string>{"blob spline: rm point, center"});
    EXPECT_EQ(std::vector<float>(s->radii, s->radii + s->radiiCount), c.radii);
    // a point added after the removal takes a radius again
    curve3dAddPt(curve, 0, 0, 5, &index);
    selectPathPoint(index);
    edit3d.blobAddHook();
    // If the count had gone out of step with the path in the removal, this later insertion would
    // not gain exactly one radius.
    EXPECT_EQ(s->radiiCount, (int)c.radii.size() + 1);
    edit3d.blobOkHook(edit3d.blobComponent);
  }
}

TEST_F(BlobToolTest, EditingATubeThenCancellingRestoresItsPathAndRadiiAndTheReEditedObject) {
  blobAddComponent(edit3d.blob, newBlobSpline(2.0f));
  editObj3dDef *obj = addObject(cubeAt(10, 0, 0, 0), "Blob 000");
  // Puts the editor in the state of a blob reopened from an existing object. The cancel must bring
  // back these values along with the component.
  edit3d.selectKind = selKindBlob;
  edit3d.editExisting = 1;
  edit3d.editedObj = obj;
  blobComponentDef *original = edit3d.blob->components[0];
  select({0});
  blobEditCallback(nullptr);
  ASSERT_EQ(edit3d.action, actionCurve3dSelect);
  // Editing puts a copy in the slot and keeps the original aside, so the changes below touch only
  // the copy.
  EXPECT_NE(edit3d.blob->components[0], original);
  // Changes both the editor's path and the component's radii, as the cancel must undo the two
  // together.
  edit3d.curve3d->points[0].z = -50;
  spline(0)->radii[0] = 99;
  edit3d.blobCancelHook(edit3d.blobComponent);
  // Compares pointers: the original itself returns to the slot, with its starting values of -10
  // and 10.
  EXPECT_EQ(edit3d.blob->components[0], original);
  EXPECT_EQ(spline(0)->path->points[0].z, -10.0f);
  EXPECT_EQ(spline(0)->radii[0], 10.0f);
  EXPECT_EQ(edit3d.editExisting, 1);
  EXPECT_EQ(edit3d.editedObj, obj);
}

// Three rounds on one component: OK with an empty outline, an edit that draws a rectangle and is
// accepted, and an edit that empties the outline and is cancelled.
TEST_F(BlobToolTest, AFaceComponentIsBuiltFromItsOutlineAndAnEditCancelledKeepsIt) {
  blobAddFaceCallback(nullptr);
  ASSERT_EQ(edit3d.action, actionShapeSelect);
  ASSERT_NE(edit3d.shapeSet, nullptr);
  edit3d.blobOkHook(edit3d.blobComponent);
  auto *f = (blobFaceDef *)edit3d.blob->components[0];
  EXPECT_EQ(f->mesh, nullptr);  // nothing drawn: no mesh
  EXPECT_EQ(edit3d.shapeSet, nullptr);

  select({0});
  blobEditCallback(nullptr);
  ASSERT_EQ(edit3d.action, actionShapeSelect);
  shape2dDef *square = newShape2d();
  shape2dAdd(square, newCurve2dRectangle(20, 10));
  shape2dSetAdd(edit3d.shapeSet, square);
  edit3d.blobOkHook(edit3d.blobComponent);
  // Fetched again, because an edit can replace the component in the slot and leave the earlier
  // pointer stale.
  f = (blobFaceDef *)edit3d.blob->components[0];
  ASSERT_NE(f->mesh, nullptr);
  EXPECT_EQ(f->shapes->nbShapes, 1);
  // Only non-manifold edges are ruled out here; other edge problems would not fail this check.
  EXPECT_EQ(edgeProblems(f->mesh).find("non-manifold"), std::string::npos);
  vector3d min, max;
  obj3dExtent(f->mesh, &min, &max);
  EXPECT_NEAR(max.x - min.x, 20, 1e-4);
  EXPECT_NEAR(max.y - min.y, 10, 1e-4);

  select({0});
  blobEditCallback(nullptr);
  // Empties the outline inside the editor. The component still has its one shape after the cancel,
  // so the editor must have worked on a copy.
  freeShape2dSet(edit3d.shapeSet);
  edit3d.shapeSet = newShape2dSet();
  edit3d.blobCancelHook(edit3d.blobComponent);
  f = (blobFaceDef *)edit3d.blob->components[0];
  EXPECT_EQ(f->shapes->nbShapes, 1);
  EXPECT_NE(f->mesh, nullptr);
}

TEST_F(BlobToolTest, ImportReplacesTheComponentsAndAnUnreadableFileKeepsThem) {
  testsupport::TempDir dir;
  // Static so that the lambda below can read it without a capture. The value is assigned
  // separately, since a static's initializer runs only once.
  static std::string path;
  path = dir.file("two.blb");
  FILE *f = fopen(path.c_str(), "w");
  // The first line is the threshold, a semicolon starts a comment, and each further line is one
  // component.
  fputs("0.5\n; two spheres\n0 0 0 1 5\n10 0 0 1 5\n", f);
  fclose(f);
  // The fixture restores obj3dDialogs but not this table, so the test saves it here and puts it
  // back at its end.
  blobDialogsDef saved = blobDialogs;
  blobDialogs.selectFile = [](const char *, int) { return (char *)path.c_str(); };
  addSphere(0, 1);
  blobImportCallback(nullptr);
  // The sphere added before the import is gone: two components, not three.
  EXPECT_EQ(edit3d.blob->nbComponents, 2);
  EXPECT_EQ(edit3d.blob->threshold, 0.5f);
  // No such file was written, so this import fails and the two components must survive it.
  path = dir.file("missing.blb");
  blobImportCallback(nullptr);
  EXPECT_EQ(edit3d.blob->nbComponents, 2);
  blobDialogs = saved;
}

TEST_F(BlobToolTest, OkRefusesAStepThatIsNotAboveZero) {
  addSphere(0, 10);
  // Zero, a negative number and text that is no number are each refused with one warning, which
  // gives the three counted below.
  for (const char *answer : {"0", "-2", "abc"}) {
    Answers::text() = answer;
    blobOkCallback(nullptr);
    EXPECT_NE(edit3d.blob, nullptr) << answer;
    EXPECT_EQ(edit3d.action, actionBlobSelect) << answer;
  }
  EXPECT_EQ(Answers::warnings().size(), 3u);
  EXPECT_EQ(edit3d.objects, nullptr);
}

TEST_F(BlobToolTest, OkOnABlobWithoutSurfaceWarnsAndKeepsTheBlob) {
  // A valid step, so the refusal can only come from the blob having no components.
  Answers::text() = "1";
  blobOkCallback(nullptr);
  EXPECT_NE(edit3d.blob, nullptr);
  EXPECT_EQ(edit3d.objects, nullptr);
  EXPECT_EQ(Answers::warnings(), std::vector<std::string>{"Blob|The blob gives no surface at this grid step."});
}

TEST_F(BlobToolTest, OkOfASphereAndATubeMakesAClosedObject) {
  REQUIRE_TOOL("admesh", "admesh");
  LogCapture log;
  addSphere(0, 10);
  blobAddComponent(edit3d.blob, newBlobSpline(2.0f));
  // The step is finer than the sphere's radius of 10, and the log repeats it as typed.
  Answers::text() = "1.5";
  blobOkCallback(nullptr);
  EXPECT_EQ(edit3d.blob, nullptr);
  EXPECT_EQ(edit3d.action, actionObjSelect);
  std::vector<editObj3dDef *> objects = sceneObjects();
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"blob: create object, step = 1.5"});
  // The project's own edge check must find nothing before admesh judges the same mesh.
  EXPECT_EQ(edgeProblems(&objects[0]->mesh), "");
  AdmeshReport report = admeshReport(&objects[0]->mesh);
  EXPECT_ADMESH_CLOSED_OUTWARDS(report);
}

// The edited object starts as a plain cube, so a rebuild is easy to tell from an object left
// alone.
TEST_F(BlobToolTest, AReEditWithAComponentAddedRebuildsTheEditedObjectInPlace) {
  addSphere(0, 10);
  editObj3dDef *obj = addObject(cubeAt(10, 0, 0, 0), "Blob 000");
  edit3d.selectKind = selKindBlob;
  edit3d.editExisting = 1;
  edit3d.editedObj = obj;
  blobAddSplineCallback(nullptr);
  EXPECT_EQ(edit3d.editExisting, 0);  // the editors see an addition
  // Accepting the tube must bring back the re-edit state; otherwise the OK below would make a
  // second object.
  edit3d.blobOkHook(edit3d.blobComponent);
  Answers::text() = "2";
  blobOkCallback(nullptr);
  std::vector<editObj3dDef *> objects = sceneObjects();
  ASSERT_EQ(objects.size(), 1u);
  // The same record is kept and only its mesh is new, so pointers to the object stay good.
  EXPECT_EQ(objects[0], obj);
  // The cube had 8 points, so more than 8 shows that the mesh was replaced.
  EXPECT_GT(obj->mesh.nbPoints, 8);
}
