/* Tool groups and state bars, driven through the dispatch over the port in
   memory: layout, selection, tips, hover frames, progress. */
#include <string.h>

#include "gricons.h"
#include "listkinds.h"

namespace {

/* Frames as the port log shows them. */
std::vector<std::string> upBox(const std::string &w, int x, int y, int wd, int h) {
  auto l = [&](int a, int b, int c, int d) {
    return "line " + w + ": " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " +
           std::to_string(d);
  };
  return {"color 215", l(x + wd - 1, y, x + 1, y),         l(x, y + 1, x, y + h - 1),
          "color 0",   l(x + 1, y + h, x + wd - 1, y + h), l(x + wd, y + h - 1, x + wd, y + 1)};
}

bool contains(const std::vector<std::string> &all, const std::vector<std::string> &part) {
  return std::search(all.begin(), all.end(), part.begin(), part.end()) != all.end();
}

/* Tools of 20 x 20 with hSpace 2 and vSpace 3 in a group 100 wide at x 0,
   y 10: columns 2, 24, 46, 68, the fifth tool on a second row at y 36. */
class Tools : public ListWidgets {
 protected:
  toolGrpDef group{};
  static int hovered;
  static toolGrpItemDef *hoveredTool;
  static void onHover(toolGrpItemDef *tool) {
    hovered++;
    hoveredTool = tool;
  }

