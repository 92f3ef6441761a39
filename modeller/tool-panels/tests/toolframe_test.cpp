// The tool frame: panels built from tables of cells (geometry after the
// fitting, the one- and two-column rules, a second build reusing the first),
// their release, the tool-table registry and the settings that replace
// icons, transparent colours and tips (a "modeler.rc" written for the test),
// and the clean-up registry of interactive actions. The tracked allocator's
// report at the end catches a child array built twice or never freed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bmp.h"
#include "edit3d.h"
#include "grbutton.h"
#include "grcombo.h"
#include "grinput.h"
#include "grradio.h"
#include "grstatic.h"
#include "rc.h"
#include "scenetest.h"
#include "tempdir.h"
#include "toolframe.h"
#include "zkbe_main.h"
#include "zkmem.h"

// The tools link the views and so the port layer, whose logic entry is the
// program's; these tests never start the port.
int mainApp(int, char **) { return 0; }

namespace {

// A parameter area of a given width for one test, with the fixed font's
// metrics of a started port (so that prompts have a width); the panels it
// held are released at the end.
class ScopedArea {
 public:
  explicit ScopedArea(int width) : charWidth_(charWidth), lineHeight_(lineHeight) {
    charWidth = 7;
    lineHeight = 16;
    saved_ = params;
    area_.type = grContainer;
    area_.width = width;
    area_.height = 400;
    params = &area_;
  }
  ~ScopedArea() {
    containerRemoveAll(&area_);
    params = saved_;
    charWidth = charWidth_;
    lineHeight = lineHeight_;
  }
  containerDef area_{};

 private:
  containerDef *saved_;
  int charWidth_, lineHeight_;
};

int pressed(grObjDef *) { return 1; }

// A panel of two columns: prompts on the left (one empty row), inputs
// and a button on the right.
struct TwoColumnPanel {
  paramsPanelDef panel{};
  promptDef longPrompt{}, shortPrompt{};
  ffvalInputDef x{};
  intInputDef n{};
  buttonDef go{};
  void build() {
    const paramsCellDef cells[] = {
        paramsPromptCell(&longPrompt, "a long prompt :"),
        paramsCellMin(paramsCellStep(paramsFloatCell(&x, 0, 100, 20, pressed), 2.0f), 0.0f),
        paramsPromptCell(&shortPrompt, "n :"),
        paramsCellMax(paramsIntCell(&n, 1, "7", 80, 16, pressed), 1024),
        paramsEmptyCell(),
        paramsEmptyCell(),
        paramsEmptyCell(),
        paramsButtonCell(&go, "Go", 60, 20, pressed),
    };
    paramsPanelBuild(&panel, "Two", 2, 4, cells);
  }
};

int promptWidth(const char *text) {
  int w, h;
  stringSize(text, &w, &h);
  return w;
}

}  // namespace

TEST(TypedNumbers, ATypedFloatIsTheNumberItBeginsWithOrZeroWhenNoFloatHoldsIt) {
  const struct {
    const char *text;
    float value;
  } cases[] = {{"1.5", 1.5f}, {"1abc", 1},  {"-2", -2}, {"abc", 0}, {"", 0},         {nullptr, 0},
               {"1e40", 0},   {"-1e39", 0}, {"inf", 0}, {"nan", 0}, {"3e38", 3e38f}, {"-3e38", -3e38f}};
  for (const auto &c : cases) EXPECT_EQ(toolTypedFloat(c.text), c.value) << (c.text ? c.text : "null");
}

