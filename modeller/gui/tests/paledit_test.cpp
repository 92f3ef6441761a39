// The palette editors and the Level dialog over the port in memory: the input is queued before the editor opens, probes
// queued between the events read its state while it runs.
#include "paledit.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "color.h"
#include "fakeport.h"
#include "graphobj.h"
#include "grbutton.h"
#include "grinput.h"
#include "grscroll.h"
#include "zkmem.h"

namespace {

// Where the editor's widgets are (the window is 528 x 265).
const int okX = 40, cancelX = 120, bottomY = 245;
const int addX = 279, delX = 418, refButtonY = 130;
const int rampX0 = 8, rampY0 = 13;  // inside the ramp's frame
const int boxRowY = 82;             // the middle of the boxes

struct Ref {
  int value, position;
  bool operator==(const Ref &o) const { return value == o.value && position == o.position; }
};

std::vector<Ref> refsOf(const paletteObjDef *p) {
  std::vector<Ref> refs;
  for (int i = 0; i < p->count; i++) refs.push_back({p->colors[i].color, p->colors[i].position});
  return refs;
}

std::vector<Ref> refsOf(const mPaletteObjDef *p) {
  std::vector<Ref> refs;
  for (int i = 0; i < p->count; i++) refs.push_back({p->levels[i].level, p->levels[i].position});
  return refs;
}

paletteObjDef *makePalette(const std::vector<Ref> &refs, int selected = 0) {
  paletteObjDef *p = newPaletteObj();
  gFree(p->colors);
  p->count = (int)refs.size();
  p->colors = (paletteColorDef *)gMalloc(p->count * (int)sizeof(paletteColorDef));
  for (int i = 0; i < p->count; i++) {
    p->colors[i].color = refs[i].value;
    p->colors[i].position = (unsigned char)refs[i].position;
  }
  p->selected = selected;
  return p;
}

class PaletteEditor : public ::testing::Test {
 protected:
  grWindowDef mainWin{};
  int dialog = 0;  // the id the editor gets; a dialog it opens gets the next

  void SetUp() override {
    fakePortReset();
    initColorVar();
    int id = addWindow(&mainWin, 4, 4, "main", 400, 300);
    dialog = id + 1;
  }
  void TearDown() override {
    while (fakeWaiting()) waitEvent(0);
    rmWindow(mainWin.id);
    cleanWindow(&mainWin);
  }

