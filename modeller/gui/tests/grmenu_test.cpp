/* Menus, menu bars and popups driven through the dispatch over the port in
   memory: the callbacks, the record fields, and the drawing calls (text,
   frames, saved and restored screen images) at their places. */
#include "grmenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dispatchtest.h"
#include "gricons.h"
#include "kindtable.h"

/* Which callback ran, with which holder. */
static std::vector<std::string> chosen;
static const grObjDef *chosenHolder;

static int choose(const char *name, grObjDef *holder) {
  chosen.push_back(name);
  chosenHolder = holder;
  return 1;
}
static int chooseOpen(grObjDef *h) { return choose("Open", h); }
static int chooseSave(grObjDef *h) { return choose("Save", h); }
static int chooseQuit(grObjDef *h) { return choose("Quit", h); }
static int chooseUndo(grObjDef *h) { return choose("Undo", h); }
static int chooseCube(grObjDef *h) { return choose("Cube", h); }
static int chooseSphere(grObjDef *h) { return choose("Sphere", h); }
static int chooseTorus(grObjDef *h) { return choose("Torus", h); }
static int chooseCut(grObjDef *h) { return choose("Cut", h); }
static int chooseCopy(grObjDef *h) { return choose("Copy", h); }
static int chooseNothing(grObjDef *) { return 0; }

static void openingFile(menuDef *) { fakeLog.push_back("openCallback"); }

class Menus : public DispatchTest {
 protected:
  ScopedKinds kinds;
  grWindowDef win = {};
  menuBarDef bar = {};
  menuDef file = {}, edit = {}, empty = {};
  popupMenuDef shapes = {}, context = {}, moreShapes = {};

  void SetUp() override {
    fakePortReset();
    chosen.clear();
    chosenHolder = nullptr;
    kinds.install({grMenu, grMenuBar}); /* the popup hooks are the toolkit's own */

    bar.type = grMenuBar;
    bar.owner = &win;
    bar.width = 400;
    bar.height = 24;
    bar.spacing = 8;

    /* File: 5 items, the longest ("Save as...") 10 characters. */
    file.type = grMenu;
    file.title = "File";
    file.items[0] = {"Open", MENU_ITEM_NORMAL, chooseOpen, NULL, NULL};
    file.items[1] = {"Save as...", MENU_ITEM_NORMAL, chooseSave, NULL, NULL};
    file.items[2] = {NULL, MENU_ITEM_NORMAL, emptyCallback, NULL, NULL};
    file.items[3] = {"Quit", MENU_ITEM_DISABLED, chooseQuit, NULL, NULL};
    file.items[4] = {"Grid", MENU_ITEM_CHECKED, chooseOpen, NULL, NULL};
    file.nbItems = 5;
    file.openCallback = openingFile;

    shapes.type = grMenu;
    shapes.items[0] = {"Cube", MENU_ITEM_NORMAL, chooseCube, NULL, NULL};
    shapes.items[1] = {"Sphere", MENU_ITEM_NORMAL, chooseSphere, NULL, NULL};
    shapes.items[2] = {"Torus", MENU_ITEM_DISABLED, chooseTorus, NULL, NULL};
    shapes.nbItems = 3;

    edit.type = grMenu;
    edit.title = "Edit";
    edit.items[0] = {"Undo", MENU_ITEM_NORMAL, chooseUndo, NULL, NULL};
    edit.items[1] = {"Shape", MENU_ITEM_NORMAL, emptyCallback, NULL, &shapes};
    edit.nbItems = 2;

    empty.type = grMenu;
    empty.title = "Empty";

    EXPECT_EQ(menuBarAdd(&bar, &file), 0);
    EXPECT_EQ(menuBarAdd(&bar, &edit), 1);
    EXPECT_EQ(menuBarAdd(&bar, &empty), 2);
    addObject(&win, &bar);
    id = addWindow(&win, 4, 4, "menus", 400, 300); /* getMaxX 399, getMaxY 299 */
  }

  void TearDown() override {
    menuBarRemoveAll(&bar);
    freeGraphobj();
  }
};

TEST_F(Menus, TheBarLaysTitlesOutLeftToRight) {
  EXPECT_EQ(menuBarNbMenus(&bar), 3);
  /* "File": 4 x 7 + 9 wide, from x = spacing; each next one spacing further. */
  EXPECT_EQ(file.x, 8);
  EXPECT_EQ(file.y, 3);
  EXPECT_EQ(file.width, 37);
  EXPECT_EQ(file.height, 20);
  EXPECT_EQ(edit.x, 53);
  EXPECT_EQ(empty.x, 98);
  EXPECT_EQ(empty.width, 44);
  EXPECT_EQ(edit.owner, &win);
  EXPECT_EQ(edit.parent, &bar);

  EXPECT_EQ(menuBarRemove(&bar, 0), &file);
  EXPECT_EQ(edit.x, 8);
  EXPECT_EQ(empty.x, 53);
  EXPECT_EQ(menuBarRemove(&bar, 5), nullptr);
}

