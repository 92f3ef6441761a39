// The deformer tools: the lattices the starts build (cells raised to 1,
// capped at 256, the tube's path), a twist value replacing the last one,
// OK keeping the shape with one undo step back to the shape before, cancel
// putting every vertex back exactly, a twisted box that admesh finds
// closed, and the chooser's buttons with their icons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "3deddefo.h"
#include "3dmddefo.h"
#include "3dmdtobj.h"
#include "3dprim.h"
#include "csg3d.h"
#include "grcurved.h"
#include "grinput.h"
#include "logcapture.h"
#include "meshtest.h"
#include "modicons.h"
#include "peer.h"
#include "scenetest.h"
#include "toolframe.h"
#include "undo3d.h"

// Each test opens a deformer through its start function, or through the chooser's button, and then
// checks the shared edit3d state and the box's mesh. Values reach a modifier by writing a panel
// field and calling that panel's callback, and the session ends in the OK or the cancel callback.
// The fixture supplies a selected box, its recorded shape and replacements for the question
// dialogs. One deformer is held at a time in edit3d.deform, so loops that start several close each
// one before the next.
int mainApp(int, char **) { return 0; }

namespace {

// The dialog replacements are lambdas without captures, so they reach the typed answers through
// this static list. A test fills it before starting a deformer that asks, with at least as many
// entries as the dialog reads, because the entries are indexed without a check.
struct Answers {
  static std::vector<std::string> &texts() {
    static std::vector<std::string> t;
    return t;
  }
};

class DeformToolTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // Copied before the hooks below are replaced, so that TearDown can put the whole table back
    // for the next test.
    saved_ = obj3dDialogs;
    Answers::texts().clear();
    // The pointer returned points into the first listed string, so it holds only until the list is
    // changed.
    obj3dDialogs.askString = [](const char *, const char *, const char *) {
      return (char *)Answers::texts()[0].c_str();
    };
    obj3dDialogs.askMultipleStrings = [](const char *, int n, askStringEntryDef *entries) {
      for (int i = 0; i < n; i++)
        snprintf(entries[i].answer, sizeof entries[i].answer, "%s", Answers::texts()[i].c_str());
    };
    ed3ddrawDefoRegister();
    edit3d.gridStepX = edit3d.gridStepY = edit3d.gridStepZ = 0.1f;
    // The sizes along x, y and z: the box is longest along z, where it runs from -10 to 10, the
    // range the tube's path has to cover.
    const vector3d size = {10, 10, 20};
    box_ = addObject(withEdges(build3dCube(&size, 2, 2, 4)), "Box");
    selectObjects({box_});
    // Recorded once the box is in the scene, so later comparisons start from the very vertices a
    // deformer gets.
    before_ = meshShapeOf(&box_->mesh);
  }
  void TearDown() override {
    // Some tests end with their deformer still open, such as the tube of three points, so it is
    // freed here, before the base class takes the scene down.
    ed3ddrawDeformFree(edit3d.deform);
    obj3dDialogs = saved_;
    paramsFreeModifiers();
    SceneTest::TearDown();
  }
  // Sets the angle as the panel would hold it and calls the panel's callback directly. The twist
  // field is an integer input, while the shear's is a float one, hence the different casts.
  static void twist(int angle) {
    paramsTwistModifierInit();
    auto *input = (intInputDef *)paramsTwistModifier.fields[pfFactor];
    input->value = angle;
    paramsTwistModifierCallback(input);
  }
  // With no deformer open the list is empty, so a comparison fails with a readable message instead
  // of reading through a null pointer.
  static std::vector<int> cells() {
    const ed3ddrawDeformDef *d = edit3d.deform;
    return d ? std::vector<int>{d->cellsX, d->cellsY, d->cellsZ} : std::vector<int>{};
  }
  obj3dDialogsDef saved_;
  editObj3dDef *box_ = nullptr;
  std::vector<std::vector<float>> before_;
};

}  // namespace

