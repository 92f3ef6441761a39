/* Containers, drop-down buttons, grid containers, tab objects and resizers
   driven through the dispatch over the port in memory. Their children are
   user objects that record where they stand when they draw and when an
   event reaches them, so the holders' offsets, stacking and focus show. */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "dispatchtest.h"
#include "grcontainer.h"
#include "grdropdown.h"
#include "grgrid.h"
#include "grinput.h"
#include "grresizer.h"
#include "grscroll.h"
#include "grtab.h"
#include "kindtable.h"

/* "name type x y @ox,oy": the event, and the child's own x and y then. */
static std::vector<std::string> events;
static std::map<const grObjDef *, std::string> names;

static int childEvent(int type, int x, int y, int, grObjDef *o) {
  if (type == grEvEnter || type == grEvLeave) return 1;
  events.push_back(names[o] + " " + std::to_string(type) + " " + std::to_string(x) + " " + std::to_string(y) + " @" +
                   std::to_string(o->x) + "," + std::to_string(o->y));
  return 1;
}

/* "draw name x y" in the port's log, so the order against the holder's
   own drawing shows. */
static void childDraw(grObjDef *o) {
  fakeLog.push_back("draw " + names[o] + " " + std::to_string(o->x) + " " + std::to_string(o->y));
}

class Holders : public DispatchTest {
 protected:
  ScopedKinds kinds;
  grWindowDef win = {};
  std::deque<grUserDef> children;

  void SetUp() override {
    fakePortReset();
    events.clear();
    names.clear();
    kinds.install({grVScroll, grContainer, grDropDownButton, grGridContainer, grTabObj, grResizer});
    kinds.install(grText, childEvent, childDraw); /* labels: seen if reached */
  }
  void TearDown() override { freeGraphobj(); }

  void open(int w = 400, int h = 300) {
    id = addWindow(&win, 4, 4, "holders", w, h);
    fakeLog.clear();
  }
  /* A user object (it takes the focus) or, with another type, a record of
     that kind that draws and takes events like one. */
  grObjDef *child(const std::string &name, int x, int y, int w, int h, int type = grUser) {
    children.emplace_back();
    grUserDef *c = &children.back();
    c->type = (unsigned char)type;
    c->x = x;
    c->y = y;
    c->width = w;
    c->height = h;
    c->eventFn = childEvent;
    c->drawFn = childDraw;
    names[c] = name;
    return c;
  }
  std::vector<std::string> drawnChildren() {
    std::vector<std::string> out;
    for (auto &l : fakeLog)
      if (l.rfind("draw ", 0) == 0) out.push_back(l.substr(5));
    return out;
  }
};

/* ---- Containers ---- */

class Containers : public Holders {
 protected:
  containerDef c = {};
  void SetUp() override {
    Holders::SetUp();
    c.owner = &win;
    c.type = grContainer;
    c.x = 10;
    c.y = 20;
    c.width = 150;
    c.height = 126;
    c.spacing = 4;
    for (int i = 0; i < 10; i++) EXPECT_EQ(containerAdd(&c, child("c" + std::to_string(i), 5, 0, 100, 20)), i);
    addObject(&win, &c);
  }
  void TearDown() override {
    containerRemoveAll(&c);
    Holders::TearDown();
  }
};

/* A field's commit may stack the container again (as the parameter area
   does after a typed value): the commit walks the children it had. */
static containerDef *restacked;
static inputDef restackField, restackOther;
static int restack(grObjDef *) {
  containerRemoveAll(restacked);
  containerAdd(restacked, &restackField);
  containerAdd(restacked, &restackOther);
  return 1;
}

TEST_F(Containers, ACommitThatStacksTheContainerAgainIsSafe) {
  containerRemoveAll(&c);
  restacked = &c;
  restackField = inputDef();
  restackField.type = grInput;
  restackField.width = 100;
  restackField.height = 20;
  restackField.enterCallback = restack;
  restackOther = restackField;
  restackOther.enterCallback = NULL;
  containerAdd(&c, &restackField);
  containerAdd(&c, &restackOther);
  restackField.hasFocus = 1;  // the field typed into
  EXPECT_EQ(commitObject(&c), 1);
  EXPECT_EQ(nbElem(c.objects), 2);
}