TEST_F(Menus, TitleWidthsAndListGeometry) {
  rasterDef icon = {16, 12, NULL};
  menuDef m = {};
  EXPECT_EQ(menuTitleWidth(&m), 6);
  m.image = &icon;
  EXPECT_EQ(menuTitleWidth(&m), 16 + 9);
  m.title = "View";
  EXPECT_EQ(menuTitleWidth(&m), 28 + 16 + 12);
  m.image = NULL;
  EXPECT_EQ(menuTitleWidth(&m), 28 + 9);

  int lx, ly, lw, lh;
  menuListPos(&file, &lx, &ly, &lw, &lh);
  EXPECT_EQ(lx, 8);
  EXPECT_EQ(ly, 3 + 20 - 1); /* over the title's bottom line */
  EXPECT_EQ(lw, 10 * 7 + 22);
  EXPECT_EQ(lh, 5 * 17 + 6);

  /* The longest item may be the first; separators count nothing. */
  menuDef longFirst = {};
  longFirst.items[0] = {"Longest one", MENU_ITEM_NORMAL, chooseOpen, NULL, NULL};
  longFirst.items[1] = {"X", MENU_ITEM_NORMAL, chooseOpen, NULL, NULL};
  longFirst.nbItems = 2;
  menuListPos(&longFirst, &lx, &ly, &lw, &lh);
  EXPECT_EQ(lw, 11 * 7 + 22);
  longFirst.items[0].text = NULL;
  longFirst.items[1].text = NULL;
  menuListPos(&longFirst, &lx, &ly, &lw, &lh);
  EXPECT_EQ(lw, 22);

  /* Counts beyond the capacity are read as 64 items. */
  file.nbItems = 1000;
  menuListPos(&file, &lx, &ly, &lw, &lh);
  EXPECT_EQ(lh, 64 * 17 + 6);
}

TEST_F(Menus, PressAndDragToAnItemChoosesItOnRelease) {
  fakeLog.clear();
  ev(grEvButtonDown, 20, 10);
  EXPECT_EQ(bar.openMenu, &file);
  EXPECT_EQ(grLeftCapture, &bar);
  EXPECT_EQ(file.open, 1);
  EXPECT_EQ(file.current, 0);
  EXPECT_EQ(file.openSub, -1);
  /* The program updates the items first; then the screen under the list is
     saved and the list drawn, the title pressed. */
  int saved = logIndex(at("getimage", {8, 22, 100, 113}));
  ASSERT_GE(saved, 0);
  EXPECT_GE(logIndex("openCallback"), 0);
  EXPECT_LT(logIndex("openCallback"), saved);
  EXPECT_TRUE(logged(at("string", {24, 42}) + " Open"));
  EXPECT_TRUE(logged(at("clip", {8, 22, 100, 113})));

  ev(grEvDrag, 30, 45); /* row (45 - 22) / 17 = 1 */
  EXPECT_EQ(file.current, 1);
  fakeLog.clear();
  EXPECT_EQ(ev(grEvButtonUp, 30, 45), 1);
  EXPECT_EQ(chosen, std::vector<std::string>{"Save"});
  EXPECT_EQ(chosenHolder, &file);
  EXPECT_EQ(file.open, 0);
  EXPECT_EQ(bar.openMenu, nullptr);
  EXPECT_EQ(grLeftCapture, nullptr);
  /* The screen comes back before the callback runs. */
  EXPECT_TRUE(logged(at("image", {8, 22, 93, 92})));
  EXPECT_EQ(fakeImageCount(), 0);
}

TEST_F(Menus, AClickOnATitleLeavesTheMenuOpenAndASecondClickOutsideClosesIt) {
  click(20, 10);
  EXPECT_EQ(file.open, 1);
  EXPECT_EQ(grLeftCapture, &bar); /* the bar keeps the mouse */

  ev(grEvMove, 30, 80); /* row 3, a disabled item: it can be highlighted */
  EXPECT_EQ(file.current, 3);
  ev(grEvMove, 30, 60); /* row 2, a separator: the highlight stays */
  EXPECT_EQ(file.current, 3);

  click(300, 200);
  EXPECT_EQ(file.open, 0);
  EXPECT_EQ(bar.openMenu, nullptr);
  EXPECT_EQ(grLeftCapture, nullptr);
  EXPECT_TRUE(chosen.empty());
  EXPECT_EQ(fakeImageCount(), 0);
}

TEST_F(Menus, ReleasingOverASeparatorChoosesTheItemHighlightedLast) {
  click(20, 10);
  ev(grEvMove, 30, 45);
  ev(grEvMove, 30, 60);
  EXPECT_EQ(file.current, 1);
  click(30, 60);
  EXPECT_EQ(chosen, std::vector<std::string>{"Save"});
}

TEST_F(Menus, ReleasingOnADisabledItemClosesWithoutACall) {
  ev(grEvButtonDown, 20, 10);
  ev(grEvDrag, 30, 80);
  EXPECT_EQ(file.current, 3);
  EXPECT_EQ(ev(grEvButtonUp, 30, 80), 1);
  EXPECT_TRUE(chosen.empty());
  EXPECT_EQ(file.open, 0);
  EXPECT_EQ(fakeImageCount(), 0);
}

static void emptying(menuDef *menu) {
  fakeLog.push_back("openCallback");
  menu->nbItems = 0;
}

TEST_F(Menus, AMenuWithoutItemsDoesNotOpen) {
  empty.openCallback = openingFile;
  fakeLog.clear();
  EXPECT_EQ(ev(grEvButtonDown, 110, 10), 1);
  EXPECT_EQ(empty.open, 0);
  EXPECT_EQ(bar.openMenu, nullptr);
  EXPECT_FALSE(
      std::any_of(fakeLog.begin(), fakeLog.end(), [](const std::string &l) { return l.rfind("getimage", 0) == 0; }));
  EXPECT_FALSE(logged("openCallback")) << "not asked to update items it does not show";
  EXPECT_EQ(ev(grEvButtonUp, 110, 10), 1);
  EXPECT_EQ(grLeftCapture, nullptr);

  /* Released outside the bar, the press on it lets go of the mouse too. */
  ev(grEvButtonDown, 110, 10);
  EXPECT_EQ(ev(grEvButtonUp, 200, 200), 1);
  EXPECT_EQ(grLeftCapture, nullptr);

  /* A menu whose items the program takes away as it opens stays closed. */
  file.openCallback = emptying;
  fakeLog.clear();
  EXPECT_EQ(ev(grEvButtonDown, 20, 10), 1);
  EXPECT_TRUE(logged("openCallback"));
  EXPECT_EQ(file.open, 0);
  EXPECT_EQ(bar.openMenu, nullptr);
  EXPECT_EQ(fakeImageCount(), 0);
  ev(grEvButtonUp, 20, 10);

  /* One item is enough to open. */
  file.openCallback = NULL;
  file.nbItems = 1;
  click(20, 10);
  EXPECT_EQ(file.open, 1);
  menuClose(&file);
}