  void add(int nbTools, int style = TOOLGRP_STYLE_RAISED) {
    group = makeWidget<toolGrpDef>(grToolGrp, &window, 0, 10, 100, 60);
    group.hSpace = 2;
    group.vSpace = 3;
    group.selected = -1;
    group.style = style;
    group.nbTools = nbTools;
    static const char *labels[] = {"A", "B", "C", "D", "E", "F"};
    for (int i = 0; i < TOOLGRP_MAX_TOOLS; i++) {
      group.tools[i].width = 20;
      group.tools[i].height = 20;
      group.tools[i].label = labels[i % 6];
      group.tools[i].callback = countCall;
    }
    addObject(&window, &group);
    hovered = 0;
    hoveredTool = nullptr;
  }
  static int mid(int column) { return 2 + 22 * column + 10; }
  std::string win() const { return std::to_string(id); }
};
int Tools::hovered = 0;
toolGrpItemDef *Tools::hoveredTool = nullptr;

TEST_F(Tools, RowsWrapWhenTheNextToolWouldPassTheRightEdge) {
  open();
  add(6);
  group.tools[5].width = 60;
  int bx[TOOLGRP_MAX_TOOLS], by[TOOLGRP_MAX_TOOLS];
  ASSERT_EQ(toolGrpLayout(&group, bx, by), 6);
  EXPECT_EQ(std::vector<int>(bx, bx + 6), (std::vector<int>{2, 24, 46, 68, 2, 24}));
  EXPECT_EQ(std::vector<int>(by, by + 6), (std::vector<int>{13, 13, 13, 13, 36, 36}));
  /* The wrap looks at the following tool: a wide sixth tool starts a row
     of its own. */
  group.tools[5].width = 80;
  toolGrpLayout(&group, bx, by);
  EXPECT_EQ(bx[5], 2);
  EXPECT_EQ(by[5], 59);
  /* A taller tool makes its whole row taller, and only its row. */
  group.tools[1].height = 30;
  group.tools[5].width = 20;
  group.nbTools = 9;
  toolGrpLayout(&group, bx, by);
  EXPECT_EQ(by[4], 13 + 30 + 3);
  EXPECT_EQ(by[8], 13 + 30 + 3 + 20 + 3);

  /* The fifth tool would end at 112: a group 112 wide holds it, 110 not. */
  for (int width : {110, 112}) {
    group.width = width;
    toolGrpLayout(&group, bx, by);
    EXPECT_EQ(bx[4], width == 112 ? 90 : 2) << width;
  }
}

TEST_F(Tools, CountsBeyondSixtyFourAreReadAsSixtyFour) {
  open();
  add(64);
  group.nbTools = 1000;
  group.width = 2000;
  int bx[TOOLGRP_MAX_TOOLS], by[TOOLGRP_MAX_TOOLS];
  EXPECT_EQ(toolGrpLayout(&group, bx, by), 64);
  toolGrpDraw(&group);
  EXPECT_EQ(strings().size(), 64u);
  group.nbTools = -3;
  EXPECT_EQ(toolGrpLayout(&group, bx, by), 0);
}

TEST_F(Tools, RaisedStyleDrawsEveryToolAndThePressedOne) {
  open();
  add(6);
  group.selected = 2;
  group.tools[3].label = NULL; /* a separator */
  group.tools[4].label = NULL;
  group.tools[4].image = &i_menu;
  toolGrpDraw(&group);
  std::string w = win();
  EXPECT_TRUE(drawn("line", {100 - 1, 10, 1, 10})); /* the group's sunken frame */
  EXPECT_TRUE(contains(fakeLog, upBox(w, 24, 13, 20, 20)));
  EXPECT_FALSE(contains(fakeLog, upBox(w, 46, 13, 20, 20)));
  EXPECT_EQ(colorOf(at("line", {46 + 19, 13, 47, 13})), "0"); /* pressed */
  /* Labels centred: ((20 - 7) / 2 + cx, 20 + cy - (20 - 14) / 2). */
  EXPECT_TRUE(wasLogged(at("string", {2 + 6, 13 + 17}) + " A"));
  /* The separator: a mid grey and a white line, no box. */
  EXPECT_EQ(colorOf(at("line", {68, 13, 68, 33})), "129");
  EXPECT_EQ(colorOf(at("line", {69, 13, 69, 33})), "215");
  EXPECT_FALSE(contains(fakeLog, upBox(w, 68, 13, 20, 20)));
  /* The icon: ((20 - 9) / 2 + cx + 1, (20 - 5) / 2 + cy + 1). */
  EXPECT_TRUE(drawn("image", {2 + 5 + 1, 36 + 7 + 1, 9, 5}));
  EXPECT_EQ(fakeRasters.back(), &i_menu);
  EXPECT_TRUE(logged("pclip").empty()); /* no parent, no clip */
}

TEST_F(Tools, PressSelectsAnotherToolAndCallsItsCallback) {
  open();
  add(6);
  group.tools[3].label = NULL; /* separator */
  int callsBefore = calls;
  EXPECT_EQ(event(grEvButtonDown, mid(1), 23), 1);
  EXPECT_EQ(group.selected, 1);
  EXPECT_EQ(calls, callsBefore + 1);
  EXPECT_EQ(calledWith, &group);
  event(grEvButtonUp, mid(1), 23);
  /* The selected tool, a separator, the gap between tools, the border of
     a box: nothing. */
  for (int px : {mid(1), mid(3), 45, 46}) {
    SCOPED_TRACE(px);
    event(grEvButtonDown, px, 23);
    event(grEvButtonUp, px, 23);
    EXPECT_EQ(group.selected, 1);
    EXPECT_EQ(calls, callsBefore + 1);
  }
  /* Tool 1 (24 .. 44 by 13 .. 33) takes presses strictly inside it; so
     does the first tool. */
  struct Press {
    int x, y;
    bool selects;
  } presses[] = {{24, 23, false}, {25, 23, true}, {43, 23, true}, {44, 23, false},
                 {30, 13, false}, {30, 14, true}, {30, 32, true}, {30, 33, false}};
  for (auto p : presses) {
    group.selected = -1;
    EXPECT_EQ(event(grEvButtonDown, p.x, p.y), 1);
    event(grEvButtonUp, p.x, p.y);
    EXPECT_EQ(group.selected, p.selects ? 1 : -1) << p.x << ", " << p.y;
  }
  event(grEvButtonDown, mid(0), 23);
  event(grEvButtonUp, mid(0), 23);
  EXPECT_EQ(group.selected, 0);

  /* A callback's 0 is the press's result. */
  result = 0;
  EXPECT_EQ(event(grEvButtonDown, mid(0), 46), 0);
  EXPECT_EQ(group.selected, 4);
}

TEST_F(Tools, FlatStyleRedrawWipesTheOldPressedFrame) {
  open();
  add(3, 1);
  group.selected = 0;
  toolGrpDraw(&group);
  fakeLog.clear();
  event(grEvButtonDown, mid(1), 23);
  EXPECT_EQ(colorOf(at("line", {2, 13, 22, 13})), "172");
  EXPECT_EQ(colorOf(at("line", {24 + 19, 13, 25, 13})), "0");
}

class Tips : public Tools {
 protected:
  /* One tool of 40 x 20 at (x, y + 2) of a group placed at (0, y). */
  void addOne(int toolX, int y, const char *tip) {
    add(1);
    group.x = 0;
    group.y = y;
    group.width = 300;
    group.height = 24;
    group.hSpace = (unsigned short)toolX;
    group.vSpace = 2;
    group.tools[0].width = 40;
    group.tools[0].tip = tip;
  }
};

TEST_F(Tips, ShownWhileTheSecondButtonIsHeldAndTheScreenPutBack) {
  open();
  addOne(20, 30, "Move"); /* tw 28, th 14: W 38 */
  EXPECT_EQ(event(grEvButton2Down, 30, 40), 1);
  EXPECT_TRUE(drawn("getimage", {30, 40, 68, 54}));
  EXPECT_EQ(colorOf(at("rect", {30, 40, 68, 54})), "214");
  EXPECT_EQ(colorOf(at("line", {30, 40, 68, 40})), "0");
  EXPECT_TRUE(drawn("line", {68, 54, 30, 54}));
  EXPECT_TRUE(wasLogged(at("string", {35, 54}) + " Move"));
  EXPECT_EQ(group.tipX, 30);
  EXPECT_EQ(group.tipY, 40);
  EXPECT_EQ(fakeImageCount(), 1);
  event(grEvButton2Up, 200, 100); /* the release goes to the group wherever it is */
  EXPECT_TRUE(drawn("image", {30, 40, 39, 15}));
  EXPECT_EQ(group.tipImage, 0);
  EXPECT_EQ(fakeImageCount(), 0);
  EXPECT_EQ(calls, 0);

  /* Two presses without a release between them keep one tip. */
  event(grEvButton2Down, 30, 40);
  event(grEvButton2Down, 31, 41);
  EXPECT_EQ(fakeImageCount(), 1);
  event(grEvButton2Up, 31, 41);
  EXPECT_EQ(fakeImageCount(), 0);
}

TEST_F(Tips, KeptInsideTheWindowNearItsEdges) {
  open(); /* getMaxX 299, getMaxY 199 */
  struct Case {
    int toolX, y, px, py;
    const char *tip;
    int tipX, tipY;
  } cases[] = {
      {250, 30, 270, 40, "Extrude the selection", 270 - 157, 40}, /* W 157: to the left */
      {250, 30, 270, 40, "A tip far too long to fit on either side of the pointer", 1, 40},
      {20, 170, 30, 190, "Move", 30, 199 - 14 - 1}, /* ends one pixel above the bottom */
      {20, 170, 30, 184, "Move", 30, 184},          /* 184 + 14 = 198: fits */
      {20, 170, 30, 185, "Move", 30, 185},          /* 185 + 14 = 199: fits */
      {250, 30, 261, 40, "Move", 261, 40},          /* 261 + 38 = 299: fits */
      {250, 30, 262, 40, "Move", 262 - 38, 40},
      {150, 30, 157, 40, "Extrude the selection", 0, 40}, /* to the left edge exactly */
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.tip);
    cleanWindow(&window);
    addOne(c.toolX, c.y, c.tip);
    fakeLog.clear();
    event(grEvButton2Down, c.px, c.py);
    EXPECT_EQ(group.tipX, c.tipX);
    EXPECT_EQ(group.tipY, c.tipY);
    int tw = 7 * (int)strlen(c.tip);
    EXPECT_TRUE(drawn("getimage", {c.tipX, c.tipY, c.tipX + tw + 10, c.tipY + 14}));
    EXPECT_TRUE(drawn("line", {c.tipX + tw + 10, c.tipY, c.tipX + tw + 10, c.tipY + 14})); /* its right edge */
    event(grEvButton2Up, c.px, c.py);
  }
  EXPECT_EQ(fakeImageCount(), 0);
}