TEST(PanelBuilder, BuildsTheHeadGridAndCellsOfTheTable) {
  ScopedArea area(200);
  TwoColumnPanel p;
  p.build();
  ASSERT_EQ(p.panel.built, 1);
  EXPECT_STREQ(p.panel.drop.title, "Two");
  EXPECT_EQ(p.panel.drop.open, 1);
  EXPECT_EQ(p.panel.drop.titleHeight, 15);
  EXPECT_EQ(p.panel.drop.width, 175);
  EXPECT_EQ(p.panel.drop.x, 5);
  EXPECT_EQ(p.panel.grid.hGap, 3);
  EXPECT_EQ(p.panel.grid.vGap, 3);
  // rows x columns cells in row order, empty cells null, one null beyond
  grObjDef *const expected[9] = {&p.longPrompt, &p.x, &p.shortPrompt, &p.n, nullptr, nullptr, nullptr, &p.go, nullptr};
  for (int i = 0; i < 9; i++) EXPECT_EQ(p.panel.children[i], expected[i]) << i;
  EXPECT_EQ(p.panel.grid.cells, p.panel.children);
  // slots, kinds and the attributes of the notation
  EXPECT_EQ(p.panel.fields[0], &p.x);
  EXPECT_EQ(p.panel.fields[1], &p.n);
  EXPECT_EQ(p.x.type, grFfvalInput);
  EXPECT_FLOAT_EQ(p.x.step, 2.0f);
  EXPECT_EQ(p.x.flags, (unsigned)GR_INPUT_MIN);
  EXPECT_EQ(p.n.flags, (unsigned)GR_INPUT_MAX);
  EXPECT_EQ(p.n.max, 1024);
  EXPECT_STREQ(p.n.text, "7");
  EXPECT_EQ(p.n.editable, 1);
  EXPECT_EQ(p.go.callback, pressed);
  EXPECT_STREQ(p.go.text, "Go");
  EXPECT_EQ(p.longPrompt.width, promptWidth("a long prompt :"));
  // before the fitting, the build-time sizes give the geometry; the first
  // row starts at the grid's corner inside the head
  EXPECT_EQ(p.longPrompt.x, 5);
  EXPECT_EQ(p.longPrompt.y, 5);
  EXPECT_EQ(p.x.width, 100);
  EXPECT_EQ(p.x.x, 5 + promptWidth("a long prompt :") + 3);
  paramsPanelFree(&p.panel);
}

