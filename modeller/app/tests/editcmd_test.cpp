// The Edit commands on the selection: typed transforms and their undo,
// a face selection working on its object once, copy of the first object
// only and paste beside it, delete through the object tool, unhiding
// faces.
#include <gtest/gtest.h>
#include <unistd.h>

#include "logcapture.h"
#include "action3d.h"
#include "modcmd.h"
#include "2dcurve.h"
#include "2dshape.h"
#include "3dcurve.h"
#include "3dmdtobj.h"
#include "3drender.h"
#include "scenetest.h"
#include "tempdir.h"

class EditCommandTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    edit3d.splineRes = 8;
  }
  static vector3d centre(const editObj3dDef *obj) { return obj->center.local; }
};

TEST_F(EditCommandTest, TransformsChangeTheSelectionAndUndoRestoresIt) {
  const struct {
    const char *what;
    std::function<void()> run;
    vector3d centre, half; /* of the box afterwards: centre, half its extent */
    const char *log;
  } cases[] = {
      {"move", [] { modeler3dTranslate(5, 0, 0); }, {5, 0, 0}, {5, 5, 5}, "menu translate : (5, 0, 0)"},
      // "around z" turns the box in the x-y plane
      {"rotate", [] { modeler3dRotate(0, 0, 45); }, {0, 0, 0}, {7.0710678f, 7.0710678f, 5}, "menu rotate : (0, 0, 45)"},
      {"scale", [] { modeler3dScale(2, 1, 0.5f); }, {0, 0, 0}, {10, 5, 2.5f}, "menu scale : (2, 1, 0.5)"},
  };
  LogCapture log;
  addCubeCallback(nullptr);
  editObj3dDef *box = sceneObjects()[0];
  const vector3d start = centre(box);
  log.lines();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    calls().clear();
    c.run();
    editObj3dDef *now = sceneObjects()[0];
    EXPECT_NEAR(centre(now).x, c.centre.x, 1e-4);
    vector3d lo, hi;
    obj3dExtent(&now->mesh, &lo, &hi);
    EXPECT_NEAR((hi.x - lo.x) / 2, c.half.x, 1e-4);
    EXPECT_NEAR((hi.y - lo.y) / 2, c.half.y, 1e-4);
    EXPECT_NEAR((hi.z - lo.z) / 2, c.half.z, 1e-4);
    EXPECT_EQ(log.lines(), std::vector<std::string>{c.log});
    EXPECT_EQ(calls(), std::vector<std::string>{"update"});
    edit3dUndo(1);
    log.lines();
    EXPECT_NEAR(centre(sceneObjects()[0]).x, start.x, 1e-5);
    obj3dExtent(&sceneObjects()[0]->mesh, &lo, &hi);
    EXPECT_NEAR(hi.x, 5, 1e-5);
  }
}

namespace {

// The tools' dialogs answering with the given texts in turn and recording
// what they asked ("title: prompt [preset]"), put back when it goes.
struct ScriptedDialogs {
  static std::vector<std::string> &asked() {
    static std::vector<std::string> a;
    return a;
  }
  static std::vector<std::string> &given() {
    static std::vector<std::string> g;
    return g;
  }
  static std::string next() {
    std::string text = given().at(0);
    given().erase(given().begin());
    return text;
  }
  obj3dDialogsDef saved = obj3dDialogs;
  explicit ScriptedDialogs(std::vector<std::string> texts) {
    asked().clear();
    given() = std::move(texts);
    obj3dDialogs.askString = [](const char *title, const char *prompt, const char *preset) {
      asked().push_back(std::string(title) + ": " + prompt + " [" + preset + "]");
      static std::string answer;
      answer = next();
      return (char *)answer.c_str();
    };
    obj3dDialogs.askMultipleStrings = [](const char *title, int n, askStringEntryDef *entries) {
      for (int i = 0; i < n; i++) {
        asked().push_back(std::string(title) + ": " + entries[i].prompt + " [" + entries[i].answer + "]");
        snprintf(entries[i].answer, sizeof entries[i].answer, "%s", next().c_str());
      }
    };
  }
  ~ScriptedDialogs() { obj3dDialogs = saved; }
};

}  // namespace