/* A menu is asked for its events by its bar, by a holder that passes its
   pressed child everything, or as a window's own object. Closed, a
   release chooses nothing; open, a drag above or below the list
   highlights the first or last item, and the highlight skips texts that
   are empty but not those of one character. */
TEST_F(Menus, AMenuTracksEveryPointerItIsGiven) {
  EXPECT_EQ(menuEvent(grEvButtonUp, 30, 45, 0, &file), 1);
  EXPECT_TRUE(chosen.empty());

  click(20, 10);
  ev(grEvMove, 30, 80);
  fakeLog.clear();
  menuEvent(grEvDrag, 30, 5, 0, &file);
  EXPECT_EQ(file.current, 0);
  EXPECT_TRUE(logged(at("line", {95, 25, 12, 25}))) << "the first row framed";
  menuEvent(grEvDrag, 30, 22 + 5 * 17, 0, &file); /* the row after the last */
  EXPECT_EQ(file.current, 4);
  menuEvent(grEvDrag, 30, 5, 0, &file);
  menuEvent(grEvDrag, 30, 200, 0, &file);
  EXPECT_EQ(file.current, 4);
  file.items[2].text = "";
  menuEvent(grEvDrag, 30, 60, 0, &file);
  EXPECT_EQ(file.current, 4);
  file.items[2].text = "X";
  menuEvent(grEvDrag, 30, 60, 0, &file);
  EXPECT_EQ(file.current, 2);
  click(300, 200);

  /* Opened again, the highlight starts at the first item. */
  click(20, 10);
  EXPECT_EQ(file.current, 0);
  menuClose(&file);
}

/* The "Shape" item of "Edit" (list x 53 .. 110, its row 1 from y 39 to
   55) opens its submenu in the lower part of the row, 51 < y, and left of
   the list's right margin, x < 104. */
TEST_F(Menus, ASubmenuOpensOnlyInsideTheLowerPartOfItsRow) {
  click(60, 10);
  struct Case {
    int x, y;
    bool opens;
  } cases[] = {{70, 51, false}, {70, 52, true},   {70, 55, true}, {53, 53, false}, {54, 53, true},
               {103, 53, true}, {104, 53, false}, {70, 67, true}, {70, 68, false}}; /* below the last row, as far as its
                                                                                       area reaches */
  for (auto c : cases) {
    menuEvent(grEvMove, c.x, c.y, 0, &edit);
    EXPECT_EQ(shapes.shown, c.opens ? 1 : 0) << c.x << ", " << c.y;
    menuEvent(grEvMove, 70, 30, 0, &edit); /* row 0 hides it */
    ASSERT_EQ(shapes.shown, 0);
  }
  /* Shown, it stays while the pointer moves along its row, and off the
     list away from it. */
  menuEvent(grEvMove, 70, 53, 0, &edit);
  menuEvent(grEvMove, 70, 45, 0, &edit);
  EXPECT_EQ(shapes.shown, 1);
  menuEvent(grEvMove, 300, 30, 0, &edit);
  EXPECT_EQ(shapes.shown, 1);
  /* The submenu's first item can be chosen. */
  menuEvent(grEvMove, 70, 53, 0, &edit);
  ev(grEvMove, 120, 44); /* its row 0 */
  EXPECT_EQ(shapes.current, 0);
  ev(grEvButtonUp, 120, 44);
  EXPECT_EQ(chosen, std::vector<std::string>{"Cube"});
  chosen.clear();
  click(60, 10);
  menuEvent(grEvMove, 70, 53, 0, &edit);

  /* A release on the list while it is shown chooses nothing and answers 1. */
  EXPECT_EQ(ev(grEvButtonUp, 70, 45), 1);
  EXPECT_TRUE(chosen.empty());
  EXPECT_EQ(edit.open, 0);
  EXPECT_EQ(shapes.shown, 0);
}

/* A menu near the window's right edge: its submenu is pushed back over
   the list, and the pointer there belongs to the submenu. */
TEST_F(Menus, ASubmenuPushedBackOverItsMenuTakesThePointerThere) {
  menuDef right = {};
  right.type = grMenu;
  right.owner = &win;
  right.x = 330;
  right.y = 100;
  right.width = 30;
  right.height = 20;
  right.items[0] = {"Alpha", MENU_ITEM_NORMAL, chooseOpen, NULL, NULL};
  right.items[1] = {"Shapes", MENU_ITEM_NORMAL, emptyCallback, NULL, &shapes};
  right.items[2] = {"Gamma", MENU_ITEM_NORMAL, chooseOpen, NULL, NULL};
  right.items[3] = {"Delta", MENU_ITEM_NORMAL, chooseOpen, NULL, NULL};
  right.nbItems = 4; /* list x 330 .. 394 from y 119 */
  menuEvent(grEvButtonDown, 340, 110, 0, &right);
  ASSERT_EQ(right.open, 1);
  menuEvent(grEvMove, 340, 150, 0, &right); /* lower part of row 1 */
  ASSERT_EQ(shapes.shown, 1);
  EXPECT_EQ(shapes.x, 399 - 64 - 1);
  menuEvent(grEvMove, 340, 160, 0, &right); /* row 2 of the list, row 1 of the submenu */
  EXPECT_EQ(shapes.shown, 1);
  EXPECT_EQ(shapes.current, 1);
  menuEvent(grEvButtonUp, 340, 160, 0, &right);
  EXPECT_EQ(chosen, std::vector<std::string>{"Sphere"});
  EXPECT_EQ(fakeImageCount(), 0);
}

