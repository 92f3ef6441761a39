// The modelling dialogs through the real port layer, headless: the height field window with its voxel view and its
// stack's tools, the curve edit window, the TrueType text window on DejaVu Sans, the plant window over three
// generations and the planar polygon editor, each driven by injected input, judged by what it returns and its pixels,
// and photographed.
#include <gtest/gtest.h>

#include <Keymap.h>
#include <TestKit.h>
#include <Window.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "3drender.h"
#include "curvewin.h"
#include "dlgparts.h"
#include "hfieldwin.h"
#include "livetest.h"
#include "plantwin.h"
#include "polyedwin.h"
#include "porttest.h"
#include "blocklimit.h"
#include "ttf.h"
#include "ttf_fixture.h"
#include "ttfwin.h"
#include "voxelwin.h"
#include "zkmem.h"

using namespace livetest;

namespace {

const char kDejaVuSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The middle of a w x h widget at (x, y).
BPoint middle(int x, int y, int w, int h) { return BPoint(x + w / 2, y + h / 2); }

// The middle of tool i of a group at (gx, gy) holding perRow 33 x 33 tools
// with gaps of 2.
BPoint tool(int gx, int gy, int perRow, int i) {
  return BPoint(gx + 2 + 35 * (i % perRow) + 16, gy + 2 + 35 * (i / perRow) + 16);
}

void press(BWindow *w, BPoint p) {
  clickAt(w, p);
  EXPECT_TRUE(test_kit::WaitUntilIdle());
}

void drag(BWindow *w, BPoint from, BPoint to, uint32 button = B_PRIMARY_MOUSE_BUTTON) {
  test_kit::MouseMove(w, from);
  test_kit::MouseDown(w, from, button);
  test_kit::MouseMove(w, to);
  test_kit::MouseUp(w, to, button);
  EXPECT_TRUE(test_kit::WaitUntilIdle());
}

void enter(BWindow *w) { test_kit::TypeKey(w, server::kRawEnter); }

// "Ok" of the prompt of n lines, which keeps its presets.
void acceptLines(const char *title, int n) {
  BWindow *w = dialog(title);
  ASSERT_NE(w, nullptr);
  press(w, middle(125, 30 * n + 17, 50, 20));
}

// Replaces the text of the prompt's one line (the caret at its end).
void answer(const char *title, const char *text) {
  BWindow *w = dialog(title);
  ASSERT_NE(w, nullptr);
  for (int i = 0; i < 8; i++) test_kit::TypeKey(w, server::kRawBackspace);
  test_kit::TypeText(w, text);
  enter(w);
}

// The process's folder, given back at the end (the file selector moves it).
struct KeepCwd {
  std::string start;
  KeepCwd() {
    char buffer[4096];
    start = getcwd(buffer, sizeof buffer) ? buffer : ".";
  }
  ~KeepCwd() { EXPECT_EQ(chdir(start.c_str()), 0); }
};

// ---- Height field with its voxel view ----

// With no landscape to show, the view is a black picture of its own size,
// and the window around it keeps its colour.
TEST(ModellingDialogsLive, TheVoxelViewWithoutALandscapeIsBlackOverItsOwnSizeOnly) {
  test_kit::Capture placeholder;
  porttest::runPort([] { voxelWinOpen(nullptr); },
                    [&] {
                      BWindow *v = dialog("Voxel");
                      ASSERT_NE(v, nullptr);
                      placeholder = shown(v);
                      press(v, middle(20, 260, 70, 20));  // "Close"
                    });
  EXPECT_EQ(countIn(placeholder, 10, 10, 329, 249, cube(0)), 320 * 240);
  EXPECT_EQ(countIn(placeholder, 10, 250, 330, 250, cube(0)), 0) << "the row below";
  EXPECT_EQ(countIn(placeholder, 330, 10, 330, 250, cube(0)), 0) << "the column right";
}

// Tools of the height field window: a group at (330, 300), four a row.
enum {
  HF_NEW = 0,
  HF_SET = 1,
  HF_INC = 8,
  HF_SCL = 9,
  HF_SWP = 10,
  HF_DEL = 11,
  HF_DUP = 12,
  HF_DRW = 13,
  HF_ADD = 5,
  HF_VIEW = 14
};
BPoint hfTool(int i) { return tool(330, 300, 4, i); }

TEST(ModellingDialogsLive, AHeightFieldIsMadeShownInTheVoxelViewAndReturnedWithItsTexture) {
  heightfieldDef *made = nullptr, *cancelled = nullptr;
  test_kit::Capture empty, filled, voxel, turned;
  porttest::runPort(
      [&] {
        made = heightfieldWinOpen(nullptr, nullptr);
        cancelled = heightfieldWinOpen(nullptr, made);
        heightfieldWinFree();
        curveEditWinFree();
      },
      [&] {
        BWindow *w = dialog("Height field Edit");
        ASSERT_NE(w, nullptr);
        empty = shown(w);
        press(w, hfTool(HF_NEW));
        acceptLines("Height Field Size", 2);  // 64 x 64
        w = dialog("Height field Edit");
        press(w, hfTool(HF_SET));
        acceptLines("Height Field Set", 4);  // -1 .. 1, frequency 10
        w = dialog("Height field Edit");
        press(w, hfTool(HF_SCL));
        answer("Height Field Scale", "10");
        w = dialog("Height field Edit");
        press(w, hfTool(HF_INC));
        answer("Height Field Increase", "20");
        w = dialog("Height field Edit");
        press(w, hfTool(HF_DUP));  // the copy on top, then both added: heights doubled
        press(w, hfTool(HF_ADD));
        filled = shown(w);
        savePicture(w, "heightfield.png");
        press(w, hfTool(HF_VIEW));
        BWindow *v = dialog("Voxel");
        ASSERT_NE(v, nullptr);
        voxel = shown(v);
        savePicture(v, "heightfield_voxel.png");
        for (int i = 0; i < 10; i++) test_kit::TypeKey(v, server::kRawLeftArrow);
        turned = shown(v);
        savePicture(v, "heightfield_voxel_turned.png");
        press(v, middle(20, 260, 70, 20));  // "Close"
        w = dialog("Height field Edit");
        press(w, middle(30, 480, 70, 20));   // "Ok"
        w = dialog("Height field Edit");     // a copy of the result
        press(w, middle(120, 480, 70, 20));  // "Cancel"
      });
  // the empty stack shows a black display and an empty "Size :"
  EXPECT_EQ(countIn(empty, 11, 11, 308, 308, cube(0)), 298 * 298);
  // 64 x 64 at magnification 4: the texture covers 256 x 256 of the grey display
  EXPECT_LT(countIn(filled, 11, 11, 265, 265, cube(172)), 300);
  EXPECT_GT(countIn(filled, 270, 11, 308, 308, cube(172)), 30 * 290);
  // the voxel view shows the landscape, turning changes it
  EXPECT_GT(320 * 240 - countIn(voxel, 10, 10, 329, 249, cube(0)), 320 * 40);
  EXPECT_GT(changedIn(voxel, turned, 10, 10, 329, 249), 1000);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->width, 64);
  EXPECT_EQ(made->height, 64);
  float low, high;
  heightfieldExtent(made, &low, &high);
  // (set about -1 .. 1, the spline overshooting a little) x 10 + 20, doubled
  EXPECT_GT(low, 2 * (20 - 15));
  EXPECT_LT(high, 2 * (20 + 15));
  EXPECT_GT(high - low, 10);
  ASSERT_NE(made->texture, nullptr);
  EXPECT_EQ(made->texture->width, 64 * 3);  // "Scale :" 3
  EXPECT_EQ(made->seaColor, 0xFF);
  ASSERT_NE(made->palette, nullptr);
  EXPECT_EQ(cancelled, nullptr);
  freeHeightfield(made);
}