TEST_F(DeformToolTest, TheFreeDeformerRaisesCellsToOneAndCapsThem) {
  // Each count is bounded on its own: "0", "-5" and the non-number "x" all become 1, 1000 becomes
  // 256, and the 2 and 3 beside them stay as typed.
  const struct {
    std::vector<std::string> answers;
    std::vector<int> cells;
  } cases[] = {
      {{"0", "2", "-5"}, {1, 2, 1}},
      {{"3", "x", "1000"}, {3, 1, 256}},
  };
  for (const auto &c : cases) {
    selectObjects({box_});
    Answers::texts() = c.answers;
    LogCapture log;
    startFreeDeformer();
    EXPECT_EQ(cells(), c.cells) << c.answers[0];
    char line[80];
    snprintf(line, sizeof line, "tools: open deform :  (%d, %d, %d)", c.cells[0], c.cells[1], c.cells[2]);
    // The line must show the counts after bounding, for example (3, 1, 256), and be the only one
    // logged.
    EXPECT_EQ(log.lines(), std::vector<std::string>{line});
    EXPECT_EQ(edit3d.action, actionDeformSelect);
    EXPECT_EQ(ed3ddrawLatticeOf(edit3d.deform)->visible, 1);
    deformCancelCallback(nullptr);
  }
}

TEST_F(DeformToolTest, WithoutASelectionADeformerOnlyGoesToTheToolSelection) {
  edit3dEmptySelection(&edit3d);
  // nothing is asked either
  static int asked;
  // Static because the hooks cannot capture it, and set here so that a repeated run of the test
  // counts from zero again.
  asked = 0;
  obj3dDialogs.askString = [](const char *, const char *, const char *preset) {
    asked++;
    return (char *)preset;
  };
  obj3dDialogs.askMultipleStrings = [](const char *, int, askStringEntryDef *) { asked++; };
  LogCapture log;
  for (void (*start)(void) : {startFreeDeformer, startTwistDeformer, startStretchDeformer, startBlendDeformer,
                              startShearDeformer, startTubeDeformer}) {
    // Set to another action before each start, so the expected one cannot be left over from the
    // previous deformer.
    edit3d.action = actionObjSelect;
    start();
    EXPECT_EQ(edit3d.action, actionToolSelect);
    EXPECT_EQ(edit3d.deform, nullptr);
  }
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(DeformToolTest, EachModifierStartsItsColumnOfCellsWithTheNetHidden) {
  // Twist, stretch and blend get ten cells along z and one across, while the shear gets a single
  // cell. None of them asks for a count, so no answers are filled in.
  const struct {
    void (*start)(void);
    std::vector<int> cells;
    int action;
  } cases[] = {{startTwistDeformer, {1, 1, 10}, actionDeformTwist},
               {startStretchDeformer, {1, 1, 10}, actionDeformStretch},
               {startBlendDeformer, {1, 1, 10}, actionDeformBlend},
               {startShearDeformer, {1, 1, 1}, actionDeformShear}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.action);
    selectObjects({box_});
    c.start();
    EXPECT_EQ(cells(), c.cells);
    EXPECT_EQ(edit3d.action, c.action);
    EXPECT_EQ(ed3ddrawLatticeOf(edit3d.deform)->visible, 0);
    deformCancelCallback(nullptr);
  }
}

TEST_F(DeformToolTest, ATubeOfFewerThanTwoPointsHasTwo) {
  for (const char *answer : {"1", "0"}) {
    SCOPED_TRACE(answer);
    selectObjects({box_});
    Answers::texts() = {answer};
    startTubeDeformer();
    // Two points make one curve piece: 3 * (2 - 1) = 3 cells along z and 3 + 1 = 4 path points,
    // the last at the box's top, z = 10.
    EXPECT_EQ(cells(), (std::vector<int>{1, 1, 3}));
    ASSERT_NE(edit3d.curve3d, nullptr);
    ASSERT_EQ(edit3d.curve3d->nbPoints, 4);
    EXPECT_NEAR(edit3d.curve3d->points[3].z, 10, 1e-4);
    deformCancelCallback(nullptr);
  }
}

TEST_F(DeformToolTest, TheTubeOfThreePointsHasSixCellsAndAPathOfSeven) {
  Answers::texts() = {"3"};
  startTubeDeformer();
  // Three points make two curve pieces of three cells each, so 3 * (3 - 1) = 6 cells, and the path
  // has one point more than there are cells.
  EXPECT_EQ(cells(), (std::vector<int>{1, 1, 6}));
  EXPECT_EQ(edit3d.action, actionDeformTube);
  const curve3dDef *path = edit3d.curve3d;
  ASSERT_NE(path, nullptr);
  ASSERT_EQ(path->nbPoints, 7);
  std::vector<int> on, continuity;
  for (int k = 0; k < 7; k++) {
    on.push_back(path->points[k].onCurve);
    continuity.push_back(path->points[k].continuity);
    // The points are evenly spaced over the box's length of 20: point 0 is at -10, point 3 at 0
    // and point 6 at 10.
    EXPECT_NEAR(path->points[k].z, -10 + k * 20.0f / 6, 1e-4) << k;
  }
  // Points 0, 3 and 6 lie on the curve, with two control points between neighbours. Only point 3,
  // where the two pieces join, has its continuity set.
  EXPECT_EQ(on, (std::vector<int>{1, 0, 0, 1, 0, 0, 1}));
  EXPECT_EQ(continuity, (std::vector<int>{0, 0, 0, 1, 0, 0, 0}));
}