// The typed transforms take what their dialogs give: the rotation in whole
// degrees, and the uniform scale nothing at a factor of exactly 1.
TEST_F(EditCommandTest, TypedTransformsTakeTheirDialogsValues) {
  const struct {
    int (*command)(grObjDef *);
    std::vector<std::string> given, asked, log;
  } cases[] = {
      {translate3dCallback,
       {"5", "0", "-2.5"},
       {"Translate parameters: dx : [0]", "Translate parameters: dy : [0]", "Translate parameters: dz : [0]"},
       {"menu translate : (5, 0, -2.5)"}},
      {rotate3dCallback,
       {"45.7", "0", "-90"},
       {"Rotate parameters: around x : [0]", "Rotate parameters: around y : [0]", "Rotate parameters: around z : [0]"},
       {"menu rotate : (45, 0, -90)"}},
      {scale3dCallback,
       {"2", "1", "0.5"},
       {"Scale parameters: x : [1]", "Scale parameters: y : [1]", "Scale parameters: z : [1]"},
       {"menu scale : (2, 1, 0.5)"}},
      {scaleXYZ3dCallback, {"1.0001"}, {"Scale: Scale parameter [1]"}, {"menu scale : (1.0001, 1.0001, 1.0001)"}},
      {scaleXYZ3dCallback, {"1"}, {"Scale: Scale parameter [1]"}, {}},
      {scaleXYZ3dCallback, {"0.9999"}, {"Scale: Scale parameter [1]"}, {"menu scale : (0.9999, 0.9999, 0.9999)"}},
  };
  LogCapture log;
  addCubeCallback(nullptr);
  log.lines();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.given[0]);
    ScriptedDialogs dialogs(c.given);
    const int undo = edit3d.undoCount;
    EXPECT_EQ(c.command(nullptr), 1);
    EXPECT_EQ(ScriptedDialogs::asked(), c.asked);
    EXPECT_EQ(log.lines(), c.log);
    EXPECT_EQ(edit3d.undoCount, undo + (c.log.empty() ? 0 : 1)) << "one undo step with each change";
  }
}

// The speed test asks its steps and mode; below one step it runs one frame
// at 360 degrees. The step is logged and the frames are told.
TEST_F(EditCommandTest, TheSpeedTestRunsTheStepsAskedAndTellsTheFrames) {
  static std::vector<std::string> shown;
  shown.clear();
  edit3dHooks.displayWarningMsg = [](const char *title, const char *text, const char *, const char *, const char *) {
    shown.push_back(std::string(title) + ": " + text);
    return 1;
  };
  // The timing record is written in the current folder; the renderer keeps
  // its buffers for the next run until the program ends.
  struct Run {
    testsupport::TempDir dir;
    char old[4096] = "";
    Run() {
      EXPECT_NE(getcwd(old, sizeof old), nullptr);
      EXPECT_EQ(chdir(dir.path().c_str()), 0);
    }
    ~Run() {
      lib3dClean();
      EXPECT_EQ(chdir(old), 0);
    }
  } run;
  const struct {
    const char *steps, *mode, *log, *frames;
  } cases[] = {
      {"0", "32", "test speed, delta angle = 360", "Speed: Nb Frame : 1\n"},
      {"-3", "8", "test speed, delta angle = 360", "Speed: Nb Frame : 1\n"},
      {"1", "32", "test speed, delta angle = 360", "Speed: Nb Frame : 1\n"},
      {"2", "8", "test speed, delta angle = 180", "Speed: Nb Frame : 4\n"},
      {"6", "32", "test speed, delta angle = 60", "Speed: Nb Frame : 108\n"},
  };
  LogCapture log;
  addCubeCallback(nullptr);
  log.lines();
  const int depth = edit3d.drawDepth;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.steps);
    ScriptedDialogs dialogs({c.steps, c.mode});
    shown.clear();
    EXPECT_EQ(speed3dCallback(nullptr), 1);
    EXPECT_EQ(ScriptedDialogs::asked(), (std::vector<std::string>{"3d Speed Test: Number of step : [18]",
                                                                  "Drawing mode: 8 bits / 32 bits mode : [32]"}));
    EXPECT_EQ(log.lines(), std::vector<std::string>{c.log});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind(c.frames, 0), 0u) << shown[0];
    // The time in seconds and the frames per second agree with the frames
    // (both 0 for a run under a millisecond).
    int frames = 0;
    double seconds = -1, rate = -1;
    ASSERT_EQ(sscanf(shown[0].c_str(), "Speed: Nb Frame : %d\nTime : %lg s\nNb/sec : %lg\n", &frames, &seconds, &rate),
              3)
        << shown[0];
    if (seconds == 0)
      EXPECT_EQ(rate, 0) << shown[0];
    else
      EXPECT_NEAR(rate * seconds, frames, frames * 1e-4) << shown[0];
    EXPECT_EQ(edit3d.drawDepth, depth);
  }
}

TEST_F(EditCommandTest, WithFacesSelectedMoveMovesTheirObjectOnce) {
  addCubeCallback(nullptr);
  editObj3dDef *box = sceneObjects()[0];
  edit3dEmptySelection(&edit3d);
  edit3d.selectKind = selKindFace;
  for (int f = 0; f < 3; f++) {
    selected3dDef *entry = newSelected3d(box);
    entry->face = &box->mesh.faces[f];
    addElem(&edit3d.selection, entry);
  }
  modeler3dTranslate(5, 0, 0);
  EXPECT_NEAR(centre(box).x, 5, 1e-4);
}

