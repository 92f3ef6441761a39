// The main window without the port layer: its layouts at the three icon
// sizes, the menus with every item carrying its command, the keyboard
// shortcuts, and the action switch read off the two toolboxes (tabs,
// tools, current tool, selection kind, shortcut letters, scaled images),
// with the clean-up registration of interactive tools; the built-in cursors.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "3deddraw.h"
#include "action3dwin.h"
#include "bone3d.h"
#include "modicons.h"
#include "modimages.h"
#include "modredraw.h"
#include "modtoolicons.h"
#include "3dmdtobj.h"
#include "scenetest.h"
#include "txtproj.h"
#include "win3d.h"
#include "zkbe_main.h"

namespace {

const int L = 15;  // the toolkit's line height in these tests; its input height is L + 2

// The window built once for the program (its views, list and images freed
// at the end, before the leak report is read).
class MainWindowEnvironment : public ::testing::Environment {
 public:
  // googletest runs this once before the first test. The line height and the icon size are set
  // before win3dInit, so the window is built with the figures the expected rectangles below rely
  // on. The tests share this one win3d and edit3d, so a test that changes them has to put them
  // back for the next.
  void SetUp() override {
    initFixed();
    initColorVar();
    lineHeight = L;
    edit3d.iconSize = 32;
    win3dInit();
  }
  // win3d.window is a member of win3d, so it is cleaned while that structure still stands;
  // win3dFree comes last.
  void TearDown() override {
    cleanWindow(&win3d.window);
    win3dFree();
  }
};
::testing::Environment *const mainWindow = ::testing::AddGlobalTestEnvironment(new MainWindowEnvironment);

// The comparison and the stream operator let EXPECT_EQ take a whole rectangle at once, so a failed
// layout shows all four numbers together instead of one coordinate.
struct Rect {
  int x, y, w, h;
  bool operator==(const Rect &o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};
// googletest finds this operator by argument lookup; without it a mismatch would be printed as raw
// bytes.
std::ostream &operator<<(std::ostream &out, const Rect &r) {
  return out << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}
Rect rectOf(const grObjDef &o) { return {o.x, o.y, o.width, o.height}; }

}  // namespace

// The figures agree with eight tabs whose buttons are one pixel larger than the icon. At 32, two
// columns of 33 plus 6 give 72 and four rows of 33 plus 10 give 142; at 24 the same sums give 56
// and 110. At 16 the box is a single column, 17 plus 4 giving 21.
TEST(Layout, ToolboxColumnFollowsTheIconSize) {
  struct Case {
    int icon, width, height;
  } cases[] = {{16, 21, 153}, {24, 56, 110}, {32, 72, 142}};
  for (const Case &c : cases) {
    int w, h;
    win3dToolboxSize(c.icon, &w, &h);
    EXPECT_EQ(w, c.width) << c.icon;
    EXPECT_EQ(h, c.height) << c.icon;
  }
}

// At 780 x 560 with L 15: Y0 63, bottom of the views' area 542, right-hand
// column from 625, 150 wide.
TEST(Layout, EachLayoutPlacesItsViewsAndKeepsTheOthers) {
  const Rect none = {-1, -1, -1, -1};
  // The views start 5 pixels right of the toolbox, at 5 + 72 + 5 = 82 for 32 pixel icons, and end
  // at 615, so a full view is 533 wide. A split takes 5 pixels out and halves the rest: (533 - 5)
  // / 2 = 264, with the second view at 82 + 264 + 5 = 351. Halves round down: at 16 the width is
  // 615 - 31 = 584, and 579 / 2 gives 289. Heights work alike, (475 - 5) / 2 = 235.
  struct Case {
    int icon, layout;
    Rect v[4];
  } cases[] = {
      {32, 0, {{82, 63, 533, 475}, none, none, none}},
      {32, 1, {{82, 63, 264, 475}, {351, 63, 264, 475}, none, none}},
      {32, 2, {{82, 63, 533, 235}, {82, 303, 533, 235}, none, none}},
      {32, 3, {{82, 63, 264, 235}, {82, 303, 264, 235}, {351, 63, 264, 475}, none}},
      {32, 4, {{82, 63, 264, 235}, {351, 63, 264, 235}, {82, 303, 533, 235}, none}},
      {32, 5, {{82, 63, 264, 235}, {351, 63, 264, 235}, {82, 303, 264, 235}, {351, 303, 264, 235}}},
      {16, 5, {{31, 63, 289, 235}, {325, 63, 289, 235}, {31, 303, 289, 235}, {325, 303, 289, 235}}},
      {24, 0, {{66, 63, 549, 475}, none, none, none}},
  };
  // The window outlives this test, so its icon size and layout are kept here and put back after
  // the loop, with a last resize to bring the rectangles in line with them again.
  int savedIcon = edit3d.iconSize, savedLayout = win3d.layout;
  for (const Case &c : cases) {
    edit3d.iconSize = c.icon;
    win3d.layout = c.layout;
    // Each view is marked with -1 before the resize, so a view the layout does not show can be
    // told from one that was placed: it must still hold the mark, which is what "none" stands for
    // in the table.
    for (grUserDef &view : win3d.views) view.x = view.y = view.width = view.height = -1;
    win3dResize(780, 560);
    for (int v = 0; v < 4; v++)
      EXPECT_EQ(rectOf(win3d.views[v]), c.v[v]) << "icon " << c.icon << " layout " << c.layout << " view " << v + 1;
  }
  edit3d.iconSize = savedIcon;
  win3d.layout = savedLayout;
  win3dResize(780, 560);
}

// The right-hand column stacks the parameters, the object list and the information frame with 5
// pixels between them: 275 + 5 + 115 + 5 + 75 = 475, the same height as a full view. The text sits
// inside its frame, 5 in from the sides and 10 from the top, which leaves 140 by 60 of 150 by 75.
TEST(Layout, PlacesTheBarsToolboxesAndRightHandColumn) {
  edit3d.iconSize = 32;
  // Both handle positions are set explicitly because the column's width and the division of its
  // height follow from them; the expected numbers hold for 0 and -75 only.
  win3d.resizer1.position = 0;
  win3d.resizer2.position = -75;
  win3dResize(780, 560);
  EXPECT_EQ(rectOf(win3d.menuBar), (Rect{5, 0, 770, 24}));
  EXPECT_EQ(rectOf(win3d.quickBar), (Rect{5, 29, 770, 24}));
  EXPECT_EQ(rectOf(win3d.stateBar), (Rect{0, 542, 779, 17}));
  EXPECT_EQ(rectOf(win3d.toolBox), (Rect{5, 63, 72, 142}));
  EXPECT_EQ(rectOf(win3d.funcBox), (Rect{5, 215, 72, 322}));
  EXPECT_EQ(rectOf(win3d.infoFrame), (Rect{625, 463, 150, 75}));
  EXPECT_EQ(rectOf(win3d.infoText), (Rect{630, 473, 140, 60}));
  EXPECT_EQ(rectOf(win3d.params), (Rect{625, 63, 150, 275}));
  EXPECT_EQ(rectOf(win3d.objList), (Rect{625, 343, 150, 115}));
  EXPECT_EQ(win3d.resizer1.x, 620);
  EXPECT_EQ(win3d.resizer2.y, 338);

  // The handle at its leftmost accepted position widens the column to 449.
  win3d.resizer1.position = win3d.resizer1.min + 1;
  // A new handle position shows in the rectangles once the window is laid out again, hence a
  // resize to the unchanged 780 x 560 after each change. The second one brings the column back to
  // 150 for later tests.
  win3dResize(780, 560);
  EXPECT_EQ(win3d.params.width, 449);
  win3d.resizer1.position = 0;
  win3dResize(780, 560);
}

namespace {

// Where an item is, in the menus and submenus as built.
const menuItemDef *findItem(const std::string &menu, const std::string &text) {
  // Gathers the bar's menus under their titles and the five submenus under short names that exist
  // only in this test, then scans the list whose name matches. The result points into the live
  // menu, so its kind and callback are those the window really uses.
  std::vector<std::pair<std::string, std::pair<const menuItemDef *, int>>> lists;
  for (const win3dMenuTableDef &m : win3dMenus) lists.push_back({m.title, {m.menu->items, m.menu->nbItems}});
  lists.push_back({"Export", {win3d.exportMenu.items, win3d.exportMenu.nbItems}});
  lists.push_back({"Import", {win3d.importMenu.items, win3d.importMenu.nbItems}});
  lists.push_back({"Modifier", {win3d.modifierMenu.items, win3d.modifierMenu.nbItems}});
  lists.push_back({"Base", {win3d.baseObjectsMenu.items, win3d.baseObjectsMenu.nbItems}});
  lists.push_back({"Thick", {win3d.thickBaseObjectsMenu.items, win3d.thickBaseObjectsMenu.nbItems}});
  // Entries without a text are passed over before the comparison, since a std::string must not be
  // compared with a null pointer. The first entry with exactly this text wins.
  for (auto &l : lists)
    if (l.first == menu)
      for (int i = 0; i < l.second.second; i++)
        if (l.second.first[i].text && text == l.second.first[i].text) return &l.second.first[i];
  // Reached for an unknown menu name as well as for an unknown item; the caller has to test for
  // null before using the result.
  return nullptr;
}

}  // namespace

TEST(Menus, ElevenMenusInBarOrderWithTheirItemCounts) {
  const char *titles[] = {"File",      "Edit",      "Views",  "Effects", "Objects", "Materials",
                          "Animation", "Rendering", "Script", "Options", "Help"};
  ASSERT_EQ(modelerGetMenubar(), &win3d.menuBar);  // what other modules reach the bar by
  // This check has to be a fatal one: the loop below indexes titles with n, and only a count of
  // eleven keeps it inside the array.
  ASSERT_EQ(menuBarNbMenus(modelerGetMenubar()), 11);
  int n = 0;
  for (listDef *node = win3d.menuBar.menus; node; node = node->next, n++)
    EXPECT_STREQ(((menuDef *)node->element)->title, titles[n]);
  EXPECT_EQ(win3d.fileMenu.nbItems, 12);
  EXPECT_EQ(win3d.viewsMenu.nbItems, 7);
  EXPECT_EQ(win3d.helpMenu.nbItems, 2);  // not in developer mode
  EXPECT_EQ(win3d.importMenu.nbItems, 8);
  // Submenus are compared by address, at fixed places: the export menu hangs on entry 7 of File
  // and the base objects on entry 0 of Objects. Inserting an entry ahead of them means changing
  // these indexes.
  EXPECT_EQ(win3d.fileMenu.items[7].subMenu, &win3d.exportMenu);
  EXPECT_EQ(win3d.objectsMenu.items[0].subMenu, &win3d.baseObjectsMenu);
}

TEST(Menus, EveryItemCarriesItsCommand) {
  // The texts must match the menus to the letter, spaces before the dots included: "Save as..."
  // has none while "Move ..." has one. A renamed item is reported as not found, not as lacking a
  // command.
  const struct {
    const char *menu, *item;
  } cases[] = {
      {"File", "Quit"},
      {"File", "Save as..."},
      {"Export", "Export to OBJ"},
      {"Import", "Import from WaveFront (obj)"},
      {"Export", "Export to 3ds"},
      {"Import", "Import from 3ds"},
      {"Export", "Export to 3do"},
      {"Export", "Export to text"},
      {"Import", "Import from 3do"},
      {"Import", "Import from Quake 2 (md2)"},
      {"Edit", "Move ..."},
      {"Views", "4 Std. views"},
      {"Effects", "Simplify"},
      {"Effects", "Vertex to Grid"},
      {"Effects", "Modifier"},
      {"Modifier", "Tube"},
      {"Effects", "Decimation ..."},
      {"Objects", "Lath ..."},
      {"Objects", "Pyramid ..."},
      {"Objects", "Blob ..."},
      {"Objects", "Plant ..."},
      {"Base", "Box"},
      {"Thick", "Torus"},
      {"Materials", "Materials ..."},
      {"Materials", "Textures ..."},
      {"Materials", "Edit projectors"},
      {"Materials", "Regenerate procedural texture"},
      {"Rendering", "POV ..."},
      {"Rendering", "Rib (BMRT) ..."},
      {"Rendering", "Ray Tracing ..."},
      {"Script", "Run ..."},
      {"Options", "Change current icons ..."},
      {"Options", "Cfg ..."},
      {"Help", "About ..."},
  };
  for (const auto &c : cases) {
    const menuItemDef *item = findItem(c.menu, c.item);
    // Fatal, because the next lines read through the pointer; a missing item ends the test with
    // its menu and text in the message.
    ASSERT_NE(item, nullptr) << c.menu << " > " << c.item;
    EXPECT_EQ(item->kind, MENU_ITEM_NORMAL) << c.item;
    EXPECT_NE(item->callback, nullptr) << c.item;
  }
  // The loop only proves that some command is set. Here one item is tied to its exact function,
  // which would catch callbacks shifted against their texts.
  EXPECT_EQ(findItem("Base", "Box")->callback, addCubeCallback);
  // Entry i of the button table and tool i of the quick bar are the same button, so the tip is
  // read from one and the callback from the other. The null test comes first because a std::string
  // cannot be made from a null tip.
  for (int i = 0; i < WIN3D_NB_QUICK; i++)
    if (win3dQuickButtons[i].tip &&
        (std::string(win3dQuickButtons[i].tip) == "Materials" || std::string(win3dQuickButtons[i].tip) == "Textures")) {
      EXPECT_NE(win3d.quickBar.tools[i].callback, nullptr);
    }
}

// The items are filled into a local array, not into the window's Help menu, so the menu built at
// start-up keeps its two items. Help is entry 10, the last of the eleven.
TEST(Menus, DeveloperModeAddsItsItemsTheDocumentationFirst) {
  const win3dMenuTableDef &help = win3dMenus[10];
  menuItemDef items[MENU_MAX_ITEMS];
  edit3d.devMode = 1;
  int n = win3dFillMenuItems(items, help.entries, help.count);
  // Developer mode is switched off before the first fatal check, so a failure cannot leave it on
  // for the tests that follow. The last line then fills the same array again and expects the usual
  // two items.
  edit3d.devMode = 0;
  ASSERT_EQ(n, 4);
  EXPECT_STREQ(items[0].text, "Generate Documentation ...");
  EXPECT_STREQ(items[1].text, "Generate All Documentation ...");
  EXPECT_EQ(items[0].kind, MENU_ITEM_NORMAL);
  EXPECT_EQ(items[1].kind, MENU_ITEM_NORMAL);
  EXPECT_STREQ(items[3].text, "About ...");
  EXPECT_EQ(win3dFillMenuItems(items, help.entries, help.count), 2);
}

namespace {

// Tool tables of the families' sizes, each tool recording its index when
// called; the object tools have 32 x 32 icons.
std::vector<int> toolsRun;
// A tool's callback is a plain function pointer and cannot carry data, so each index gets a
// function of its own with the number compiled in. Running recordTool<6> appends 6 to toolsRun,
// which tells a test which tool was started.
template <int I>
int recordTool(grObjDef *) {
  toolsRun.push_back(I);
  return 1;
}
// Expands the sequence 0, 1, 2 ... into an array with recordTool<0>, recordTool<1> and so on, so
// that element i is the function recording i.
template <int... I>
constexpr std::array<int (*)(grObjDef *), sizeof...(I)> recorders(std::integer_sequence<int, I...>) {
  return {recordTool<I>...};
}
const auto toolCallbacks = recorders(std::make_integer_sequence<int, 18>{});

// Registering a table keeps a pointer to it: icons and keys written here later are seen through
// toolTables. The tables therefore need static storage and must stay in place while they are
// registered.
toolFuncDef fakeTables[toolsCount][TOOLGRP_MAX_TOOLS];
rasterDef *objectIcons[18];

// The switch's tables registered for a test, the state it changes put back.
class ActionSwitchTest : public SceneTest {
 protected:
  // The entries are written afresh for each test, which drops the keys, icons and labels an
  // earlier test may have changed. Tools from index 18 on get no callback, as there are only
  // eighteen recorders. The icons are set after the registration and still reach the switch
  // through the kept pointer.
  void SetUp() override {
    SceneTest::SetUp();
    for (int t = 0; t < toolsCount; t++) {
      for (int i = 0; i < toolTables[t].count; i++)
        fakeTables[t][i] = {"tool", nullptr, i < 18 ? toolCallbacks[i] : nullptr, "a tool", nullptr};
      ASSERT_EQ(modelerRegisterToolTable((toolTableId)t, fakeTables[t], toolTables[t].count), 1);
    }
    // The plain 0x202020 makes later checks simple: a pixel with another value has been drawn on
    // or raised.
    for (int i = 0; i < 18; i++) {
      objectIcons[i] = newRaster(32, 32, 0x202020);
      fakeTables[toolsObj3d][i].icon = objectIcons[i];
    }
    edit3d.iconSize = 32;
    toolsRun.clear();
  }
  // The action becomes -1 first, so a tool still registered for clean-up does not count as the
  // current one when win3dFreeAllocatedAction runs. The button images go next, then the tables are
  // unhooked, and the icons the object table pointed at are freed only after that.
  void TearDown() override {
    edit3d.action = -1;
    win3dFreeAllocatedAction();
    modelerFreeFuncImages();
    modelerFreeScaledImages();
    for (int t = 0; t < toolsCount; t++) toolTables[t].table = nullptr;
    for (rasterDef *&icon : objectIcons) {
      freeRaster(icon);
      icon = nullptr;
    }
    SceneTest::TearDown();
  }
  // Does what choosing a tool does: the wanted action is written to edit3d, then the switch reads
  // it there. The switch may write another action back, as when a bone tool is refused, so tests
  // read edit3d.action afterwards.
  static int apply(int action) {
    edit3d.action = action;
    return changeActionCallback();
  }
};

}  // namespace

// The vertex family has 14 tools, so 13 is one short. toolsCount is one past the last table id, so
// it names no family whatever size is given with it.
TEST_F(ActionSwitchTest, RegisteringATableOfTheWrongSizeIsRefused) {
  EXPECT_EQ(modelerRegisterToolTable(toolsVertex3d, fakeTables[toolsVertex3d], 13), 0);
  EXPECT_EQ(modelerRegisterToolTable(toolsCount, fakeTables[0], 18), 0);
}

TEST_F(ActionSwitchTest, EachRowShowsItsTabsToolsAndSelectionKind) {
  // One row is one switch: the first four numbers go in, the rest must come out. Take 49: eight
  // tabs with tab 0 current, 14 tools with tool 2 current, and selection kind 2. The other inputs
  // matter for some actions only: 74 shows the same eight tools for pending action 11 or 53 but a
  // different tab, and drawing curves offers 10 tools on a closed shape and 14 on an open one.
  struct Case {
    int action, pending, shapeClosed, morphAction;
    int tabs, tab;                      // tab count and current tab
    // A null tip marks a row that must show the eight standard tabs.
    const char *singleTip, *singleKey;  // tip and image key of the single tab
    int tools, current, kind;
  } cases[] = {
      {0, 0, 1, 0, 8, 3, nullptr, nullptr, 18, 0, 0},
      {3, 0, 1, 0, 8, 3, nullptr, nullptr, 18, 3, 0},
      {6, 0, 1, 0, 8, 4, nullptr, nullptr, 18, 1, 0},
      {49, 0, 1, 0, 8, 0, nullptr, nullptr, 14, 2, 2},
      {61, 0, 1, 0, 8, 0, nullptr, nullptr, 14, 12, 2},
      {260, 0, 1, 0, 8, 1, nullptr, nullptr, 12, 1, 11},
      {40, 0, 1, 0, 8, 2, nullptr, nullptr, 18, 11, 1},
      {85, 0, 1, 0, 8, 7, nullptr, nullptr, 5, 3, 8},
      {96, 0, 1, 0, 8, 6, nullptr, nullptr, 5, 1, 9},
      {12, 0, 1, 0, 1, 0, "Miror tool", "tbxMirorBmp", 4, 0, 2},
      {74, 11, 1, 0, 1, 0, "Plane cut tool", "tbxPlaneCutBmp", 8, 0, 1},
      {74, 53, 1, 0, 1, 0, "Select a face tool", "tbxSelFaceBmp", 8, 0, 1},
      {75, 15, 1, 0, 1, 0, "Select a polygon plane", "tbxPolyCutBmp", 8, 1, 2},
      {75, 99, 1, 0, 1, 0, "Select a plane", "tbxSelNormalBmp", 8, 1, 2},
      {209, 0, 1, 0, 1, 0, "Draw curves", "tbxPolyBmp", 10, 0, 7},
      {210, 0, 0, 0, 1, 0, "Draw curves", "tbxPolyBmp", 14, 3, 7},
      {216, 0, 1, 0, 1, 0, "Draw curves", "tbxPolyBmp", 18, 5, 6},
      {226, 0, 1, 0, 1, 0, "Draw curves", "tbxPolyBmp", 14, 4, 5},
      {242, 0, 1, 0, 1, 0, "Twist Deformer tool", "tbxDeformBmp", 4, 1, 2},
      {244, 0, 1, 0, 1, 0, "Tube Deformer tool", "tbxDeformBmp", 4, 0, 5},
      {195, 0, 1, 0, 1, 0, "Draw polygons on a face toolbox", "tbxAddPolyFaceBmp", 8, 3, 0},
      {563, 0, 1, 0, 1, 0, "view", "tbxViewBmp", 7, 2, 0},
      {577, 0, 1, 41, 1, 0, "Morphing animation tool", "tbxMorphBmp", 3, 1, 1},
      {578, 0, 1, 59, 1, 0, "Morphing animation tool", "tbxMorphBmp", 9, 6, 2},
      {578, 0, 1, 60, 1, 0, "Morphing animation tool", "tbxMorphBmp", 9, 7, 2},
      {773, 0, 1, 0, 1, 0, "Blob toolbox", "tbxBlobBmp", 18, 5, 3},
      // values without a tool of their own show their family's toolbox
      {34, 0, 1, 0, 8, 2, nullptr, nullptr, 18, 0, 1},
      {52, 0, 1, 0, 8, 0, nullptr, nullptr, 14, 0, 2},
      {65, 0, 1, 0, 1, 0, "Stick objects tool", "tbxStickFaceBmp", 8, 0, 1},
      {83, 0, 1, 0, 8, 7, nullptr, nullptr, 5, 1, 8},
      {218, 0, 1, 0, 1, 0, "Draw curves", "tbxPolyBmp", 18, 8, 6},
      {220, 0, 1, 0, 1, 0, "Draw curves", "tbxPolyBmp", 18, 8, 6},
      {223, 0, 1, 0, 1, 0, "Draw curves", "tbxPolyBmp", 18, 0, 6},
      {227, 0, 1, 0, 1, 0, "Draw curves", "tbxPolyBmp", 14, 0, 5},
      {775, 0, 1, 0, 1, 0, "Blob toolbox", "tbxBlobBmp", 18, 0, 3},
      {776, 0, 1, 0, 1, 0, "Blob toolbox", "tbxBlobBmp", 18, 0, 3},
      {1024, 0, 1, 0, 8, 3, nullptr, nullptr, 18, 0, 0},  // needs a selection
      {999, 0, 1, 0, 8, 3, nullptr, nullptr, 18, 0, 0},
  };
  for (const Case &c : cases) {
    // The kind is set back before each row, since the switch also looks at the kind it starts
    // from; otherwise a row's outcome could depend on the one before it.
    edit3d.selectKind = selKindObject;
    edit3d.pendingAction = c.pending;
    edit3d.shapeClosed = c.shapeClosed;
    edit3d.morphAction = c.morphAction;
    apply(c.action);
    const toolGrpDef &tabs = win3d.toolBox, &func = win3d.funcBox;
    std::string what = "action " + std::to_string(c.action);
    EXPECT_EQ(tabs.nbTools, c.tabs) << what;
    EXPECT_EQ(tabs.selected, c.tab) << what;
    if (c.singleTip) {
      EXPECT_STREQ(tabs.tools[0].tip, c.singleTip) << what;
      EXPECT_EQ(tabs.tools[0].callback, emptyCallback) << what;
      EXPECT_STREQ((const char *)tabs.tools[0].data, c.singleKey) << what;
      // Comparing addresses works because the icon size is 32 here: the tabs then use the built-in
      // pictures themselves. At smaller sizes they would hold scaled copies.
      EXPECT_EQ(tabs.tools[0].image, toolImage[win3dToolImageIndex(c.singleKey)]) << what;
    } else {
      EXPECT_EQ(tabs.tools[0].callback, toolChangeCallback) << what;
      EXPECT_STREQ((const char *)tabs.tools[0].data, "tbxVerticesBmp") << what;
      EXPECT_EQ(tabs.tools[0].image, toolImage[win3dToolImageIndex("tbxVerticesBmp")]) << what;
    }
    EXPECT_EQ(func.nbTools, c.tools) << what;
    EXPECT_EQ(func.selected, c.current) << what;
    // Reading the last tool shows that the toolbox was filled up to its full count from the
    // registered table.
    EXPECT_STREQ(func.tools[c.tools - 1].label, "tool") << what;
    EXPECT_EQ((int)edit3d.selectKind, c.kind) << what;
    EXPECT_EQ(edit3d.action, c.action) << what;
  }
  // With the bone kind already set, a bone tool is accepted though nothing is selected. That is
  // why this case stands outside the table, whose rows start from the object kind.
  edit3d.selectKind = selKindBone;
  apply(actionBoneOther);
  EXPECT_EQ(win3d.toolBox.selected, 5);
  EXPECT_EQ(win3d.funcBox.nbTools, 12);
  EXPECT_EQ(edit3d.action, actionBoneOther);

  // A value of no row sets the object kind whatever the kind was; the
  // deformers drop the selection and set the vertex kind.
  edit3d.selectKind = selKindLight;
  apply(999);
  EXPECT_EQ(edit3d.selectKind, selKindObject);
  // An object is selected first so that there is an entry for the deformer tool to drop.
  editObj3dDef *box = addObject(gridMesh(1, 1), "box");
  selectObjects({box});
  apply(actionDeformSelect);
  EXPECT_EQ(edit3d.selection, nullptr);
  EXPECT_EQ(edit3d.selectKind, selKindVertex);

  // A family that registered no table shows no tool.
  toolTables[toolsView3d].table = nullptr;
  // The tab still appears, because its picture and tip do not come from the tool table. Nothing
  // needs restoring here, as the fixture's TearDown clears the registered tables anyway.
  apply(actionViewRotateLeftRight);
  EXPECT_EQ(win3d.funcBox.nbTools, 0);
  EXPECT_EQ(win3d.funcBox.selected, 0);
  EXPECT_STREQ(win3d.toolBox.tools[0].tip, "view");
}

// Each of the two morph toolboxes falls back to its own first action: 50 becomes 32 for the face
// selection and 12 becomes 48 for the editing. Values they know are kept, as the rows with 41, 59
// and 60 in the table above show.
TEST_F(ActionSwitchTest, MorphToolsResetAnUnknownMorphActionAndRowsWriteTheirMessage) {
  edit3d.morphAction = 50;
  apply(actionMorphFaceSelect);
  EXPECT_EQ(edit3d.morphAction, 32);
  EXPECT_EQ(win3d.funcBox.selected, 0);
  EXPECT_STREQ(win3d.message, "Select faces Defining a morphing targets");
  edit3d.morphAction = 12;
  apply(actionMorphEdit);
  EXPECT_EQ(edit3d.morphAction, 48);
  apply(actionBoneVertexRectSelect);
  EXPECT_STREQ(win3d.message, "Select vertices");
  // An action without a message has to empty the line, or the text of the previous tool would stay
  // on show.
  apply(actionScriptModifier);
  EXPECT_STREQ(win3d.message, "");
}

// The bone tools take the first selected object alone, giving it a
// skeleton; without a selection they, like the morph tool, go back to the
// object tools with a message.
TEST_F(ActionSwitchTest, BoneToolsAnimateTheFirstSelectedObjectOrRefuseWithoutOne) {
  // Static because the hook is a plain function pointer, and a lambda can become one only if it
  // captures nothing. Being static it also outlives the test, hence the clear before use when the
  // tests are repeated in one run.
  static std::vector<std::string> shown;
  shown.clear();
  edit3dHooks.displayWarningMsg = [](const char *title, const char *text, const char *ok, const char *, const char *) {
    shown.push_back(std::string(title) + ": " + text + " [" + ok + "]");
    return 1;
  };
  editObj3dDef *a = addObject(gridMesh(2, 2), "a");
  editObj3dDef *b = addObject(gridMesh(2, 2), "b");
  selectObjects({a, b});
  apply(actionBoneMove);
  EXPECT_EQ(edit3d.action, actionBoneMove);
  EXPECT_EQ(win3d.toolBox.selected, 5);
  EXPECT_EQ(win3d.funcBox.selected, 1);
  EXPECT_EQ(edit3d.selectKind, selKindBone);
  EXPECT_EQ(edit3d.animObj, a);
  ASSERT_NE(a->bones, nullptr);
  EXPECT_EQ(b->bones, nullptr);
  // Two objects were selected, and the switch leaves a single entry for the first one, with the
  // root of its new skeleton as the current bone.
  ASSERT_EQ(nbElem(edit3d.selection), 1);
  selected3dDef *entry = (selected3dDef *)edit3d.selection->element;
  EXPECT_EQ(entry->obj, a);
  EXPECT_EQ(entry->bone, a->bones);
  // Another bone tool keeps the skeleton's selection as it is.
  apply(actionBoneAdd);
  // The entry is compared by address, so a selection thrown away and built again with the same
  // contents would not pass.
  EXPECT_EQ(edit3d.selection->element, entry);
  EXPECT_EQ(nbElem(edit3d.selection), 1);
  EXPECT_TRUE(shown.empty());

  edit3dEmptySelection(&edit3d);
  // The kind must go back too, not only the selection: from the bone kind a bone tool would be
  // taken as a change within the same toolbox and would not be refused.
  edit3d.selectKind = selKindObject;
  for (int action : {(int)actionBoneSelect, (int)actionMorph}) {
    apply(action);
    EXPECT_EQ(edit3d.action, actionObjSelect) << action;
    EXPECT_EQ(win3d.toolBox.nbTools, 8) << action;
    EXPECT_EQ(win3d.toolBox.selected, 3) << action;
    EXPECT_EQ(win3d.funcBox.nbTools, 18) << action;
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"Bone Animation: You must select an object [Ok]",
                                             "Morphing Target: You must select an object [Ok]"}));

  // An object that has a skeleton keeps it, its weights made whole.
  b->bones = newBone3d(&b->mesh);
  bone3dDef *skeleton = b->bones;
  // One weight is spoilt on purpose. Entering the bone tools must bring it from 0.25 back to 1
  // while the skeleton's address stays the same, so the repair happens in place.
  skeleton->weights[0] = 0.25f;
  selectObjects({b});
  apply(actionBoneSelect);
  EXPECT_EQ(b->bones, skeleton);
  EXPECT_EQ(skeleton->weights[0], 1.0f);
}

