// The tree graph window, the string tree list and the multiple-selection window through the real port layer, headless:
// secondary-button drags, clicks and keys injected as the display server delivers them, and the pixels that show the
// result.
#include <gtest/gtest.h>
#include <stdint.h>

#include <Keymap.h>
#include <TestKit.h>
#include <Window.h>

#include <string>
#include <vector>

#include "gr_mselect.h"
#include "grbutton.h"
#include "livetest.h"
#include "porttest.h"
#include "treedraw.h"
#include "treelist.h"
#include "zkbe_main.h"
#include "zkmem.h"

using namespace livetest;

namespace {

void click(BWindow *w, int x, int y) {
  clickAt(w, BPoint(x, y));
  EXPECT_TRUE(test_kit::WaitUntilIdle());
}

std::vector<int> clickedNodes;
void nodeClicked(treeNodeDef *, int index) { clickedNodes.push_back(index); }

// A construction history: a box with four children of the other shapes.
treeDrawDef *historyGraph() {
  const struct {
    const char *label;
    unsigned shape;
    unsigned char fill;
  } nodes[] = {{"id  : 1\nname: model", treeShapeBox, 215},
               {"Go", treeShapeButton, 0},
               {"sphere", treeShapeEllipse, 214},
               {"cut", treeShapeDiamond, 0},
               {"note", treeShapeText, 0}};
  treeDrawDef *graph = newTreeDraw(5, 4);
  for (int i = 0; i < 5; i++) {
    graph->nodes[i].label = gStrdup(nodes[i].label);
    graph->nodes[i].shape = nodes[i].shape;
    graph->nodes[i].fillColor = nodes[i].fill;
  }
  for (int v = 0; v < 4; v++) {
    treeDrawLink(graph, v, 0, v + 1);
    graph->vertices[v].vertexType = v == 2 ? TREE_LINK_ARROW : TREE_LINK_PLAIN;
  }
  graph->vertices[1].label = gStrdup("uses");
  graph->gridStep = 10;
  graph->nodeFunc = nodeClicked;
  return graph;
}

}  // namespace

TEST(TreeLive, NodesAreDraggedWithTheSecondaryButtonAndButtonNodesClicked) {
  clickedNodes.clear();
  treeDrawDef *graph = nullptr;
  int movedX = 0, movedY = 0;
  test_kit::Capture before, after;
  porttest::runPort(
      [&] {
        graph = historyGraph();
        treeWinOpen(graph);
        movedX = graph->nodes[2].x;
        movedY = graph->nodes[2].y;
        freeTreeDraw(graph, 1, 1);
      },
      [&] {
        BWindow *w = dialog("Tree Draw");
        if (!w) return;
        before = shown(w);
        // The view's drawing area starts at (104, 14), where layout (0, 0) is.
        const treeNodeDef &sphere = graph->nodes[2];
        BPoint from(sphere.x + 104, sphere.y + 14), to(502, 302);
        test_kit::MouseMove(w, from);
        test_kit::MouseDown(w, from, B_SECONDARY_MOUSE_BUTTON);
        test_kit::MouseMove(w, BPoint(300, 200));
        test_kit::MouseMove(w, to);
        test_kit::MouseUp(w, to, B_SECONDARY_MOUSE_BUTTON);
        after = shown(w);
        savePicture(w, "tree_draw.png");
        const treeNodeDef &go = graph->nodes[1];
        click(w, go.x + 104, go.y + 14);
        click(w, 45, 130);  // Close
      });
  // Dropped on the grid line nearest the release: (504, 304) on screen.
  EXPECT_EQ(movedX, 400);
  EXPECT_EQ(movedY, 290);
  EXPECT_EQ(clickedNodes, (std::vector<int>{1}));
  ASSERT_GE(after.width, 720);
  // The ellipse's pale yellow fill left of its label, now at the new place.
  EXPECT_EQ(at(after, 504 - 26, 304), cube(214));
  EXPECT_NE(at(before, 504 - 26, 304), cube(214));
  // The box's white fill and the grid in the drawing area's corner.
  EXPECT_TRUE(anyIn(before, 104, 14, 400, 100, cube(215)));
  EXPECT_EQ(at(before, 114, 200), cube(129));
}