TEST_F(Containers, StackChildrenAndScrollByTheContentBeyondTheHeight) {
  open();
  EXPECT_EQ(containerNbGrObj(&c), 10);
  EXPECT_EQ(containerContentHeight(&c), 240);
  EXPECT_EQ(children[3].owner, &win);
  EXPECT_EQ(children[3].parent, &c);

  /* Unscrolled: from y + 3, every 24 pixels, while rows start above the
     bottom - 6; the children's x is relative to the container. */
  mainRedraw(id, 0);
  EXPECT_EQ(drawnChildren(), (std::vector<std::string>{"c0 15 23", "c1 15 47", "c2 15 71", "c3 15 95", "c4 15 119"}));
  EXPECT_EQ(children[0].x, 5);
  EXPECT_TRUE(logged(at("pclip", {11, 21, 144, 145})));
  EXPECT_TRUE(logged(at("rect", {11, 21, 144, 145})));

  /* Scrolled to the end: the offset is 240 - 126 + 6 = 120. */
  c.scroll = 1000;
  fakeLog.clear();
  mainRedraw(id, 0);
  EXPECT_EQ(drawnChildren(), (std::vector<std::string>{"c5 15 23", "c6 15 47", "c7 15 71", "c8 15 95", "c9 15 119"}));
  c.scroll = 999; /* offset 119, truncated */
  fakeLog.clear();
  mainRedraw(id, 0);
  EXPECT_EQ(drawnChildren().front(), "c5 15 24");
  c.scroll = 500; /* offset 60: c1 ends above the area, c2 shows in part */
  fakeLog.clear();
  mainRedraw(id, 0);
  EXPECT_EQ(drawnChildren().front(), "c2 15 11");

  /* Content below h - 6 does not scroll. */
  for (int i = 0; i < 6; i++) containerRemove(&c, 4);
  EXPECT_EQ(containerNbGrObj(&c), 4);
  fakeLog.clear();
  mainRedraw(id, 0);
  EXPECT_EQ(drawnChildren().front(), "c0 15 23");
}

/* A child that sets its height when it draws, as a drop-down panel does. */
static void growingDraw(grObjDef *o) {
  o->height = 50;
  childDraw(o);
}

TEST_F(Containers, TheNextRowFollowsTheHeightAChildTookWhenDrawn) {
  children[1].drawFn = growingDraw;
  open();
  mainRedraw(id, 0);
  EXPECT_EQ(drawnChildren(), (std::vector<std::string>{"c0 15 23", "c1 15 47", "c2 15 101", "c3 15 125"}));
}

TEST_F(Containers, ATitleLowersTheContentByHalfItsHeight) {
  c.title = "Tools";
  open();
  mainRedraw(id, 0);
  /* th = 14: T = 27; the title band and text sit on the top edge. */
  EXPECT_TRUE(logged(at("rect", {13, 13, 51, 27})));
  int text = logIndex(at("string", {16, 27}) + " Tools");
  ASSERT_GT(text, 0);
  EXPECT_EQ(fakeLog[text - 1], "color 5");
  EXPECT_TRUE(logged(at("pclip", {11, 28, 144, 145})));
  EXPECT_EQ(drawnChildren().front(), "c0 15 30");
  c.title = "T"; /* one letter is a title too */
  fakeLog.clear();
  mainRedraw(id, 0);
  EXPECT_EQ(drawnChildren().front(), "c0 15 30");
}

TEST_F(Containers, EventsReachTheChildAtItsPlaceAndKeysFollowTheFocus) {
  open();
  mainRedraw(id, 0);
  ev(grEvButtonDown, 30, 50); /* c1: y 47 .. 67 */
  EXPECT_EQ(win.focus, &c);
  EXPECT_EQ(c.focus, &children[1]);
  EXPECT_EQ(children[1].hasFocus, 1);
  EXPECT_EQ(c.pressed, &children[1]);
  ev(grEvDrag, 300, 250); /* the pressed child gets the drag, wherever */
  ev(grEvButtonUp, 300, 250);
  EXPECT_EQ(c.pressed, nullptr);
  ev(grEvKey, 0, 0, 'a');
  EXPECT_EQ(events, (std::vector<std::string>{"c1 0 30 50 @15,47", "c1 2 300 250 @15,47", "c1 1 300 250 @15,47",
                                              "c1 3 0 0 @15,47"}));
  EXPECT_EQ(children[1].x, 5);

  /* Pressing another child moves the focus; the old one loses its flag. */
  click(30, 100);
  EXPECT_EQ(c.focus, &children[3]);
  EXPECT_EQ(children[1].hasFocus, 0);
  EXPECT_EQ(children[3].hasFocus, 1);
  /* Borders are outside: x 15 is c1's left edge. */
  events.clear();
  click(15, 50);
  EXPECT_TRUE(events.empty());
}

TEST_F(Containers, AKeyReachesAChildScrolledHalfOutAtTheTopOfTheArea) {
  c.scroll = 700; /* offset 84: c3 at 11 .. 31, partly above the area (23) */
  open();
  mainRedraw(id, 0);
  click(30, 25);
  ASSERT_EQ(c.focus, &children[3]);
  events.clear();
  ev(grEvKey, 0, 0, 'x');
  EXPECT_EQ(events, std::vector<std::string>{"c3 3 0 0 @15,23"});
}