// The projector tools start on the first projection of the projector's
// object when none is current, and leave a current one as it is; other
// tools and an object without projections leave the projection alone.
TEST_F(ActionSwitchTest, TheProjectorToolsStartOnTheFirstProjectionWhenNoneIsCurrent) {
  // The object is selected and its tools entered before it has a projection, so the steps below
  // change one condition at a time: another tool, a projector tool, a current projection, an empty
  // list and no object.
  editObj3dDef *obj = addObject(gridMesh(1, 1), "projected");
  selectObjects({obj});
  apply(actionObjSelect);
  obj->nbTextureProjections = 1;
  obj->textureProjections = (textureProjectionDef **)gMalloc(sizeof(textureProjectionDef *));
  obj->textureProjections[0] = newTextureProjection(nullptr, "first");
  edit3d.projObj = obj;
  apply(actionObjMove);
  EXPECT_EQ(edit3d.projection, nullptr) << "not a projector tool";
  apply(actionTextureProj);
  EXPECT_EQ(edit3d.projection, obj->textureProjections[0]);
  EXPECT_STREQ(win3d.toolBox.tools[0].tip, "Texture Projector tool");
  EXPECT_STREQ(win3d.message, "Project texture on an object/faces");

  // This projection is in no object's list, so finding it still current proves that the tool did
  // not search the list. The pointer in edit3d is cleared before the projection is freed, or it
  // would be left dangling.
  textureProjectionDef *other = newTextureProjection(nullptr, "other");
  edit3d.projection = other;
  apply(actionTextureProj);
  EXPECT_EQ(edit3d.projection, other);
  edit3d.projection = nullptr;
  freeTextureProjection(other);

  obj->nbTextureProjections = 0;
  apply(actionTextureProj);
  EXPECT_EQ(edit3d.projection, nullptr) << "no projection to start on";
  // The count returns to 1 so that the missing object is the only reason left for not starting on
  // a projection.
  obj->nbTextureProjections = 1;
  edit3d.projObj = nullptr;
  apply(actionTextureProj);
  EXPECT_EQ(edit3d.projection, nullptr) << "no projector's object";
}