// A press on the display puts the brush's centre on the sample under it: the
// display's corner is at (10, 10), and a 64 x 64 field is shown at
// magnification 4, so (51, 71) is sample (10, 15).
TEST(ModellingDialogsLive, APressOnTheHeightFieldDisplayDrawsTheBrushOnTheSampleUnderIt) {
  heightfieldDef *made = nullptr;
  porttest::runPort(
      [&] {
        made = heightfieldWinOpen(nullptr, nullptr);
        heightfieldWinFree();
        curveEditWinFree();
      },
      [&] {
        BWindow *w = dialog("Height field Edit");
        ASSERT_NE(w, nullptr);
        press(w, hfTool(HF_NEW));
        acceptLines("Height Field Size", 2);  // 64 x 64
        w = dialog("Height field Edit");
        press(w, hfTool(HF_DRW));
        BWindow *brush = dialog("Curve Edit");
        ASSERT_NE(brush, nullptr);
        drag(brush, BPoint(283, 201), BPoint(283, 171));  // the profile's centre raised to 30, its rim at 10 kept at 0
        press(brush, middle(10, 430, 70, 20));            // "Ok"
        w = dialog("Height field Edit");
        press(w, BPoint(51, 71));
        w = dialog("Height field Edit");
        press(w, middle(30, 480, 70, 20));  // "Ok"
      });
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(made->width, 64);
  const float *samples = made->samples;
  const int peak = (int)(std::max_element(samples, samples + 64 * 64) - samples);
  EXPECT_EQ(peak % 64, 10);
  EXPECT_EQ(peak / 64, 15);
  EXPECT_NEAR(samples[peak], 30, 1);
  freeHeightfield(made);
}

