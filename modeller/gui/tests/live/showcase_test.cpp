// The whole toolkit in one window on the real port layer, headless: a menu
// bar with a submenu, a context popup with a submenu, a tool group with
// tips, tabs, a scrolling container of drop-down panels holding a grid of
// every input kind, lists, a combo box, sliders, scrollbars and state bars.
// Input is injected as the display server delivers it; the test checks
// the callbacks, the records and the pixels where the widgets draw, that
// every menu, popup and tip puts back the screen below it, answers a
// string prompt by typed keys and a warning by its button, and saves
// pictures of the window beside the test program for people to look at.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <Keymap.h>
#include <TestKit.h>
#include <Window.h>

#include <string>
#include <vector>

#include "askstring.h"
#include "color.h"
#include "grbutton.h"
#include "grcombo.h"
#include "grcontainer.h"
#include "grdropdown.h"
#include "grgrid.h"
#include "grinput.h"
#include "grlist.h"
#include "grmenu.h"
#include "grradio.h"
#include "grscroll.h"
#include "grstatebar.h"
#include "grstatic.h"
#include "grtab.h"
#include "grtool.h"
#include "livetest.h"
#include "porttest.h"
#include "zkbe_main.h"

using namespace livetest;

namespace {

constexpr const char *kTitle = "Toolkit showcase";

// Every widget of the window, and what their callbacks saw (logic thread;
// the test reads it while the logic thread is idle).
struct Showcase {
  grWindowDef window;
  menuBarDef bar;
  menuDef file, edit, view;
  popupMenuDef shapes, context, more;
  grUserDef canvas;
  toolGrpDef tools;
  tabObjDef tabs;
  selectDef list;
  optionDef shading;
  radioDef smooth, shadows;
  buttonDef lock, apply, snap, ask, quit, hidden;
  sliderDef slider;
  scrollDef hbar, vbar;
  containerDef panels;
  dropDownButtonDef object, material, closed;
  gridContainerDef grid;
  grObjDef *cells[8];
  promptDef nameLabel, stepsLabel, scaleLabel;
  inputDef name;
  intInputDef steps;
  ffvalInputDef scale;
  textDef note, caption;
  groupDef actions;
  graphicDef ellipse;
  comboDef combo;
  stateBarDef status;
  exStateBarDef progress;
  std::vector<std::string> calls;
  std::string statusText;
  std::string askedName;
  int warningAnswer;
};
Showcase ui;

const char *listItems[] = {"Cube", "Sphere", "Cone",  "Torus",   "Plane", "Teapot",
                           "Ring", "Star",   "Prism", "Pyramid", nullptr};
const char *comboItems[] = {"Flat", "Gouraud", "Phong", nullptr};

void say(const std::string &what) {
  ui.calls.push_back(what);
  ui.statusText = "Chose " + what;
  ui.status.text = ui.statusText.c_str();
  stateBarDraw(&ui.status);
}

// Menu and popup items name themselves; the holder tells which list chose.
int chosen(grObjDef *holder) {
  const menuItemDef *items = holder == &ui.shapes || holder == &ui.context || holder == &ui.more
                                 ? ((popupMenuDef *)holder)->items
                                 : ((menuDef *)holder)->items;
  int current = holder == &ui.shapes || holder == &ui.context || holder == &ui.more ? ((popupMenuDef *)holder)->current
                                                                                    : ((menuDef *)holder)->current;
  say(items[current].text);
  return 1;
}

int named(grObjDef *object) {
  if (object == &ui.tools)
    say(std::string("tool ") + ui.tools.tools[ui.tools.selected].label);
  else if (object == &ui.list)
    say(std::string("list ") + listItems[ui.list.selected[0]]);
  else if (object == &ui.combo)
    say(std::string("combo ") + comboItems[ui.combo.current]);
  else if (object == &ui.name)
    say(std::string("name ") + ui.name.text);
  else if (object == &ui.steps)
    say("steps " + std::to_string(ui.steps.value));
  else if (object == &ui.apply)
    say("apply");
  else if (object == &ui.shading)
    say(std::string("shading ") + ui.shading.choices[ui.shading.selected]);
  else
    say("other");
  return 1;
}

// Asks for a name by the string prompt, then confirms it by a warning.
int askName(grObjDef *) {
  ui.askedName = askString("Showcase name", "Name of the new object:", "cube");
  std::string question = "Create an object named " + ui.askedName + "?";
  ui.warningAnswer = displayWarningMsg("Showcase check", question.c_str(), "Yes", "No", nullptr);
  say("asked " + ui.askedName);
  return 1;
}

int quitShowcase(grObjDef *) { return 0; }
int commandQuit(int key) { return key == grKeyCommand + 'q' ? -1 : 0; }

void canvasDraw(grObjDef *o) {
  setDrawWindow(o->owner->id);
  setColor(grWhite);
  putRectangle(o->x, o->y, o->x + o->width, o->y + o->height);
  setColor(grBlack);
  putLine(o->x, o->y, o->x + o->width, o->y);
  putLine(o->x, o->y + o->height, o->x + o->width, o->y + o->height);
  putLine(o->x, o->y, o->x, o->y + o->height);
  putLine(o->x + o->width, o->y, o->x + o->width, o->y + o->height);
  putString("Right-click: popup", o->x + 8, o->y + 20);
}

int canvasEvent(int type, int x, int y, int, grObjDef *o) {
  if (type == grEvButton2Down) popupMenuShow(x, y, o->owner->popup);
  return 1;
}

template <class T>
T *head(T *o, int type, int x, int y, int w, int h) {
  return place(o, &ui.window, type, x, y, w, h);
}

void item(menuItemDef *it, const char *text, int kind, popupMenuDef *sub = nullptr, grCallbackFn callback = chosen) {
  *it = {text, kind, text ? callback : emptyCallback, nullptr, sub};
}

void buildMenus() {
  ui.shapes.type = grMenu;
  item(&ui.shapes.items[0], "Cube", MENU_ITEM_NORMAL);
  item(&ui.shapes.items[1], "Sphere", MENU_ITEM_NORMAL);
  item(&ui.shapes.items[2], "Cone", MENU_ITEM_DISABLED);
  ui.shapes.nbItems = 3;
  ui.more.type = grMenu;
  item(&ui.more.items[0], "Prism", MENU_ITEM_NORMAL);
  item(&ui.more.items[1], "Pyramid", MENU_ITEM_CHECKED);
  ui.more.nbItems = 2;
  ui.context.type = grMenu;
  ui.context.owner = &ui.window;
  item(&ui.context.items[0], "Cut", MENU_ITEM_NORMAL);
  item(&ui.context.items[1], "Copy", MENU_ITEM_NORMAL);
  item(&ui.context.items[2], "Paste", MENU_ITEM_DISABLED);
  item(&ui.context.items[3], "More", MENU_ITEM_NORMAL, &ui.more, emptyCallback);
  ui.context.nbItems = 4;
  ui.window.popup = &ui.context;

  ui.file.type = ui.edit.type = ui.view.type = grMenu;
  ui.file.title = "File";
  item(&ui.file.items[0], "Ask a name...", MENU_ITEM_NORMAL, nullptr, askName);
  item(&ui.file.items[1], nullptr, MENU_ITEM_NORMAL);
  item(&ui.file.items[2], "Grid", MENU_ITEM_CHECKED);
  item(&ui.file.items[3], "Snap", MENU_ITEM_MARKED);
  item(&ui.file.items[4], "Print", MENU_ITEM_DISABLED);
  item(&ui.file.items[5], "Quit", MENU_ITEM_NORMAL, nullptr, quitShowcase);
  ui.file.nbItems = 6;
  ui.edit.title = "Edit";
  item(&ui.edit.items[0], "Undo", MENU_ITEM_NORMAL);
  item(&ui.edit.items[1], "Shapes", MENU_ITEM_NORMAL, &ui.shapes, emptyCallback);
  item(&ui.edit.items[2], nullptr, MENU_ITEM_NORMAL);
  item(&ui.edit.items[3], "Wireframe", MENU_ITEM_CHECKED);
  ui.edit.nbItems = 4;
  ui.view.title = "View";
  item(&ui.view.items[0], "Zoom in", MENU_ITEM_NORMAL);
  item(&ui.view.items[1], "Zoom out", MENU_ITEM_NORMAL);
  ui.view.nbItems = 2;

  head(&ui.bar, grMenuBar, 0, 0, 640, 24)->spacing = 8;
  menuBarAdd(&ui.bar, &ui.file);
  menuBarAdd(&ui.bar, &ui.edit);
  menuBarAdd(&ui.bar, &ui.view);
}

void buildTabs() {
  head(&ui.tabs, grTabObj, 212, 28, 424, 190)->nbPages = 3;
  ui.tabs.pages[0].title = "Lists";
  ui.tabs.pages[1].title = "Choices";
  ui.tabs.pages[2].title = "Values";
  // Children are relative to the page area at (212, 52).
  head(&ui.list, grSelect, 8, 8, 150, 120);
  ui.list.items = listItems;
  ui.list.selected = SELECT_INITIAL(1);
  ui.list.callback = named;
  tabObjAdd(&ui.tabs, 0, &ui.list);
  head(&ui.note, grText, 170, 8, 230, 60)->text =
      "A select list with its own scrollbar; the other tabs hold choices and values.";
  tabObjAdd(&ui.tabs, 0, &ui.note);

  head(&ui.shading, grOption, 8, 8, 160, 80);
  ui.shading.title = "Shading";
  ui.shading.nbChoices = 3;
  ui.shading.choices[0] = "Flat";
  ui.shading.choices[1] = "Gouraud";
  ui.shading.choices[2] = "Phong";
  ui.shading.callback = named;
  tabObjAdd(&ui.tabs, 1, &ui.shading);
  head(&ui.smooth, grRadio, 180, 8, 120, 20)->text = "Smooth";
  ui.smooth.callback = emptyCallback;
  tabObjAdd(&ui.tabs, 1, &ui.smooth);
  head(&ui.lock, grStateButton, 180, 40, 80, 24)->text = "Lock";
  ui.lock.callback = emptyCallback;
  tabObjAdd(&ui.tabs, 1, &ui.lock);

  head(&ui.slider, grSlider, 8, 8, 200, 30);
  ui.slider.max = 10;
  ui.slider.step = 0.5f;
  ui.slider.value = 4;
  tabObjAdd(&ui.tabs, 2, &ui.slider);
  head(&ui.hbar, grHScroll, 8, 50, 200, 15)->value = 300;
  ui.hbar.callback = emptyCallback;
  tabObjAdd(&ui.tabs, 2, &ui.hbar);
  head(&ui.vbar, grVScroll, 230, 8, 15, 120)->value = 700;
  ui.vbar.callback = emptyCallback;
  tabObjAdd(&ui.tabs, 2, &ui.vbar);
}

void buildPanels() {
  head(&ui.panels, grContainer, 4, 226, 420, 220);
  ui.panels.title = "Panels";
  ui.panels.spacing = 4;

  // "Object": a grid of labels and the three input kinds, and buttons.
  head(&ui.object, grDropDownButton, 6, 0, 390, 20);
  ui.object.title = "Object";
  ui.object.titleHeight = 20;
  ui.object.open = 1;
  int h = inputHeight();
  head(&ui.nameLabel, grPrompt, 0, 0, 50, h)->text = "Name";
  head(&ui.stepsLabel, grPrompt, 0, 0, 50, h)->text = "Steps";
  head(&ui.scaleLabel, grPrompt, 0, 0, 50, h)->text = "Scale";
  head(&ui.name, grInput, 0, 0, 150, h)->editable = 1;
  strcpy(ui.name.text, "object");
  ui.name.enterCallback = named;
  head(&ui.steps, grIntInput, 0, 0, 80, h)->editable = 1;
  ui.steps.value = 12;
  ui.steps.reformat = 1;
  ui.steps.callback = named;
  head(&ui.scale, grFfvalInput, 0, 0, 80, h)->editable = 1;
  ui.scale.value = 1.5f;
  ui.scale.step = 0.25f;
  ui.scale.reformat = 1;
  ui.scale.callback = emptyCallback;
  head(&ui.apply, grButton, 0, 0, 70, 22)->text = "Apply";
  ui.apply.callback = named;
  head(&ui.snap, grStateButton, 0, 0, 70, 22)->text = "Snap";
  ui.snap.callback = emptyCallback;
  grObjDef *cells[8] = {&ui.nameLabel,  &ui.name,  &ui.stepsLabel, &ui.steps,
                        &ui.scaleLabel, &ui.scale, &ui.apply,      &ui.snap};
  memcpy(ui.cells, cells, sizeof cells);
  head(&ui.grid, grGridContainer, 6, 4, 0, 0);
  ui.grid.nbColumns = 2;
  ui.grid.nbRows = 4;
  ui.grid.hGap = 6;
  ui.grid.vGap = 4;
  ui.grid.cells = ui.cells;
  gridContainerComputeSize(&ui.grid);
  dropDownButtonAdd(&ui.object, &ui.grid);
  dropDownButtonComputeSize(&ui.object);

  head(&ui.material, grDropDownButton, 6, 0, 390, 20);
  ui.material.title = "Material";
  ui.material.titleHeight = 20;
  ui.material.open = 1;
  head(&ui.shadows, grRadio, 10, 4, 150, 20)->text = "Shadows";
  ui.shadows.checked = 1;
  ui.shadows.callback = emptyCallback;
  dropDownButtonAdd(&ui.material, &ui.shadows);
  head(&ui.caption, grText, 10, 30, 360, 34)->text =
      "A drop-down panel holds any widget: this one a radio and a wrapped text.";
  dropDownButtonAdd(&ui.material, &ui.caption);
  dropDownButtonComputeSize(&ui.material);

  head(&ui.closed, grDropDownButton, 6, 0, 390, 20);
  ui.closed.title = "Closed";
  ui.closed.titleHeight = 20;
  head(&ui.hidden, grButton, 10, 4, 80, 22)->text = "Hidden";
  ui.hidden.callback = emptyCallback;
  dropDownButtonAdd(&ui.closed, &ui.hidden);
  dropDownButtonComputeSize(&ui.closed);

  containerAdd(&ui.panels, &ui.object);
  containerAdd(&ui.panels, &ui.material);
  containerAdd(&ui.panels, &ui.closed);
}

void buildRest() {
  head(&ui.canvas, grUser, 4, 28, 200, 150);
  ui.canvas.eventFn = canvasEvent;
  ui.canvas.drawFn = canvasDraw;

  head(&ui.tools, grToolGrp, 4, 184, 200, 36);
  ui.tools.hSpace = 4;
  ui.tools.vSpace = 4;
  struct {
    int width;
    const char *label, *tip;
  } tools[] = {{24, "Mv", "Move"},    {24, "Rt", "Rotate"}, {24, "Sc", "Scale"},
               {8, nullptr, nullptr}, {24, "Pt", "Paint"},  {24, "Ln", "Line"}};
  for (auto &t : tools) {
    toolGrpItemDef &tool = ui.tools.tools[ui.tools.nbTools++];
    tool.width = (unsigned short)t.width;
    tool.height = 24;
    tool.label = t.label;
    tool.tip = t.tip;
    tool.callback = named;
  }

  head(&ui.actions, grGroup, 432, 230, 204, 70)->title = "Actions";
  head(&ui.ask, grButton, 444, 252, 90, 24)->text = "Ask a name";
  ui.ask.callback = askName;
  head(&ui.quit, grButton, 542, 252, 80, 24)->text = "Quit";
  ui.quit.callback = quitShowcase;
  head(&ui.combo, grCombo, 440, 316, 130, 22)->items = comboItems;
  ui.combo.callback = named;
  head(&ui.ellipse, grGraphic, 440, 356, 80, 50)->shape = grShapeEllipse;
  ui.ellipse.color = grRed;

  head(&ui.status, grStateBar, 0, 452, 400, 26)->text = "Ready";
  head(&ui.progress, grExStateBar, 404, 452, 232, 26)->progressText = "Render";
  ui.progress.text = "Idle";
  ui.progress.barColor = grBlue;
  ui.progress.total = 100;
  ui.progress.current = 40;
}

// The program's side: builds the window, runs it, takes it down.
void runShowcase() {
  ui = Showcase();
  buildMenus();
  buildTabs();
  buildPanels();
  buildRest();
  ui.window.keyFn = commandQuit;
  for (grObjDef *o :
       std::initializer_list<grObjDef *>{&ui.progress, &ui.status, &ui.ellipse, &ui.combo, &ui.quit, &ui.ask,
                                         &ui.actions, &ui.panels, &ui.tabs, &ui.tools, &ui.canvas, &ui.bar})
    addObject(&ui.window, o);
  if (!addWindow(&ui.window, 4, 4, kTitle, 640, 480)) return;
  mainLoop();
  rmWindow(ui.window.id);
  cleanWindow(&ui.window);
  menuBarRemoveAll(&ui.bar);
  containerRemoveAll(&ui.panels);
  for (dropDownButtonDef *d : {&ui.object, &ui.material, &ui.closed}) dropDownButtonRemoveAll(d);
  for (int p = 0; p < 3; p++) tabObjRemoveAll(&ui.tabs, p);
}

// ---- The test's side ----

// Waits for each move to be handled: the ring merges moves that wait in it.
void moveTo(BWindow *w, int x, int y) {
  test_kit::MouseMove(w, BPoint(x, y));
  test_kit::WaitUntilIdle();
}
void click(BWindow *w, int x, int y) {
  moveTo(w, x, y);
  test_kit::Click(w, BPoint(x, y));
}

}  // namespace