// The camera tab alone aims every camera at its target first; each tab's
// tools carry their settings keys.
TEST_F(ActionSwitchTest, TabsChooseTheirActions) {
  // In the order of the tabs, so the tab number is the index: tab 6 belongs to the camera tools,
  // tab 7 to the lights.
  const toolTableId tabTables[NB_STANDARD_TABS] = {toolsVertex3d, toolsEdge3d,      toolsFace3d,   toolsObj3d,
                                                   toolsModif3d,  toolsAnimation3d, toolsCamera3d, toolsLight3d};
  // The first tool of each family gets the family's name as its key. The switch hands the key on
  // as the button's data, so the name read there tells which table filled the toolbox.
  for (toolTableId t : tabTables) fakeTables[t][0].key = toolTables[t].name;
  modelerCameraDef *camera = newModelerCamera();
  // Seen from z 100 an aimed camera looks along z -1. The loop turns it to (0, 1, 0) before each
  // tab, whose z is 0, so the z value alone tells whether the tab aimed the camera.
  camera->cameraDef.position.local = {0, 0, 100};
  addElem(&edit3d.cameras, camera);
  apply(actionObjSelect);
  for (int tab = 0; tab < NB_STANDARD_TABS; tab++) {
    // Without a selected object this tab would be refused and the switch would end on the object
    // tools, tab 3.
    if (tab == 5) continue;  // the bone tools need a selection
    camera->cameraDef.direction.local = {0, 1, 0};
    // A click is imitated: the current tab is changed first, and toolChangeCallback then works out
    // the action from it.
    win3d.toolBox.selected = tab;
    EXPECT_EQ(toolChangeCallback(&win3d.toolBox), 1);
    EXPECT_EQ(edit3d.action, standardTabs[tab].action) << tab;
    EXPECT_EQ(win3d.toolBox.selected, tab);
    EXPECT_STREQ(win3d.toolBox.tools[tab].tip, standardTabs[tab].tip);
    EXPECT_EQ(camera->cameraDef.direction.local.z, tab == 6 ? -1.0f : 0.0f) << tab;
    EXPECT_STREQ((const char *)win3d.funcBox.tools[0].data, toolTables[tabTables[tab]].name) << tab;
  }
}