  void click(int x, int y, int window = 0) {
    fakePostEvent(window ? window : dialog, grEvButtonDown, x, y, 0);
    fakePostEvent(window ? window : dialog, grEvButtonUp, x, y, 0);
  }
  void key(int k, int window = 0) { fakePostEvent(window ? window : dialog, grEvKey, 0, 0, k); }
  // The box of reference i among count (each 30 wide on a 512-pixel row).
  void clickBox(int i, int count) {
    int pitch = (512 - 30 * count) / (count - 1) + 30;
    int x = i == count - 1 ? rampX0 + 512 - 30 : rampX0 + i * pitch;
    click(x + 15, boxRowY);
  }
  // Replaces the text of the numeric input at (85, y) by the text and
  // enters it.
  void typeInto(int y, const std::string &text, int window = 0) {
    click(100, y + 10, window);
    key(grKeyEnd, window);
    for (int i = 0; i < 8; i++) key(8, window);
    for (char c : text) key(c, window);
    key(13, window);
  }
  // Runs fn inside the running dialog, after the events queued so far.
  static std::deque<std::function<void()>> &probes() {
    static std::deque<std::function<void()>> queued;
    return queued;
  }
  void probe(std::function<void()> fn) {
    probes().push_back(std::move(fn));
    fakePostTimer(
        [](void *) {
          std::function<void()> fn = std::move(probes().front());
          probes().pop_front();
          fn();
        },
        nullptr);
  }
  // The dialog's widget of that kind at (x, y).
  template <class T>
  T *widget(int type, int x, int y) {
    grWindowDef *w = getWindow(dialog);
    for (listDef *n = w ? w->objects : nullptr; n; n = n->next) {
      grObjDef *o = (grObjDef *)n->element;
      if (o->type == type && o->x == x && o->y == y) return (T *)o;
    }
    return nullptr;
  }
};

TEST_F(PaletteEditor, OkKeepsTheEditWithItsSelectionCancelLeavesThePalette) {
  paletteObjDef *palette = newPaletteObj();
  std::string title;
  int width = 0, height = 0;
  probe([&] {
    title = fakeWindow(dialog)->title;
    width = fakeWindow(dialog)->width;
    height = fakeWindow(dialog)->height;
  });
  clickBox(1, 2);
  click(addX, refButtonY);  // before the last: white at 127, the first selected
  clickBox(2, 3);
  click(cancelX, bottomY);
  paletteEdit(palette);
  EXPECT_EQ(title, "Palette Edit");
  EXPECT_EQ(width, 528);
  EXPECT_EQ(height, 265);
  EXPECT_EQ(refsOf(palette), (std::vector<Ref>{{0, 0}, {0xFFFFFF, 255}}));
  EXPECT_EQ(palette->selected, 0);

  dialog++;
  clickBox(1, 2);
  click(addX, refButtonY);
  clickBox(2, 3);
  click(okX, bottomY);
  paletteEdit(palette);
  EXPECT_EQ(refsOf(palette), (std::vector<Ref>{{0, 0}, {0xFFFFFF, 127}, {0xFFFFFF, 255}}));
  EXPECT_EQ(palette->selected, 2);
  freePaletteObj(palette);
}

TEST_F(PaletteEditor, AddHalvesTheGapNextToTheSelectionOrRefusesWhenThereIsNone) {
  const struct {
    std::vector<Ref> refs;
    int selected;
    std::vector<Ref> after;
    int selectedAfter;
  } cases[] = {
      // After the selected one, with its colour, and selected.
      {{{0x102030, 0}, {0xFFFFFF, 255}}, 0, {{0x102030, 0}, {0x102030, 127}, {0xFFFFFF, 255}}, 1},
      // The last selected: before it, with its colour; the one before is selected.
      {{{0x102030, 0}, {0xFFFFFF, 255}}, 1, {{0x102030, 0}, {0xFFFFFF, 127}, {0xFFFFFF, 255}}, 0},
      {{{0, 0}, {5, 10}, {9, 255}}, 1, {{0, 0}, {5, 10}, {5, 132}, {9, 255}}, 2},
      // No free position between neighbours one apart: nothing is added.
      {{{0, 0}, {5, 1}, {9, 255}}, 0, {{0, 0}, {5, 1}, {9, 255}}, 0},
      {{{0, 0}, {5, 254}, {9, 255}}, 2, {{0, 0}, {5, 254}, {9, 255}}, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.selected);
    paletteObjDef *palette = makePalette(c.refs, c.selected);
    click(addX, refButtonY);
    click(okX, bottomY);
    paletteEdit(palette);
    EXPECT_EQ(refsOf(palette), c.after);
    EXPECT_EQ(palette->selected, c.selectedAfter);
    freePaletteObj(palette);
    while (fakeWaiting()) waitEvent(0);
    dialog++;
  }
}

TEST_F(PaletteEditor, DelRemovesOnlyMiddleReferences) {
  const std::vector<Ref> three = {{0, 0}, {0x00FF00, 100}, {0xFFFFFF, 255}};
  for (int selected : {0, 1, 2}) {
    SCOPED_TRACE(selected);
    paletteObjDef *palette = makePalette(three, selected);
    click(delX, refButtonY);
    click(okX, bottomY);
    paletteEdit(palette);
    if (selected == 1) {
      EXPECT_EQ(refsOf(palette), (std::vector<Ref>{{0, 0}, {0xFFFFFF, 255}}));
      EXPECT_EQ(palette->selected, 1);  // now the reference that followed
    } else {
      EXPECT_EQ(refsOf(palette), three);
    }
    freePaletteObj(palette);
    while (fakeWaiting()) waitEvent(0);
    dialog++;
  }
}

TEST_F(PaletteEditor, TabOnTheRampSelectsTheNextWrappingToTheFirst) {
  const struct { int selected, tabs, after; } cases[] = {{0, 1, 1}, {1, 2, 0}, {2, 1, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.selected);
    paletteObjDef *palette = makePalette({{0, 0}, {1, 100}, {2, 255}}, c.selected);
    click(200, 30);  // on the ramp: it takes the keyboard focus
    for (int i = 0; i < c.tabs; i++) key(9);
    click(okX, bottomY);
    paletteEdit(palette);
    EXPECT_EQ(palette->selected, c.after);
    freePaletteObj(palette);
    while (fakeWaiting()) waitEvent(0);
    dialog++;
  }
}

TEST_F(PaletteEditor, DraggedHandleStopsOneShortOfItsNeighboursAndRedrawsOnRelease) {
  paletteObjDef *palette = makePalette({{0, 0}, {0x808080, 127}, {0xFFFFFF, 255}});
  const int handleY = rampY0 + 34, column = rampX0 + 2 * 127;
  size_t beforeRelease = 0;
  fakePostEvent(dialog, grEvButtonDown, column + 1, handleY, 0);
  fakePostEvent(dialog, grEvDrag, -40, handleY, 0);
  fakePostEvent(dialog, grEvDrag, 900, handleY, 0);
  fakePostEvent(dialog, grEvDrag, rampX0 + 2 * 60 + 1, handleY, 0);
  probe([&] { beforeRelease = fakeLog.size(); });
  fakePostEvent(dialog, grEvButtonUp, rampX0 + 2 * 60 + 1, 40, 0);
  click(okX, bottomY);
  paletteEdit(palette);
  EXPECT_EQ(refsOf(palette), (std::vector<Ref>{{0, 0}, {0x808080, 60}, {0xFFFFFF, 255}}));
  // The connector followed every step: drawn up to the ramp at 1, at 254.
  auto connectorAt = [&](int position) {
    std::string line = "line " + std::to_string(dialog) + ": " + std::to_string(rampX0 + 2 * position) + " 56 ";
    for (size_t i = 0; i < beforeRelease; i++)
      if (fakeLog[i].compare(0, line.size(), line) == 0) return true;
    return false;
  };
  EXPECT_TRUE(connectorAt(1));
  EXPECT_TRUE(connectorAt(254));
  // The release drew the ramp again.
  std::string ramp = "image " + std::to_string(dialog) + ": 8 13 512 32";
  EXPECT_NE(std::find(fakeLog.begin() + (long)beforeRelease, fakeLog.end(), ramp), fakeLog.end());
  freePaletteObj(palette);
}

TEST_F(PaletteEditor, InputsSetTheSelectedColourAndAMiddlePosition) {
  paletteObjDef *palette = makePalette({{0, 0}, {0x123456, 100}, {0xFFFFFF, 255}}, 1);
  std::vector<int> shown;
  probe([&] {
    for (int y : {120, 145, 170, 195}) shown.push_back(widget<intInputDef>(grIntInput, 85, y)->value);
  });
  typeInto(120, "255");
  typeInto(170, "300");  // bounded to 255
  typeInto(195, "0");    // bounded to the previous position + 1
  click(okX, bottomY);
  paletteEdit(palette);
  EXPECT_EQ(shown, (std::vector<int>{0x12, 0x34, 0x56, 100}));
  EXPECT_EQ(refsOf(palette), (std::vector<Ref>{{0, 0}, {0xFF34FF, 1}, {0xFFFFFF, 255}}));
  freePaletteObj(palette);
}

TEST_F(PaletteEditor, TheEndPositionsCannotBeTyped) {
  paletteObjDef *palette = makePalette({{0, 0}, {0x123456, 100}, {0xFFFFFF, 255}}, 2);
  int editable = -1;
  probe([&] { editable = widget<intInputDef>(grIntInput, 85, 195)->editable; });
  typeInto(195, "7");
  click(okX, bottomY);
  paletteEdit(palette);
  EXPECT_EQ(editable, 0);
  EXPECT_EQ(palette->colors[2].position, 255);
  freePaletteObj(palette);
}

TEST_F(PaletteEditor, ClickOnTheSelectedBoxAsksForItsColourAnotherSelectsIt) {
  paletteObjDef *palette = newPaletteObj();
  int chooser = dialog + 1;
  clickBox(1, 2);  // selects
  clickBox(1, 2);  // asks
  // "Select a Color": column 7, row 2 of the cube grid, then Ok.
  click(150 + 12 * 7 + 5, 20 + 6 * 2 + 3, chooser);
  click(50, 200, chooser);
  click(okX, bottomY);
  paletteEdit(palette);
  EXPECT_EQ(fakeWindow(chooser)->title, "Select a Color");
  EXPECT_EQ(refsOf(palette), (std::vector<Ref>{{0, 0}, {0x333366, 255}}));
  EXPECT_EQ(palette->selected, 1);
  freePaletteObj(palette);
}

TEST_F(PaletteEditor, PresetsSetTwoReferencesAndSelectTheFirst) {
  const struct {
    int x, y, first, last;
  } cases[] = {{349, 175, 0, 0xFFFFFF}, {245, 200, 0, 0xFF0000}, {349, 200, 0, 0x00FF00}, {453, 200, 0, 0x0000FF}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.last);
    paletteObjDef *palette = makePalette({{1, 0}, {2, 10}, {3, 255}}, 2);
    click(c.x, c.y);
    click(okX, bottomY);
    paletteEdit(palette);
    EXPECT_EQ(refsOf(palette), (std::vector<Ref>{{c.first, 0}, {c.last, 255}}));
    EXPECT_EQ(palette->selected, 0);
    freePaletteObj(palette);
    while (fakeWaiting()) waitEvent(0);
    dialog++;
  }
}

