// The tree graph over the port in memory: layout, node rectangles, the drawing of links, picking, dragging and clicking
// nodes, scrolling, and the "Tree Draw" window.
#include "treedraw.h"

#include <utility>
#include <vector>

#include "buttonkinds.h"
#include "dispatchtest.h"
#include "zkmem.h"

namespace {

struct Link {
  int from, to;
};

// A graph of box nodes labelled by the texts (null: no label), linked as
// given; the labels are tracked copies freed with the graph.
treeDrawDef *makeGraph(const std::vector<const char *> &labels, const std::vector<Link> &links,
                       unsigned shape = treeShapeBox) {
  treeDrawDef *graph = newTreeDraw((int)labels.size(), (int)links.size());
  for (size_t i = 0; i < labels.size(); i++) {
    graph->nodes[i].label = labels[i] ? gStrdup(labels[i]) : nullptr;
    graph->nodes[i].shape = shape;
  }
  for (size_t v = 0; v < links.size(); v++) {
    treeDrawLink(graph, (int)v, links[v].from, links[v].to);
    graph->vertices[v].vertexType = TREE_LINK_PLAIN;
  }
  return graph;
}

// A view of the graph at (0, 0), 200 x 150, in an open window: its
// drawing area is 4 .. 177 by 4 .. 127.
class TreeView : public DispatchTest {
 protected:
  grWindowDef window{};
  grUserDef view{};
  treeDrawDef *graph = nullptr;

  void SetUp() override { fakePortReset(); }
  void TearDown() override {
    freeGraphobj();
    freeTreeDraw(graph, 1, 1);
  }
  void show(treeDrawDef *g) {
    graph = g;
    treeDrawCompute(graph, 7, lineHeight + 60);
    view.type = grUser;
    view.owner = &window;
    view.width = 200;
    view.height = 150;
    view.data = graph;
    view.eventFn = treeDrawEvent;
    view.drawFn = treeDrawDraw;
    addObject(&window, &view);
    id = addWindow(&window, 4, 4, "tree", 300, 200);
    fakeLog.clear();
  }
  static int count(const std::string &line) { return (int)std::count(fakeLog.begin(), fakeLog.end(), line); }
};

TEST(TreeLayout, LeavesStartAtTheGapAndParentsCentreOverTheirChildren) {
  // With grid step 20 an unlabelled leaf is 20 wide, "abcd" (28 pixels of
  // text) 32.
  treeDrawDef *graph = makeGraph({"root", nullptr, "abcd"}, {{0, 1}, {0, 2}});
  graph->gridStep = 20;
  EXPECT_EQ(treeDrawCompute(graph, 7, 77), 73);
  EXPECT_EQ(graph->nodes[1].x, 17);  // 7 + 20 / 2
  EXPECT_EQ(graph->nodes[2].x, 50);  // 34 + 32 / 2
  EXPECT_EQ(graph->nodes[0].x, 33);  // (73 + 0 - 7) / 2
  EXPECT_EQ(graph->nodes[0].y, 2 * lineHeight);
  EXPECT_EQ(graph->nodes[1].y, 77 + 2 * lineHeight);
  EXPECT_EQ(graph->width, 73);
  EXPECT_EQ(graph->height, 77 + 2 * lineHeight + 10);  // "abcd" is one step high
  freeTreeDraw(graph, 1, 1);

  graph = makeGraph({"ab"}, {});
  treeDrawCompute(graph, 7, 77);
  EXPECT_EQ(graph->nodes[0].x, 7 + 9);
  EXPECT_EQ(graph->width, 7 + 18 + 7);
  freeTreeDraw(graph, 1, 1);
}

// A parent that starts after a sibling centres over its own children; the
// height is the lowest leaf's, whichever comes last; a second layout starts
// its extent afresh, and an empty graph has none.
TEST(TreeLayout, DeeperParentsAndTheExtentOfTheLayout) {
  // 0 -> 1 (leaf), 0 -> 2; 2 -> 3, 2 -> 4; 0 -> 5 (leaf). Unlabelled
  // leaves are 5 wide (no grid).
  treeDrawDef *graph =
      makeGraph({"r", nullptr, "p", nullptr, nullptr, nullptr}, {{0, 1}, {0, 2}, {2, 3}, {2, 4}, {0, 5}});
  EXPECT_EQ(treeDrawCompute(graph, 7, 77), 7 + 4 * (4 + 7));
  EXPECT_EQ(graph->nodes[3].x, 18 + 2);
  EXPECT_EQ(graph->nodes[4].x, 29 + 2);
  EXPECT_EQ(graph->nodes[2].x, (40 + 18 - 7) / 2);
  EXPECT_EQ(graph->height, 2 * 77 + 2 * lineHeight + 2);  // leaves 3 and 4, not 5
  graph->nodes[0].nbChildren = 1;                         // only leaf 1 now
  EXPECT_EQ(treeDrawCompute(graph, 7, 77), 7 + 4 + 7);
  EXPECT_EQ(graph->height, 77 + 2 * lineHeight + 2);
  graph->nodes[0].nbChildren = 3;
  freeTreeDraw(graph, 1, 1);
  graph = newTreeDraw(0, 0);
  EXPECT_EQ(treeDrawCompute(graph, 7, 77), 0);
  freeTreeDraw(graph, 1, 1);
}

TEST(TreeLayout, ACycleEndsTheLayout) {
  treeDrawDef *graph = makeGraph({"a", "b"}, {{0, 1}, {1, 0}});
  treeDrawCompute(graph, 7, 77);
  EXPECT_GT(graph->width, 0);
  freeTreeDraw(graph, 1, 1);
}

TEST(TreeLayout, NodeRectanglesFollowTheLabelTheGridAndTheShape) {
  const struct {
    const char *label;
    int gridStep;
    unsigned shape;
    int left, top, right, bottom;  // about a centre at (100, 100)
  } cases[] = {
      {"ab", 0, treeShapeBox, 91, 90, 109, 110},                   // 18 x 21
      {"id  : 1\nname: cube", 0, treeShapeBox, 63, 81, 137, 119},  // 10 chars, 2 lines
      {"a", 10, treeShapeBox, 95, 90, 105, 110},                   // shorter than the step: 10 wide
      {"ab", 30, treeShapeBox, 85, 85, 115, 115},                  // smaller than the step both ways
      {nullptr, 3, treeShapeBox, 98, 98, 102, 102},                // 5 when the step is below 5
      {"ab", 0, treeShapeEllipse, 88, 90, 112, 110},               // 2w / 3 either side
      {"ab", 0, treeShapeDiamond, 85, 83, 115, 117},               // 5 / 6 of w and h either side
      {nullptr, 5, treeShapeBox, 98, 98, 102, 102},                // the step 5 and 6 as the least
      {nullptr, 6, treeShapeBox, 97, 97, 103, 103},
      {"ab", 14, treeShapeBox, 91, 90, 109, 110},  // text as wide as the step: text
      {"ab", 17, treeShapeBox, 92, 90, 108, 110},  // one line as high as the step: text
      {"a", 0, treeShapeBox, 95, 90, 105, 110},    // 11 wide
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label ? c.label : "(null)");
    treeDrawDef *graph = makeGraph({c.label}, {}, c.shape);
    graph->gridStep = c.gridStep;
    treeDrawCompute(graph, 7, 77);
    graph->nodes[0].x = graph->nodes[0].y = 100;
    int r[4];
    treeNodeRect(graph, &graph->nodes[0], r);
    EXPECT_EQ(std::vector<int>(r, r + 4), (std::vector<int>{c.left, c.top, c.right, c.bottom}));
    freeTreeDraw(graph, 1, 1);
  }
}