namespace {

// The right-edge letter area of a tool image: ink where the font has ink.
void expectLetter(const rasterDef *image, int letter, int background) {
  // Letters count from a = 0, and letter n starts at font column 6 * n. Seven columns are
  // compared, one more than a glyph's width, so the seventh is the first column of the next glyph.
  // In a 32 x 32 image the area is columns 25 to 31 and rows 23 to 30; for b, font columns 6 to 12
  // are read.
  const rasterDef *font = modelerFont6x8();
  ASSERT_NE(image, nullptr);
  for (int row = 0; row < 8; row++)
    for (int col = 0; col < 7; col++) {
      bool ink = font->pixels[row * font->width + 6 * letter + col] != -1;
      int pixel = image->pixels[(image->height - 9 + row) * image->width + image->width - 7 + col];
      EXPECT_EQ(pixel, ink ? 0x3F0000 : background) << "letter " << letter << " at " << col << ", " << row;
    }
}

}  // namespace

TEST_F(ActionSwitchTest, ToolsCarryTheirShortcutLettersUnlessHidden) {
  objectIcons[17]->pixels[(32 - 9) * 32 + 25] = -1;  // a clear pixel of the letter's blank column 0
  // Pixels of the blank column under letter d whose channels, raised by 127, land on 255, just above and below it.
  const int raised[][2] = {{0x80817F, 0xFFFFFE}, {0x817F80, 0xFFFEFF}, {0x7F8081, 0xFEFFFF}};
  for (int row = 0; row < 3; row++) objectIcons[1]->pixels[(23 + row) * 32 + 25] = raised[row][0];
  apply(actionObjSelect);
  expectLetter(win3d.funcBox.tools[0].image, 1, 0x9F9F9F);  // b
  const rasterDef *b = win3d.funcBox.tools[0].image;
  // Index 24 * 32 is the first pixel of row 24, right behind the last one of row 23, so drawing
  // one column too far would show up there.
  for (int at : {22 * 32 + 31, 31 * 32 + 31, 24 * 32, 23 * 32 + 24})  // above, below, after and before the letter
    EXPECT_EQ(b->pixels[at], 0x202020) << at;
  for (int row = 0; row < 3; row++)
    EXPECT_EQ(win3d.funcBox.tools[1].image->pixels[(23 + row) * 32 + 25], raised[row][1]) << std::hex << raised[row][0];
  const rasterDef *last = win3d.funcBox.tools[17].image;
  EXPECT_EQ(last->pixels[(32 - 9) * 32 + 25], -1);
  // The clear pixel has just been checked and would not match the even background expectLetter
  // asks for, so it is painted over first, in the button's image and not in the table's icon.
  last->pixels[(32 - 9) * 32 + 25] = 0x9F9F9F;
  expectLetter(last, 25, 0x9F9F9F);  // z
  EXPECT_EQ(objectIcons[0]->pixels[31 * 32 - 2], 0x202020) << "the table's icon is not drawn on";

  // A tool past the eighteenth has no letter left for it.
  rasterDef *past = modelerToolButtonImage(objectIcons[0], NB_FREE_LETTERS, 32);
  // The first index without a letter is NB_FREE_LETTERS itself. Such an image must be untouched
  // throughout, so neither the letter nor the lightened ground behind it may appear.
  for (int i = 0; i < 32 * 32; i++) ASSERT_EQ(past->pixels[i], 0x202020) << i;
  // This image was asked for directly and is freed here; those of the toolbox are left to the
  // fixture's clean-up.
  freeRaster(past);

  edit3d.hideShortcut = 1;
  // The setting shows at the next switch, because that is when the button images are made; another
  // object tool is chosen to bring one about.
  apply(actionObjMove);
  for (int i = 0; i < 32 * 32; i++) ASSERT_EQ(win3d.funcBox.tools[0].image->pixels[i], 0x202020);
  edit3d.hideShortcut = 0;
}

