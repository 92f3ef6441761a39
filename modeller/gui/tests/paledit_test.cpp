// The palette editors and the Level dialog over the port in memory: the input is queued before the editor opens, probes
// queued between the events read its state while it runs.
#include "paledit.h"

#include <gtest/gtest.h>
#include <stdio.h>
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
#include "grstatic.h"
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
    typeKeys(text, window);
  }
  // Replaces the text of the input that has the focus and enters it.
  void typeKeys(const std::string &text, int window = 0) {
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

TEST_F(PaletteEditor, EachEditDrawsTheRampAgainAndTabOnlyTheBoxes) {
  // The ramp is the image at (8, 13); each box shows its colour as a 25 x
  // 25 image. The first click, if any, gives the focus to what the edit
  // uses (the ramp draws itself again when it loses the focus).
  const struct {
    const char *name;
    int focusX, focusY;
    std::function<void()> edit;
    int ramps, boxes;
  } cases[] = {
      {"red", 100, 130, [&] { typeKeys("5"); }, 1, 3},       {"position", 100, 205, [&] { typeKeys("100"); }, 1, 3},
      {"Add", 0, 0, [&] { click(addX, refButtonY); }, 1, 4}, {"Del", 0, 0, [&] { click(delX, refButtonY); }, 1, 2},
      {"preset", 0, 0, [&] { click(349, 175); }, 1, 2},      {"Tab", 200, 30, [&] { key(9); }, 0, 3},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    paletteObjDef *palette = makePalette({{0, 0}, {0x808080, 127}, {0xFFFFFF, 255}}, 1);
    size_t before = 0, after = 0;
    if (c.focusX) click(c.focusX, c.focusY);
    probe([&] { before = fakeLog.size(); });
    c.edit();
    probe([&] { after = fakeLog.size(); });
    click(okX, bottomY);
    paletteEdit(palette);
    int ramps = 0, boxes = 0;
    const std::string image = "image " + std::to_string(dialog) + ": ", box = " 25 25";
    for (size_t i = before; i < after; i++) {
      const std::string &line = fakeLog[i];
      ramps += line == image + "8 13 512 32";
      boxes += line.compare(0, image.size(), image) == 0 && line.size() > image.size() + box.size() &&
               line.compare(line.size() - box.size(), box.size(), box) == 0;
    }
    EXPECT_EQ(ramps, c.ramps);
    EXPECT_EQ(boxes, c.boxes);
    freePaletteObj(palette);
    while (fakeWaiting()) waitEvent(0);
    dialog++;
  }
}

TEST_F(PaletteEditor, DraggedHandleStopsOneShortOfItsNeighboursAndRedrawsOnRelease) {
  paletteObjDef *palette = makePalette({{0, 0}, {0x808080, 127}, {0xFFFFFF, 255}});
  const int handleY = rampY0 + 34, column = rampX0 + 2 * 127;
  size_t beforeRelease = 0, afterRelease = 0, afterStray = 0;
  fakePostEvent(dialog, grEvButtonDown, column + 1, handleY, 0);
  fakePostEvent(dialog, grEvDrag, -40, handleY, 0);
  fakePostEvent(dialog, grEvDrag, 900, handleY, 0);
  fakePostEvent(dialog, grEvDrag, rampX0 + 2 * 60 + 1, handleY, 0);
  probe([&] { beforeRelease = fakeLog.size(); });
  fakePostEvent(dialog, grEvButtonUp, rampX0 + 2 * 60 + 1, 40, 0);
  probe([&] { afterRelease = fakeLog.size(); });
  // Once released, a press off the handles and a drag move nothing, draw
  // nothing, and their release does not draw the ramp again.
  fakePostEvent(dialog, grEvButtonDown, 200, 20, 0);
  fakePostEvent(dialog, grEvDrag, 300, handleY, 0);
  fakePostEvent(dialog, grEvButtonUp, 300, 20, 0);
  probe([&] { afterStray = fakeLog.size(); });
  click(okX, bottomY);
  paletteEdit(palette);
  EXPECT_EQ(refsOf(palette), (std::vector<Ref>{{0, 0}, {0x808080, 60}, {0xFFFFFF, 255}}));
  // The middle connector (up to its handle at y 49) followed every step:
  // the old one erased in the background colour, the new one drawn black.
  std::vector<std::pair<int, int>> connectors;  // colour, position
  int colour = -1;
  for (size_t i = 0; i < beforeRelease; i++) {
    int x1, y1, x2, y2, window;
    if (sscanf(fakeLog[i].c_str(), "color %d", &colour) == 1) continue;
    if (sscanf(fakeLog[i].c_str(), "line %d: %d %d %d %d", &window, &x1, &y1, &x2, &y2) == 5 && x1 == x2 && y1 == 56 &&
        y2 == 49)
      connectors.push_back({colour, (x1 - rampX0) / 2});
  }
  EXPECT_EQ(connectors,
            (std::vector<std::pair<int, int>>{{0, 127}, {172, 127}, {0, 1}, {172, 1}, {0, 254}, {172, 254}, {0, 60}}));
  // The release drew the ramp again.
  std::string ramp = "image " + std::to_string(dialog) + ": 8 13 512 32";
  EXPECT_NE(std::find(fakeLog.begin() + (long)beforeRelease, fakeLog.begin() + (long)afterRelease, ramp),
            fakeLog.begin() + (long)afterRelease);
  EXPECT_EQ(std::vector<std::string>(fakeLog.begin() + (long)afterRelease, fakeLog.begin() + (long)afterStray),
            std::vector<std::string>{});
  freePaletteObj(palette);
}

TEST_F(PaletteEditor, HandlesAreTakenOnlyInTheirStripAndColumn) {
  // The middle reference at 127 has its column at x 262; the strip lies
  // strictly between y 45 and 50. A press there and a drag to position 60
  // moves it; a press one pixel outside, or on an end reference's column,
  // moves nothing. At 254 its handle reaches x 517, which the last
  // reference's column 518 also reaches: the middle one is taken.
  const struct {
    int middle, x, y, position;
  } cases[] = {
      {127, 262, 45, 127}, {127, 262, 46, 60}, {127, 262, 49, 60},  {127, 262, 50, 127}, {127, 260, 47, 127},
      {127, 261, 47, 60},  {127, 263, 47, 60}, {127, 264, 47, 127}, {127, 8, 47, 127},   {254, 517, 47, 60},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    paletteObjDef *palette = makePalette({{0, 0}, {0x808080, c.middle}, {0xFFFFFF, 255}});
    fakePostEvent(dialog, grEvButtonDown, c.x, c.y, 0);
    fakePostEvent(dialog, grEvDrag, rampX0 + 2 * 60 + 1, c.y, 0);
    fakePostEvent(dialog, grEvButtonUp, rampX0 + 2 * 60 + 1, 40, 0);
    click(okX, bottomY);
    paletteEdit(palette);
    EXPECT_EQ(refsOf(palette), (std::vector<Ref>{{0, 0}, {0x808080, c.position}, {0xFFFFFF, 255}}));
    freePaletteObj(palette);
    while (fakeWaiting()) waitEvent(0);
    dialog++;
  }
}

TEST_F(PaletteEditor, ReleasesPickOnlyInsideABox) {
  // Three boxes on a 512-pixel row from x 8: at 8, 8 + 241 and 490, each 30
  // wide, on the row strictly between y 67 and 97. A release on a box edge
  // or just off the row selects nothing. The last box keeps its place at
  // the row's end when the pitch does not divide the row (four boxes 160
  // apart would put it at 488); seventeen boxes fill the row, and from
  // eighteen on the last overlaps the one before, which is taken first.
  const struct {
    int count, x, y, selected, after;
  } cases[] = {
      {3, 264, 67, 0, 0},   {3, 264, 68, 0, 1}, {3, 264, 96, 0, 1}, {3, 264, 97, 0, 0},   {3, 249, 82, 0, 0},
      {3, 250, 82, 0, 1},   {3, 278, 82, 0, 1}, {3, 279, 82, 0, 0}, {3, 490, 82, 0, 0},   {3, 491, 82, 0, 2},
      {3, 519, 82, 0, 2},   {3, 520, 82, 0, 0}, {3, 8, 82, 1, 1},   {3, 9, 82, 1, 0},     {3, 37, 82, 1, 0},
      {3, 38, 82, 1, 1},    {4, 489, 82, 0, 0}, {4, 491, 82, 0, 3}, {17, 519, 82, 0, 16}, {17, 521, 82, 0, 0},
      {18, 495, 82, 0, 16},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + ": " + std::to_string(c.x) + ", " + std::to_string(c.y));
    std::vector<Ref> spread;
    for (int i = 0; i < c.count; i++) spread.push_back({i, i * 255 / (c.count - 1)});
    paletteObjDef *palette = makePalette(spread, c.selected);
    click(c.x, c.y);
    click(okX, bottomY);
    paletteEdit(palette);
    EXPECT_EQ(palette->selected, c.after);
    freePaletteObj(palette);
    while (fakeWaiting()) waitEvent(0);
    dialog++;
  }
}

