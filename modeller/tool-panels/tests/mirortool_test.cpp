// The mirror tool: its panel (thickness bounded below by 0), the toolbox
// callbacks, and the OK: "No" adds the mirrored mesh as a new object that
// admesh finds closed and of twice the volume, "Yes" turns the picked
// object into a symmetrical one, and picks that span no plane are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "3dmdmiro.h"
#include "csg3d.h"
#include "grinput.h"
#include "grstatic.h"
#include "logcapture.h"
#include "meshtest.h"
#include "peer.h"
#include "scenetest.h"
#include "toolframe.h"
#include "undo3d.h"
#include "typedinput.h"

// The tools link the views and so the port layer, whose logic entry is the
// program's; these tests never start the port.
int mainApp(int, char **) { return 0; }

namespace {

// What the warning dialog was shown and the button it answers with.
struct Warnings {
  // The list lives in a function-local static because the hook in SetUp is a lambda without
  // captures and can reach only statics. It outlives each test, so SetUp has to clear it or one
  // test would see the dialogs of the one before.
  static std::vector<std::string> &shown() {
    static std::vector<std::string> s;
    return s;
  }
  // Holds the number of the button the dialog returns, counted from 1: with the buttons "Yes" and
  // "No", 1 is "Yes" and 2 is "No". SetUp puts it back to 0, and it stays as set for every dialog
  // raised until then, a following error message included.
  static int &answer() {
    static int a = 0;
    return a;
  }
};

class MirorToolTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    Warnings::shown().clear();
    Warnings::answer() = 0;
    edit3dHooks.displayWarningMsg = [](const char *title, const char *text, const char *b1, const char *b2,
                                       const char *) {
      // One string per dialog, "title|text|first|second", so that a test can compare the whole
      // dialog at once. A null second button becomes an empty tail, which is why a message with a
      // single "Ok" ends in "|Ok|".
      Warnings::shown().push_back(std::string(title) + "|" + text + "|" + b1 + "|" + (b2 ? b2 : ""));
      return Warnings::answer();
    };
    edit3d.mirorThickness = 0.1f;
  }
  // Picks vertices of objects in turn (the last pick becomes the first entry).
  static void pick(const std::vector<std::pair<editObj3dDef *, int>> &picks) {
    // The old picks go first, so that calling this again in a loop replaces the selection instead
    // of adding to it.
    edit3dEmptySelection(&edit3d);
    edit3d.selectKind = selKindVertex;
    for (const auto &p : picks) {
      selected3dDef *entry = newSelected3d(p.first);
      entry->index = p.second;
      // Each entry goes in at the head, so the list runs from newest to oldest: picks 4, 2, 0 are
      // read back by the tool as 0, 2, 4.
      addElem(&edit3d.selection, entry);
    }
  }
};

}  // namespace

TEST_F(MirorToolTest, ThePanelShowsTheThicknessAndATypedValueIsBoundedBelowByZero) {
  edit3d.mirorThickness = 0.5f;
  paramsMirorInit();
  ASSERT_EQ(paramsMiror.built, 1);
  EXPECT_STREQ(paramsMiror.drop.title, "Miror");
  EXPECT_EQ(paramsMiror.grid.nbColumns, 1);
  EXPECT_EQ(paramsMiror.grid.nbRows, 2);
  ASSERT_EQ(paramsMiror.children[0]->type, grPrompt);
  EXPECT_STREQ(((promptDef *)paramsMiror.children[0])->text, "thickness :");
  auto *input = (ffvalInputDef *)paramsMiror.fields[pfMirorThickness];
  ASSERT_EQ(paramsMiror.children[1], input);
  EXPECT_FLOAT_EQ(input->value, 0.5f);
  EXPECT_FLOAT_EQ(input->step, 2.0f);
  EXPECT_EQ(input->width, 100);
  EXPECT_EQ(input->height, 20);
  // Typing 3 is taken as it is, while -1 falls below the lower bound and is stored as 0 rather
  // than refused.
  const struct {
    const char *typed;
    float thickness;
  } cases[] = {{"3", 3}, {"-1", 0}};
  for (const auto &c : cases) {
    commitTyped(input, c.typed);
    EXPECT_FLOAT_EQ(edit3d.mirorThickness, c.thickness) << c.typed;
  }
  paramFreeMiror();
}