// The built-in icons are written straight into the registered tables. Only the object family was
// given icons in SetUp, so it must keep both icons and labels, while the face family shows the
// other case: an icon is filled in and the label becomes null.
TEST_F(ActionSwitchTest, BuiltInIconsFillOnlyTheToolsTheSettingsLeftWithoutAndReplaceTheirLabels) {
  modelerAttachToolIcons();
  const toolFuncDef *objects = toolTables[toolsObj3d].table, *faces = toolTables[toolsFace3d].table;
  for (int i = 0; i < 18; i++) {
    EXPECT_EQ(objects[i].icon, objectIcons[i]) << "an icon of the settings stays, tool " << i;
    EXPECT_STREQ(objects[i].label, "tool");
  }
  EXPECT_EQ(faces[0].icon, modelerIcon("i_select"));
  EXPECT_EQ(faces[9].icon, modelerIcon("i_fc_ext"));
  EXPECT_EQ(faces[0].label, nullptr);
  const toolFuncDef *plane = toolTables[toolsSelFace3d].table;
  // An entry may have no built-in icon either. It then keeps its label, so the button still has
  // something to show.
  EXPECT_EQ(plane[5].icon, nullptr) << "the blank entry stays blank";
  EXPECT_STREQ(plane[5].label, "tool");

  // The change in the table must also reach the buttons: after a switch the tool has an image and
  // no label.
  apply(actionFaceSelect);
  EXPECT_EQ(win3d.funcBox.tools[9].label, nullptr);
  ASSERT_NE(win3d.funcBox.tools[9].image, nullptr);
  EXPECT_EQ(win3d.funcBox.tools[9].image->width, 32);
}