TEST_F(DeformToolTest, ATwistReplacesTheLastOneAndDoesNotAccumulate) {
  startTwistDeformer();
  ASSERT_EQ(cells(), (std::vector<int>{1, 1, 10}));
  EXPECT_EQ(meshShapeOf(&box_->mesh), before_);  // nothing applied until a value is typed
  twist(45);
  std::vector<std::vector<float>> once = meshShapeOf(&box_->mesh);
  EXPECT_NE(once, before_);
  // The deformer stays open from case to case, so each angle must be applied to the rest shape and
  // not to the last result. Were angles added up, 90 then 45 would give 135, and a final 0 would
  // not bring the box back.
  const struct {
    std::vector<int> typed;
    const std::vector<std::vector<float>> *shape;
  } cases[] = {{{90, 45}, &once}, {{45, 45}, &once}, {{90, 0}, &before_}};
  for (const auto &c : cases) {
    for (int angle : c.typed) twist(angle);
    std::vector<std::vector<float>> now = meshShapeOf(&box_->mesh);
    ASSERT_EQ(now.size(), c.shape->size());
    for (size_t i = 0; i < now.size(); i++)
      for (size_t k = 0; k < now[i].size(); k++)
        // the lattice's spline gives its rest shape back to within 1e-3
        EXPECT_NEAR(now[i][k], (*c.shape)[i][k], 2e-3) << c.typed[0];
  }
}

TEST_F(DeformToolTest, OkKeepsTheTwistAndUndoGivesBackTheShapeBefore) {
  LogCapture log;
  startTwistDeformer();
  twist(90);
  std::vector<std::vector<float>> twisted = meshShapeOf(&box_->mesh);
  deformOkCallback(nullptr);
  EXPECT_EQ(edit3d.deform, nullptr);
  EXPECT_EQ(edit3d.action, actionObjSelect);
  // Compared without a tolerance: OK must keep the vertices as the last twist left them.
  EXPECT_EQ(meshShapeOf(&box_->mesh), twisted);
  EXPECT_EQ(box_->csg3d.id, CSG_MESH);
  ASSERT_EQ(nbElem(edit3d.selection), 1);
  EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->obj, box_);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"tools: open twist deformer", "deform : ok => set"}));
  edit3dUndo(1);
  // After the undo the object is looked up in the scene again instead of through box_, and there
  // must still be just one.
  std::vector<editObj3dDef *> objects = sceneObjects();
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(meshShapeOf(&objects[0]->mesh), before_);
}

TEST_F(DeformToolTest, CancelAfterMovingHandlesPutsEveryVertexBackExactly) {
  Answers::texts() = {"1", "1", "2"};
  startFreeDeformer();
  ed3ddrawDeformDef *d = edit3d.deform;
  // A lattice has one handle more than cells along each axis: 2 * 2 * 3 = 12 here, of which the
  // loop moves numbers 0, 3, 6 and 9.
  int handles = (d->cellsX + 1) * (d->cellsY + 1) * (d->cellsZ + 1);
  for (int i = 0; i < handles; i += 3) d->controlPoints[i].local.x += 1.7f;
  ed3ddrawDeformUpdate(d);
  // Makes sure the handles really changed the mesh; otherwise the comparison after the cancel
  // would prove nothing.
  ASSERT_NE(meshShapeOf(&box_->mesh), before_);
  deformCancelCallback(nullptr);
  // Exact, unlike a twist back to 0, which is only close because it goes through the spline.
  // Cancel therefore has to restore the positions themselves.
  EXPECT_EQ(meshShapeOf(&box_->mesh), before_);
  EXPECT_EQ(edit3d.deform, nullptr);
  EXPECT_EQ(edit3d.selectKind, selKindObject);
  ASSERT_EQ(nbElem(edit3d.selection), 1);
  EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->obj, box_);
  EXPECT_EQ(edit3d.undoCount, 0);
}