TEST_F(EditCommandTest, CenterMovesTheSelectionToTheOrigin) {
  addCubeCallback(nullptr);
  modeler3dTranslate(3, -4, 7);
  EXPECT_EQ(center3dCallback(nullptr), 1);
  const vector3d c = centre(sceneObjects()[0]);
  EXPECT_NEAR(c.x, 0, 1e-4);
  EXPECT_NEAR(c.y, 0, 1e-4);
  EXPECT_NEAR(c.z, 0, 1e-4);
}

TEST_F(EditCommandTest, CopyTakesTheFirstObjectAndEachPasteSitsBesideIt) {
  LogCapture log;
  addCubeCallback(nullptr);
  addSphereCallback(nullptr);
  addConeCallback(nullptr);
  std::vector<editObj3dDef *> objs = sceneObjects();  // cone, sphere, box
  selectObjects({objs[2], objs[1], objs[0]});
  log.lines();
  EXPECT_EQ(copy3dCallback(nullptr), 1);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"menu copy of 3 3d objects"});
  ASSERT_NE(edit3d.copyObj, nullptr);
  EXPECT_STREQ(edit3d.copyObj->csg3d.name, "Box 000");
  past3dCallback(nullptr);
  past3dCallback(nullptr);
  std::vector<editObj3dDef *> now = sceneObjects();
  ASSERT_EQ(now.size(), 5u);
  for (int i : {0, 1}) {
    EXPECT_STREQ(now[i]->csg3d.name, "Box 000");
    EXPECT_NEAR(centre(now[i]).x, 5, 1e-4);
    EXPECT_NEAR(centre(now[i]).y, 5, 1e-4);
    EXPECT_NEAR(centre(now[i]).z, 5, 1e-4);
    for (int f = 0; f < now[i]->mesh.nbFaces; f++) {
      rawMaterialDef *m = now[i]->mesh.faces[f].material;
      EXPECT_TRUE(m == nullptr || elemInList(&edit3d.materials, m));
    }
  }
  EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->obj, now[0]);
  EXPECT_EQ(log.lines(), std::vector<std::string>(2, "menu past of 3d object"));
  edit3dUndo(1);
  EXPECT_EQ(nbElem(edit3d.objects), 4);
}

// The clipboard follows the tool family: the last shape tool copies the
// chosen shapes, the first curve tool the 3D curve.
TEST_F(EditCommandTest, CopyTakesShapesOrTheCurveByTheToolInUse) {
  struct Case {
    int action;
    const char *logged;
  };
  const Case cases[] = {{actionShapeSelect, "menu copy of 2d shapes"},
                        {actionShapeOther, "menu copy of 2d shapes"},
                        {actionCurve3dSelect, "menu copy of 3d curve"}};
  for (const Case &c : cases) {
    LogCapture log;
    edit3d.action = c.action;
    EXPECT_EQ(copy3dCallback(nullptr), 1);
    EXPECT_EQ(log.lines(), std::vector<std::string>{c.logged}) << c.action;
  }
}

// A paste that has nothing to paste still answers 1, which keeps the
// program running.
TEST_F(EditCommandTest, PasteNeedsAnObjectSelectionAndAFilledClipboard) {
  addCubeCallback(nullptr);
  EXPECT_EQ(past3dCallback(nullptr), 1);
  EXPECT_EQ(nbElem(edit3d.objects), 1);
  copy3dCallback(nullptr);
  edit3d.selectKind = selKindFace;
  EXPECT_EQ(past3dCallback(nullptr), 1);
  EXPECT_EQ(nbElem(edit3d.objects), 1);
}

TEST_F(EditCommandTest, TheEmptyCallbackAnswersOneAndTouchesNothing) {
  addCubeCallback(nullptr);
  calls().clear();
  int undo = edit3d.undoCount;
  EXPECT_EQ(doNothing(nullptr), 1);
  EXPECT_EQ(nbElem(edit3d.objects), 1);
  EXPECT_EQ(nbElem(edit3d.selection), 1);
  EXPECT_EQ(edit3d.undoCount, undo);
  EXPECT_TRUE(calls().empty());
}

TEST_F(EditCommandTest, DeleteGoesThroughTheObjectToolAndCutKeepsACopy) {
  LogCapture log;
  addCubeCallback(nullptr);
  addSphereCallback(nullptr);
  edit3dEmptySelection(&edit3d);
  EXPECT_EQ(del3dCallback(nullptr), 1);
  EXPECT_EQ(nbElem(edit3d.objects), 2);
  selectObjects({sceneObjects()[1]});
  log.lines();
  EXPECT_EQ(cut3dCallback(nullptr), 1);
  EXPECT_EQ(objectNames(), std::vector<std::string>{"Sphere 001"});
  EXPECT_STREQ(edit3d.copyObj->csg3d.name, "Box 000");
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"menu copy of 1 3d objects", "menu del of 1 3d objects",
                                                   "object: delete 1 objects"}));
}