// The text of the input at (x, y) of the open windows (one dialog at a time).
std::string inputText(int x, int y) {
  for (listDef *w = grWindowList; w; w = w->next) {
    for (listDef *o = ((const grWindowDef *)w->element)->objects; o; o = o->next) {
      const grObjDef *g = (const grObjDef *)o->element;
      if (g->type == grInput && g->x == x && g->y == y) return ((const inputDef *)g)->text;
    }
  }
  return "(none)";
}

// The stack through its tools: "new" asks for a size only on an empty
// stack, a tool needing more fields than the stack holds does nothing, a
// full stack refuses another field with a warning, and "Size :", "Min.
// height :" and "Max. height :" follow the top.
TEST(ModellingDialogsLive, TheHeightFieldToolsWorkOnTheStackTheyNeed) {
  const struct {
    int tool;
    const char *size, *low, *high;
    int presses = 1;
    bool full = false;  // the last press shows "The stack is full"
  } steps[] = {
      {HF_NEW, "(1) 64 x 64", "0", "0"},            // asked: 64 x 64
      {HF_INC, "(1) 64 x 64", "5", "5"},            // 5 added
      {HF_SWP, "(1) 64 x 64", "5", "5"},            // one field: nothing to swap
      {HF_ADD, "(1) 64 x 64", "5", "5"},            // nothing to add to
      {HF_NEW, "(2) 64 x 64", "0", "0"},            // the top's size, not asked
      {HF_SWP, "(2) 64 x 64", "5", "5"},            // the raised field on top
      {HF_ADD, "(1) 64 x 64", "5", "5"},            // the zero field below added and gone
      {HF_NEW, "(16) 64 x 64", "0", "0", 15},       // zero fields up to the stack's 16
      {HF_NEW, "(16) 64 x 64", "0", "0", 1, true},  // a 17th refused
      {HF_DUP, "(16) 64 x 64", "0", "0", 1, true},  // so is a copy
      {HF_DEL, "(1) 64 x 64", "5", "5", 15},        // the top taken away each time
      {HF_DEL, "", "", ""},                         // the stack emptied
      {HF_DEL, "", "", ""},                         // nothing to delete
  };
  std::vector<std::string> seen, want;
  heightfieldDef *made = nullptr;
  porttest::runPort(
      [&] { made = heightfieldWinOpen(nullptr, nullptr); },
      [&] {
        BWindow *w = dialog("Height field Edit");
        ASSERT_NE(w, nullptr);
        int asked = 0;
        for (const auto &s : steps) {
          for (int i = 0; i < s.presses; i++) press(w, hfTool(s.tool));
          if (s.tool == HF_NEW && !asked++) acceptLines("Height Field Size", 2);
          if (s.tool == HF_INC) answer("Height Field Increase", "5");
          std::string full;
          if (s.full) {
            BWindow *warning = dialog("Height field");
            ASSERT_NE(warning, nullptr);
            full = " | full";
            clickAt(warning, BPoint(155, shown(warning).height - 20));  // "Ok"
          }
          w = dialog("Height field Edit");
          ASSERT_NE(w, nullptr);
          seen.push_back(inputText(20, 350) + " | " + inputText(20, 410) + " | " + inputText(160, 410) + full);
          want.push_back(std::string(s.size) + " | " + s.low + " | " + s.high + (s.full ? " | full" : ""));
        }
        press(w, middle(120, 480, 70, 20));  // "Cancel"
      });
  EXPECT_EQ(seen, want);
  EXPECT_EQ(made, nullptr);
  heightfieldWinFree();
}

// ---- Curve edit ----

// The plot at (92, 10), 400 x 400: its area is 382 x 382 centred on
// (283, 201); at zoom z the curve point (x, y) shows at (283 + zx, 201 - zy).
BPoint plot(float x, float y, float zoom = 1) { return BPoint(283 + zoom * x, 201 - zoom * y); }