TEST_F(PaletteEditor, InputsSetTheSelectedColourAndAMiddlePosition) {
  paletteObjDef *palette = makePalette({{0, 0}, {0x123456, 100}, {0xFFFFFF, 255}}, 1);
  std::vector<int> shown;
  probe([&] {
    for (int y : {120, 145, 170, 195}) shown.push_back(widget<intInputDef>(grIntInput, 85, y)->value);
  });
  typeInto(120, "300");  // bounded to 255
  typeInto(145, "0");
  typeInto(195, "0");  // bounded to the previous position + 1
  click(okX, bottomY);
  paletteEdit(palette);
  EXPECT_EQ(shown, (std::vector<int>{0x12, 0x34, 0x56, 100}));
  EXPECT_EQ(refsOf(palette), (std::vector<Ref>{{0, 0}, {0xFF0056, 1}, {0xFFFFFF, 255}}));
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

  // The second column holds 3; the monochrome editor's descending ramp runs
  // from 251 down to 3 and 0. Every row starts again from the first value.
  dialog++;
  std::vector<std::vector<int>> columns;
  probe([&] {
    const std::pair<int, int> places[] = {{245, 165}, {383, 165}};
    for (auto xy : places) {
      const rasterDef *image = widget<buttonDef>(grButton, xy.first, xy.second)->image;
      columns.push_back({image->width, image->height, image->pixels[0], image->pixels[1], image->pixels[62],
                         image->pixels[15 * 64 + 63], image->pixels[64], image->pixels[15 * 64]});
    }
  });
  click(okX, bottomY);
  mPaletteObjDef *levels = newMPaletteObj();
  mPaletteEdit(levels);
  EXPECT_EQ(columns, (std::vector<std::vector<int>>{{64, 16, 0, 0x030303, 0xF7F7F7, 0xFBFBFB, 0, 0},
                                                    {64, 16, 0xFBFBFB, 0xF7F7F7, 0x030303, 0, 0xFBFBFB, 0xFBFBFB}}));
  freeMPaletteObj(levels);
}