TEST_F(Containers, ReleasingTheScrollbarDropsTheKeyboardFocus) {
  open();
  mainRedraw(id, 0);
  click(30, 50);
  ASSERT_EQ(c.focus, &children[1]);
  ev(grEvButtonDown, 152, 130); /* in the trough below the thumb */
  EXPECT_EQ(c.scrollGrab, 1);
  ev(grEvDrag, 30, 50); /* the bar holds the mouse: no child sees it */
  events.clear();
  ev(grEvButtonUp, 30, 50);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(c.scrollGrab, 0);
  EXPECT_EQ(c.focus, nullptr);
  EXPECT_EQ(children[1].hasFocus, 0);
  EXPECT_GT(c.scroll, 0);

  /* The same when the container is handed the events itself; the bar
     starts right of x 145, and only a press grabs it. */
  click(30, 50);
  ASSERT_EQ(c.focus, &children[1]);
  containerEvent(grEvMove, 150, 130, 0, &c);
  EXPECT_EQ(c.scrollGrab, 0);
  containerEvent(grEvButtonDown, 145, 130, 0, &c);
  EXPECT_EQ(c.scrollGrab, 0);
  containerEvent(grEvButtonUp, 145, 130, 0, &c);
  containerEvent(grEvButtonDown, 146, 130, 0, &c);
  EXPECT_EQ(c.scrollGrab, 1);
  containerEvent(grEvButtonUp, 30, 50, 0, &c);
  EXPECT_EQ(c.focus, nullptr);
  EXPECT_EQ(children[1].hasFocus, 0);
}

/* The parameter area's case: a titled container of drop-down panels that
   were laid out but, being below the fold, never drawn; dragging the thumb
   to the end must show the last panel whole, down to its frame. */
TEST_F(Containers, DraggingTheThumbToTheEndShowsTheLastPanelWhole) {
  containerRemoveAll(&c);
  c.title = "Params";
  std::deque<dropDownButtonDef> panels(4);
  for (int i = 0; i < 4; i++) {
    dropDownButtonDef *p = &panels[i];
    p->type = grDropDownButton;
    p->owner = &win;
    p->x = 5;
    p->width = 120;
    p->height = 15; /* the head as the panels are declared, before sizing */
    p->titleHeight = 15;
    p->open = 1;
    dropDownButtonAdd(p, child("field" + std::to_string(i), 5, 5, 80, 40));
    dropDownButtonComputeSize(p);
    containerAdd(&c, p);
  }
  open();
  mainRedraw(id, 0);
  ASSERT_EQ(containerContentHeight(&c), 4 * (15 + 15 + 45 + 4)); /* title, panel, spacing */

  ev(grEvButtonDown, 152, 30); /* on the thumb */
  ev(grEvDrag, 152, 400);      /* far below the bar */
  ev(grEvButtonUp, 152, 400);
  EXPECT_EQ(c.scroll, 1000);
  fakeLog.clear();
  mainRedraw(id, 0);
  std::vector<std::string> drawn = drawnChildren();
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.back(), "field3 20 " + std::to_string(panels[3].y + 15 + 5));
  /* The panel's frame ends inside the content clip: 3 pixels and the
     spacing above the bottom, as the first panel starts 3 below the top. */
  EXPECT_EQ(panels[3].y + panels[3].height, c.y + c.height - 3 - c.spacing);
  containerRemoveAll(&c);
  for (auto &p : panels) dropDownButtonRemoveAll(&p);
}

/* ---- Drop-down buttons ---- */

class DropDowns : public Holders {
 protected:
  dropDownButtonDef d = {};
  void SetUp() override {
    Holders::SetUp();
    d.owner = &win;
    d.type = grDropDownButton;
    d.x = 10;
    d.y = 30;
    d.width = 120;
    d.titleHeight = 20;
    d.title = "Cube";
    dropDownButtonAdd(&d, child("a", 5, 10, 50, 20));
    dropDownButtonAdd(&d, child("label", 5, 40, 50, 60, grText));
    addObject(&win, &d);
  }
  void TearDown() override {
    dropDownButtonRemoveAll(&d);
    Holders::TearDown();
  }
};

TEST_F(DropDowns, SizeRules) {
  EXPECT_EQ(d.panelHeight, 103); /* the lowest child's bottom + 3 */
  dropDownButtonComputeSize(&d);
  EXPECT_EQ(d.panelHeight, 120);
  open();
  mainRedraw(id, 0);
  EXPECT_EQ(d.height, 20);
  d.open = 1;
  mainRedraw(id, 0);
  EXPECT_EQ(d.height, 140);
  EXPECT_EQ(dropDownButtonRemove(&d, 1), (grObjDef *)&children[1]);
  EXPECT_EQ(dropDownButtonNbGrObj(&d), 1);
  dropDownButtonRemoveAll(&d);
  EXPECT_EQ(d.panelHeight, 26);
  EXPECT_EQ(d.height, 46); /* open: the head follows at once */
  dropDownButtonComputeSize(&d);
  EXPECT_EQ(d.panelHeight, 26);

  /* A child added above the lowest one lowers nothing; the size takes the
     lowest child, whichever was added last; an open head follows. */
  dropDownButtonAdd(&d, child("low", 5, 50, 50, 30));
  EXPECT_EQ(d.height, 83 + 20);
  dropDownButtonAdd(&d, child("high", 5, 0, 50, 10));
  EXPECT_EQ(d.panelHeight, 83);
  dropDownButtonComputeSize(&d);
  EXPECT_EQ(d.panelHeight, 20 + 80);
  EXPECT_EQ(d.height, 120);
}

