// The procedural-texture windows through the real port layer, headless,
// driven by injected clicks and keys: the generator window shows a sample
// of the marble generator, redraws it after a parameter changes and gives
// the density typed with "Ok"; the parameter dialog's layout, its size for
// each kind of row, and "Cancel" keeping the edits it saw; the procedural
// texture of a material chosen from the scene's generators and edited
// again. Pictures are saved beside the test.
#include <gtest/gtest.h>

#include <Keymap.h>
#include <TestKit.h>
#include <Window.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "3dtxtgen.h"
#include "3dtxtgenw.h"
#include "edit3d.h"
#include "fixed.h"
#include "grbutton.h"
#include "grcombo.h"
#include "grstatic.h"
#include "livetest.h"
#include "porttest.h"
#include "texelem.h"
#include "zoom.h"
#include "zkbe_main.h"

using namespace livetest;

namespace {

// Clicks into a field and replaces its text, then Enter.
void typeInto(BWindow *w, BPoint field, const char *text) {
  clickAt(w, field);
  test_kit::TypeKey(w, server::kRawEnd);
  for (int k = 0; k < 12; k++) test_kit::TypeKey(w, server::kRawBackspace);
  test_kit::TypeText(w, text);
  test_kit::TypeKey(w, server::kRawEnter);
  EXPECT_TRUE(test_kit::WaitUntilIdle());
}

// The marble generator's rows below the sample: palette (two rows), three
// floats, the axis choice of three options.
const int kRows = 140;
const int kAxisRow = kRows + 56 + 84;
const int kOkRow = kAxisRow + 84 + 10;

TEST(GeneratorWindowLive, TheSampleFollowsTheParametersAndOkGivesTheDensityTyped) {
  initFixed();
  textureGenDispDef *marble = newMarbleTextureGen();
  textureGenDispDef *copy = textureGenDispDup(marble);
  float density = -1;
  int labelColumn = 0;
  porttest::runPort([&] { density = textureGenValueWindow(copy, 0); },
                    [&] {
                      BWindow *w = dialog("Marble Texture");
                      ASSERT_NE(w, nullptr);
                      labelColumn = displayValueWindowWidth - 125 - 136;
                      test_kit::Capture before = shown(w);
                      EXPECT_FALSE(anyIn(before, 20, 30, 119, 129, 0x000000) &&
                                   countIn(before, 20, 30, 119, 129, 0x000000) == 100 * 100)
                          << "the sample is drawn at once";
                      int nearWhite = 0;
                      for (int y = 30; y <= 129; y++)
                        for (int x = 20; x <= 119; x++) nearWhite += (at(before, x, y) & 0xF0F0F0) == 0xF0F0F0;
                      EXPECT_GT(nearWhite, 0) << "white stone";
                      // the sample at density 10 through the filtered zoom to 100 x 100
                      rasterDef *sample = genTexture3dSample(10, genTextureMarble, copy->params);
                      rasterDef *expected = zoomRaster(sample, 100, 100);
                      int differing = 0;
                      for (int y = 0; y < 100; y++)
                        for (int x = 0; x < 100; x++)
                          differing += at(before, 20 + x, 30 + y) != (uint32)(expected->pixels[y * 100 + x] & 0xFFFFFF);
                      EXPECT_EQ(differing, 0);
                      freeRaster(expected);
                      freeRaster(sample);
                      savePicture(w, "generator_window.png");
                      // density 0 shows 10; typing it alone does not redraw the sample
                      typeInto(w, BPoint(170, 59), "25");
                      EXPECT_EQ(changedIn(before, shown(w), 20, 30, 119, 129), 0);
                      // choosing the axis "y" redraws it with the new density
                      clickAt(w, BPoint(labelColumn + 7, kAxisRow + 28 + 9));
                      test_kit::Capture after = shown(w);
                      EXPECT_GT(changedIn(before, after, 20, 30, 119, 129), 1000);
                      savePicture(w, "generator_window_axis_y.png");
                      clickAt(w, BPoint(45, kOkRow + 10));  // "Ok"
                    });
  EXPECT_EQ(density, 25.0f);
  EXPECT_EQ(copy->params->values[4].intValue, 1) << "the list was edited in place";
  EXPECT_EQ(marble->params->values[4].intValue, 0);
  freeTextureGenDisp(copy);
  freeTextureGenDisp(marble);
}

TEST(ParameterDialogLive, RowsFollowTheValuesAndCancelKeepsTheEditsItSaw) {
  valueStructDef *list = newValueStruct("Params");
  displayValueDef *choice = valueStructAdd(list, VALUE_CHOICE, "Choice");
  for (const char *o : {"a", "b", "c"}) displayValueAddOption(choice, o);
  valueStructAdd(list, VALUE_FLOAT, "Float")->floatValue = 1.5f;
  static int calls;
  calls = 0;
  int result = -1, width = 0, height = 0, column = 0;
  porttest::runPort(
      [&] {
        int w = 0, h = 0;
        stringSize("Choice", &w, &h);
        column = w + 20;
        result = displayValueWindow("Params", list, NULL, [](valueStructDef *) { calls++; });
      },
      [&] {
        BWindow *w = dialog("Params");
        ASSERT_NE(w, nullptr);
        width = displayValueWindowWidth;
        height = displayValueWindowHeight;
        savePicture(w, "parameter_dialog.png");
        // the float's row lies 84 below the choice's three options
        typeInto(w, BPoint(column + 40, 10 + 84 + 9), "4.25");
        clickAt(w, BPoint(135, 10 + 84 + 28 + 10 + 10));  // "Cancel"
      });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(height, 10 + 84 + 28 + 10 + 25);
  EXPECT_GE(width, column + 125);
  EXPECT_EQ(list->values[1].floatValue, 4.25f) << "Cancel does not restore";
  EXPECT_GE(calls, 2) << "once at opening and after the edit";
  freeValueStruct(list);
}

// The dialog's size follows its rows: 28 a value, a choice 28 an option
// (one row without options), a palette two rows and a vector three; 10
// above the first row (or 10 below the caller's widgets), 10 + 25 for the
// buttons. The width is the label column + 125, 136 more with a palette,
// or as far as the caller's widget reaching furthest reaches + 5. A list
// without values has a label column of 20.
struct Place {
  int x, y, width, height;
};

TEST(ParameterDialogLive, ItsSizeFollowsTheRowsOfEachKindAndTheCallersWidgets) {
  const Place sample = {20, 30, 300, 100};
  struct Case {
    std::vector<uint32_t> kinds;
    std::vector<Place> extra;
    int height, widthMore; /* widthMore: beyond the label column + 125 */
    int options = 3;       /* of each choice and combo */
    int reach = 0;         /* the width the caller's widgets set */
  } cases[] = {
      {{VALUE_FLOAT}, {}, 10 + 28 + 35, 0},
      {{VALUE_BOOL, VALUE_INT, VALUE_STRING, VALUE_COMBO, VALUE_COLOR}, {}, 10 + 5 * 28 + 35, 0},
      {{VALUE_CHOICE, VALUE_FLOAT}, {}, 10 + 84 + 28 + 35, 0},
      {{VALUE_CHOICE, VALUE_FLOAT}, {}, 10 + 28 + 28 + 35, 0, 0},
      {{VALUE_CHOICE, VALUE_FLOAT}, {}, 10 + 28 + 28 + 35, 0, 1},
      {{VALUE_FLOAT, VALUE_PALETTE}, {}, 10 + 28 + 56 + 35, 136},
      {{VALUE_MPALETTE}, {}, 10 + 56 + 35, 136},
      {{VALUE_VECTOR}, {}, 10 + 84 + 35, 0},
      {{}, {}, 10 + 35, 0},
      {{VALUE_FLOAT}, {sample}, 140 + 28 + 35, 0, 3, 20 + 300 + 5},
      /* a second widget, higher up, reaching one pixel short of the first, as far, or one further */
      {{VALUE_FLOAT}, {sample, {10, 5, 309, 20}}, 140 + 28 + 35, 0, 3, 325},
      {{VALUE_FLOAT}, {sample, {10, 5, 310, 20}}, 140 + 28 + 35, 0, 3, 325},
      {{VALUE_FLOAT}, {sample, {10, 5, 311, 20}}, 140 + 28 + 35, 0, 3, 326},
  };
  int column = 0;
  std::vector<std::pair<int, int>> sizes;
  static promptDef widgets[2];
  porttest::runPort(
      [&] {
        int w = 0, h = 0;
        stringSize("v", &w, &h);
        column = w + 20;
        for (const Case &c : cases) {
          valueStructDef *list = newValueStruct("Params");
          for (uint32_t kind : c.kinds) {
            displayValueDef *v = valueStructAdd(list, kind, "v");
            if (kind == VALUE_CHOICE || kind == VALUE_COMBO)
              for (int k = 0; k < c.options; k++) displayValueAddOption(v, std::string(1, (char)('a' + k)).c_str());
          }
          listDef *extra = NULL;
          for (size_t k = 0; k < c.extra.size(); k++) {
            const Place &at = c.extra[k];
            widgets[k] = promptDef();
            place(&widgets[k], nullptr, grPrompt, at.x, at.y, at.width, at.height);
            widgets[k].text = "sample";
            addElemAtEnd(&extra, &widgets[k]);
          }
          displayValueWindow("Params", list, extra, NULL);
          freeList(&extra);
          freeValueStruct(list);
        }
      },
      [&] {
        for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
          BWindow *w = dialog("Params");
          ASSERT_NE(w, nullptr);
          sizes.push_back({displayValueWindowWidth, displayValueWindowHeight});
          clickAt(w, BPoint(135, displayValueWindowHeight - 15)); /* "Cancel" */
        }
      });
  ASSERT_EQ(sizes.size(), sizeof cases / sizeof cases[0]);
  for (size_t i = 0; i < sizes.size(); i++) {
    const Case &c = cases[i];
    int labels = c.kinds.empty() ? 20 : column;
    EXPECT_EQ(sizes[i].second, c.height) << i;
    EXPECT_EQ(sizes[i].first, c.reach > 0 ? c.reach : labels + 125 + c.widthMore) << i;
  }
}