TEST_F(Tips, AToolWithoutATipShowsNothing) {
  open();
  for (const char *tip : {(const char *)NULL, ""}) {
    cleanWindow(&window);
    addOne(20, 30, tip);
    fakeLog.clear();
    event(grEvButton2Down, 30, 40);
    event(grEvButton2Up, 30, 40);
    EXPECT_TRUE(logged("getimage").empty());
    EXPECT_TRUE(logged("image").empty());
    EXPECT_EQ(group.tipX, 30);
  }
}

TEST_F(Tools, HoverRaisesFlatToolsUnderThePointer) {
  open();
  add(6, TOOLGRP_STYLE_FLAT_RIDGED);
  group.hoverCallback = onHover;
  group.selected = 5;
  std::string w = win();
  event(grEvMove, mid(1), 23);
  EXPECT_EQ(hovered, 1);
  EXPECT_EQ(hoveredTool, &group.tools[1]);
  EXPECT_EQ(colorOf(at("line", {2, 13, 22, 13})), "172"); /* tool 0 wiped */
  EXPECT_TRUE(contains(fakeLog, upBox(w, 24, 13, 20, 20)));

  /* Moving right: the previous tool is flattened, the new one raised. */
  fakeLog.clear();
  event(grEvMove, mid(3), 23);
  EXPECT_EQ(colorOf(at("line", {24, 13, 44, 13})), "172");
  EXPECT_TRUE(contains(fakeLog, upBox(w, 68, 13, 20, 20)));
  EXPECT_EQ(hoveredTool, &group.tools[3]);

  /* Moving left past several tools: the walk stops at the tool under the
     pointer, so the frame of tool 3 stays. */
  fakeLog.clear();
  event(grEvMove, mid(0), 23);
  EXPECT_TRUE(contains(fakeLog, upBox(w, 2, 13, 20, 20)));
  EXPECT_FALSE(drawn("line", {68, 13, 88, 13}));

  /* Leaving the group wipes every flat tool's frame but the selected one's. */
  fakeLog.clear();
  event(grEvMove, 200, 150);
  EXPECT_TRUE(drawn("line", {68, 13, 88, 13}));
  EXPECT_TRUE(drawn("line", {2, 36, 22, 36}));
  EXPECT_FALSE(drawn("line", {24, 36, 44, 36})); /* tool 5 is selected */
  EXPECT_EQ(hovered, 3);

  /* A separator under the pointer is passed over. */
  group.tools[2].label = NULL;
  event(grEvMove, mid(2), 23);
  EXPECT_EQ(hovered, 3);
}