TEST_F(DeformToolTest, ATwistedAndShearedBoxStaysClosed) {
  REQUIRE_TOOL("admesh", "admesh");
  startTwistDeformer();
  twist(120);
  deformOkCallback(nullptr);
  // Nothing is selected again here: the shear relies on OK having left the box selected, and it
  // works on the twisted mesh.
  startShearDeformer();
  paramsShearModifierInit();
  ((ffvalInputDef *)paramsShearModifier.fields[pfFactor])->value = 4;
  paramsShearModifierCallback(nullptr);
  deformOkCallback(nullptr);
  EXPECT_EQ(edgeProblems(&box_->mesh), "");
  AdmeshReport report = admeshReport(&box_->mesh);
  EXPECT_ADMESH_CLOSED_OUTWARDS(report);
}

TEST_F(DeformToolTest, TheChoosersButtonsShowTheirIconsStartTheirDeformerAndCancelStartsNothing) {
  chooseDeformersWinInit();
  const struct {
    const char *label, *icon;
  } faces[] = {{"Free", "i_deform"},     {"Blend", nullptr}, {"Shear", "i_shear"},  {"Twist", "i_twist"},
               {"stretch", "i_stretch"}, {"tube", "i_tube"}, {"Cancel", "i_cancel"}};
  // The table is indexed by button number, so it needs an entry for each of the chooser's buttons,
  // in their order.
  for (int i = 0; i < DEFORM_CHOOSER_BUTTONS; i++) {
    const buttonDef *b = &chooseDeformersWin.buttons[i];
    EXPECT_STREQ(b->text, faces[i].label);
    EXPECT_EQ(b->image, faces[i].icon ? modelerIcon(faces[i].icon) : nullptr) << faces[i].label;
    // If an icon's name were unknown, both sides of the comparison above could be null and still
    // match, so the image is also required to exist.
    EXPECT_TRUE(!faces[i].icon || b->image) << "the icon " << faces[i].icon << " is built in";
  }
  const struct {
    int button;
    const char *label;
    int action;
  } cases[] = {{1, "Blend", actionDeformBlend}, {3, "Twist", actionDeformTwist}, {6, "Cancel", actionObjSelect}};
  for (const auto &c : cases) {
    selectObjects({box_});
    buttonDef *b = &chooseDeformersWin.buttons[c.button];
    EXPECT_STREQ(b->text, c.label);
    // Buttons stand 110 apart from x = 10, so Blend is at 120, Twist at 340 and Cancel at 670.
    EXPECT_EQ(b->x, 10 + 110 * c.button);
    EXPECT_EQ(b->callback(b), 0);
    EXPECT_EQ(edit3d.action, c.action) << c.label;
    if (edit3d.deform) deformCancelCallback(nullptr);
  }
}

TEST_F(DeformToolTest, TheStretchProfileWidensTheBoxAndCancelPutsItBack) {
  startStretchDeformer();
  ASSERT_EQ(edit3d.action, actionDeformStretch);
  paramsStretchModifierInit();
  grObjDef *editor = stretchProfileEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(paramsStretchModifier.children[1], editor);
  auto *data = (curveEditDataDef *)((curveEditDef *)editor)->data;
  // its plot: -10 .. 10 across, -1 .. 1 up, the axes labelled "s" and "p"
  EXPECT_EQ(std::vector<float>({data->xMin, data->xMax, data->yMin, data->yMax}), std::vector<float>({-10, 10, -1, 1}));
  EXPECT_STREQ(data->xLabel, "s");
  EXPECT_STREQ(data->yLabel, "p");
  ASSERT_EQ(data->polygon->nbPoints, 2);
  EXPECT_EQ(data->polygon->points[0].y, -1.0f);
  EXPECT_EQ(data->polygon->points[1].y, 1.0f);
  // A point's y is the place along the box and its x the amount of stretch, so equal x values
  // widen the whole length alike.
  for (int i = 0; i < 2; i++) data->polygon->points[i].x = 1;
  data->callback(editor);
  vector3d lo, hi;
  obj3dExtent(&box_->mesh, &lo, &hi);
  // The box was 10 wide, so a clear gain is required across, while its length of 20 must stay.
  EXPECT_GT(hi.x - lo.x, 10.5f);
  EXPECT_NEAR(hi.z - lo.z, 20, 1e-2);
  deformCancelCallback(nullptr);
  EXPECT_EQ(meshShapeOf(&box_->mesh), before_);
}