/* A redraw the program asks for with the bar's flag comes after an event
   on an open menu, and after a switch onto a title without items. */
TEST_F(Menus, TheBarRedrawsWhenAsked) {
  std::string editTitle = at("string", {56, 20}) + " Edit";
  bar.redraw = 1;
  click(20, 10);
  fakeLog.clear();
  ev(grEvMove, 30, 45);
  EXPECT_TRUE(logged(editTitle));
  fakeLog.clear();
  ev(grEvMove, 110, 10);
  EXPECT_TRUE(logged(editTitle));
  EXPECT_EQ(bar.openMenu, nullptr);
  bar.redraw = 0;

  /* Dragged over the bar from a title without items: nothing, and 1. */
  ev(grEvButtonDown, 110, 10);
  EXPECT_EQ(ev(grEvDrag, 20, 10), 1);
  EXPECT_EQ(file.open, 0);
  ev(grEvButtonUp, 20, 10);
}

/* Without an open menu the bar redraws its titles when the pointer
   leaves a hover look behind: leaving the bar, over no title, or moving
   from one title to the next; a move over a title never opens it. */
TEST_F(Menus, TheBarWipesHoverLooksBehindThePointer) {
  std::string fileTitle = at("string", {11, 20}) + " File";
  ev(grEvMove, 20, 10);
  EXPECT_EQ(file.open, 0);
  fakeLog.clear();
  ev(grEvMove, 60, 10);
  EXPECT_TRUE(logged(fileTitle)) << "from one title to the next";
  fakeLog.clear();
  EXPECT_EQ(ev(grEvMove, 300, 10), 1);
  EXPECT_TRUE(logged(fileTitle)) << "over no title";
  fakeLog.clear();
  EXPECT_EQ(menuBarEvent(grEvLeave, 20, 10, 0, &bar), 1);
  EXPECT_TRUE(logged(fileTitle)) << "leaving over a title";
  fakeLog.clear();
  EXPECT_EQ(menuBarEvent(grEvLeave, 200, 200, 0, &bar), 1);
  EXPECT_TRUE(logged(fileTitle)) << "leaving the bar";
  EXPECT_EQ(file.open + edit.open, 0);
}

/* With a menu open, the bar's empty part and a title without items close
   nothing and open nothing; a menu opened by passing over its title is
   kept open by a press on that title only. */
TEST_F(Menus, OnlyTitlesSwitchTheOpenMenu) {
  click(20, 10);
  EXPECT_EQ(ev(grEvMove, 300, 10), 1);
  EXPECT_EQ(file.open, 1);
  EXPECT_EQ(ev(grEvMove, 110, 10), 1); /* "Empty" */
  EXPECT_EQ(file.open, 0);
  EXPECT_EQ(empty.open, 0);
  EXPECT_EQ(bar.openMenu, nullptr);
  click(300, 200);

  struct Case {
    const char *how;
    int type, x, y;
  } cases[] = {{"a move over its title", grEvMove, 60, 10}, {"a press on the bar", grEvButtonDown, 300, 10}};
  for (auto c : cases) {
    click(20, 10);
    ev(grEvMove, 60, 10); /* "Edit" opens on the way */
    ASSERT_EQ(edit.open, 1);
    ev(c.type, c.x, c.y);
    if (c.type == grEvButtonDown) {
      ev(grEvButtonUp, c.x, c.y);
      EXPECT_EQ(edit.open, 0) << "closed by the release of " << c.how;
    }
    click(300, 200);
    EXPECT_EQ(edit.open, 0) << c.how;
    EXPECT_EQ(bar.openMenu, nullptr) << c.how;
  }

  /* A menu opened with a click closes on the next click on its title. */
  click(20, 10);
  ev(grEvMove, 60, 10);
  click(300, 200); /* closed */
  click(20, 10);
  click(20, 10);
  EXPECT_EQ(file.open, 0);
  EXPECT_EQ(grLeftCapture, nullptr);
}

TEST_F(Menus, MovingAlongTheBarSwitchesMenusAndRestoresTheScreen) {
  ev(grEvButtonDown, 20, 10);
  fakeLog.clear();
  ev(grEvDrag, 60, 10); /* over "Edit" */
  EXPECT_EQ(file.open, 0);
  EXPECT_EQ(edit.open, 1);
  EXPECT_EQ(bar.openMenu, &edit);
  int restored = logIndex(at("image", {8, 22, 93, 92}));
  int saved = logIndex(at("getimage", {53, 22, 110, 62})); /* 5 x 7 + 22 wide, 2 rows */
  ASSERT_GE(restored, 0);
  EXPECT_GT(saved, restored);
  EXPECT_EQ(fakeImageCount(), 1);

  /* Back over "File" with the button up: still switching. */
  ev(grEvButtonUp, 60, 10);
  ev(grEvMove, 20, 10);
  EXPECT_EQ(bar.openMenu, &file);
  EXPECT_EQ(edit.open, 0);
  EXPECT_EQ(fakeImageCount(), 1);
}

TEST_F(Menus, AClickOnAnotherTitleOpensItsMenuAndASecondClickOnItClosesIt) {
  struct Case {
    const char *how;
    bool moveFirst; /* the pointer passes onto the title before the click */
  } cases[] = {{"moved, then clicked", true}, {"clicked straight away", false}};
  for (auto c : cases) {
    SCOPED_TRACE(c.how);
    click(20, 10);
    ASSERT_EQ(file.open, 1);
    if (c.moveFirst) ev(grEvMove, 60, 10);
    click(60, 10);
    EXPECT_EQ(file.open, 0);
    EXPECT_EQ(edit.open, 1);
    EXPECT_EQ(bar.openMenu, &edit);
    EXPECT_EQ(grLeftCapture, &bar);

    /* The menu the user opened himself closes on a click on its title. */
    click(60, 10);
    EXPECT_EQ(edit.open, 0);
    EXPECT_EQ(bar.openMenu, nullptr);
    EXPECT_EQ(grLeftCapture, nullptr);
    EXPECT_EQ(fakeImageCount(), 0);
  }
  /* Opened by a click, switched by passing over another title, then an item
     chosen there: the choice is made and everything is put back. */
  click(20, 10);
  ev(grEvMove, 60, 10);
  ev(grEvMove, 70, 28); /* row 0 of "Edit": Undo */
  click(70, 28);
  EXPECT_EQ(chosen, std::vector<std::string>{"Undo"});
  EXPECT_EQ(grLeftCapture, nullptr);
  EXPECT_EQ(fakeImageCount(), 0);
}