TEST_F(ActionSwitchTest, SmallIconsGiveSmallerButtonsAndTabImagesMadeOnce) {
  // A tool icon of the settings need not be 32 pixels: below 32 it is scaled to the button whatever its size.
  freeRaster(objectIcons[3]);
  objectIcons[3] = newRaster(24, 24, 0x202020);
  // The table entry still held the address of the icon just freed, so it has to be pointed at the
  // new one before the next switch reads it.
  fakeTables[toolsObj3d][3].icon = objectIcons[3];
  // Each size below 32 scales the tab images to itself, once; a new size makes them again.
  for (int size : {16, 24, 31, 16}) {
    edit3d.iconSize = size;
    apply(actionObjSelect);
    const toolGrpItemDef &tab = win3d.toolBox.tools[2];
    EXPECT_EQ(tab.width, size + 1);
    EXPECT_EQ(tab.height, size + 1);
    ASSERT_NE(tab.image, nullptr);
    EXPECT_EQ(tab.image->width, size);
    rasterDef *first = tab.image;
    first->pixels[0] = 0x123456;  // a mark that an image made again would not carry
    // A tool's image fills the whole button, one pixel more than the icon size, whereas a tab's
    // image keeps the icon size. At 16 that means 17 for the tool and 16 for the tab.
    EXPECT_EQ(win3d.funcBox.tools[3].image->width, size + 1);
    EXPECT_EQ(win3d.funcBox.tools[3].image->height, size + 1);
    // The tabs are rebuilt for another family at the same size; the same address and the mark show
    // that the scaled image was used again.
    apply(actionFaceSelect);
    EXPECT_EQ(win3d.toolBox.tools[2].image, first);
    EXPECT_EQ(win3d.toolBox.tools[2].image->pixels[0], 0x123456);
  }
  edit3d.iconSize = 32;
  apply(actionObjSelect);
  // At 32 no scaled copy is made and the built-in picture itself is used.
  EXPECT_EQ(win3d.toolBox.tools[2].image, toolImage[win3dToolImageIndex("tbxFacesBmp")]);
  EXPECT_EQ(win3d.toolBox.tools[2].width, 33);
}

namespace {
// The clean-up takes no argument and returns nothing, so a counter outside it is the only trace it
// can leave.
int cleanUps = 0;
void countCleanUp() { cleanUps++; }
}  // namespace

TEST_F(ActionSwitchTest, AnInteractiveToolIsCleanedUpOnceWhenLeft) {
  cleanUps = 0;
  apply(actionObjSelect);
  // The registration names the action that owns the clean-up and is made while another action is
  // current. Entering the owner, even twice, keeps it; switching to a different action runs it and
  // clears allocatedSet, so later switches have nothing left to run.
  win3dSetAllocatedAction(actionFaceExtrude, countCleanUp);
  apply(actionFaceExtrude);
  apply(actionFaceExtrude);  // re-entering keeps it
  EXPECT_EQ(cleanUps, 0);
  apply(actionFaceScale);
  EXPECT_EQ(cleanUps, 1);
  apply(actionObjSelect);
  EXPECT_EQ(cleanUps, 1);
  EXPECT_EQ(edit3d.allocatedSet, 0);

  // Registering for the current action does nothing; registering another
  // runs the one registered before.
  win3dSetAllocatedAction(actionObjSelect, countCleanUp);
  EXPECT_EQ(edit3d.allocatedSet, 0);
  win3dSetAllocatedAction(actionFaceExtrude, countCleanUp);
  // Only one clean-up can be pending, so this call first runs the one for the extrusion, bringing
  // the count to 2. The new one stays pending until TearDown, after the last check.
  win3dSetAllocatedAction(actionFaceScale, countCleanUp);
  EXPECT_EQ(cleanUps, 2);
}