TEST(PanelBuilder, FittingFollowsTheOneAndTwoColumnRules) {
  ScopedArea area(300);
  TwoColumnPanel two;
  two.build();
  paramsPanelDef one{};
  promptDef label{};
  inputDef shown{};
  ffvalInputDef value{};
  comboDef kind{};
  radioDef closed{};
  const paramsCellDef cells[] = {paramsPromptCell(&label, "thickness :"), paramsDisplayCell(&shown, 0, 40, 20),
                                 paramsFloatCell(&value, 1, 100, 20, pressed),
                                 paramsComboCell(&kind, 2, 50, 20, pressed),
                                 paramsCheckCell(&closed, 3, "closed", 70, 20, pressed)};
  paramsPanelBuild(&one, "One", 1, 5, cells);
  // two columns with prompts on both sides: each input loses the widest
  // prompt of the other column
  paramsPanelDef mixed{};
  promptDef shortLeft{}, longRight{};
  ffvalInputDef right{};
  intInputDef left{};
  const paramsCellDef mixedCells[] = {paramsPromptCell(&shortLeft, "w :"), paramsFloatCell(&right, 0, 100, 20, pressed),
                                      paramsIntCell(&left, 1, "0", 80, 20, pressed),
                                      paramsPromptCell(&longRight, "a much longer prompt")};
  paramsPanelBuild(&mixed, "Mixed", 2, 2, mixedCells);
  // three columns keep the build-time sizes
  paramsPanelDef three{};
  promptDef axis{};
  ffvalInputDef a{}, b{};
  const paramsCellDef threeCells[] = {paramsPromptCell(&axis, "x :"), paramsFloatCell(&a, 0, 40, 20, pressed),
                                      paramsFloatCell(&b, 1, 45, 18, pressed)};
  paramsPanelBuild(&three, "Three", 3, 1, threeCells);
  // one column opened by an input, with an empty row below it
  paramsPanelDef inputFirst{};
  ffvalInputDef top{};
  promptDef under{};
  const paramsCellDef inputFirstCells[] = {paramsFloatCell(&top, 0, 60, 20, pressed), paramsEmptyCell(),
                                           paramsPromptCell(&under, "below")};
  paramsPanelBuild(&inputFirst, "Input first", 1, 3, inputFirstCells);
  // two columns of inputs only: nothing is taken from either side
  paramsPanelDef inputs{};
  ffvalInputDef leftInput{}, rightInput{};
  const paramsCellDef inputsCells[] = {paramsFloatCell(&leftInput, 0, 60, 20, pressed),
                                       paramsFloatCell(&rightInput, 1, 70, 20, pressed)};
  paramsPanelBuild(&inputs, "Inputs", 2, 1, inputsCells);
  containerAdd(&area.area_, &inputFirst.drop);
  containerAdd(&area.area_, &inputs.drop);
  containerAdd(&area.area_, &two.panel.drop);
  containerAdd(&area.area_, &one.drop);
  containerAdd(&area.area_, &mixed.drop);
  containerAdd(&area.area_, &three.drop);
  paramsLayout(&area.area_);

  const int grid = 300 - 25 - 10;
  // one column: every input is as wide as the grid and 16 high; prompts keep their size
  EXPECT_EQ(one.drop.width, 275);
  EXPECT_EQ(shown.width, grid);
  EXPECT_EQ(value.width, grid);
  EXPECT_EQ(value.height, 16);
  EXPECT_EQ(label.width, promptWidth("thickness :"));
  EXPECT_EQ(value.y, shown.y + 16 + 3);
  EXPECT_EQ(kind.width, grid);  // a combo box is stretched like the inputs
  EXPECT_EQ(kind.height, 16);
  EXPECT_EQ(closed.width, 70);  // a check box is not
  EXPECT_EQ(closed.height, 20);
  // two columns: the grid less the other column's widest prompt and the spacing
  const int prompt = promptWidth("a long prompt :");
  EXPECT_EQ(two.x.width, grid - prompt - 3);
  EXPECT_EQ(two.n.width, grid - prompt - 3);
  EXPECT_EQ(two.x.height, 16);
  // the button's column holds no prompt: nothing is taken from the other side
  // but the prompts', so it is as wide as the inputs above it
  EXPECT_EQ(two.go.width, grid - prompt - 3);
  // geometry: the input column starts after the prompt column; an empty row adds nothing
  EXPECT_EQ(two.x.x, 5 + prompt + 3);
  EXPECT_EQ(two.n.y, two.x.y + 16 + 3);
  EXPECT_EQ(two.go.y, two.n.y + 16 + 3);
  // the open panel reaches the grid's bottom: the last row and its spacing
  EXPECT_EQ(two.panel.drop.panelHeight, 15 + two.go.y + 16 + 3);
  EXPECT_EQ(right.width, grid - promptWidth("w :") - 3);
  EXPECT_EQ(left.width, grid - promptWidth("a much longer prompt") - 3);
  EXPECT_EQ(a.width, 40);
  EXPECT_EQ(b.width, 45);
  EXPECT_EQ(b.height, 18);
  EXPECT_EQ(top.width, grid);
  EXPECT_EQ(leftInput.width, grid - 3);
  EXPECT_EQ(rightInput.width, grid - 3);
  paramsPanelFree(&inputFirst);
  paramsPanelFree(&inputs);
  paramsPanelFree(&two.panel);
  paramsPanelFree(&one);
  paramsPanelFree(&mixed);
  paramsPanelFree(&three);
}

TEST(PanelBuilder, BuildsGridsUpToTheToolkitsLimitOfRowsAndColumns) {
  ScopedArea area(200);
  static promptDef prompt;
  const struct {
    int columns, rows, built;
  } cases[] = {{1, GRID_MAX_CELLS, 1}, {1, GRID_MAX_CELLS + 1, 0}, {GRID_MAX_CELLS, 1, 1}, {GRID_MAX_CELLS + 1, 1, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.columns << " x " << c.rows);
    std::vector<paramsCellDef> cells(c.columns * c.rows, paramsEmptyCell());
    cells.back() = paramsPromptCell(&prompt, "last");
    paramsPanelDef panel{};
    paramsPanelBuild(&panel, "Big", c.columns, c.rows, cells.data());
    EXPECT_EQ(panel.built, c.built);
    if (c.built) {
      EXPECT_EQ(panel.children[c.columns * c.rows - 1], &prompt);
    }
    paramsPanelFree(&panel);
  }
}