/* The title bar is 13 < x < 127 by 30 < y < 50; child "a" is 15 < x < 65
   by 60 < y < 80 in the open panel. Events handed to the widget act only
   strictly inside them. */
TEST_F(DropDowns, TheTitleBarAndChildrenTakeEventsStrictlyInside) {
  dropDownButtonComputeSize(&d);
  open();
  struct Bar {
    int x, y;
    bool toggles;
  } bars[] = {{13, 40, false}, {14, 40, true}, {126, 40, true}, {127, 40, false},
              {50, 30, false}, {50, 31, true}, {50, 49, true},  {50, 50, false}};
  for (auto b : bars) {
    d.open = 0;
    EXPECT_EQ(dropDownButtonEvent(grEvButtonDown, b.x, b.y, 0, &d), 1);
    EXPECT_EQ(dropDownButtonEvent(grEvButtonUp, b.x, b.y, 0, &d), 1);
    EXPECT_EQ(d.open, b.toggles ? 1 : 0) << b.x << ", " << b.y;
  }
  struct Hit {
    int x, y;
    bool hits;
  } hits[] = {{15, 70, false}, {16, 70, true}, {64, 70, true}, {65, 70, false},
              {30, 60, false}, {30, 61, true}, {30, 79, true}, {30, 80, false}};
  d.open = 1;
  for (auto h : hits) {
    events.clear();
    EXPECT_EQ(dropDownButtonEvent(grEvMove, h.x, h.y, 0, &d), 1);
    EXPECT_EQ(events.size(), h.hits ? 1u : 0u) << h.x << ", " << h.y;
  }
}

/* A child's request for a redraw is honoured; a label never takes the
   focus; the second button presses and releases a child as the first
   does; keys reach the focus child only while the widget holds the
   window's focus. */
static int askingRedraw(int type, int x, int y, int key, grObjDef *o) {
  ((dropDownButtonDef *)o->parent)->redraw = 1;
  return childEvent(type, x, y, key, o);
}

TEST_F(DropDowns, PanelEventsHonourRedrawsFocusAndBothButtons) {
  dropDownButtonComputeSize(&d);
  d.open = 1;
  d.hasFocus = 1; /* as when it holds the window's keyboard focus */
  open();
  mainRedraw(id, 0);
  fakeLog.clear();
  ev(grEvMove, 30, 70);
  EXPECT_FALSE(drawnChildren().empty()) << "redrawn when the focus moved";
  ev(grEvMove, 30, 110); /* over the label */
  EXPECT_EQ(d.focus, &children[0]);
  EXPECT_EQ(ev(grEvMove, 100, 110), 1); /* over no child */

  children[0].eventFn = askingRedraw;
  fakeLog.clear();
  ev(grEvMove, 31, 70);
  EXPECT_FALSE(drawnChildren().empty()) << "redrawn when asked";
  children[0].eventFn = childEvent;

  events.clear();
  ev(grEvButton2Down, 30, 70);
  EXPECT_EQ(d.pressed, &children[0]);
  ev(grEvDrag, 200, 200);
  ev(grEvDrag, 210, 200);
  ev(grEvButton2Up, 200, 200);
  EXPECT_EQ(d.pressed, nullptr);
  EXPECT_EQ(events.size(), 4u);

  d.hasFocus = 0;
  events.clear();
  dropDownButtonEvent(grEvKey, 0, 0, 'k', &d);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(d.focus, nullptr);
  EXPECT_EQ(dropDownButtonEvent(grEvKey, 0, 0, 'k', &d), 1); /* no focus child */

  /* Removing the focus child, or all, forgets it and the pressed one. */
  d.hasFocus = 1;
  ev(grEvMove, 30, 70);
  ev(grEvButtonDown, 30, 70);
  ASSERT_EQ(d.focus, &children[0]);
  dropDownButtonRemove(&d, 0);
  EXPECT_EQ(d.focus, nullptr);
  EXPECT_EQ(d.pressed, nullptr);
  ev(grEvMove, 30, 110);
  d.focus = d.pressed = &children[1];
  dropDownButtonRemoveAll(&d);
  EXPECT_EQ(d.focus, nullptr);
  EXPECT_EQ(d.pressed, nullptr);
}

