// The view tools: each entry sets its action and keeps the action they were
// entered from, OK returns to it; an interactive tool whose clean-up ran on
// the way in (extrusion, scaling, vertex and edge bevels) gives way to its
// family's select tool, and its Proceed then moves nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "3deddraw.h"
#include "3dededge.h"
#include "3dedfacs.h"
#include "3dedvtx.h"
#include "3dmdview.h"
#include "meshtest.h"
#include "scenetest.h"
#include "toolframe.h"

// The tools link the views and so the port layer, whose logic entry is the
// program's; these tests never start the port.
int mainApp(int, char **) { return 0; }

namespace {

// The program's action change: the clean-up of the action left behind runs.
class ViewToolsTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    edit3dHooks.changeActionCallback = [] {
      win3dFreeAllocatedAction();
      calls().push_back("changeAction " + std::to_string(edit3d.action));
      return 1;
    };
  }
};

}  // namespace

TEST_F(ViewToolsTest, EachToolSetsItsActionAndOkReturnsToTheActionEnteredFrom) {
  const struct {
    int (*callback)(grObjDef *);
    int action;
  } cases[] = {
      {viewRotateFreeCallback, actionViewRotateFree},
      {viewRotateClockCallback, actionViewRotateClock},
      {viewRotateLeftRightCallback, actionViewRotateLeftRight},
      {viewRotateUpDownCallback, actionViewRotateUpDown},
      {viewZoomCallback, actionViewZoom},
      {viewPanCallback, actionViewPan},
  };
  edit3d.action = actionVertexSelect;
  edit3d.selectKind = selKindVertex;
  viewModifyToolCallback();
  EXPECT_EQ(edit3d.action, actionViewRotateFree);
  for (const auto &c : cases) {
    EXPECT_EQ(c.callback(nullptr), 1);
    EXPECT_EQ(edit3d.action, c.action);
    EXPECT_EQ(edit3d.pendingAction, actionVertexSelect);
  }
  // the table holds the seven entries in this order
  for (int i = 0; i < 6; i++) EXPECT_EQ(view3dFunc[i].callback, cases[i].callback) << i;
  EXPECT_EQ(view3dFunc[6].callback, viewOkCallback);
  EXPECT_STREQ(view3dFunc[6].tip, "Quit view mode");
  calls().clear();
  EXPECT_EQ(viewOkCallback(nullptr), 1);
  EXPECT_EQ(edit3d.action, actionVertexSelect);
  EXPECT_EQ(edit3d.selectKind, selKindVertex);
  EXPECT_EQ(calls(), std::vector<std::string>{"changeAction 48"});
  // a tool of a family whose clean-up did not run is given back as it was
  edit3d.action = actionVertexMove;
  viewModifyToolCallback();
  viewZoomCallback(nullptr);
  viewOkCallback(nullptr);
  EXPECT_EQ(edit3d.action, actionVertexMove);
}

TEST_F(ViewToolsTest, AToolFreedOnTheWayInGivesWayToItsSelectToolAtOk) {
  // Each starts its tool on the box's face 1 (its first vertex, edge 0).
  const struct {
    const char *name;
    edit3dSelectKind kind;
    int select;
    std::function<void()> start;
    std::function<void()> proceed;
  } cases[] = {
      {"face extrusion", selKindFace, actionFaceSelect,
       [] {
         extrude3dFaceInit();
         win3dSetAllocatedAction(actionFaceExtrude, extrudeFaceFree);
         edit3d.action = actionFaceExtrude;
         extrude3dFaceProceed(2);
       },
       [] { extrude3dFaceProceed(5); }},
      {"face scaling", selKindFace, actionFaceSelect,
       [] {
         scale3dFaceInit();
         win3dSetAllocatedAction(actionFaceScale, scaleFaceFree);
         edit3d.action = actionFaceScale;
         scale3dFaceProceed(0.5f);
       },
       [] { scale3dFaceProceed(2); }},
      {"vertex bevel", selKindVertex, actionVertexSelect, [] { bevel3dVertexCallback(); },
       [] { ed3ddrawVertexBevelProceed(80); }},
      {"edge bevel", selKindEdge, actionEdgeSelect, [] { bevel3dEdgeCallback(); },
       [] { ed3ddrawEdgeBevelProceed(80); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    edit3dFreeScene(&edit3d);
    undo3dEmptyRing(&edit3d);
    editObj3dDef *box = addObject(cubeAt(10, 0, 0, 0), "Box");
    edit3dEmptySelection(&edit3d);
    edit3d.selectKind = c.kind;
    selected3dDef *entry = newSelected3d(box);
    entry->face = &box->mesh.faces[1];
    entry->index = c.kind == selKindVertex ? box->mesh.faces[1].points[0] : 0;
    addElem(&edit3d.selection, entry);
    edit3d.action = c.select;
    c.start();
    ASSERT_EQ(edit3d.allocatedSet, 1);
    std::vector<std::vector<float>> started = meshShapeOf(&box->mesh);

    viewModifyToolCallback();  // the tool's clean-up runs here
    EXPECT_EQ(edit3d.allocatedSet, 0);
    viewZoomCallback(nullptr);
    viewOkCallback(nullptr);
    EXPECT_EQ(edit3d.action, c.select);
    // the select tool shows no panel of the tool and its drags select; the
    // Proceed, called anyway, touches no freed state (the sanitizer's
    // judge) and moves nothing
    c.proceed();
    EXPECT_EQ(meshShapeOf(&box->mesh), started);
    EXPECT_EQ(edgeProblems(&box->mesh), "");
  }
}