TEST(ModellingDialogsLive, CurveEditDragsWithTheFirstXLockedAddsAPointAndKeepsItsZoom) {
  polygon2dDef *edited = nullptr, *cancelled = nullptr;
  test_kit::Capture first, again;
  porttest::runPort(
      [&] {
        edited = curveEditWinOpen(nullptr);
        cancelled = curveEditWinOpen(nullptr);
        curveEditWinFree();
      },
      [&] {
        BWindow *w = dialog("Curve Edit");
        ASSERT_NE(w, nullptr);
        drag(w, plot(0, 0), plot(17, 30));                            // the first point: only its y follows
        drag(w, plot(6, 15), plot(6, 15), B_SECONDARY_MOUSE_BUTTON);  // adds a point near (5, 15)
        drag(w, plot(10, 0), plot(10, -300));                         // held at y -100
        first = shown(w);
        savePicture(w, "curve_edit.png");
        press(w, tool(10, 10, 2, 1));  // the zoom
        answer("Curve", "2");
        w = dialog("Curve Edit");
        press(w, middle(10, 430, 70, 20));  // "Ok"
        w = dialog("Curve Edit");
        again = shown(w);
        savePicture(w, "curve_edit_zoom2.png");
        press(w, middle(100, 430, 70, 20));  // "Cancel"
      });
  ASSERT_NE(edited, nullptr);
  ASSERT_EQ(edited->nbPoints, 3);
  EXPECT_EQ(edited->points[0].x, 0);
  EXPECT_NEAR(edited->points[0].y, 30, 1);
  EXPECT_NEAR(edited->points[1].x, 5, 1);
  EXPECT_NEAR(edited->points[1].y, 15, 2);
  EXPECT_EQ(edited->points[2].x, 10);
  EXPECT_EQ(edited->points[2].y, -100);
  EXPECT_EQ(cancelled, nullptr);
  // the curve's colour (210) at its first point; at zoom 2 the default
  // profile's end square stands at x = 283 + 20 + 3
  EXPECT_TRUE(anyIn(first, 280, 168, 286, 174, cube(210)));
  EXPECT_TRUE(anyIn(again, 306, 198, 306, 204, cube(210)));
  freePolygon2d(edited);
}

// ---- TrueType text ----

// Chooses the file of that name in the "Load..." selector (350 wide).
void chooseFile(BWindow *w, const char *name) {
  press(w, middle(200, 203, 70, 20));  // "Load..."
  BWindow *s = dialog("Load...");
  ASSERT_NE(s, nullptr);
  press(s, BPoint(260, 32));  // the end of the name field, which keeps the last name
  for (int i = 0; i < 20; i++) test_kit::TypeKey(s, server::kRawBackspace);
  test_kit::TypeText(s, name);
  press(s, BPoint(320, 35));  // "Ok"
}

// The text of the field at (x, y) of an open dialog of the toolkit.
std::string fieldText(int x, int y) {
  for (listDef *w = grWindowList; w; w = w->next)
    for (listDef *o = ((grWindowDef *)w->element)->objects; o; o = o->next) {
      const grObjDef *g = (const grObjDef *)o->element;
      if (g->type == grInput && g->x == x && g->y == y) return ((const inputDef *)g)->text;
    }
  return "(no field)";
}

// The opening size of the open dialog holding a field at (x, y).
std::pair<int, int> sizeOfDialogWith(int x, int y) {
  for (listDef *w = grWindowList; w; w = w->next) {
    const grWindowDef *window = (const grWindowDef *)w->element;
    for (listDef *o = window->objects; o; o = o->next) {
      const grObjDef *g = (const grObjDef *)o->element;
      if (g->type == grInput && g->x == x && g->y == y) return {window->initWidth, window->initHeight};
    }
  }
  return {0, 0};
}

// Replaces the text of the field at (x, y), width wide.
void retype(BWindow *w, int x, int y, int width, const char *text) {
  press(w, BPoint(x + width - 4, y + 10));
  for (int i = 0; i < 8; i++) test_kit::TypeKey(w, server::kRawBackspace);
  test_kit::TypeText(w, text);
  EXPECT_TRUE(test_kit::WaitUntilIdle());
}