TEST_F(DropDowns, ReleaseOnTheTitleBarTogglesAndDrawsThePanel) {
  dropDownButtonComputeSize(&d);
  open();
  mainRedraw(id, 0);
  ev(grEvButtonDown, 50, 40);
  EXPECT_EQ(d.open, 0); /* a press does nothing */
  fakeLog.clear();
  ev(grEvButtonUp, 50, 40);
  EXPECT_EQ(d.open, 1);
  EXPECT_EQ(d.height, 140);
  /* The panel frame from the middle of the title bar down; the raised title
     bar; the title centred in the bar; children below it. */
  EXPECT_TRUE(logged(at("rect", {14, 31, 126, 48})));
  EXPECT_TRUE(logged(at("string", {13 + (114 + 7 - 28) / 2, 47}) + " Cube"));
  EXPECT_EQ(drawnChildren(), (std::vector<std::string>{"a 15 60", "label 15 90"}));
  EXPECT_EQ(children[0].x, 5);
  EXPECT_EQ(children[0].y, 10);

  ev(grEvButtonDown, 50, 40);
  fakeLog.clear();
  ev(grEvButtonUp, 50, 40);
  EXPECT_EQ(d.open, 0);
  EXPECT_EQ(d.height, 20);
  EXPECT_TRUE(logged(at("rect", {14, 31, 125, 48})));
  EXPECT_TRUE(drawnChildren().empty());
}

TEST_F(DropDowns, TheFocusFollowsThePointerOverThePanel) {
  dropDownButtonComputeSize(&d);
  d.open = 1;
  open();
  mainRedraw(id, 0);
  ev(grEvMove, 30, 70); /* over "a": 15 .. 65 by 60 .. 80 */
  EXPECT_EQ(d.focus, &children[0]);
  EXPECT_EQ(children[0].hasFocus, 1);
  ev(grEvButtonDown, 30, 70);
  EXPECT_EQ(d.pressed, &children[0]);
  ev(grEvButtonUp, 200, 200);
  EXPECT_EQ(d.pressed, nullptr);
  ev(grEvKey, 0, 0, 'k');
  EXPECT_EQ(events,
            (std::vector<std::string>{"a 7 30 70 @15,60", "a 0 30 70 @15,60", "a 1 200 200 @15,60", "a 3 0 0 @15,60"}));
  /* Closing drops the focus child. */
  click(50, 40);
  EXPECT_EQ(d.focus, nullptr);
}

/* ---- Grid containers ---- */

class Grids : public Holders {
 protected:
  gridContainerDef g = {};
  grObjDef *cells[4] = {};
  void SetUp() override {
    Holders::SetUp();
    g.owner = &win;
    g.type = grGridContainer;
    g.x = 20;
    g.y = 10;
    g.nbColumns = 2;
    g.nbRows = 2;
    g.hGap = 5;
    g.vGap = 2;
    cells[0] = child("a", 0, 0, 30, 20);
    cells[1] = child("b", 0, 0, 40, 25);
    cells[2] = child("c", 0, 0, 50, 15);
    cells[3] = NULL;
    g.cells = cells;
    addObject(&win, &g);
  }
};

TEST_F(Grids, ColumnsAndRowsFitTheirLargestCellsPlusTheGaps) {
  gridContainerComputeSize(&g);
  /* Column 0: max(30, 50) + 5 = 55; column 1: 45 (the empty cell adds
     nothing); rows 27 and 17. */
  EXPECT_EQ(cells[0]->x, 20);
  EXPECT_EQ(cells[0]->y, 10);
  EXPECT_EQ(cells[1]->x, 75);
  EXPECT_EQ(cells[1]->y, 10);
  EXPECT_EQ(cells[2]->x, 20);
  EXPECT_EQ(cells[2]->y, 37);
  EXPECT_EQ(g.width, 100);
  EXPECT_EQ(g.height, 44);
  EXPECT_EQ(cells[2]->parent, &g);
  open();
  mainRedraw(id, 0);
  EXPECT_EQ(drawnChildren(), (std::vector<std::string>{"a 20 10", "b 75 10", "c 20 37"}));
}

/* The largest cell sets its column and row whichever comes first, and a
   slightly larger one is enough. */
TEST_F(Grids, TheLargestCellWinsInAnyOrder) {
  cells[0]->width = 50;
  cells[0]->height = 20;
  cells[2]->width = 30;
  cells[1]->height = 17;
  gridContainerComputeSize(&g);
  EXPECT_EQ(cells[1]->x, 20 + 55);
  EXPECT_EQ(cells[2]->y, 10 + 22);
  cells[0]->width = 30;
  cells[2]->width = 33;
  gridContainerComputeSize(&g);
  EXPECT_EQ(cells[1]->x, 20 + 38);
  EXPECT_EQ(g.width, 38 + 45);

  /* An empty first column takes no room. */
  cells[0] = cells[2] = NULL;
  gridContainerComputeSize(&g);
  EXPECT_EQ(cells[1]->x, 20);
  EXPECT_EQ(g.width, 45);
}