// The first entry is moved to face 3 beforehand, so that finding face 0 and index 0 shows a real
// reset and not values that were there from the start. The second object must leave the selection.
TEST_F(ActionSwitchTest, SwitchingFacesToVerticesKeepsTheFirstEntryReset) {
  editObj3dDef *a = addObject(gridMesh(2, 2), "a");
  editObj3dDef *b = addObject(gridMesh(2, 2), "b");
  selectObjects({a, b});
  edit3d.selectKind = selKindFace;
  ((selected3dDef *)edit3d.selection->element)->face = &a->mesh.faces[3];
  ((selected3dDef *)edit3d.selection->element)->index = 3;
  modelerChangeSelectId(selKindVertex);
  EXPECT_EQ(edit3d.selectKind, selKindVertex);
  ASSERT_EQ(nbElem(edit3d.selection), 1);
  selected3dDef *entry = (selected3dDef *)edit3d.selection->element;
  EXPECT_EQ(entry->obj, a);
  EXPECT_EQ(entry->index, 0);
  EXPECT_EQ(entry->face, &a->mesh.faces[0]);

  modelerChangeSelectId(selKindLight);  // other kinds drop every entry
  EXPECT_EQ(edit3d.selection, nullptr);
  // A number outside the known kinds must neither change the kind nor be stored, so the light kind
  // set just before is still there.
  modelerChangeSelectId(12);  // above 11: ignored
  EXPECT_EQ(edit3d.selectKind, selKindLight);

  // From another kind to an object-like one, every entry goes too.
  selectObjects({b});
  edit3d.selectKind = selKindLight;
  modelerChangeSelectId(selKindVertex);
  EXPECT_EQ(edit3d.selection, nullptr);

  // An object of a single face keeps that face.
  editObj3dDef *tile = addObject(gridMesh(1, 1), "tile");
  // With one face, the reset to face 0 and the face already selected are the same; the check makes
  // sure the mesh really is that small before relying on it.
  ASSERT_EQ(tile->mesh.nbFaces, 1);
  selectObjects({tile});
  edit3d.selectKind = selKindFace;
  modelerChangeSelectId(selKindEdge);
  ASSERT_EQ(nbElem(edit3d.selection), 1);
  EXPECT_EQ(((selected3dDef *)edit3d.selection->element)->face, &tile->mesh.faces[0]);
}

TEST_F(ActionSwitchTest, ShortcutsRunToolsByTheirLettersAndGuardTheToolboxKeys) {
  apply(actionToolSelect);  // 18 tools
  // The second number is whether the key was taken, the third which tool ran, -1 meaning none.
  // Both are needed: copy and key 9 (Tab) are taken although no tool runs. Letters work in either
  // case, so 'D' and 'd' are one shortcut, and tool 7 answers to grKeyKillLine, not to 0xFE00 +
  // 'k'.
  struct Case {
    int key, used, tool;
  } cases[] = {
      {0xFE00 + 'b', 1, 0},  {0xFE00 + 'D', 1, 1},
      {0xFE00 + 'j', 1, 6},  {grKeyKillLine, 1, 7},
      {0xFE00 + 'o', 1, 9},  {0xFE00 + 'W', 1, 15},
      {0xFE00 + 'z', 1, 17}, {0xFE00 + 'a', 0, -1},
      {0xFE00 + 'k', 0, -1}, {'b', 0, -1},
      {0xFF8A, 0, -1},       {0xFE00 + '2', 0, -1},
      {grKeyCopy, 1, -1},    {9, 1, -1},
  };
  for (const Case &c : cases) {
    toolsRun.clear();
    EXPECT_EQ(win3dShortcut(c.key), c.used) << std::hex << c.key;
    // The whole record is compared, so a tool run twice, or a second tool run along with the right
    // one, fails as well.
    EXPECT_EQ(toolsRun, c.tool < 0 ? std::vector<int>{} : std::vector<int>{c.tool}) << std::hex << c.key;
  }
  // With the ten tools of the 2D points, Command+P (tool 10) is not used.
  edit3d.shapeClosed = 1;
  // On a closed shape this toolbox has ten tools, numbered 0 to 9. Command+O is tool 9 and still
  // runs; the next letter would be tool 10, past the end, and must be left unused.
  apply(actionShapePointSelect);
  toolsRun.clear();
  EXPECT_EQ(win3dShortcut(0xFE00 + 'p'), 0);
  EXPECT_EQ(win3dShortcut(0xFE00 + 'o'), 1);
  EXPECT_EQ(toolsRun, std::vector<int>{9});
}

TEST_F(ActionSwitchTest, FunctionKeysChangeTheToolboxOnlyFromTheirSelectionKinds) {
  // Each key is tried twice, once from a kind it accepts and once from one it does not. From the
  // object kind grKeyF1 + 4 goes to the vertex tools, tab 0; from the vertex kind it changes
  // nothing and the light toolbox, tab 7, stays.
  struct Case {
    int key, kind, action, tab;  // the action and current tab after the key, from actionLightSelect
  } cases[] = {
      {grKeyF1 + 4, selKindObject, actionVertexSelect, 0}, {grKeyF1 + 4, selKindVertex, actionLightSelect, 7},
      {grKeyF1 + 5, selKindVertex, actionEdgeSelect, 1},   {grKeyF1 + 5, selKindEdge, actionLightSelect, 7},
      {grKeyF1 + 6, selKindEdge, actionFaceSelect, 2},     {grKeyF1 + 6, selKindFace, actionLightSelect, 7},
      {grKeyF1 + 7, selKindCamera, actionObjSelect, 3},    {grKeyF1 + 7, selKindShape, actionLightSelect, 7},
      {grKeyF1 + 8, selKindBone, actionToolSelect, 4},     {grKeyF1 + 8, selKindBlob, actionLightSelect, 7},
  };
  for (const Case &c : cases) {
    apply(actionLightSelect);
    // The kind is written directly, without a switch, so the toolbox on show stays that of the
    // lights and only the kind can decide the outcome. The key counts as used even when it changes
    // nothing.
    edit3d.selectKind = (edit3dSelectKind)c.kind;
    EXPECT_EQ(win3dShortcut(c.key), 1);
    EXPECT_EQ(edit3d.action, c.action) << std::hex << c.key << " from kind " << std::dec << c.kind;
    EXPECT_EQ(win3d.toolBox.selected, c.tab) << std::hex << c.key << " from kind " << std::dec << c.kind;
  }
}

namespace {

// Looks for the view's own address in the window's object list; the cast only drops the const that
// the list function does not take.
bool registered(const grUserDef &view) { return elemInList(&win3d.window.objects, (void *)&view); }

}  // namespace

TEST(ViewLayouts, RegisterExactlyTheViewsShown) {
  struct Case {
    int (*command)(grObjDef *);
    int views, layout;
  } cases[] = {
      {modeler1ViewCallback, 1, 0},     {modeler2VertViewCallback, 2, 1},  {modeler2HorizViewCallback, 2, 2},
      {modeler3VertViewCallback, 3, 3}, {modeler3HorizViewCallback, 3, 4}, {modeler4ViewCallback, 4, 5},
      {modeler4StdViewCallback, 4, 5},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.command(nullptr), 1);
    EXPECT_EQ(win3d.nbViews, c.views);
    EXPECT_EQ(win3d.layout, c.layout);
    for (int v = 0; v < 4; v++) EXPECT_EQ(registered(win3d.views[v]), v < c.views) << "view " << v + 1;
    // Eleven objects besides the views stay in the window. Counting them catches a view registered
    // twice, which the search by address alone would not notice.
    EXPECT_EQ(nbElem(win3d.window.objects), 11 + c.views);
  }
}