// Every value gets a label at (5, y + 1) that follows the window's height
// and, in the label column, its widget 120 wide (18 high, a choice 28 an
// option) that follows its width; both keep the value they edit, and the
// combo lists the value's options. "Ok" and "Cancel" stand 10 below the
// last row and follow the window's height as the labels do.
TEST(ParameterDialogLive, EachValuesWidgetStandsInTheLabelColumnAndKeepsItsValue) {
  struct Row {
    uint32_t kind;
    int type, y, height;
  } rows[] = {
      {VALUE_BOOL, grRadio, 10, 18},    {VALUE_INT, grIntInput, 38, 18},   {VALUE_FLOAT, grFfvalInput, 66, 18},
      {VALUE_STRING, grInput, 94, 18},  {VALUE_CHOICE, grOption, 122, 84}, {VALUE_COMBO, grCombo, 206, 18},
      {VALUE_COLOR, grButton, 234, 18},
  };
  valueStructDef *list = newValueStruct("Params");
  for (const Row &r : rows) {
    displayValueDef *v = valueStructAdd(list, r.kind, "v");
    if (r.kind == VALUE_CHOICE || r.kind == VALUE_COMBO)
      for (const char *o : {"a", "b", "c"}) displayValueAddOption(v, o);
  }
  // The widgets as the dialog opens: every object of the open window.
  static std::vector<grObjDef> made;
  static std::vector<std::string> comboItems;
  static std::vector<std::tuple<std::string, int, int>> buttons; /* text, y, resize */
  made.clear();
  comboItems.clear();
  buttons.clear();
  int column = 0;
  porttest::runPort(
      [&] {
        int w = 0, h = 0;
        stringSize("v", &w, &h);
        column = w + 20;
        displayValueWindow("Params", list, NULL, [](valueStructDef *) {
          if (!made.empty()) return;
          for (listDef *n = grWindowList; n; n = n->next)
            for (listDef *o = ((grWindowDef *)n->element)->objects; o; o = o->next) {
              const grObjDef *g = (const grObjDef *)o->element;
              made.push_back(*g);
              if (g->type == grCombo)
                for (const char **item = ((const comboDef *)g)->items; item && *item; item++)
                  comboItems.push_back(*item);
              if (g->type == grButton && ((const buttonDef *)g)->text)
                buttons.push_back({((const buttonDef *)g)->text, g->y, g->resize});
            }
        });
      },
      [&] {
        BWindow *w = dialog("Params");
        ASSERT_NE(w, nullptr);
        clickAt(w, BPoint(135, displayValueWindowHeight - 15)); /* "Cancel" */
      });
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; i++) {
    const Row &r = rows[i];
    const displayValueDef *v = &list->values[i];
    const grObjDef *label = nullptr, *widget = nullptr;
    for (const grObjDef &g : made) {
      if (g.ownerWord != v) continue;
      (g.type == grPrompt ? label : widget) = &g;
    }
    ASSERT_NE(label, nullptr) << i;
    ASSERT_NE(widget, nullptr) << i;
    EXPECT_EQ(std::vector<int>({label->x, label->y, label->resize}), std::vector<int>({5, r.y + 1, 2})) << i;
    EXPECT_EQ(std::vector<int>({widget->type, widget->x, widget->y, widget->width, widget->height, widget->resize}),
              std::vector<int>({r.type, column, r.y, 120, r.height, 1}))
        << i;
  }
  EXPECT_EQ(comboItems, std::vector<std::string>({"a", "b", "c"}));
  EXPECT_EQ(buttons, (std::vector<std::tuple<std::string, int, int>>({{"Cancel", 272, 2}, {"Ok", 272, 2}})));
  freeValueStruct(list);
}