namespace {

struct ListWindow {
  grWindowDef window;
  grUserDef widget;
  strTreeListDef list;
  buttonDef done;
  int calls;
};
ListWindow lw;

void listChanged(grObjDef *) { lw.calls++; }
int donePressed(grObjDef *) {
  rmWindow(lw.window.id);
  return 0;
}

const char *materials[] = {"default.flat", "default.smooth", "metal.gold", "metal.silver", "glass", nullptr};

void runList() {
  lw = ListWindow();
  lw.list.entries = materials;
  lw.list.callback = listChanged;
  place(&lw.widget, &lw.window, grUser, 10, 10, 220, 150);
  lw.widget.data = &lw.list;
  lw.widget.eventFn = strTreeListEvent;
  lw.widget.drawFn = strTreeListDraw;
  place(&lw.done, &lw.window, grButton, 10, 170, 70, 20);
  lw.done.text = "Done";
  lw.done.callback = donePressed;
  addObject(&lw.window, &lw.widget);
  addObject(&lw.window, &lw.done);
  if (addWindow(&lw.window, 4, 4, "material List :", 240, 200)) mainBlockLoop();
  cleanWindow(&lw.window);
  strTreeListCloseAll(&lw.list);
}

// Row r's centre, for the list at (10, 10).
int rowY(int r) { return 21 + 17 * r; }

}  // namespace

TEST(TreeListLive, BoxesOpenGroupsClicksAndKeysSelect) {
  test_kit::Capture opened, stepped;
  porttest::runPort(runList, [&] {
    BWindow *w = dialog("material List :");
    if (!w) return;
    // default (open: it holds the selection), flat, smooth, metal, glass.
    click(w, 17, rowY(3));  // metal's box
    // default, flat, smooth, metal, gold, silver, glass.
    click(w, 100, rowY(5));  // silver
    // default closes with the selection gone: default, metal, gold, silver, glass.
    opened = shown(w);
    test_kit::TypeKey(w, server::kRawDown);
    stepped = shown(w);
    savePicture(w, "tree_list.png");
    click(w, 45, 180);  // Done
  });
  EXPECT_EQ(lw.list.selected, 4);
  EXPECT_EQ(lw.calls, 2);
  ASSERT_GE(opened.width, 240);
  // The selection's band, mid grey right of the text: silver on row 3,
  // then glass on row 4.
  EXPECT_EQ(at(opened, 200, rowY(3) - 4), cube(129));
  EXPECT_EQ(at(stepped, 200, rowY(3) - 4), cube(172));
  EXPECT_EQ(at(stepped, 200, rowY(4) - 4), cube(129));
}

TEST(MultiSelectLive, ClickedRowsComeBackLastSelectedFirst) {
  listDef *result = nullptr;
  std::vector<int> positions;
  test_kit::Capture picked;
  porttest::runPort(
      [&] {
        listDef *strings = nullptr;
        for (const char *s : {"cube", "sphere", "torus", "cone"}) addElemAtEnd(&strings, (void *)s);
        mselectWinOpen("Objects", "Add", "Cancel", strings, &result);
        for (listDef *n = result; n; n = n->next) positions.push_back((int)(intptr_t)n->element);
        freeList(&result);
        freeList(&strings);
      },
      [&] {
        BWindow *w = dialog("Objects");
        if (!w) return;
        click(w, 40, 21 + 17 * 1);
        click(w, 40, 21 + 17 * 3);
        picked = shown(w);
        click(w, 40, 118);  // Add: 4 x 17 + 70 high, buttons 30 above the bottom
      });
  EXPECT_EQ(positions, (std::vector<int>{3, 1, 0}));
  ASSERT_GE(picked.width, 100);
  // The three selected rows show the list's grey bar, the other does not.
  for (int row : {0, 1, 3}) EXPECT_EQ(at(picked, 60, 21 + 17 * row - 5), cube(129)) << row;
  EXPECT_NE(at(picked, 60, 21 + 17 * 2 - 5), cube(129));
}