TEST(Showcase, EveryWidgetKindWorksInOneWindow) {
  test_kit::Capture first, fileOpen, editOpen, afterMenu, popupShown, afterPopup, tipShown, afterTip, valuesPage, typed,
      scrolled;
  std::vector<std::string> callsAfterMenu;
  porttest::runPort(runShowcase, [&] {
    BWindow *w = test_kit::FindWindow(kTitle, 10000000);
    ASSERT_NE(w, nullptr);
    first = shown(w);

    // File menu: a press on its title opens the list; it stays open after
    // the release and closes on a click outside, choosing nothing.
    moveTo(w, 20, 10);
    test_kit::MouseDown(w, BPoint(20, 10));
    test_kit::MouseUp(w, BPoint(20, 10));
    fileOpen = shown(w);
    click(w, 300, 400);

    // Edit menu, press-drag-release into its submenu.
    moveTo(w, 60, 10);
    test_kit::MouseDown(w, BPoint(60, 10));
    moveTo(w, 80, 54);   // the lower part of "Shapes" (rows from 39, its lower part from 51)
    moveTo(w, 160, 64);  // "Sphere" in the submenu
    editOpen = shown(w);
    savePicture(w, "showcase-menus.png");
    test_kit::MouseUp(w, BPoint(160, 64));
    afterMenu = shown(w);
    callsAfterMenu = ui.calls;

    // The canvas's popup: shown by the secondary button, "Copy" chosen by
    // a click; then the submenu of "More".
    moveTo(w, 60, 100);
    test_kit::MouseDown(w, BPoint(60, 100), B_SECONDARY_MOUSE_BUTTON);
    test_kit::MouseUp(w, BPoint(60, 100), B_SECONDARY_MOUSE_BUTTON);
    moveTo(w, 80, 125);
    popupShown = shown(w);
    click(w, 80, 125);
    afterPopup = shown(w);
    test_kit::MouseDown(w, BPoint(60, 100), B_SECONDARY_MOUSE_BUTTON);
    test_kit::MouseUp(w, BPoint(60, 100), B_SECONDARY_MOUSE_BUTTON);
    moveTo(w, 80, 160);   // "More", lower part of row 3 (top 154)
    moveTo(w, 140, 165);  // "Prism"
    click(w, 140, 165);

    // Tools: the tip shows while the secondary button is held on a tool;
    // a click selects a tool.
    int bx[TOOLGRP_MAX_TOOLS], by[TOOLGRP_MAX_TOOLS];
    toolGrpLayout(&ui.tools, bx, by);
    test_kit::Capture beforeTip = shown(w);
    moveTo(w, bx[1] + 12, by[1] + 12);
    test_kit::MouseDown(w, BPoint(bx[1] + 12, by[1] + 12), B_SECONDARY_MOUSE_BUTTON);
    tipShown = shown(w);
    test_kit::MouseUp(w, BPoint(bx[1] + 12, by[1] + 12), B_SECONDARY_MOUSE_BUTTON);
    afterTip = shown(w);
    EXPECT_EQ(changedIn(beforeTip, afterTip, 0, 0, 639, 451), 0);
    click(w, bx[4] + 12, by[4] + 12);

    // Tabs: a release on "Values" shows that page; on "Choices" the option
    // takes a click; back on "Lists" the list chooses "Torus".
    click(w, 338, 38);
    valuesPage = shown(w);
    click(w, 270, 38);
    click(w, 212 + 8 + 5 + 6, 52 + 8 + 16 + 2 * 23 + 8);  // "Phong"'s mark
    click(w, 240, 38);
    click(w, 250, 52 + 8 + 3 * lineHeight + 8);

    // The combo box: open by a click on it, choose "Phong" by a click.
    click(w, 560, 327);
    click(w, 480, 338 + 2 * lineHeight + 8);  // the list below the box

    // The panels: the name field of the grid in the "Object" drop-down
    // takes typed keys; Enter calls back; "Apply" is pressed.
    click(w, 160, 269);
    for (int i = 0; i < 6; i++) test_kit::TypeKey(w, server::kRawBackspace);
    test_kit::TypeText(w, "box");
    typed = shown(w);
    test_kit::TypeKey(w, server::kRawEnter);
    click(w, 50, 340);

    // The "Material" drop-down closes on a release on its title bar and
    // opens again; then the container scrolls to its end by its thumb.
    click(w, 200, 389);
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    EXPECT_EQ(ui.material.open, 0);
    click(w, 200, 389);
    test_kit::WaitUntilIdle();
    scrollDef bar = {};
    bar.y = 226;
    bar.height = 220;
    int thumb = vScrollThumbTop(&bar);
    moveTo(w, 416, thumb + 8);
    test_kit::MouseDown(w, BPoint(416, thumb + 8));
    moveTo(w, 416, 440);
    test_kit::MouseUp(w, BPoint(416, 440));
    scrolled = shown(w);
    savePicture(w, "showcase.png");

    // The prompts, from the "Ask a name" button: the name is typed, the
    // warning answered by its "Yes" button (it takes no keys).
    click(w, 480, 264);
    BWindow *prompt = test_kit::FindWindow("Showcase name", 10000000);
    ASSERT_NE(prompt, nullptr);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    for (int i = 0; i < 4; i++) test_kit::TypeKey(prompt, server::kRawBackspace);
    test_kit::TypeText(prompt, "sphere");
    test_kit::TypeKey(prompt, server::kRawEnter);
    BWindow *warning = test_kit::FindWindow("Showcase check", 10000000);
    ASSERT_NE(warning, nullptr);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    click(warning, 56 + 35, 47);
    ASSERT_TRUE(test_kit::WaitUntilIdle());

    test_kit::TypeKey(w, 0x27, B_COMMAND_KEY | B_LEFT_COMMAND_KEY);  // Command+Q
  });

  ASSERT_GE(first.width, 640);
  ASSERT_GE(first.height, 480);
  const uint32 white = cube(grWhite), black = cube(grBlack), grey = cube(grLightGrey), shadow = cube(grMidGrey),
               blue = cube(grBlue);

  // The menu bar: titles from x 8, each 4 x 7 + 9 wide, 8 apart, at y 3.
  EXPECT_GT(countIn(first, 11, 6, 38, 20, black), 10);  // "File"
  EXPECT_GT(countIn(first, 56, 6, 83, 20, black), 10);  // "Edit"
  // The open File list: 13 x 7 + 22 = 113 wide, 6 x 17 + 6 = 108 high from
  // y 22, raised; its title pressed (black top edge).
  EXPECT_EQ(at(fileOpen, 60, 22), white);
  EXPECT_EQ(at(fileOpen, 60, 22 + 107), black);
  EXPECT_EQ(at(fileOpen, 60, 22 + 108), shadow);
  EXPECT_EQ(at(fileOpen, 8 + 112, 60), black);
  EXPECT_EQ(at(fileOpen, 20, 3), black);
  EXPECT_GT(countIn(fileOpen, 24, 30, 110, 40, black), 20);  // "Ask a name..."
  EXPECT_GT(countIn(fileOpen, 25, 99, 70, 112, white), 0);   // "Print" engraved
  // The Edit list (9 x 7 + 22 = 85 wide) and the submenu at its right,
  // level with "Shapes": (139, 39), 64 x 57, "Sphere" highlighted.
  EXPECT_EQ(at(editOpen, 53 + 40, 22), white);
  EXPECT_EQ(at(editOpen, 139 + 30, 39), white);
  EXPECT_EQ(at(editOpen, 139 + 30, 39 + 57), black);
  EXPECT_EQ(at(editOpen, 139, 60), white);
  // Every list put the screen back: the canvas and the tabs look as before.
  EXPECT_EQ(changedIn(first, afterMenu, 4, 24, 420, 200), 0);
  ASSERT_GE(callsAfterMenu.size(), 1u);
  EXPECT_EQ(callsAfterMenu.front(), "Sphere");

  // The popup: at the click, 5 x 7 + 22 = 57 wide, 4 x 17 + 6 = 74 high,
  // raised (white top, black bottom), "Copy" highlighted; gone afterwards.
  EXPECT_EQ(at(popupShown, 80, 100), white);
  EXPECT_EQ(at(popupShown, 80, 174), black);
  EXPECT_EQ(at(popupShown, 100, 140), grey);
  EXPECT_EQ(changedIn(first, afterPopup, 4, 28, 204, 178), 0);

  // The tip: pale yellow while held, gone after the release.
  EXPECT_GT(countIn(tipShown, 0, 0, 639, 451, cube(grPaleYellow)), 50);
  EXPECT_EQ(countIn(afterTip, 0, 0, 639, 451, cube(grPaleYellow)), 0);

  // Tabs: "Values" raised over the strip (s = 212 + 43 + 57 = 312, 48
  // wide); the page frame's top line white left of it, broken under it.
  EXPECT_EQ(at(valuesPage, 312 + 20, 28), white);
  EXPECT_EQ(at(valuesPage, 312 + 20, 51), grey);
  EXPECT_EQ(at(valuesPage, 240, 51), white);
  EXPECT_EQ(at(valuesPage, 240 + 20, 28), grey);
  EXPECT_EQ(at(first, 240, 28), white);  // "Lists" raised at first
  EXPECT_EQ(ui.tabs.page, 0);

  // The container: sunken frame at (4, 226), its blue title on the top
  // edge, the "Object" drop-down's raised title bar at (13, 236).
  EXPECT_EQ(at(first, 200, 226), black);
  EXPECT_EQ(at(first, 200, 446), white);
  EXPECT_GT(countIn(first, 10, 219, 52, 233, blue), 10);
  EXPECT_EQ(at(first, 100, 236), white);
  EXPECT_EQ(at(first, 100, 255), black);
  // The grid: the name field sunken at (92, 260), 150 x 19.
  EXPECT_EQ(at(first, 160, 260), black);
  EXPECT_EQ(at(first, 160, 270), white);
  EXPECT_STREQ(ui.name.text, "box");
  EXPECT_EQ(at(typed, 92 + 3 * 7 + 3, 269), black);  // the caret after "box"
  // Scrolled to the end: content 139 + 4 + 104 + 4 + 20 + 4 = 275 in the
  // 220 - 6 rows below half the 14-pixel title, so the offset is
  // 275 - (220 - 6 - 7) = 68 and "Closed" has its title bar at 419, whole
  // above the bottom.
  EXPECT_EQ(ui.panels.scroll, 1000);
  EXPECT_EQ(ui.closed.y, 419);
  EXPECT_GT(countIn(scrolled, 150, 430, 250, 444, black), 10);
  EXPECT_GT(changedIn(first, scrolled, 4, 226, 424, 446), 1000);

  // The callbacks, in order. The name field calls back on Enter and again
  // when the press on "Apply" commits the container's children.
  std::vector<std::string> want = {"Sphere",      "Copy",     "Prism",    "tool Pt", "shading Phong", "list Torus",
                                   "combo Phong", "name box", "name box", "apply",   "asked sphere"};
  EXPECT_EQ(ui.calls, want);
  EXPECT_EQ(ui.askedName, "sphere");
  EXPECT_EQ(ui.warningAnswer, 1);
  EXPECT_EQ(ui.edit.open, 0);
  EXPECT_EQ(ui.shapes.current, 1);
  EXPECT_EQ(ui.context.shown, 0);
}