TEST(PanelBuilder, ASecondBuildReusesThePanelAndItsState) {
  ScopedArea area(200);
  TwoColumnPanel p;
  p.build();
  grObjDef **children = p.panel.children;
  p.panel.drop.open = 0;  // closed by the user
  snprintf(p.n.text, sizeof p.n.text, "%s", "12");
  p.build();
  EXPECT_EQ(p.panel.children, children);
  EXPECT_EQ(p.panel.drop.open, 0);
  EXPECT_STREQ(p.n.text, "12");
  // the release keeps the built flag: nothing builds the panel again
  paramsPanelFree(&p.panel);
  EXPECT_EQ(p.panel.children, nullptr);
  EXPECT_EQ(p.panel.drop.objects, nullptr);
  EXPECT_EQ(p.panel.built, 1);
  paramsPanelFree(&p.panel);
  p.build();
  EXPECT_EQ(p.panel.children, nullptr);
}

TEST(PanelTable, RegisteredPanelsAreBuiltOnFirstUse) {
  static paramsPanelDef panel;
  static promptDef prompt;
  static int builds;
  paramsPanelRowDef saved = paramsPanels[pnSds];
  builds = 0;
  auto init = [] {
    builds++;
    const paramsCellDef cells[] = {paramsPromptCell(&prompt, "x")};
    paramsPanelBuild(&panel, "SdS", 1, 1, cells);
  };
  EXPECT_EQ(paramsGetPanel(pnSds), saved.panel ? saved.panel : nullptr);
  EXPECT_EQ(paramsRegisterPanel(pnCount, &panel, init, nullptr), 0);
  ASSERT_EQ(paramsRegisterPanel(pnSds, &panel, init, nullptr), 1);
  EXPECT_EQ(paramsGetPanel(pnSds), &panel);
  EXPECT_EQ(paramsGetPanel(pnSds), &panel);
  EXPECT_EQ(builds, 1);
  paramsPanelFree(&panel);
  paramsPanels[pnSds] = saved;
}

TEST(ToolTableRegistry, TakesATableOfItsListedCountOnly) {
  toolTableDef saved = toolTables[toolsView3d];
  toolFuncDef table[7] = {};
  EXPECT_EQ(modelerRegisterToolTable(toolsView3d, table, 6), 0);
  EXPECT_EQ(modelerRegisterToolTable(toolsCount, table, 7), 0);
  EXPECT_EQ(modelerRegisterToolTable(toolsView3d, table, 7), 1);
  EXPECT_EQ(toolTables[toolsView3d].table, table);
  toolTables[toolsView3d] = saved;
}

// "modeler.rc" in a folder of its own, with an icon beside it.
class SettingsFile {
 public:
  explicit SettingsFile(const std::string &lines) {
    rasterDef *icon = newRaster(2, 2, 0x0000FF);
    icon->pixels[1] = 0x000000;
    icon->pixels[2] = 0x000007;
    icon->pixels[3] = 0x00FF09;
    writeBmpFile(icon, dir_.file("zoom.bmp").c_str());
    freeRaster(icon);
    testsupport::writeFile(dir_.file("modeler.rc"), lines);
    saved_ = edit3dResource;
    edit3dResource = loadResourceTableFile(dir_.file("modeler.rc").c_str(), 64);
  }
  ~SettingsFile() {
    freeResourceTable(edit3dResource);
    edit3dResource = saved_;
  }

 private:
  testsupport::TempDir dir_;
  resourceTableDef *saved_;
};

TEST(ToolSettings, ReplaceOneIconItsTransparentColourAndOneTip) {
  // the icon's pixels: 0x0000FF, black, 0x000007, 0x00FF09
  const int pixels[4] = {0x0000FF, 0, 7, 0x00FF09};
  const struct {
    const char *transparency;
    int pixel;  // the one that turns transparent
  } cases[] = {{"255", 0}, {"0xff", 0}, {"0xFF", 0}, {"0", 1}, {"7", 2}, {"65289", 3}, {"0x00ff09", 3}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.transparency);
    SettingsFile rc(std::string("viewZoomBmp i= zoom.bmp\nviewZoomBmpTransp s= ") + c.transparency +
                    "\nviewPanTip s= Move the view\nplainTip s= never read\n");
    rasterDef builtIn = {1, 1, nullptr};
    toolFuncDef table[3] = {{nullptr, &builtIn, nullptr, "Zoom", "viewZoom"},
                            {nullptr, &builtIn, nullptr, "Pan view", "viewPan"},
                            {"Cx", nullptr, nullptr, "plain", nullptr}};
    EXPECT_EQ(modelerInitTools(3, table), 3);
    ASSERT_NE(table[0].icon, &builtIn);
    ASSERT_EQ(table[0].icon->width, 2);
    for (int i = 0; i < 4; i++)  // the named colour became transparent, no other
      EXPECT_EQ(table[0].icon->pixels[i], i == c.pixel ? -1 : pixels[i]) << i;
    EXPECT_STREQ(table[0].tip, "Zoom");
    EXPECT_EQ(table[1].icon, &builtIn);
    EXPECT_STREQ(table[1].tip, "Move the view");
    EXPECT_STREQ(table[2].tip, "plain");  // no key: never looked up
  }
}