TEST_F(Menus, EscapeClosesTheOpenMenuAndItsSubmenuAndLetsGoOfTheMouse) {
  click(60, 10);
  ev(grEvMove, 70, 53); /* lower part of row 1: the "Shape" submenu opens */
  ASSERT_EQ(shapes.shown, 1);
  fakeLog.clear();
  EXPECT_EQ(ev(grEvKey, 70, 53, 'a'), 1); /* other keys leave it open */
  EXPECT_EQ(edit.open, 1);
  EXPECT_EQ(ev(grEvKey, 70, 53, grKeyEscape), 1);
  EXPECT_EQ(edit.open, 0);
  EXPECT_EQ(shapes.shown, 0);
  EXPECT_EQ(bar.openMenu, nullptr);
  EXPECT_EQ(grLeftCapture, nullptr);
  EXPECT_TRUE(logged(at("image", {53, 22, 58, 41}))); /* the screen under the list is back */
  EXPECT_EQ(fakeImageCount(), 0);
  EXPECT_TRUE(chosen.empty());

  /* The next click on a title opens its menu again. */
  click(20, 10);
  EXPECT_EQ(file.open, 1);
  menuClose(&file);
}

TEST_F(Menus, ASubmenuOpensOnTheLowerPartOfItsRowAndChoosesWithItselfAsHolder) {
  ev(grEvButtonDown, 60, 10);
  ev(grEvDrag, 60, 45); /* row 1, but above its lower part (rowTop 51) */
  EXPECT_EQ(edit.current, 1);
  EXPECT_EQ(edit.openSub, -1);
  fakeLog.clear();
  ev(grEvDrag, 60, 53);
  EXPECT_EQ(edit.openSub, 1);
  EXPECT_EQ(shapes.shown, 1);
  EXPECT_EQ(shapes.owner, &win);
  /* At the list's right, level with the row: 6 x 7 + 22 by 3 rows. */
  EXPECT_EQ(shapes.x, 53 + 57 + 1);
  EXPECT_EQ(shapes.y, 17 + 22);
  EXPECT_EQ(shapes.width, 64);
  EXPECT_EQ(shapes.height, 57);
  EXPECT_TRUE(logged(at("getimage", {111, 39, 175, 96})));

  ev(grEvDrag, 120, 60); /* into the submenu, row 1 */
  EXPECT_EQ(shapes.current, 1);
  EXPECT_EQ(ev(grEvButtonUp, 120, 60), 1);
  EXPECT_EQ(chosen, std::vector<std::string>{"Sphere"});
  EXPECT_EQ(chosenHolder, &shapes);
  EXPECT_EQ(shapes.shown, 0);
  EXPECT_EQ(edit.open, 0);
  EXPECT_EQ(edit.openSub, -1);
  EXPECT_EQ(fakeImageCount(), 0);
}

TEST_F(Menus, ADisabledSubmenuItemClosesEverythingWithoutACall) {
  ev(grEvButtonDown, 60, 10);
  ev(grEvDrag, 60, 53);
  ev(grEvDrag, 120, 80); /* row 2 of the submenu: "Torus", disabled */
  EXPECT_EQ(shapes.current, 2);
  ev(grEvButtonUp, 120, 80);
  EXPECT_TRUE(chosen.empty());
  EXPECT_EQ(shapes.shown, 0);
  EXPECT_EQ(edit.open, 0);
  EXPECT_EQ(fakeImageCount(), 0);
}

TEST_F(Menus, MovingBackToAnotherRowHidesTheSubmenu) {
  ev(grEvButtonDown, 60, 10);
  ev(grEvDrag, 60, 53);
  EXPECT_EQ(shapes.shown, 1);
  ev(grEvDrag, 60, 30); /* row 0, inside the list */
  EXPECT_EQ(shapes.shown, 0);
  EXPECT_EQ(edit.openSub, -1);
  EXPECT_EQ(edit.current, 0);
  EXPECT_EQ(fakeImageCount(), 1);
  ev(grEvButtonUp, 60, 30);
  EXPECT_EQ(chosen, std::vector<std::string>{"Undo"});
}

TEST_F(Menus, ASecondaryReleaseInsideTheListLeavesNoListBehind) {
  click(20, 10);
  ev(grEvButton2Down, 30, 45);
  ev(grEvButton2Up, 30, 45);
  EXPECT_TRUE(chosen.empty());
  EXPECT_EQ(file.open, 0);
  EXPECT_EQ(bar.openMenu, nullptr);
  EXPECT_EQ(fakeImageCount(), 0);
}