TEST_F(PaletteEditor, RefusedPalettesOpenNothing) {
  paletteObjDef *one = makePalette({{0, 0}});
  paletteEdit(nullptr);
  paletteEdit(one);
  mPaletteEdit(nullptr);
  mPaletteObjDef *oneLevel = newMPaletteObj();
  oneLevel->count = 1;
  mPaletteEdit(oneLevel);
  EXPECT_EQ(fakeOpenCount(), 1);
  EXPECT_EQ(one->count, 1);
  EXPECT_EQ(oneLevel->count, 1);
  freePaletteObj(one);
  freeMPaletteObj(oneLevel);

  // While an editor of either kind is open, a second one, of either kind,
  // opens nothing.
  for (bool monochrome : {false, true}) {
    SCOPED_TRACE(monochrome);
    paletteObjDef *outer = newPaletteObj(), *inner = newPaletteObj();
    mPaletteObjDef *outerLevels = newMPaletteObj(), *innerLevels = newMPaletteObj();
    int opened = 0;
    probe([&] {
      paletteEdit(inner);
      mPaletteEdit(innerLevels);
      opened = fakeOpenCount();
    });
    click(okX, bottomY);
    if (monochrome)
      mPaletteEdit(outerLevels);
    else
      paletteEdit(outer);
    EXPECT_EQ(opened, 2);  // the main window and the editor
    freePaletteObj(outer);
    freePaletteObj(inner);
    freeMPaletteObj(outerLevels);
    freeMPaletteObj(innerLevels);
    while (fakeWaiting()) waitEvent(0);
    dialog++;
  }
}

TEST_F(PaletteEditor, ASelectionOutsideThePaletteStartsOnTheFirst) {
  for (auto [selected, after] : {std::pair{-1, 0}, {0, 0}, {2, 2}, {3, 0}}) {
    SCOPED_TRACE(selected);
    paletteObjDef *palette = makePalette({{0, 0}, {1, 100}, {2, 255}}, selected);
    click(okX, bottomY);
    paletteEdit(palette);
    EXPECT_EQ(palette->selected, after);
    freePaletteObj(palette);
    while (fakeWaiting()) waitEvent(0);
    dialog++;
    mPaletteObjDef *levels = newMPaletteObj();
    levels->selected = selected == 2 ? 1 : selected == 3 ? 2 : selected;
    click(okX, bottomY);
    mPaletteEdit(levels);
    EXPECT_EQ(levels->selected, selected == 2 ? 1 : after);
    freeMPaletteObj(levels);
    while (fakeWaiting()) waitEvent(0);
    dialog++;
  }
}