TEST_F(Tools, RaisedStyleDrawsNoHoverFrames) {
  open();
  add(6);
  group.hoverCallback = onHover;
  event(grEvMove, mid(1), 23);
  EXPECT_EQ(hovered, 1);
  EXPECT_TRUE(logged("line").empty());
}

TEST_F(Tools, RidgesOfTheFlatStyle) {
  open();
  add(0, TOOLGRP_STYLE_FLAT_RIDGED);
  toolGrpDraw(&group);
  std::vector<std::string> want = {"color 129", at("line", {0, 11, 100, 11}), at("line", {0, 71, 100, 71}),
                                   "color 215", at("line", {0, 10, 100, 10}), at("line", {0, 70, 100, 70})};
  EXPECT_EQ(fakeLog, want);
  fakeLog.clear();
  group.style = 1; /* no frame at all */
  toolGrpDraw(&group);
  EXPECT_TRUE(fakeLog.empty());
}

class StateBars : public ListWidgets {};

TEST_F(StateBars, MessageWithIconAndTheLookOfTheBar) {
  open();
  stateBarDef bar = makeWidget<stateBarDef>(grStateBar, &window, 0, 170, 300, 24);
  bar.text = "Ready";
  bar.image = &i_menu;
  addObject(&window, &bar);
  mainRedraw(id, 0);
  EXPECT_EQ(colorOf(at("rect", {0, 170, 300, 194})), "172");
  EXPECT_TRUE(drawn("line", {300 - 1, 170, 1, 170})); /* raised */
  EXPECT_TRUE(drawn("image", {6, 170 + 9 + 1, 9, 5}));
  EXPECT_TRUE(wasLogged(at("string", {6 + 9 + 6, 170 + 19}) + " Ready"));
  /* Looked through by the dispatch; no event function. */
  EXPECT_EQ(click(100, 180), 1);
}

TEST_F(StateBars, ExtendedBarShowsTheMessageOrThePercentage) {
  open();
  exStateBarDef bar = makeWidget<exStateBarDef>(grExStateBar, &window, 0, 170, 300, 24);
  bar.text = "Ready";
  bar.progressText = "Loading";
  bar.barColor = 180;
  addObject(&window, &bar);
  exStateBarDraw(&bar);
  EXPECT_EQ(strings(), std::vector<std::string>{"Ready"});
  EXPECT_TRUE(wasLogged(at("string", {6, 189}) + " Ready"));
  int bx = 300 - 103;
  EXPECT_TRUE(drawn("line", {bx + 99, 173, bx + 1, 173})); /* the percentage box */

  struct Case {
    int total, current;
    const char *text;
    int barEnd;
  } cases[] = {{200, 50, "25%", 24},
               {200, 500, "100%", 98},
               {3, 1, "33%", 32},
               {200, -5, "0%", 0},
               {200, 199, "99%", 97},
               {200, 202, "100%", 98},
               {1, 1, "100%", 98}, /* one unit of work is an operation */
               {2000000000, 1500000000, "75%", 73}};
  for (auto c : cases) {
    SCOPED_TRACE(c.text);
    bar.total = c.total;
    bar.current = c.current;
    fakeLog.clear();
    exStateBarUpdate(&bar);
    EXPECT_EQ(strings(), (std::vector<std::string>{"Loading", c.text}));
    EXPECT_EQ(colorOf(at("string", {bx - 49 - 6, 189}) + " Loading"), "0");
    int tw = 7 * (int)strlen(c.text);
    EXPECT_TRUE(wasLogged(at("string", {(100 - tw) / 2 + bx, 189}) + " " + c.text));
    EXPECT_EQ(colorOf(at("rect", {bx + 1, 174, bx + 1 + c.barEnd, 190})), "180");
  }
  /* Without a name only the percentage. */
  bar.progressText = NULL;
  fakeLog.clear();
  exStateBarUpdate(&bar);
  EXPECT_EQ(strings(), std::vector<std::string>{"75%"});
  progressEmpty(1, 2);
}

}  // namespace