TEST(ModellingDialogsLive, TrueTypeTextGivesTheGlyphShapesOnlyWithAFont) {
  ASSERT_EQ(access(kDejaVuSans, R_OK), 0) << kDejaVuSans << " is missing: install fonts-dejavu-core";
  KeepCwd keep;
  testsupport::TempDir dir;
  ASSERT_EQ(symlink(kDejaVuSans, dir.file("DejaVuSans.ttf").c_str()), 0);
  ASSERT_TRUE(testsupport::writeFile(dir.file("notafont.ttf"), "this is no font"));
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  shape2dSetDef *withoutFont = nullptr, *shapes = nullptr;
  obj3dDef *cancelled = nullptr;
  test_kit::Capture text, halfScale, fullScale;
  std::string typed;
  std::pair<int, int> size;
  // a typed resolution outside 1 to 256 keeps the one in use
  const struct { const char *typed, *shown; } resolutions[] = {{"0", "4"}, {"1", "1"}, {"256", "256"}, {"257", "256"}};
  std::vector<std::string> resolutionsShown, resolutionsWanted;
  for (const auto &r : resolutions) resolutionsWanted.push_back(r.shown);
  porttest::runPort(
      [&] {
        withoutFont = ttfShapeWinOpen("ttf", 4, 0.05f);
        shapes = ttfShapeWinOpen("ttf", 4, 0.05f);
        cancelled = ttfTextWinOpen("AV", 4, 0.05f);
      },
      [&] {
        BWindow *w = dialog("True Type Font");
        ASSERT_NE(w, nullptr);
        size = sizeOfDialogWith(10, 140);
        test_kit::TypeText(w, "x");  // the text field holds the keys at once
        EXPECT_TRUE(test_kit::WaitUntilIdle());
        typed = fieldText(10, 140);
        for (const auto &r : resolutions) {
          retype(w, 10, 260, 150, r.typed);
          enter(w);
          w = dialog("True Type Font");
          ASSERT_NE(w, nullptr);
          resolutionsShown.push_back(fieldText(10, 260));
        }
        press(w, BPoint(200, 60));  // on the preview: the dialog stays
        w = dialog("True Type Font");
        ASSERT_NE(w, nullptr);
        press(w, middle(10, 360, 70, 20));  // "Ok" without a font
        w = dialog("True Type Font");
        chooseFile(w, "notafont.ttf");
        BWindow *m = dialog("Load TTF Font");
        ASSERT_NE(m, nullptr);
        savePicture(m, "ttf_not_a_font.png");
        press(m, middle(120, 37, 70, 20));  // its "Ok"
        w = dialog("True Type Font");
        chooseFile(w, "DejaVuSans.ttf");
        w = dialog("True Type Font");
        text = shown(w);
        savePicture(w, "ttf_text.png");
        press(w, middle(10, 360, 70, 20));  // "Ok"
        w = dialog("True Type Font");
        chooseFile(w, "DejaVuSans.ttf");
        w = dialog("True Type Font");
        halfScale = shown(w);
        retype(w, 10, 320, 150, "0.1");  // "Scale :"
        enter(w);
        w = dialog("True Type Font");
        ASSERT_NE(w, nullptr);
        fullScale = shown(w);
        press(w, middle(100, 360, 70, 20));  // "Cancel"
      });
  EXPECT_EQ(size, std::make_pair(420, 390));
  EXPECT_EQ(typed, "ttfx");
  EXPECT_EQ(resolutionsShown, resolutionsWanted);
  EXPECT_EQ(withoutFont, nullptr);
  ASSERT_NE(shapes, nullptr);
  EXPECT_EQ(shapes->nbShapes, 3);  // "t", "t", "f"
  EXPECT_EQ(cancelled, nullptr);
  // the strip at (10, 10), 400 x 100: at scale 0.05 the baseline lies 25
  // pixels above its bottom edge; "ttf" has no descender
  EXPECT_GT(countIn(text, 11, 40, 100, 85, cube(210)), 50);
  EXPECT_GT(countIn(text, 11, 81, 409, 87, cube(210)), 0);  // the glyphs' feet on the baseline
  EXPECT_EQ(countIn(text, 11, 88, 409, 109, cube(210)), 0);
  // "AV" at scale 0.1 stands on the same baseline as at 0.05 (its feet the
  // lowest ink, in row 84), its feet twice as far from the strip's left
  // edge (the tops are cut off at 0.1)
  auto inkBottom = [](const test_kit::Capture &shot) {
    int bottom = -1;
    for (int y = 11; y < 109; y++)
      if (anyIn(shot, 11, y, 408, y, cube(210))) bottom = y;
    return bottom;
  };
  auto inkRightIn = [](const test_kit::Capture &shot, int y) {
    int right = -1;
    for (int x = 11; x < 409; x++)
      if (at(shot, x, y) == cube(210)) right = x;
    return right;
  };
  const int baseline = inkBottom(halfScale);
  EXPECT_NEAR(baseline, 84, 1);
  EXPECT_EQ(inkBottom(fullScale), baseline);
  EXPECT_NEAR(inkRightIn(fullScale, baseline) - 10, 2 * (inkRightIn(halfScale, baseline) - 10), 2);
  freeShape2dSet(shapes);
}

// A font whose one glyph, "A", is 65,536 control points in a few hundred
// bytes: 131,072 points in memory, each flattened into as many as the
// resolution.
std::string repeatedGlyphFont() {
  TestFont f;
  f.longOffsets = true;
  f.glyphs.resize(2);
  f.glyphs[1].advance = 500;
  f.glyphs[1].raw = ttfbuild::repeatedGlyph(65536);
  f.charMap = {{'A', 1}};
  return f.build();
}