TEST_F(PaletteEditor, MonochromeEditorAsksForLevelsAndHasTwoPresets) {
  mPaletteObjDef *palette = newMPaletteObj();
  int level = dialog + 1;
  std::string levelTitle;
  std::vector<int> shown;
  probe([&] { shown.push_back(widget<intInputDef>(grIntInput, 85, 120)->value); });
  click(417, 175);  // ngraypal: 255 to 0
  probe([&] { shown.push_back(widget<intInputDef>(grIntInput, 85, 120)->value); });
  click(addX, refButtonY);  // 255 at 127, selected
  clickBox(1, 3);           // asks: the "Level" dialog
  probe([&] { levelTitle = fakeWindow(level)->title; });
  typeInto(11, "40", level);
  click(45, 80, level);  // Ok
  typeInto(145, "200");  // the position
  probe([&] { shown.push_back(widget<intInputDef>(grIntInput, 85, 120)->value); });
  typeInto(120, "90");  // the level
  click(okX, bottomY);
  mPaletteEdit(palette);
  EXPECT_EQ(shown, (std::vector<int>{0, 255, 40}));
  EXPECT_EQ(levelTitle, "Level");
  EXPECT_EQ(refsOf(palette), (std::vector<Ref>{{255, 0}, {90, 200}, {0, 255}}));
  EXPECT_EQ(palette->selected, 1);
  freeMPaletteObj(palette);
}

TEST_F(PaletteEditor, LevelDialogClampsTypedTextAndFollowsItsScrollbar) {
  const struct {
    const char *typed;
    int level;
  } cases[] = {{"300", 255}, {"256", 255},  {"255", 255}, {"-5", 0},
               {"0", 0},     {"  17x", 17}, {"abc", 0},   {"99999999999", 255}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.typed);
    std::string text;
    int cursor = -1;
    typeInto(11, c.typed);
    probe([&] {
      const inputDef *field = widget<inputDef>(grInput, 65, 11);
      text = field->text;
      cursor = field->cursor;
    });
    click(45, 80);
    EXPECT_EQ(levelWinOpen(100), c.level);
    EXPECT_EQ(text, std::to_string(c.level));  // shown again from its start
    EXPECT_EQ(cursor, 0);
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

  // A click on the bar right of its thumb moves it by 100 (392 to 492): the
  // level follows at once, drawn in the swatch, the text and the bar, and
  // the dialog stays open until Cancel gives the opening level back. A
  // Level dialog asked for meanwhile answers its own level at once.
  while (fakeWaiting()) waitEvent(0);
  dialog++;
  size_t before = 0, after = 0;
  int nested = -1, opened = 0;
  probe([&] { before = fakeLog.size(); });
  click(250, 47);
  probe([&] {
    after = fakeLog.size();
    nested = levelWinOpen(7);
    opened = fakeOpenCount();
  });
  click(125, 80);
  EXPECT_EQ(levelWinOpen(100), 100);
  EXPECT_EQ(nested, 7);
  EXPECT_EQ(opened, 2);
  const std::string window = std::to_string(dialog) + ": ";
  auto drawn = fakeLog.begin() + (long)before, end = fakeLog.begin() + (long)after;
  for (const std::string &line :
       {"image " + window + "246 10 20 20", "string " + window + "68 29 125", "rect " + window + "10 40 267 55"}) {
    drawn = std::find(drawn, end, line);
    EXPECT_NE(drawn, end) << line;
  }

  // Each end of the scrollbar and one step inside; the swatch, the text and
  // the bar show the level.
  const struct { int bar, level; } ends[] = {{0, 0}, {3, 0}, {4, 1}, {999, 254}, {1000, 255}};
  for (const auto &c : ends) {
    SCOPED_TRACE(c.bar);
    while (fakeWaiting()) waitEvent(0);
    dialog++;
    int swatch = -1, shownBar = -1;
    std::string text;
    probe([&] {
      scrollDef *b = widget<scrollDef>(grHScroll, 10, 40);
      b->value = c.bar;
      b->callback(b);
      swatch = widget<imageDef>(grImage, 246, 10)->raster->pixels[399];
      text = widget<inputDef>(grInput, 65, 11)->text;
      shownBar = b->value;
    });
    click(45, 80);
    EXPECT_EQ(levelWinOpen(100), c.level);
    EXPECT_EQ(swatch, c.level * 0x010101);
    EXPECT_EQ(text, std::to_string(c.level));
    EXPECT_EQ(shownBar, c.level * 1000 / 255);
  }
  // Levels outside 0 to 255 open on the nearest end.
  for (auto [opening, level] : {std::pair{300, 255}, {256, 255}, {-1, 0}}) {
    while (fakeWaiting()) waitEvent(0);
    dialog++;
    click(45, 80);
    EXPECT_EQ(levelWinOpen(opening), level) << opening;
  }
}

}  // namespace