TEST_F(Grids, CellsTakeEventsAndTheFocusAtTheirPlaces) {
  open();
  mainRedraw(id, 0);
  ev(grEvButtonDown, 80, 20);
  EXPECT_EQ(g.focus, cells[1]);
  EXPECT_EQ(cells[1]->hasFocus, 1);
  ev(grEvButtonUp, 300, 300);
  click(30, 40);
  EXPECT_EQ(g.focus, cells[2]);
  EXPECT_EQ(cells[1]->hasFocus, 0);
  ev(grEvKey, 0, 0, 'z');
  EXPECT_EQ(events, (std::vector<std::string>{"b 0 80 20 @75,10", "b 1 300 300 @75,10", "c 0 30 40 @20,37",
                                              "c 1 30 40 @20,37", "c 3 0 0 @20,37"}));
}

TEST_F(Grids, LayoutStopsAt128ColumnsAndRows) {
  std::vector<grObjDef *> wide(200);
  for (int i = 0; i < 200; i++) wide[i] = child("w" + std::to_string(i), -1, -1, 3, 4);
  g.nbColumns = 200;
  g.nbRows = 1;
  g.hGap = 0;
  g.vGap = 0;
  g.cells = wide.data();
  open();
  mainRedraw(id, 0);
  EXPECT_EQ(g.width, 128 * 3);
  EXPECT_EQ(wide[127]->x, 20 + 127 * 3);
  EXPECT_EQ(wide[128]->x, -1); /* beyond the layout: untouched, not drawn */
  EXPECT_EQ(drawnChildren().size(), 128u);
  g.nbColumns = -3;
  gridContainerComputeSize(&g);
  EXPECT_EQ(g.width, 0);
  EXPECT_EQ(g.height, 0);
}

/* ---- Tab objects ---- */

class Tabs : public Holders {
 protected:
  tabObjDef t = {};
  void SetUp() override {
    Holders::SetUp();
    t.owner = &win;
    t.type = grTabObj;
    t.x = 10;
    t.y = 10;
    t.width = 200;
    t.height = 150;
    t.nbPages = 3;
    t.pages[0].title = "One";
    t.pages[1].title = "Second";
    t.pages[2].title = "3";
    EXPECT_EQ(tabObjAdd(&t, 0, child("p0", 10, 10, 50, 20)), 0);
    EXPECT_EQ(tabObjAdd(&t, 1, child("label", 10, 10, 50, 20, grText)), 0);
    EXPECT_EQ(tabObjAdd(&t, 1, child("p1", 10, 40, 50, 20)), 1);
    addObject(&win, &t);
  }
  void TearDown() override {
    for (int p = 0; p < 3; p++) tabObjRemoveAll(&t, p);
    Holders::TearDown();
  }
};

TEST_F(Tabs, WidthsFollowTitleAndImage) {
  rasterDef icon = {12, 12, NULL};
  t.pages[2].title = NULL;
  t.pages[2].image = &icon;
  tabObjWidth(&t);
  EXPECT_EQ(t.pages[0].tabWidth, 27);
  EXPECT_EQ(t.pages[1].tabWidth, 48);
  EXPECT_EQ(t.pages[2].tabWidth, 18);
  t.pages[2].title = "3";
  tabObjWidth(&t);
  EXPECT_EQ(t.pages[2].tabWidth, 7 + 12 + 9);
}

TEST_F(Tabs, TheCurrentTabIsRaisedOverTheStripAndItsPageDrawnBelow) {
  t.page = 1;
  open();
  mainRedraw(id, 0);
  /* L = y + 17 + 6 = 33; s = x + 27 + 2 = 39; cw = 48. */
  EXPECT_TRUE(logged(at("line", {10, 33, 39, 33})));
  EXPECT_TRUE(logged(at("line", {89, 33, 210, 33})));
  /* The tabs from a = 12, 41, 91; titles on the baseline y + 21. */
  EXPECT_TRUE(logged(at("rect", {13, 15, 38, 32})));
  EXPECT_TRUE(logged(at("string", {15, 31}) + " One"));
  EXPECT_TRUE(logged(at("rect", {92, 15, 103, 32})));
  /* The raised tab and its title, drawn last before the page. */
  EXPECT_TRUE(logged(at("rect", {39, 10, 91, 33})));
  EXPECT_TRUE(logged(at("line", {39, 13, 42, 10})));
  EXPECT_TRUE(logged(at("string", {42, 31}) + " Second"));
  EXPECT_EQ(drawnChildren(), (std::vector<std::string>{"label 20 44", "p1 20 74"}));
}