TEST(ToolSettings, AnIconSettingWithoutImageKeepsTheIconButNotTheTip) {
  SettingsFile rc("viewZoomBmp i= missing.bmp\nviewZoomBmpTransp s= 0\nviewZoomTip s= Closer\n");
  rasterDef builtIn = {1, 1, nullptr};
  toolFuncDef table[1] = {{nullptr, &builtIn, nullptr, "Zoom", "viewZoom"}};
  modelerInitTools(1, table);
  EXPECT_EQ(table[0].icon, &builtIn);
  EXPECT_STREQ(table[0].tip, "Closer");
}

TEST(ToolSettings, ToolsWithoutIconOrLabelAreLabelledByTheirTip) {
  SettingsFile rc("viewPanTip s= Move the view\n");
  rasterDef builtIn = {1, 1, nullptr};
  toolFuncDef table[] = {
      {nullptr, nullptr, pressed, "Zoom", "viewZoom"},
      {nullptr, nullptr, pressed, "Pan view", "viewPan"},               // the tip of the settings
      {nullptr, nullptr, pressed, "Rotate view right/left", "viewRL"},  // three initials at most
      {"Cx", nullptr, pressed, "Cut x", "cutX"},                        // its own label
      {nullptr, &builtIn, pressed, "Icon", "withIcon"},                 // its icon
      {nullptr, nullptr, nullptr, "Spacer", "blank"},                   // a spacer stays one
      {nullptr, nullptr, pressed, "Unkeyed", nullptr},
      {"+", nullptr, pressed, "Add", "add"},  // a label of one character is a label
  };
  const char *const labels[] = {"Zo", "MTV", "RVR", "Cx", nullptr, nullptr, nullptr, "+"};
  modelerInitTools(8, table);
  for (int i = 0; i < 8; i++) {
    if (labels[i])
      EXPECT_STREQ(table[i].label, labels[i]) << i;
    else
      EXPECT_EQ(table[i].label, nullptr) << i;
  }
}

TEST(CleanUpRegistry, RunsThePreviousCleanUpOnlyWhenTheActionChanges) {
  static int runs;
  runs = 0;
  edit3dDef saved = edit3d;
  edit3d.allocatedSet = 0;
  edit3d.action = actionObjSelect;
  win3dSetAllocatedAction(actionFaceSmall, [] { runs++; });
  edit3d.action = actionFaceSmall;
  win3dSetAllocatedAction(actionFaceSmall, [] { runs += 100; });  // started again in its own action
  win3dFreeAllocatedAction();                                     // the action stays
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(edit3d.allocatedSet, 1);
  edit3d.action = actionFaceSelect;
  win3dFreeAllocatedAction();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(edit3d.allocatedSet, 0);
  EXPECT_EQ(win3dFreedAction(), actionFaceSmall) << "the view tools' Ok asks which tool was cleaned up";
  // Registering for another action runs the clean-up registered before.
  win3dSetAllocatedAction(actionFaceExtrude, [] { runs += 10; });
  win3dSetAllocatedAction(actionFaceScale, [] { runs += 1000; });
  EXPECT_EQ(runs, 11);
  EXPECT_EQ(edit3d.allocatedAction, actionFaceScale);
  // A tool that registers no routine has nothing to run, when another
  // registers or when its action is left.
  win3dSetAllocatedAction(actionFaceExtrude, nullptr);
  win3dSetAllocatedAction(actionFaceRotate, nullptr);
  EXPECT_EQ(runs, 1011);
  edit3d.action = actionObjSelect;
  win3dFreeAllocatedAction();
  EXPECT_EQ(edit3d.allocatedSet, 0);
  edit3d = saved;
}