TEST_F(Menus, ItemsArePaintedAtTheirRows) {
  menuItemDef items[5] = {{"Open", 1, chooseOpen, NULL, NULL},
                          {"Quit", MENU_ITEM_DISABLED, chooseQuit, NULL, NULL},
                          {"", 1, emptyCallback, NULL, NULL},
                          {"Grid", MENU_ITEM_CHECKED, chooseOpen, NULL, NULL},
                          {"Shape", 1, emptyCallback, NULL, &shapes}};
  fakeLog.clear();
  menuDrawElems(5, items, 1, 10, 100, 20, 91);
  auto order = [&](std::initializer_list<std::string> lines) {
    int last = -1;
    for (const std::string &l : lines) {
      auto it = std::find(fakeLog.begin() + (last + 1), fakeLog.end(), l);
      ASSERT_NE(it, fakeLog.end()) << l;
      last = (int)(it - fakeLog.begin());
    }
  };
  /* Row r = i + 1 is at r x 17 + 20. */
  order({"color 0", at("string", {26, 40}) + " Open"});
  order({"color 215", at("string", {27, 58}) + " Quit", "color 129", at("string", {26, 57}) + " Quit"});
  order({"color 215", at("line", {16, 67, 104, 67}), "color 0", at("line", {16, 66, 104, 66})});
  order({at("image", {14, 80, 7, 7})});                /* check mark */
  order({at("image", {99, 97, 4, 7})});                /* submenu arrow */
  order({"color 215", at("line", {105, 40, 14, 40})}); /* the current row's raised frame, last */
  EXPECT_EQ(fakeLog.back(), at("line", {14, 42, 14, 56}));
}

TEST_F(Menus, TitlesAndTheHoverLook) {
  fakeLog.clear();
  menuBarDraw(&bar);
  EXPECT_TRUE(logged(at("rect", {8, 3, 45, 23})));
  EXPECT_TRUE(logged(at("string", {11, 20}) + " File"));
  EXPECT_TRUE(logged(at("string", {56, 20}) + " Edit"));

  fakeLog.clear();
  ev(grEvMove, 20, 10);
  /* The bar redraws, then the menu draws its raised frame over the title. */
  EXPECT_EQ(fakeLog.back(), at("line", {9, 5, 9, 21}));
  EXPECT_TRUE(logged(at("line", {43, 3, 9, 3})));
}

/* ---- Popups ---- */

class Popups : public Menus {
 protected:
  grUserDef view = {};

  static int viewEvent(int type, int x, int y, int, grObjDef *object) {
    if (type == grEvButton2Down) popupMenuShow(x, y, object->owner->popup);
    return 1;
  }

  void SetUp() override {
    Menus::SetUp();
    context.type = grMenu;
    context.owner = &win;
    context.items[0] = {"Cut", 1, chooseCut, NULL, NULL};
    context.items[1] = {"Copy", 1, chooseCopy, NULL, NULL};
    context.items[2] = {"Paste", MENU_ITEM_DISABLED, chooseCut, NULL, NULL};
    context.items[3] = {"More", 1, NULL, NULL, &shapes};
    context.nbItems = 4; /* 5 x 7 + 22 by 4 x 17 + 6 */
    win.popup = &context;

    view.type = grUser;
    view.owner = &win;
    view.y = 30;
    view.width = 400;
    view.height = 270;
    view.eventFn = viewEvent;
    view.drawFn = emptyDraw;
    addObject(&win, &view);
    resetFirstRelease();
  }

  /* Choosing an item sets the popups' first-release flag: a known start. */
  void resetFirstRelease() {
    popupMenuShow(50, 50, &context);
    ev(grEvMove, 60, 55);
    ev(grEvButtonUp, 60, 55);
    chosen.clear();
    ASSERT_EQ(context.shown, 0);
  }

  void rightClick(int x, int y) {
    ev(grEvButton2Down, x, y);
    ev(grEvButton2Up, x, y);
  }
};

TEST_F(Popups, ShowingKeepsThePopupInsideTheWindow) {
  struct Case {
    int x, y, nbItems, wantX, wantY;
  } cases[] = {
      {50, 50, 4, 50, 50},   {395, 50, 4, 399 - 57 - 1, 50}, /* ends one pixel inside the right edge */
      {342, 50, 4, 341, 50},                                 /* reaching the edge exactly: moved */
      {341, 50, 4, 341, 50}, {50, 290, 4, 50, 299 - 74 - 1}, {50, 225, 4, 50, 224},
      {50, 224, 4, 50, 224}, {50, 290, 20, 50, 0}, /* taller than the window: at the top */
  };
  for (auto c : cases) {
    context.nbItems = c.nbItems;
    for (int i = 4; i < c.nbItems; i++) context.items[i] = {"Item", 1, chooseCut, NULL, NULL};
    fakeLog.clear();
    context.openSub = 3; /* left from before: shown afresh without it */
    EXPECT_EQ(popupMenuShow(c.x, c.y, &context), &context);
    EXPECT_EQ(context.openSub, -1);
    EXPECT_EQ(context.x, c.wantX);
    EXPECT_EQ(context.y, c.wantY);
    EXPECT_EQ(context.width, 57);
    EXPECT_EQ(context.height, c.nbItems * 17 + 6);
    EXPECT_TRUE(logged(at("getimage", {c.wantX, c.wantY, c.wantX + 57, c.wantY + c.nbItems * 17 + 6})));
    popupMenuHide(&context);
    EXPECT_EQ(fakeImageCount(), 0);
  }
}

TEST_F(Popups, NoPopupOrNoWindowShowsNothing) {
  EXPECT_EQ(popupMenuShow(50, 50, NULL), nullptr);
  popupMenuDef loose = context;
  loose.owner = NULL;
  fakeLog.clear();
  EXPECT_EQ(popupMenuShow(50, 50, &loose), nullptr);
  EXPECT_EQ(loose.shown, 0);
  EXPECT_TRUE(fakeLog.empty());
  int index = 7;
  popupMenuDef *out = &context;
  popupMenuHideEx(NULL, 50, 50, &index, &out);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(out, nullptr);

  /* Hidden, it holds no choice even where it stood. */
  popupMenuShow(50, 50, &context);
  popupMenuHide(&context);
  popupMenuHideEx(&context, 60, 55, &index, &out);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(out, nullptr);

  /* Shown without items, it follows no pointer. */
  popupMenuDef none = {};
  none.type = grMenu;
  none.owner = &win;
  popupMenuShow(50, 50, &none);
  EXPECT_EQ(popupMenuEvent(grEvMove, 60, 53, 0, &none), 1);
  EXPECT_EQ(none.current, 0);
  popupMenuHide(&none);
  EXPECT_EQ(fakeImageCount(), 0);
}