// With the limit on one block lowered to what "AA" flattens into at the
// resolution in use, the font under "AAA", a third "A", a higher resolution
// and "Ok" for shapes that would not fit are each refused with a message,
// what was there kept.
TEST(ModellingDialogsLive, TrueTypeTextRefusesWhatWouldNotFit) {
  KeepCwd keep;
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::writeFile(dir.file("repeated.ttf"), repeatedGlyphFont()));
  ttfFontDef *font = readTtfFile(dir.file("repeated.ttf").c_str());
  ASSERT_NE(font, nullptr);
  const long long atFour = ttfStringPolygonBytes(font, "AA", 4), atOne = ttfStringPolygonBytes(font, "AA", 1);
  ASSERT_GT(ttfStringShapeBytes(font, "AA"), atOne);  // at one step the shapes take more than the outlines
  freeTtfFont(font);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  shape2dSetDef *shapes = nullptr, *refused = nullptr;
  std::vector<std::string> messages;
  std::string afterLoading, afterTyping, afterResolution;
  auto answer = [&](const char *title) {
    BWindow *m = dialog(title);
    ASSERT_NE(m, nullptr);
    messages.push_back(title);
    const int height = (int)m->Bounds().Height() + 1;  // the message may take more than a line
    press(m, middle(120, height - 30, 70, 20));        // its "Ok"
  };
  {
    BlockLimit limit(atFour);
    porttest::runPort([&] { shapes = ttfShapeWinOpen("AAA", 4, 0.05f); },
                      [&] {
                        BWindow *w = dialog("True Type Font");
                        ASSERT_NE(w, nullptr);
                        chooseFile(w, "repeated.ttf");  // "AAA" would not fit in it
                        answer("TTF Text");
                        afterLoading = fieldText(10, 200);
                        w = dialog("True Type Font");
                        press(w, BPoint(10 + 250 - 4, 140 + 10));  // the end of the text
                        test_kit::TypeKey(w, server::kRawBackspace);
                        chooseFile(w, "repeated.ttf");
                        w = dialog("True Type Font");
                        press(w, BPoint(10 + 250 - 4, 140 + 10));
                        test_kit::TypeText(w, "A");
                        answer("TTF Text");
                        afterTyping = fieldText(10, 140);
                        w = dialog("True Type Font");
                        retype(w, 10, 260, 150, "5");
                        enter(w);
                        answer("TTF Text");
                        afterResolution = fieldText(10, 260);
                        w = dialog("True Type Font");
                        press(w, middle(10, 360, 70, 20));  // "Ok"
                      });
  }
  EXPECT_EQ(afterLoading, "");  // no font shown
  EXPECT_EQ(afterTyping, "AA");
  EXPECT_EQ(afterResolution, "4");
  ASSERT_NE(shapes, nullptr);
  EXPECT_EQ(shapes->nbShapes, 2);
  freeShape2dSet(shapes);
  {
    BlockLimit limit(atOne);
    porttest::runPort([&] { refused = ttfShapeWinOpen("AA", 1, 0.05f); },
                      [&] {
                        BWindow *w = dialog("True Type Font");
                        ASSERT_NE(w, nullptr);
                        chooseFile(w, "repeated.ttf");
                        w = dialog("True Type Font");
                        press(w, middle(10, 360, 70, 20));  // "Ok": the shapes would not fit
                        answer("TTF Text");
                        w = dialog("True Type Font");
                        ASSERT_NE(w, nullptr);
                        press(w, middle(100, 360, 70, 20));  // "Cancel"
                      });
  }
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(messages, std::vector<std::string>(4, "TTF Text"));
}

// ---- The plant ----