TEST_F(PaletteEditor, PresetImagesAreRampsOfTheirChannels) {
  paletteObjDef *palette = newPaletteObj();
  std::vector<std::pair<int, int>> ends;  // first and last column of each preset
  probe([&] {
    const std::pair<int, int> places[] = {{419, 190}, {315, 165}, {211, 190}, {315, 190}};
    for (auto xy : places) {
      const rasterDef *image = widget<buttonDef>(grButton, xy.first, xy.second)->image;
      ends.push_back({image->pixels[0], image->pixels[15 * 64 + 63]});
    }
  });
  click(okX, bottomY);
  paletteEdit(palette);
  EXPECT_EQ(ends, (std::vector<std::pair<int, int>>{{0, 251}, {0, 0xFBFBFB}, {0, 0xFB0000}, {0, 0x00FB00}}));
  freePaletteObj(palette);
}

TEST_F(PaletteEditor, RefusedPalettesOpenNothing) {
  paletteObjDef *one = makePalette({{0, 0}});
  paletteEdit(nullptr);
  paletteEdit(one);
  mPaletteEdit(nullptr);
  EXPECT_EQ(fakeOpenCount(), 1);
  EXPECT_EQ(one->count, 1);
  freePaletteObj(one);
}

TEST_F(PaletteEditor, MonochromeEditorAsksForLevelsAndHasTwoPresets) {
  mPaletteObjDef *palette = newMPaletteObj();
  int level = dialog + 1;
  std::string levelTitle;
  std::vector<int> shown;
  probe([&] { shown.push_back(widget<intInputDef>(grIntInput, 85, 120)->value); });
  click(417, 175);          // ngraypal: 255 to 0
  click(addX, refButtonY);  // 255 at 127, selected
  clickBox(1, 3);           // asks: the "Level" dialog
  probe([&] { levelTitle = fakeWindow(level)->title; });
  typeInto(11, "40", level);
  click(45, 80, level);  // Ok
  typeInto(145, "200");  // the position
  click(okX, bottomY);
  mPaletteEdit(palette);
  EXPECT_EQ(shown, (std::vector<int>{0}));
  EXPECT_EQ(levelTitle, "Level");
  EXPECT_EQ(refsOf(palette), (std::vector<Ref>{{255, 0}, {40, 200}, {0, 255}}));
  EXPECT_EQ(palette->selected, 1);
  freeMPaletteObj(palette);
}