// Delete follows the tool in use: the shape point tools remove the chosen
// points, the other shape tools whole shapes and the curve tools the
// curve's points; on either side of those ranges the selection is no
// object's, so nothing goes.
TEST_F(EditCommandTest, DeleteTakesPointsShapesOrCurvePointsByTheToolInUse) {
  struct Case {
    int action;
    int shapes, shapePoints, curvePoints;  // left afterwards (all shapes' points together)
    const char *logged;
  } cases[] = {
      {actionShapeSelect - 1, 2, 8, 4, nullptr},
      {actionShapeSelect, 1, 3, 4, "menu del of 2d shapes"},
      {actionShapePointSelect, 2, 7, 4, "menu del of 2d shapes"},
      {actionShapePointDel, 2, 7, 4, "menu del of 2d shapes"},
      {actionShapePointDel + 1, 1, 3, 4, "menu del of 2d shapes"},
      {actionShapeOther, 1, 3, 4, "menu del of 2d shapes"},
      {actionCurve3dSelect, 2, 8, 3, "menu del of 3d curve"},
      {actionCurve3dSelect + 15, 2, 8, 3, "menu del of 3d curve"},
      {actionCurve3dSelect + 16, 2, 8, 4, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.action);
    edit3dEmptySelection(&edit3d);
    if (edit3d.shapeSet) freeShape2dSet(edit3d.shapeSet);
    if (edit3d.curve3d) freeCurve3d(edit3d.curve3d);
    // two shapes of 5 and 3 points and a 3D curve of 4; one entry names the
    // first shape's point 1 and the curve's point 1
    edit3d.shapeSet = newShape2dSet();
    shape2dDef *shapes[2];
    for (int s = 0; s < 2; s++) {
      curve2dDef *line = newCurve2d(s ? 3 : 5);
      for (int i = 0; i < line->nbPoints; i++) line->points[i] = {(float)i, (float)s, 1, 1, 0, 0};
      curve2dUpdate(line);
      shapes[s] = newShape2d();
      shape2dAppend(shapes[s], line);
      shape2dSetAdd(edit3d.shapeSet, shapes[s]);
    }
    edit3d.currentShape = shapes[0];
    edit3d.curve3d = newCurve3d(4);
    for (int i = 0; i < 4; i++) {
      edit3d.curve3d->points[i].z = (float)i;
      edit3d.curve3d->points[i].onCurve = 1;
    }
    curve3dUpdate(edit3d.curve3d);
    selected3dDef *entry = newSelected3d(nullptr);
    entry->shape = shapes[0];
    entry->curve = shapes[0]->curves[0];
    entry->index = 1;
    addElem(&edit3d.selection, entry);
    edit3d.selectKind = selKindShapePoint;
    edit3d.action = c.action;
    LogCapture log;
    EXPECT_EQ(del3dCallback(nullptr), 1);
    ASSERT_EQ(edit3d.shapeSet->nbShapes, c.shapes);
    int points = 0;
    for (int s = 0; s < edit3d.shapeSet->nbShapes; s++)
      for (int k = 0; k < edit3d.shapeSet->shapes[s]->nbCurves; k++)
        points += edit3d.shapeSet->shapes[s]->curves[k]->nbPoints;
    EXPECT_EQ(points, c.shapePoints);
    EXPECT_EQ(edit3d.curve3d->nbPoints, c.curvePoints);
    std::vector<std::string> lines = log.lines();
    if (c.logged) {
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines[0], c.logged);
    } else {
      EXPECT_TRUE(lines.empty());
    }
  }
}

TEST_F(EditCommandTest, ShowAllFacesUnhidesTheSelectedObjectsOnly) {
  addCubeCallback(nullptr);
  addSphereCallback(nullptr);
  std::vector<editObj3dDef *> objs = sceneObjects();
  for (editObj3dDef *o : objs)
    for (int f = 0; f < o->mesh.nbFaces; f++) o->mesh.faces[f].hidden = 1;
  selectObjects({objs[1]});
  showAllFaces3dCallback(nullptr);
  EXPECT_EQ(objs[1]->mesh.faces[0].hidden, 0);
  EXPECT_EQ(objs[0]->mesh.faces[0].hidden, 1);
}

TEST_F(EditCommandTest, RedoChangesNothing) {
  addCubeCallback(nullptr);
  int undo = edit3d.undoCount;
  EXPECT_EQ(redo3dCallback(nullptr), 1);
  EXPECT_EQ(edit3d.undoCount, undo);
  EXPECT_EQ(nbElem(edit3d.objects), 1);
}