TEST(ModellingDialogsLive, ThePlantGrowsThreeGenerationsAndOkWithoutAPreviewGivesNothing) {
  lsystemDef *grown = nullptr, *edited = nullptr, *notGrown = nullptr;
  test_kit::Capture plant, branches;
  std::string generations, reopened[3], regrown;
  porttest::runPort(
      [&] {
        lib3dInit(nullptr);
        grown = plantWinOpen(nullptr, nullptr);
        edited = plantWinOpen(nullptr, grown);
        notGrown = plantWinOpen(nullptr, nullptr);
        lib3dClean();
      },
      [&] {
        BWindow *w = dialog("Make plant");
        ASSERT_NE(w, nullptr);
        retype(w, 360, 25, 100, "45");       // "Delta angle :"
        retype(w, 360, 80, 100, "25");       // "Ang. Rand. (%):"
        press(w, middle(470, 275, 70, 20));  // "Init": generation 1
        press(w, middle(550, 275, 70, 20));  // "Next"
        press(w, middle(550, 275, 70, 20));  // "Next": generation 3
        generations = fieldText(470, 235);
        plant = shown(w);
        savePicture(w, "plant_3_generations.png");
        press(w, middle(360, 215, 100, 20));  // "Branches"
        BWindow *b = dialog("Branches Cfg");
        ASSERT_NE(b, nullptr);
        branches = shown(b);
        savePicture(b, "plant_branches.png");
        press(b, middle(10, 210, 70, 20));
        w = dialog("Make plant");
        press(w, middle(10, 389, 70, 20));  // "Ok"
        // the plant edited again shows what it holds; one more generation,
        // then "Cancel"
        w = dialog("Make plant");
        reopened[0] = fieldText(360, 25);
        reopened[1] = fieldText(360, 80);
        reopened[2] = fieldText(470, 235);
        press(w, middle(550, 275, 70, 20));  // "Next": generation 4
        regrown = fieldText(470, 235);
        press(w, middle(90, 389, 70, 20));  // "Cancel"
        w = dialog("Make plant");
        press(w, middle(10, 389, 70, 20));  // "Ok" at once
      });
  EXPECT_EQ(generations, "3");
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(reopened[0], "45");
  EXPECT_EQ(reopened[1], "25");
  EXPECT_EQ(reopened[2], "3");
  EXPECT_EQ(regrown, "4");
  // Cancel gives nothing and leaves the caller's plant as the window left it
  EXPECT_EQ(edited, nullptr);
  EXPECT_EQ(grown->generations, 4);
  EXPECT_EQ(grown->angleRandom, 25);
  EXPECT_EQ(grown->angle, 45);
  EXPECT_EQ(notGrown, nullptr);
  // the preview at (470, 10), 320 x 200 shows the plant on black
  int drawn = 320 * 200 - countIn(plant, 470, 10, 789, 209, 0);
  EXPECT_GT(drawn, 500);
  // the swatch of "Branches Cfg" holds the branch colour 0x7F7F00
  EXPECT_EQ(at(branches, 445, 155), 0x7F7F00u);
  freeLsystem(grown);
}

// ---- The planar polygon editor ----

// The editor at (120, 10), 300 x 300, zoom 10: the outline point (x, y)
// shows at (261 + 10x, 151 - 10y). Tools at (10, 10), two a row.
BPoint outline(float x, float y) { return BPoint(261 + 10 * x, 151 - 10 * y); }

TEST(ModellingDialogsLive, ThePolygonEditorAddsAndMovesPointsAndGivesTheMesh) {
  obj3dDef *mesh = nullptr, *cancelled = nullptr;
  test_kit::Capture opened, edited;
  int scrolled = 0;
  porttest::runPort(
      [&] {
        mesh = editPoly2dObjWinOpen("2d polygon");
        cancelled = editPoly2dObjWinOpen("2d polygon");
      },
      [&] {
        BWindow *w = dialog("2d polygon");
        ASSERT_NE(w, nullptr);
        opened = shown(w);
        press(w, tool(10, 10, 2, 1));  // "Add point"
        press(w, outline(2.4f, 0.4f));
        press(w, tool(10, 10, 2, 0));           // "Move points"
        drag(w, outline(0, 5), outline(0, 8));  // the first point, and the last with it
        edited = shown(w);
        savePicture(w, "polygon_editor.png");
        press(w, BPoint(380, 302));  // the horizontal scroll bar, right of its thumb
        scrolled = changedIn(edited, shown(w), 121, 11, 400, 290);
        press(w, middle(10, 290, 70, 20));  // "Ok"
        w = dialog("2d polygon");
        press(w, middle(11, 260, 70, 20));  // "Cancel"
      });
  ASSERT_NE(mesh, nullptr);
  float top = -1e9f;
  for (int i = 0; i < mesh->nbPoints; i++) top = std::max(top, mesh->points[i].local.y);
  EXPECT_NEAR(top, 8, 0.01);
  EXPECT_EQ(mesh->faces[0].green, 255);
  EXPECT_EQ(cancelled, nullptr);
  // the outline in colour 35 and the point squares in 210
  int tipX = (int)outline(0, 8).x, tipY = (int)outline(0, 8).y;
  EXPECT_TRUE(anyIn(edited, tipX - 3, tipY - 3, tipX + 3, tipY + 3, cube(210)));
  EXPECT_GT(countIn(edited, 121, 11, 401, 291, cube(35)), 100);
  EXPECT_GT(scrolled, 100) << "the horizontal bar scrolls the outline";
  // the first segment's second handle, from its control point (-2, -3) to
  // its end (0, -5), in colour 180 (the curve meets it only near the end)
  int handle = 0;
  const BPoint control = outline(-2, -3);
  for (int i = 2; i <= 14; i++) handle += at(opened, (int)control.x + i, (int)control.y + i) == cube(180);
  EXPECT_GE(handle, 10) << "the handle line";
  freeObj3d(mesh);
}