// Root "ab" at (12, 34), child "ab" at (16, 111); the origin is (4, 4),
// so links run from the root's bottom (16, 48) to the child's top (20, 105).
TEST_F(TreeView, LabelledLinkBendsAboveTheChildAndCarriesItsLabel) {
  treeDrawDef *g = makeGraph({"ab", "ab"}, {{0, 1}});
  g->vertices[0].label = gStrdup("L");
  g->vertices[0].color = 5;
  show(g);
  treeDrawDraw(&view);
  // The bend is two fifths of the way up from the child: (2 x 44 + 3 x 101) / 5 = 78.
  EXPECT_TRUE(logged(at("line", {16, 48, 20, 82})));
  EXPECT_TRUE(logged(at("line", {20, 82, 20, 105})));
  EXPECT_TRUE(logged(at("rect", {17, 75, 24, 89})));
  EXPECT_TRUE(logged(at("string", {17, 89}) + " L"));
  EXPECT_LT(logIndex(at("line", {20, 82, 20, 105})), logIndex(at("rect", {17, 75, 24, 89})));
}

TEST_F(TreeView, ALongLabelLineIsCutBetweenCharacters) {
  // a two-byte letter straddles the 255 bytes a line keeps
  const std::string kept(254, 'a'), label = kept + "\xc3\xa9" + "b";
  show(makeGraph({label.c_str()}, {}));
  treeDrawDraw(&view);
  int labels = 0;
  for (const std::string &line : fakeLog)
    if (line.rfind("string", 0) == 0 && line.find('a') != std::string::npos) {
      labels++;
      EXPECT_EQ(line.substr(line.size() - kept.size() - 1), " " + kept)
          << "the line drawn ends where the letter starts";
    }
  EXPECT_EQ(labels, 1);
}