// A row of the choice list window.
BPoint listRow(int r) { return BPoint(30, 13 + r * lineHeight + lineHeight / 2); }

TEST(MaterialProceduralLive, AChosenGeneratorBecomesTheMaterialsTextureAndCancelKeepsIt) {
  initFixed();
  edit3d.textureGens = newTextureGenArray();
  textureGenArrayAdd(edit3d.textureGens, newWoodTextureGen());
  textureGenArrayAdd(edit3d.textureGens, newMarbleTextureGen());
  rawMaterialDef material;
  memset(&material, 0, sizeof material);
  int first = -1, second = -1;
  porttest::runPort(
      [&] {
        first = materialProceduralEdit(&material);
        second = materialProceduralEdit(&material);
      },
      [&] {
        BWindow *list = dialog("Procedural textures");
        ASSERT_NE(list, nullptr);
        clickAt(list, listRow(1));
        clickAt(list, listRow(1));  // chosen by its second click
        BWindow *w = dialog("Marble Texture");
        ASSERT_NE(w, nullptr);
        typeInto(w, BPoint(170, 59), "12");
        clickAt(w, BPoint(45, kOkRow + 10));  // "Ok"
        w = dialog("Marble Texture");         // the second edit opens it directly
        ASSERT_NE(w, nullptr);
        clickAt(w, BPoint(135, kOkRow + 10));  // "Cancel"
      });
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  modelerMaterialDef *part = (modelerMaterialDef *)material.modelerMaterial;
  ASSERT_NE(part, nullptr);
  ASSERT_NE(part->textureGen, nullptr);
  EXPECT_STREQ(part->textureGen->name, "Marble Texture");
  EXPECT_NE(part->textureGen, edit3d.textureGens->records[1]) << "the material holds a copy";
  EXPECT_EQ(part->density, 12.0f);
  ASSERT_NE(part->preview, nullptr);
  EXPECT_EQ(part->preview->width, 50);
  freeTextureGenDisp(part->textureGen);
  freeModelerMaterial(part);
  freeTextureGenArray(edit3d.textureGens);
  edit3d.textureGens = NULL;
}

}  // namespace