TEST(ViewLayouts, FourStandardViewsAreFrontSideTopAndTheCameraOnTheDiagonal) {
  ed3dDrawDef *draws[4];
  for (int v = 0; v < 4; v++) draws[v] = (ed3dDrawDef *)win3d.views[v].data;
  // These fields are set to something other than the expected result first, so the checks pass
  // only if the command really writes them.
  draws[0]->worldToView.m[0][0] = 0.5f;
  draws[1]->drawType = ED3D_PHONG;
  draws[3]->isoView = 1;
  draws[0]->lightAtUser = 1;
  draws[3]->lightAtUser = 0;
  modeler4StdViewCallback(nullptr);
  // Each row gives one view coordinate from world x, y, z and a shift. The world point (10, 20,
  // 30) becomes (10, 20, 180) in the first view, (30, 20, 160) in the second and (10, 30, 170) in
  // the third: the axis looked along ends up in the depth, 150 away.
  const float rows[3][3][4] = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 150}},
                               {{0, 0, 1, 0}, {0, 1, 0, 0}, {1, 0, 0, 150}},
                               {{1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 150}}};
  for (int v = 0; v < 3; v++) {
    for (int r = 0; r < 3; r++)
      for (int c = 0; c < 4; c++) EXPECT_FLOAT_EQ(draws[v]->worldToView.m[r][c], rows[v][r][c]) << v << r << c;
    EXPECT_EQ(draws[v]->drawType, ED3D_WIRE_ALL);
    EXPECT_EQ(draws[v]->isoView, 1);
    EXPECT_EQ(draws[v]->lightAtUser, 0);
  }
  EXPECT_EQ(draws[3]->drawType, ED3D_FLAT);
  EXPECT_EQ(draws[3]->isoView, 0);
  EXPECT_EQ(draws[3]->lightAtUser, 1);
  const vector3d &p = edit3d.viewCamera.position.local;
  // 86.6 is 150 divided by the square root of 3, so the camera on the diagonal is as far from the
  // origin as the 150 used in the other three views.
  EXPECT_NEAR(p.x, -86.6, 0.01);
  EXPECT_NEAR(p.y, -86.6, 0.01);
  EXPECT_NEAR(p.z, -86.6, 0.01);

  // Asked to leave the lights, the standard orientations do.
  draws[0]->lightAtUser = 1;
  draws[3]->lightAtUser = 0;
  // The two flags were just set to the opposite of what the command above left, so with 0 as the
  // second argument any write to them would be seen.
  win3dStandardViews(ED3D_FLAT, 0);
  EXPECT_EQ(draws[0]->lightAtUser, 1);
  EXPECT_EQ(draws[3]->lightAtUser, 0);
}

// A tool's key is the stem of its setting names: "cubeTool" leads to cubeToolBmp for the image,
// cubeToolBmpTransp for the transparent colour and cubeToolTip for the tip. Pixels of the
// transparent colour become -1, the others keep their value. A tool with a null key keeps what its
// table says.
TEST(ToolTables, SettingsGiveIconsTransparentColoursAndTips) {
  rasterDef *image = newRaster(4, 4, 0x00FF00);
  image->pixels[5] = 0x123456;
  edit3dResource = newResourceTable(512);
  resourceTableAddElem(edit3dResource, newRasterResource("cubeToolBmp", image));
  resourceTableAddElem(edit3dResource, newStringResource("cubeToolBmpTransp", "0x00FF00"));
  resourceTableAddElem(edit3dResource, newStringResource("cubeToolTip", "Add a box"));
  resourceTableAddElem(edit3dResource, newStringResource("gridToolTip", "Add a grid"));
  freeRaster(image);
  // An empty raster is enough, since only its address is compared.
  rasterDef builtIn = {0, 0, nullptr};
  toolFuncDef table[3] = {{"Cube", nullptr, nullptr, "built-in tip", "cubeTool"},
                          {"Grid", &builtIn, nullptr, "built-in tip", "gridTool"},
                          {"Free", nullptr, nullptr, "no key", nullptr}};
  EXPECT_EQ(modelerInitTools(3, table), 3);
  ASSERT_NE(table[0].icon, nullptr);
  EXPECT_EQ(table[0].icon->pixels[0], -1);
  EXPECT_EQ(table[0].icon->pixels[5], 0x123456);
  EXPECT_STREQ(table[0].tip, "Add a box");
  EXPECT_EQ(table[1].icon, &builtIn);  // no image setting: the built-in icon stays
  EXPECT_STREQ(table[1].tip, "Add a grid");
  EXPECT_STREQ(table[2].tip, "no key");
  freeResourceTable(edit3dResource);
  // The resource table is global, so the pointer is cleared once the table is freed; later tests
  // must not find it.
  edit3dResource = nullptr;
}

TEST(Texts, TipsAndInfoAreBoundedToTheirBuffersAndNullKeepsTheInfo) {
  // Longer than either buffer, so both texts have to be cut. The expected length is the buffer
  // size less one, which leaves room for the closing zero.
  std::string longText(2000, 't');
  toolGrpItemDef item = {};
  item.tip = longText.c_str();
  win3dToolDisplayTips(&item);
  EXPECT_EQ(strlen(win3d.message), (size_t)WIN3D_MESSAGE_SIZE - 1);
  // Null means different things for the two texts: a tool without a tip empties the message line,
  // while a null information text leaves the old one standing.
  item.tip = nullptr;
  win3dToolDisplayTips(&item);
  EXPECT_STREQ(win3d.message, "");

  modeler3dEdit(0, longText.c_str());
  EXPECT_EQ(strlen(win3d.info), (size_t)WIN3D_INFO_SIZE - 1);
  modeler3dEdit(1, "Box 000");
  modeler3dEdit(1, nullptr);
  EXPECT_STREQ(win3d.info, "Box 000");
}

// A pixel of a built-in cursor: clear, or drawn black or white. Both bytes
// of a row count, up to the last column.
TEST(Cursors, BuiltInPicturesAreClearAroundTheirStrokes) {
  enum Look { clear, black, white };
  const struct {
    modelerCursorId id;
    int col, row;
    Look look;
  } pixels[] = {{cursorDefault, 0, 0, white},  {cursorDefault, 1, 2, black}, {cursorDefault, 15, 0, clear},
                {cursorDefault, 6, 15, white}, {cursorView, 7, 7, clear},    {cursorView, 8, 7, black},
                {cursorView, 15, 7, clear},    {cursorMove, 15, 6, white},   {cursorRotate, 15, 5, white},
                {cursorScale, 14, 12, black},  {cursorScale, 15, 15, clear}};
  for (const auto &p : pixels) {
    const cursorDef *c = modelerBuiltinCursor(p.id);
    ASSERT_NE(c, nullptr);
    // Each row takes two bytes with the leftmost column in the highest bit. Column 14 of row 12 is
    // bit 0x80 >> 6 = 0x02 of byte 12 * 2 + 1 = 25.
    unsigned char bit = (unsigned char)(0x80 >> (p.col & 7));
    int at = p.row * 2 + p.col / 8;
    // The transparency bit is tested first: where it is set the pixel is clear whatever the image
    // holds. Elsewhere a set image bit means white and an unset one black.
    Look look = (c->transparency[at] & bit) ? clear : (c->image[at] & bit) ? white : black;
    EXPECT_EQ(look, p.look) << p.id << " at " << p.col << ", " << p.row;
  }
  EXPECT_EQ(modelerBuiltinCursor(cursorDefault)->hotX, 0);
  EXPECT_EQ(modelerBuiltinCursor(cursorView)->hotY, 7);
}