// The material tool's "Texture" takes a map of the scene's texture list:
// the swatch shows it and the mesh gets its own copy; without a list
// nothing changes.
midmapDef *offeredMap;
midmapDef *offerMap(midmapDef *) { return offeredMap; }

TEST(ModellingDialogsLive, ThePolygonEditorsTextureComesFromTheTextureList) {
  rasterDef *image = newRaster(8, 8, 0xFF0000);
  offeredMap = newMidmap(image, MIDMAP_RASTER);
  freeRaster(image);
  dlgTextureListWinOpen = offerMap;
  obj3dDef *mesh = nullptr;
  test_kit::Capture swatch;
  porttest::runPort([&] { mesh = editPoly2dObjWinOpen("2d polygon"); },
                    [&] {
                      BWindow *w = dialog("2d polygon");
                      ASSERT_NE(w, nullptr);
                      press(w, tool(10, 10, 2, 4));  // "Material (color/texture)"
                      BWindow *ask = dialog("Material");
                      ASSERT_NE(ask, nullptr);
                      press(ask, BPoint(80, 47));  // "Texture"
                      swatch = shown(w);
                      press(w, middle(10, 290, 70, 20));  // "Ok"
                    });
  dlgTextureListWinOpen = nullptr;
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->nbTextures, 1);
  EXPECT_NE(mesh->textures[0], offeredMap);
  EXPECT_EQ(mesh->textures[0]->width, 8);
  EXPECT_EQ(mesh->faces[0].texture, 0);
  EXPECT_TRUE(anyIn(swatch, 12, 82, 38, 108, 0xFF0000u));
  freeMidmap(mesh->textures[0]);
  freeObj3d(mesh);
  freeMidmap(offeredMap);
}

// "Texture..." of "Branches Cfg" takes a map of the scene's texture list
// (the list keeps it) and shows it in the swatch.
TEST(ModellingDialogsLive, BranchesTakeTheirTextureFromTheTextureList) {
  rasterDef *image = newRaster(8, 8, 0x0000FF);
  offeredMap = newMidmap(image, MIDMAP_RASTER);
  freeRaster(image);
  dlgTextureListWinOpen = offerMap;
  lsystemDef *ls = plantNewLsystem();
  test_kit::Capture branches;
  porttest::runPort([&] { brancheWinOpen(ls); },
                    [&] {
                      BWindow *b = dialog("Branches Cfg");
                      ASSERT_NE(b, nullptr);
                      press(b, middle(400, 95, 90, 20));  // "Texture..."
                      branches = shown(b);
                      press(b, middle(10, 210, 70, 20));  // "Ok"
                    });
  dlgTextureListWinOpen = nullptr;
  EXPECT_EQ(ls->texture, offeredMap);
  EXPECT_EQ(ls->ownTexture, 0);
  EXPECT_EQ(at(branches, 445, 155), 0x0000FFu);
  freeLsystem(ls);
  freeMidmap(offeredMap);
}

// "Color..." after a texture of the list gives the branches the colour and
// lets go of the map without freeing it: the list still holds it.
TEST(ModellingDialogsLive, AColourAfterATextureOfTheListLeavesTheMapToTheList) {
  rasterDef *image = newRaster(8, 8, 0x0000FF);
  offeredMap = newMidmap(image, MIDMAP_RASTER);
  freeRaster(image);
  dlgTextureListWinOpen = offerMap;
  lsystemDef *ls = plantNewLsystem();
  porttest::runPort([&] { brancheWinOpen(ls); },
                    [&] {
                      BWindow *b = dialog("Branches Cfg");
                      ASSERT_NE(b, nullptr);
                      press(b, middle(400, 95, 90, 20));  // "Texture..."
                      press(b, middle(400, 40, 90, 20));  // "Color..."
                      BWindow *c = dialog("Select a Color");
                      ASSERT_NE(c, nullptr);
                      press(c, middle(20, 190, 70, 20));  // "Ok"
                      press(b, middle(10, 210, 70, 20));  // "Ok"
                    });
  dlgTextureListWinOpen = nullptr;
  EXPECT_EQ(ls->texture, nullptr);
  EXPECT_EQ(ls->ownTexture, 0);
  rasterDef *kept = midmapToRaster(offeredMap);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->pixels[0] & 0xFFFFFF, 0x0000FF);
  freeRaster(kept);
  freeLsystem(ls);
  freeMidmap(offeredMap);
}

}  // namespace