TEST_F(PaletteEditor, LevelDialogClampsTypedTextAndFollowsItsScrollbar) {
  const struct {
    const char *typed;
    int level;
  } cases[] = {{"300", 255}, {"-5", 0}, {"  17x", 17}, {"abc", 0}, {"99999999999", 255}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.typed);
    typeInto(11, c.typed);
    click(45, 80);
    EXPECT_EQ(levelWinOpen(100), c.level);
    while (fakeWaiting()) waitEvent(0);
    dialog++;
  }
  // The scrollbar at 500 gives 127; Cancel gives the opening level back.
  int fromBar = -1, bar = -1;
  probe([&] {
    scrollDef *b = widget<scrollDef>(grHScroll, 10, 40);
    b->value = 500;
    b->callback(b);
    fromBar = (int)strtol(widget<inputDef>(grInput, 65, 11)->text, nullptr, 10);
    bar = b->value;
  });
  click(45, 80);
  EXPECT_EQ(levelWinOpen(100), 127);
  EXPECT_EQ(fromBar, 127);
  EXPECT_EQ(bar, 127 * 1000 / 255);
  while (fakeWaiting()) waitEvent(0);
  dialog++;
  typeInto(11, "3");
  click(125, 80);  // Cancel
  EXPECT_EQ(levelWinOpen(100), 100);
}

}  // namespace