/* The popup at (50, 50), 57 x 74: the highlight follows the row under the
   pointer, clamped to the items and never onto a separator, and is drawn
   at once; the "More" submenu opens in the lower part of row 3
   (104 < y < 118) left of the margin (50 < x < 101), and stays while the
   pointer is on its row or away from the popup. */
TEST_F(Popups, TheHighlightAndTheSubmenuFollowThePointer) {
  context.items[1].text = "";
  rightClick(50, 50);
  ASSERT_EQ(context.shown, 1);
  struct Row {
    int y, current;
  } rows[] = {{90, 2}, {20, 0}, {90, 2}, {75, 2}, {60, 0}, {118, 3}};
  for (auto r : rows) {
    fakeLog.clear();
    ev(grEvMove, 60, r.y);
    EXPECT_EQ(context.current, r.current) << r.y;
  }
  ev(grEvMove, 60, 55);
  fakeLog.clear();
  ev(grEvMove, 60, 102);
  EXPECT_TRUE(logged(at("line", {102, 104, 54, 104}))) << "the highlight drawn on row 3";
  ev(grEvMove, 60, 55);

  struct Case {
    int x, y;
    bool opens;
  } cases[] = {{60, 104, false}, {60, 105, true},   {60, 117, true}, {50, 110, false}, {51, 110, true},
               {100, 110, true}, {101, 110, false}, {60, 120, true}, {60, 121, false}};
  for (auto c : cases) {
    ev(grEvMove, c.x, c.y);
    EXPECT_EQ(shapes.shown, c.opens ? 1 : 0) << c.x << ", " << c.y;
    ev(grEvMove, 60, 55); /* row 0 hides it */
    ASSERT_EQ(shapes.shown, 0);
    EXPECT_EQ(context.openSub, -1);
  }
  ev(grEvMove, 60, 110);
  ev(grEvMove, 60, 102); /* its row, upper part */
  EXPECT_EQ(shapes.shown, 1);
  ev(grEvMove, 300, 60); /* off the popup, level with row 0 */
  EXPECT_EQ(shapes.shown, 1);

  /* A release away from both chooses nothing, answers 1 and hides both;
     the next popup then closes on its first release. */
  EXPECT_EQ(ev(grEvButtonUp, 300, 250), 1);
  EXPECT_TRUE(chosen.empty());
  EXPECT_EQ(context.shown, 0);
  EXPECT_EQ(shapes.shown, 0);
  EXPECT_EQ(fakeImageCount(), 0);
}

/* A disabled item of a submenu, and an item that opens a submenu but has
   no callback, are not chosen; a choice in a submenu leaves the next
   popup shown after its opening release. */
TEST_F(Popups, OnlyItemsWithACallbackAreChosen) {
  rightClick(50, 50);
  ev(grEvMove, 60, 110);
  ev(grEvMove, 120, 101 + 40); /* "Torus", disabled */
  EXPECT_EQ(shapes.current, 2);
  ev(grEvButtonUp, 120, 141);
  EXPECT_TRUE(chosen.empty());
  EXPECT_EQ(shapes.shown, 0);

  rightClick(50, 50);
  ASSERT_EQ(context.shown, 1);
  ev(grEvMove, 60, 102); /* "More", upper part: no submenu */
  ASSERT_EQ(shapes.shown, 0);
  ev(grEvButtonUp, 60, 102);
  EXPECT_TRUE(chosen.empty());

  resetFirstRelease();
  rightClick(50, 50);
  ev(grEvMove, 60, 110);
  ev(grEvMove, 120, 121);
  ev(grEvButtonUp, 120, 121);
  EXPECT_EQ(chosen, std::vector<std::string>{"Sphere"});
  rightClick(50, 50);
  EXPECT_EQ(context.shown, 1);
  popupMenuHide(&context);
}

/* In a chain of three the deepest popup shown decides the choice. */
TEST_F(Popups, TheDeepestShownPopupChooses) {
  moreShapes.type = grMenu;
  moreShapes.items[0] = {"Cone", 1, chooseTorus, NULL, NULL};
  moreShapes.nbItems = 1;
  shapes.items[1].subMenu = &moreShapes;
  rightClick(50, 50);
  ev(grEvMove, 60, 110);       /* "More" opens "shapes" at (108, 101) */
  ev(grEvMove, 120, 101 + 22); /* the lower part of its row 1 */
  ASSERT_EQ(moreShapes.shown, 1);
  ev(grEvMove, moreShapes.x + 10, moreShapes.y + 5);
  EXPECT_EQ(ev(grEvButtonUp, moreShapes.x + 10, moreShapes.y + 5), 1);
  EXPECT_EQ(chosen, std::vector<std::string>{"Torus"});
  EXPECT_EQ(chosenHolder, &moreShapes);
  EXPECT_EQ(context.shown + shapes.shown + moreShapes.shown, 0);
  EXPECT_EQ(fakeImageCount(), 0);
}

TEST_F(Popups, CountsBeyondTheCapacityAreReadAs64Items) {
  for (int i = 4; i < MENU_MAX_ITEMS; i++) context.items[i] = {"Item", 1, chooseCut, NULL, NULL};
  context.nbItems = 1000;
  fakeLog.clear();
  popupMenuShow(50, 50, &context);
  EXPECT_EQ(context.height, 64 * 17 + 6);
  EXPECT_EQ(context.y, 0);
  int rows = 0; /* items 4 .. 63 */
  for (auto &l : fakeLog) rows += l.rfind("string ", 0) == 0 && l.find(" Item") != std::string::npos;
  EXPECT_EQ(rows, 60);
  ev(grEvMove, 60, 5000); /* below the last row: the last item */
  EXPECT_EQ(context.current, 63);
  popupMenuHide(&context);
}