TEST_F(Tabs, PagesAreBroughtIntoRangeAndCapacityIsKept) {
  t.page = 5;
  open();
  mainRedraw(id, 0);
  EXPECT_EQ(t.page, 2);
  EXPECT_EQ(tabObjAdd(&t, 3, child("x", 0, 0, 1, 1)), -1);
  EXPECT_EQ(tabObjAdd(&t, -1, child("x", 0, 0, 1, 1)), -1);
  EXPECT_EQ(tabObjAdd(NULL, 0, child("x", 0, 0, 1, 1)), -1);
  EXPECT_EQ(tabObjRemove(&t, 3, 0), nullptr);

  /* Past 32 pages nothing is read or written beyond the record. */
  t.nbPages = 40;
  for (int p = 3; p < TAB_MAX_PAGES; p++) t.pages[p].title = "p";
  EXPECT_EQ(tabObjAdd(&t, 35, child("x", 0, 0, 1, 1)), -1);
  EXPECT_EQ(tabObjAdd(&t, TAB_MAX_PAGES, child("x", 0, 0, 1, 1)), -1);
  t.page = 39;
  fakeLog.clear();
  mainRedraw(id, 0);
  EXPECT_EQ(t.page, 31);
  t.nbPages = 3;

  /* A page at the count or below 0 is brought in; no pages count as one,
     whose tab is measured. */
  struct Range {
    int nbPages, page, shown;
  } ranges[] = {{3, 3, 2}, {3, -1, 0}, {0, 5, 0}, {-1, 5, 0}};
  for (auto r : ranges) {
    t.nbPages = r.nbPages;
    t.page = r.page;
    t.pages[0].tabWidth = 0;
    mainRedraw(id, 0);
    EXPECT_EQ(t.page, r.shown) << r.nbPages << " " << r.page;
    EXPECT_EQ(t.pages[0].tabWidth, 27) << r.nbPages;
  }
  t.nbPages = 3;
}

/* The tabs take releases strictly inside them, from y 14 down: "One" is
   12 < x < 39, "Second" 41 < x < 89. Children of the page take events
   strictly inside: "p1" is 20 < x < 70 by 74 < y < 94. */
TEST_F(Tabs, TabsAndChildrenTakeEventsStrictlyInside) {
  open();
  struct Tab {
    int x, y, page;
  } tabs[] = {{12, 20, 2}, {13, 20, 0}, {38, 20, 0}, {39, 20, 2}, {41, 20, 2},
              {42, 20, 1}, {20, 13, 2}, {20, 14, 0}, {20, 11, 2}};
  for (auto c : tabs) {
    t.page = 2;
    tabObjEvent(grEvButtonUp, c.x, c.y, 0, &t);
    EXPECT_EQ(t.page, c.page) << c.x << ", " << c.y;
  }
  struct Hit {
    int x, y;
    bool hits;
  } hits[] = {{20, 80, false}, {21, 80, true}, {69, 80, true}, {70, 80, false},
              {30, 74, false}, {30, 75, true}, {30, 93, true}, {30, 94, false}};
  t.page = 1;
  for (auto h : hits) {
    events.clear();
    tabObjEvent(grEvMove, h.x, h.y, 0, &t);
    EXPECT_EQ(events.size(), h.hits ? 1u : 0u) << h.x << ", " << h.y;
  }

  /* Removing the focus child, one or all, forgets it; bad pages do
     nothing. */
  t.hasFocus = 1;
  tabObjEvent(grEvButtonDown, 30, 80, 0, &t);
  tabObjEvent(grEvButtonUp, 30, 80, 0, &t);
  ASSERT_EQ(t.focus, &children[2]);
  EXPECT_EQ(tabObjRemove(&t, -1, 0), nullptr);
  tabObjRemoveAll(&t, -1);
  EXPECT_EQ(tabObjRemove(&t, 1, 1), (grObjDef *)&children[2]);
  EXPECT_EQ(t.focus, nullptr);
  tabObjAdd(&t, 1, &children[2]);
  tabObjEvent(grEvButtonDown, 30, 80, 0, &t);
  tabObjEvent(grEvButtonUp, 30, 80, 0, &t);
  ASSERT_EQ(t.focus, &children[2]);
  tabObjRemoveAll(&t, 1);
  EXPECT_EQ(t.focus, nullptr);
  EXPECT_EQ(tabObjRemove(&t, 1, 0), nullptr);
}