TEST_F(TreeView, ArrowLinksEndInTwoStrokesAndHighlightsAreRed) {
  treeDrawDef *g = makeGraph({"ab", "ab"}, {{0, 1}});
  g->vertices[0].vertexType = TREE_LINK_ARROW;
  g->vertices[0].highlighted = 1;
  g->nodes[1].highlighted = 1;
  g->nodes[1].fillColor = 215;
  show(g);
  treeDrawDraw(&view);
  // d = (4, 57), length 57: strokes to (24, 95) and (15, 96).
  EXPECT_TRUE(logged(at("line", {16, 48, 20, 105})));
  EXPECT_TRUE(logged(at("line", {20, 105, 24, 95})));
  EXPECT_TRUE(logged(at("line", {20, 105, 15, 96})));
  EXPECT_EQ(lastColorOf(at("line", {20, 105, 24, 95})), "180");
  EXPECT_EQ(lastColorOf(at("rect", {11, 105, 29, 125})), "180");  // the child's fill
}

TEST_F(TreeView, GridAndNodesAreClippedToTheDrawingArea) {
  treeDrawDef *g = makeGraph({"ab"}, {});
  g->gridStep = 50;
  show(g);
  treeDrawDraw(&view);
  EXPECT_TRUE(logged(at("rect", {4, 4, 177, 127})));
  EXPECT_TRUE(logged(at("pclip", {4, 4, 177, 127})));
  EXPECT_TRUE(logged(at("line", {54, 4, 54, 127})));
  EXPECT_TRUE(logged(at("line", {154, 4, 154, 127})));
  EXPECT_FALSE(logged(at("line", {204, 4, 204, 127})));
  EXPECT_TRUE(logged(at("line", {4, 104, 177, 104})));
  EXPECT_EQ(lastColorOf(at("line", {54, 4, 54, 127})), "129");
}

TEST_F(TreeView, ScrollingASmallLayoutShiftsItTheOtherWay) {
  show(makeGraph({"ab"}, {}));
  graph->hScroll = 1000;
  treeDrawDraw(&view);
  // Origin 4 - (32 - 173) = 145: the box's top edge from 152 to 170.
  EXPECT_TRUE(logged(at("line", {152, 28, 170, 28})));
  // A click low in the vertical scrollbar pages it by a tenth.
  click(188, 120);
  EXPECT_EQ(graph->vScroll, 100);
  // Vertically too: at 1000 the origin is 4 - (height - 123).
  graph->hScroll = 0;
  graph->vScroll = 1000;
  fakeLog.clear();
  treeDrawDraw(&view);
  int top = 4 - (graph->height - 123) + graph->nodes[0].y - 10;
  EXPECT_TRUE(logged(at("line", {16 - 9 + 4, top, 16 + 9 + 4, top})));
}

// A layout 999 pixels wider than the area, scrolled to its end, is drawn
// 999 pixels to the left.
TEST_F(TreeView, ScrollingAWideLayoutShowsItsEnd) {
  show(makeGraph({"ab"}, {}));
  graph->width = 173 + 999;
  graph->hScroll = 1000;
  treeDrawDraw(&view);
  EXPECT_TRUE(logged(at("line", {4 - 999 + 7, 28, 4 - 999 + 25, 28})));
  // And 999 pixels taller, scrolled to its bottom, 999 pixels up.
  graph->hScroll = 0;
  graph->height = 123 + 999;
  graph->vScroll = 1000;
  fakeLog.clear();
  treeDrawDraw(&view);
  EXPECT_TRUE(logged(at("line", {11, 28 - 999, 29, 28 - 999})));
}

TEST_F(TreeView, SecondaryDragMovesTheNodeToTheNearestGridCrossing) {
  show(makeGraph({"ab"}, {}));
  graph->gridStep = 10;
  treeDrawCompute(graph, 7, lineHeight + 60);
  // The node's centre is drawn at (20, 38); its outline is 18 x 20.
  ev(grEvButton2Down, 21, 37);
  EXPECT_EQ(graph->dragNode, &graph->nodes[0]);
  // Dropped on the grid crossing (24, 34): the outline centred at (28, 38).
  EXPECT_EQ(count(at("xorline", {19, 28, 37, 28})), 1);
  ev(grEvDrag, 57, 71);
  EXPECT_EQ(count(at("xorline", {19, 28, 37, 28})), 2);  // erased
  EXPECT_EQ(count(at("xorline", {49, 68, 67, 68})), 1);  // at (54, 74)
  ev(grEvDrag, 67, 71);                                  // across only: (64, 74)
  EXPECT_EQ(count(at("xorline", {49, 68, 67, 68})), 2);
  EXPECT_EQ(count(at("xorline", {59, 68, 77, 68})), 1);
  ev(grEvDrag, 67, 81);  // down only: (64, 84)
  EXPECT_EQ(count(at("xorline", {59, 68, 77, 68})), 2);
  EXPECT_EQ(count(at("xorline", {59, 78, 77, 78})), 1);
  ev(grEvButton2Up, 67, 81);
  EXPECT_EQ(count(at("xorline", {59, 78, 77, 78})), 2);
  EXPECT_EQ(graph->dragNode, nullptr);
  EXPECT_EQ(graph->nodes[0].x, 60);
  EXPECT_EQ(graph->nodes[0].y, 80);
}