TEST_F(Popups, TheFirstReleaseAfterAChoiceKeepsThePopupShown) {
  rightClick(50, 50);
  EXPECT_EQ(context.shown, 1); /* the opening release chose nothing */
  ev(grEvMove, 60, 75);        /* row (75 - 50) / 17 = 1 */
  EXPECT_EQ(context.current, 1);
  ev(grEvButtonDown, 60, 75);
  EXPECT_EQ(context.shown, 1); /* presses do nothing */
  ev(grEvButtonUp, 60, 75);
  EXPECT_EQ(chosen, std::vector<std::string>{"Copy"});
  EXPECT_EQ(chosenHolder, &context);
  EXPECT_EQ(context.shown, 0);

  /* After a choice: the opening release keeps it; a click outside hides it. */
  rightClick(50, 50);
  EXPECT_EQ(context.shown, 1);
  EXPECT_EQ(context.current, 1); /* kept from the last showing */
  click(300, 250);
  EXPECT_EQ(context.shown, 0);

  /* After a dismissal the next popup closes on its first release. */
  rightClick(50, 50);
  EXPECT_EQ(context.shown, 0);
  EXPECT_TRUE(chosen.size() == 1);
  EXPECT_EQ(fakeImageCount(), 0);
}

TEST_F(Popups, EscapeHidesThePopupWithItsSubmenuAndTheNextOneStaysShown) {
  rightClick(50, 50);
  ASSERT_EQ(context.shown, 1);
  ev(grEvMove, 60, 112); /* lower part of row 3: "More" opens its submenu */
  ASSERT_EQ(shapes.shown, 1);
  ev(grEvKey, 60, 112, grKeyEscape);
  EXPECT_EQ(context.shown, 0);
  EXPECT_EQ(shapes.shown, 0);
  EXPECT_TRUE(chosen.empty());
  EXPECT_EQ(fakeImageCount(), 0);

  rightClick(50, 50);
  EXPECT_EQ(context.shown, 1);
  popupMenuHide(&context);
}

TEST_F(Popups, TheShownPopupTakesTheWindowsEventsAndIsRedrawnWithIt) {
  rightClick(50, 50);
  ASSERT_EQ(context.shown, 1);
  EXPECT_EQ(grRightCapture, nullptr);
  fakeLog.clear();
  mainRedraw(id, 1);
  EXPECT_TRUE(logged(at("rect", {50, 50, 107, 124})));
  /* A disabled item is highlighted but not chosen: the release (not the
     first one) hides the popup and calls nothing. */
  ev(grEvMove, 60, 90); /* row 2, "Paste" */
  EXPECT_EQ(context.current, 2);
  ev(grEvButtonUp, 60, 90);
  EXPECT_TRUE(chosen.empty());
  EXPECT_EQ(context.shown, 0);
}

TEST_F(Popups, ASubmenuOfAPopupChoosesWithItselfAsHolder) {
  rightClick(50, 50);
  ev(grEvMove, 60, 106); /* row 3 "More", its lower part (rowTop 104) */
  EXPECT_EQ(context.openSub, 3);
  EXPECT_EQ(shapes.shown, 1);
  EXPECT_EQ(shapes.x, 50 + 57 + 1);
  EXPECT_EQ(shapes.y, 3 * 17 + 50);
  ev(grEvMove, 120, 101 + 20); /* submenu row 1 */
  EXPECT_EQ(shapes.current, 1);
  /* The redraw of the window shows the whole open chain. */
  fakeLog.clear();
  mainRedraw(id, 1);
  EXPECT_TRUE(logged(at("rect", {108, 101, 172, 158})));
  ev(grEvButtonUp, 120, 121);
  EXPECT_EQ(chosen, std::vector<std::string>{"Sphere"});
  EXPECT_EQ(chosenHolder, &shapes);
  EXPECT_EQ(context.shown, 0);
  EXPECT_EQ(shapes.shown, 0);
  EXPECT_EQ(fakeImageCount(), 0);
}

TEST_F(Popups, ASubmenuPushedBackOverItsPopupTakesThePointerThere) {
  context.items[4] = {"Item", 1, chooseCut, NULL, NULL};
  context.items[5] = {"Item", 1, chooseCut, NULL, NULL};
  context.nbItems = 6;
  rightClick(330, 50);
  ev(grEvMove, 340, 106); /* row 3 "More" */
  ASSERT_EQ(shapes.shown, 1);
  EXPECT_EQ(shapes.x, 399 - 64 - 1); /* no room on the right: over the popup */
  ev(grEvMove, 340, 121);            /* submenu row 1, over the popup's row 4 */
  EXPECT_EQ(context.openSub, 3);
  EXPECT_EQ(shapes.current, 1);
  ev(grEvButtonUp, 340, 121);
  EXPECT_EQ(chosen, std::vector<std::string>{"Sphere"});
  EXPECT_EQ(context.shown, 0);
  EXPECT_EQ(fakeImageCount(), 0);
}

TEST_F(Popups, ACallbackResultEndsTheLoop) {
  context.items[0].callback = chooseNothing;
  rightClick(50, 50);
  ev(grEvMove, 60, 55);
  EXPECT_EQ(ev(grEvButtonUp, 60, 55), 0);
}

TEST_F(Popups, ShowingAShownPopupAgainSavesTheScreenOnce) {
  popupMenuShow(50, 50, &context);
  popupMenuShow(200, 100, &context);
  EXPECT_EQ(fakeImageCount(), 1);
  popupMenuHide(&context);
  EXPECT_EQ(fakeImageCount(), 0);
}