TEST_F(MirorToolTest, ToolboxEntriesSetTheirActionAndCancelKeepsThePicks) {
  // A null log means that the callback must write nothing; only the cancel entry leaves a line.
  const struct {
    int (*callback)(grObjDef *);
    int action;
    const char *log;
  } cases[] = {
      {mirorSelectCallback, actionMirorSelect, nullptr},
      {mirorPlaneThicknessCallback, actionMirorThickness, nullptr},
      {mirorCancelCallback, actionObjSelect, "miror : cancel"},
  };
  editObj3dDef *box = addObject(cubeAt(10, 0, 0, 0), "Box");
  LogCapture log;
  for (const auto &c : cases) {
    // The three picks are made anew in each round, so the count of 3 checked below shows that this
    // very callback left them alone, cancel included.
    pick({{box, 4}, {box, 2}, {box, 0}});
    edit3d.action = actionToolSelect;
    calls().clear();
    EXPECT_EQ(c.callback(nullptr), 1);
    EXPECT_EQ(edit3d.action, c.action);
    EXPECT_EQ(calls(), std::vector<std::string>{"changeAction"});
    EXPECT_EQ(nbElem(edit3d.selection), 3);
    // Each call of lines() moves past what it returned, so a round sees only the lines of its own
    // callback.
    EXPECT_EQ(log.lines(), c.log ? std::vector<std::string>{c.log} : std::vector<std::string>{});
  }
  // the table the toolbox shows
  EXPECT_EQ(miror3dFunc[0].callback, mirorSelectCallback);
  EXPECT_STREQ(miror3dFunc[2].tip, "Miror the object");
  EXPECT_STREQ(miror3dFunc[3].key, "mirorCancel");
}

TEST_F(MirorToolTest, NoAddsAMirroredObjectThatUndoRemoves) {
  REQUIRE_TOOL("admesh", "admesh");
  editObj3dDef *box = addObject(cubeAt(10, 0, 0, 0), "Box");
  // Taken before the tool runs, to show later that "No" builds a separate object and leaves the
  // box's vertices where they were.
  std::vector<std::vector<float>> before = meshShapeOf(&box->mesh);
  edit3d.objectCounter = 7;
  pick({{box, 4}, {box, 2}, {box, 0}});  // the x = 0 face, normal -x
  edit3d.action = actionMirorSelect;
  Warnings::answer() = 2;  // "No"
  LogCapture log;
  EXPECT_EQ(mirorOkCallback(nullptr), 1);
  EXPECT_EQ(Warnings::shown(), std::vector<std::string>{"Miror|Create a symetrical object ?|Yes|No"});
  EXPECT_EQ(log.lines(), std::vector<std::string>{"miror : proceed, ref vertices :  (0, 2, 4)"});
  // The new object stands at the head of the scene list. Its name takes the counter as it was, 7
  // written as 007, and the counter then moves on to 8.
  ASSERT_EQ(objectNames(), (std::vector<std::string>{"Mirored 007", "Box"}));
  EXPECT_EQ(edit3d.objectCounter, 8);
  editObj3dDef *mirrored = sceneObjects()[0];
  EXPECT_EQ(mirrored->csg3d.id, CSG_MESH);
  EXPECT_EQ(meshShapeOf(&box->mesh), before);
  EXPECT_EQ(edit3d.action, actionObjSelect);
  // the box and its reflection sharing the x = 0 face, which is left out
  EXPECT_EQ(edgeProblems(&mirrored->mesh), "");
  Topology t = topologyOf(&mirrored->mesh);
  EXPECT_TRUE(t.closed);
  EXPECT_TRUE(t.oriented);
  // The box and its image have 8 vertices each and share the 4 on the plane: 8 + 8 - 4 = 12. Were
  // the shared ones doubled, there would be 16 and the two halves would not join.
  EXPECT_EQ(t.vertices, 12);
  // Each half gives 5 faces, its 6 less the one lying on the plane: 5 + 5 = 10.
  EXPECT_EQ(t.faces, 10);
  AdmeshReport report = admeshReport(&mirrored->mesh);
  EXPECT_ADMESH_CLOSED_OUTWARDS(report);
  // The box holds 10 x 10 x 10 = 1000, so with its image 2000.
  EXPECT_NEAR(report.volume, 2000, 1e-2) << report.text;

  // The action after an undo is expected to follow the kind of selection, so the kind is set here
  // to make actionVertexSelect the one result that passes.
  edit3d.selectKind = selKindVertex;
  edit3dUndo(1);
  EXPECT_EQ(objectNames(), std::vector<std::string>{"Box"});
  EXPECT_EQ(edit3d.action, actionVertexSelect);
}