TEST_F(TreeView, ADragReleasedOutsideTheAreaEndsOnItsEdge) {
  show(makeGraph({"ab"}, {}));
  ev(grEvButton2Down, 20, 38);
  ev(grEvDrag, 400, 20);
  ev(grEvButton2Up, 500, 500);
  EXPECT_EQ(graph->dragNode, nullptr);
  EXPECT_EQ(graph->nodes[0].x, 177 - 4);
  EXPECT_EQ(graph->nodes[0].y, 127 - 4);
}

TEST_F(TreeView, ASecondaryPressOnEmptySpacePicksNothingAndDrawsNothing) {
  show(makeGraph({"ab"}, {}));
  ev(grEvButton2Down, 20, 38);
  ev(grEvButton2Up, 20, 38);  // released where it was: the node stays
  EXPECT_EQ(graph->nodes[0].x, 16);
  ev(grEvButton2Down, 150, 100);
  ev(grEvDrag, 120, 90);
  ev(grEvButton2Up, 120, 90);
  EXPECT_EQ(graph->dragNode, nullptr);
  EXPECT_EQ(graph->nodes[0].x, 16);
  int xors = 0;
  for (auto &l : fakeLog) xors += l.compare(0, 7, "xorline") == 0;
  EXPECT_EQ(xors, 8);  // only the first pick's outline, drawn and erased
  // A second secondary press on empty space, or a primary release, drops
  // a pick.
  ev(grEvButton2Down, 20, 38);
  ev(grEvButton2Down, 150, 100);
  EXPECT_EQ(graph->dragNode, nullptr);
  ev(grEvButton2Down, 20, 38);
  ev(grEvButtonUp, 20, 38);
  EXPECT_EQ(graph->dragNode, nullptr);
}

std::vector<std::pair<treeNodeDef *, int>> clicked;
void recordClick(treeNodeDef *node, int index) { clicked.push_back({node, index}); }

TEST_F(TreeView, AReleaseOnAButtonNodeCallsTheNodeFunction) {
  clicked.clear();
  treeDrawDef *g = makeGraph({"top", "Go", "box"}, {{0, 1}, {0, 2}});
  g->nodes[1].shape = treeShapeButton;
  g->nodeFunc = recordClick;
  show(g);
  int r[4];
  treeNodeRect(graph, &graph->nodes[1], r);
  click(r[0] + 6, r[1] + 6);  // the button (the origin is (4, 4))
  treeNodeRect(graph, &graph->nodes[2], r);
  click(r[0] + 6, r[1] + 6);  // a box: nothing
  ASSERT_EQ(clicked.size(), 1u);
  EXPECT_EQ(clicked[0].first, &graph->nodes[1]);
  EXPECT_EQ(clicked[0].second, 1);
  // A graph without a node function ignores its buttons.
  graph->nodeFunc = nullptr;
  treeNodeRect(graph, &graph->nodes[1], r);
  click(r[0] + 6, r[1] + 6);
  EXPECT_EQ(clicked.size(), 1u);
}

TEST(TreeWindow, OpensTheGraphAndCloses) {
  fakePortReset();
  grWindowDef mainWin{};
  int tree = addWindow(&mainWin, 4, 4, "main", 100, 100) + 1;
  clicked.clear();
  treeDrawDef *graph = makeGraph({"Go"}, {}, treeShapeButton);
  graph->nodeFunc = recordClick;
  // The view is at (100, 10): the button's centre (16, 34) shows at (120, 48).
  fakePostEvent(tree, grEvButtonDown, 120, 48, 0);
  fakePostEvent(tree, grEvButtonUp, 120, 48, 0);
  fakePostEvent(tree, grEvButtonDown, 45, 130, 0);
  fakePostEvent(tree, grEvButtonUp, 45, 130, 0);
  treeWinOpen(graph);
  EXPECT_EQ(fakeWindow(tree)->title, "Tree Draw");
  EXPECT_EQ(fakeWindow(tree)->width, 720);
  EXPECT_EQ(fakeWindow(tree)->height, 430);
  EXPECT_FALSE(fakeWindow(tree)->open);
  EXPECT_EQ(clicked.size(), 1u);
  treeWinOpen(nullptr);
  freeTreeDraw(graph, 1, 1);
  freeTreeDraw(nullptr, 1, 1);
  rmWindow(mainWin.id);
  cleanWindow(&mainWin);
}

}  // namespace