TEST_F(Tabs, TheStripActsOnReleaseAndLabelsGetNothing) {
  open();
  mainRedraw(id, 0);
  ev(grEvButtonDown, 50, 20); /* the second tab: 41 .. 89 */
  EXPECT_EQ(t.page, 0);
  ev(grEvButtonUp, 50, 20);
  EXPECT_EQ(t.page, 1);
  click(30, 50); /* the label of page 1, at 20 .. 70 by 44 .. 64 */
  EXPECT_TRUE(events.empty());
  click(30, 80); /* p1 at 20 .. 70 by 74 .. 94 */
  EXPECT_EQ(t.focus, &children[2]);
  ev(grEvKey, 0, 0, 'q');
  EXPECT_EQ(events, (std::vector<std::string>{"p1 0 30 80 @20,74", "p1 1 30 80 @20,74", "p1 3 0 0 @20,74"}));
  EXPECT_EQ(children[2].x, 10);
  EXPECT_EQ(children[2].y, 40);
  /* Switching pages drops the focus child (it keeps its flag). */
  click(15, 20);
  EXPECT_EQ(t.page, 0);
  EXPECT_EQ(t.focus, nullptr);
  EXPECT_EQ(children[2].hasFocus, 1);
}

/* ---- Resizers ---- */

static std::vector<std::string> moves;
static void moved(resizerDef *r) { moves.push_back("move " + std::to_string(r->position)); }
static void ended(resizerDef *r) { moves.push_back("end " + std::to_string(r->position)); }

TEST_F(Holders, ResizersFollowTheDragWithinTheirBounds) {
  cursorDef arrow = {};
  arrow.hotX = 1;
  arrow.hotY = 2;
  resizerDef rx = {}, ry = {};
  for (resizerDef *r : {&rx, &ry}) {
    r->type = grResizer;
    r->owner = &win;
    r->min = 50;
    r->max = 150;
    r->position = 100;
    r->leaveCursor = &arrow;
    r->callback = moved;
    r->endCallback = ended;
  }
  rx.moveX = 1;
  rx.x = 98;
  rx.y = 0;
  rx.width = 40;
  rx.height = 100;
  ry.x = 200;
  ry.y = 98;
  ry.width = 100;
  ry.height = 40;
  addObject(&win, &rx);
  addObject(&win, &ry);
  open();
  mainRedraw(id, 0);
  EXPECT_EQ(rx.width, 5); /* the thin side is forced */
  EXPECT_EQ(ry.height, 5);

  moves.clear();
  ev(grEvMove, 100, 50);
  EXPECT_EQ(fakeLog.back(), "cursor 7 7");
  EXPECT_EQ(fakeCursorBits, hmoveCursor.transparency);
  ev(grEvButtonDown, 100, 50);
  ev(grEvDrag, 100, 60); /* x unchanged: no call */
  ev(grEvDrag, 120, 60);
  ev(grEvDrag, 200, 60); /* 200 is beyond max */
  ev(grEvButtonUp, 200, 60);
  EXPECT_EQ(fakeLog.back(), "cursor 1 2");
  EXPECT_EQ(moves, (std::vector<std::string>{"move 120", "end 120"}));

  moves.clear();
  ev(grEvMove, 250, 100);
  EXPECT_EQ(fakeCursorBits, vmoveCursor.transparency);
  ev(grEvButtonDown, 250, 100);
  ev(grEvDrag, 250, 100);
  ev(grEvDrag, 250, 90);
  ev(grEvDrag, 250, 0);
  ev(grEvButtonUp, 250, 0);
  EXPECT_EQ(moves, (std::vector<std::string>{"move 100", "move 90", "move 90"}));

  ry.disabled = 1;
  moves.clear();
  EXPECT_EQ(ev(grEvButtonDown, 250, 100), 1);
  ev(grEvDrag, 250, 80);
  EXPECT_TRUE(moves.empty());

  /* Handed its events itself: the position stays strictly between its
     bounds, a press at x 0 anchors a drag too, after the release a drag
     moves nothing, and a handle without callbacks moves all the same. */
  struct Drag {
    int px, position;
  } drags[] = {{150, 120}, {149, 149}, {50, 149}, {51, 51}};
  rx.position = 120;
  resizerEvent(grEvButtonDown, 120, 50, 0, &rx);
  for (auto d : drags) {
    resizerEvent(grEvDrag, d.px, 50, 0, &rx);
    EXPECT_EQ(rx.position, d.position) << d.px;
  }
  resizerEvent(grEvButtonUp, 51, 50, 0, &rx);
  rx.position = 100;
  resizerEvent(grEvButtonDown, 0, 50, 0, &rx);
  EXPECT_EQ(resizerEvent(grEvDrag, 20, 50, 0, &rx), 1);
  EXPECT_EQ(rx.position, 120);
  resizerEvent(grEvButtonUp, 20, 50, 0, &rx);
  moves.clear();
  resizerEvent(grEvDrag, 40, 50, 0, &rx);
  EXPECT_EQ(rx.position, 120);
  EXPECT_TRUE(moves.empty());
  rx.callback = NULL;
  rx.endCallback = NULL;
  resizerEvent(grEvButtonDown, 120, 50, 0, &rx);
  resizerEvent(grEvDrag, 130, 50, 0, &rx);
  resizerEvent(grEvButtonUp, 130, 50, 0, &rx);
  EXPECT_EQ(rx.position, 130);
}