TEST_F(MirorToolTest, AnObjectWhoseMirroredFacesOneBlockCannotHoldIsLeftAloneAndTheUserIsTold) {
  editObj3dDef *box = addObject(cubeAt(10, 0, 0, 0), "Box");
  std::vector<std::vector<float>> before = meshShapeOf(&box->mesh);
  pick({{box, 4}, {box, 2}, {box, 0}});
  edit3d.action = actionMirorSelect;
  Warnings::answer() = 2;  // "No"
  // the 5 faces off the plane and their 5 images: one byte short of them
  {
    // The limit exists only inside these braces, so the checks that follow allocate without it.
    BlockLimit limit(10 * (long long)sizeof(face3dDef) - 1);
    EXPECT_EQ(mirorOkCallback(nullptr), 1);
  }
  // The question comes first and the refusal second. The refusal has one button, and the answer 2
  // returned for it as well must not matter.
  EXPECT_EQ(Warnings::shown(), (std::vector<std::string>{
                                   "Miror|Create a symetrical object ?|Yes|No",
                                   "Miror|The object has too many faces to mirror: no mirrored object was made.|Ok|"}));
  EXPECT_EQ(objectNames(), std::vector<std::string>{"Box"});
  EXPECT_EQ(meshShapeOf(&box->mesh), before);
  EXPECT_EQ(edit3d.action, actionObjSelect);
}

TEST_F(MirorToolTest, YesMakesThePickedObjectSymmetricalKeepingThePlaneAndThickness) {
  const struct { int kind, expected; } cases[] = {{CSG_BOX, CSG_SYMMETRICAL}, {CSG_SDS, CSG_SYMMETRICAL_SDS}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.kind);
    // The second round starts from an empty scene, otherwise the names checked below would include
    // the first round's box.
    edit3dFreeScene(&edit3d);
    editObj3dDef *box = addObject(cubeAt(10, 0, 0, 0), "Box", c.kind);
    pick({{box, 0}, {box, 1}, {box, 4}, {box, 5}});  // the newest three: 5, 4, 1
    edit3d.mirorThickness = 0.25f;
    int undos = edit3d.undoCount;
    LogCapture log;
    Warnings::answer() = 1;  // "Yes"
    mirorOkCallback(nullptr);
    EXPECT_EQ(box->csg3d.id, c.expected);
    EXPECT_FLOAT_EQ(box->csg3d.floatParams[15], 0.25f);
    // Slots 13 to 15 keep the plane as vertex indices, newest pick first. Four picks were made (0,
    // 1, 4, 5), so the oldest, 0, is the one dropped.
    EXPECT_EQ(std::vector<int>(box->csg3d.intParams + 13, box->csg3d.intParams + 16), (std::vector<int>{5, 4, 1}));
    EXPECT_EQ(objectNames(), std::vector<std::string>{"Box"});
    // Unlike "No", this way changes the object's kind in place: no object is added, no undo step
    // is pushed and no log line is written.
    EXPECT_EQ(edit3d.undoCount, undos);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(edit3d.action, actionObjSelect);
  }
}

TEST_F(MirorToolTest, PicksThatSpanNoPlaneAreRefusedAndTooFewEndTheTool) {
  editObj3dDef *box = addObject(cubeAt(10, 0, 0, 0), "Box");
  editObj3dDef *other = addObject(cubeAt(10, 20, 0, 0), "Other");
  // The first case picks vertex 0 twice and so has only two distinct points. The second uses index
  // 8 where a cube's vertices run from 0 to 7. In the third, the foreign vertex is the oldest
  // pick, so checking the newest entry alone would miss it.
  const struct {
    const char *name;
    std::vector<std::pair<editObj3dDef *, int>> picks;
    int action;
    bool warned;
  } cases[] = {
      {"three on a line", {{box, 0}, {box, 1}, {box, 0}}, actionMirorSelect, true},
      {"an index outside the mesh", {{box, 0}, {box, 1}, {box, 8}}, actionMirorSelect, true},
      {"a vertex of another object", {{other, 7}, {box, 2}, {box, 0}}, actionMirorSelect, true},
      {"two picks", {{box, 2}, {box, 0}}, actionObjSelect, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    pick(c.picks);
    edit3d.action = actionMirorSelect;
    Warnings::shown().clear();
    EXPECT_EQ(mirorOkCallback(nullptr), 1);
    EXPECT_EQ(Warnings::shown().size(), c.warned ? 1u : 0u);
    EXPECT_EQ(objectNames(), (std::vector<std::string>{"Other", "Box"}));
    EXPECT_EQ(box->csg3d.id, CSG_BOX);
    // A refused plane leaves the tool in picking mode so that the user can pick again; fewer than
    // three picks end it without a dialog.
    EXPECT_EQ(edit3d.action, c.action);
  }
}
