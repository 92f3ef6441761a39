// The image editor's generator windows through the real port layer, headless: "Cloud Parameters", "Create Plasma",
// "Enlarge", "Create Explosions", "Fire Create" (with "<<" replaying the fire), "profil Edit", the night sky and "Color
// Swap", driven by injected clicks and keys; the buttons of the effect windows keep the editor running.
#include <gtest/gtest.h>

#include <Keymap.h>
#include <TestKit.h>
#include <Window.h>

#include <string.h>

#include <algorithm>

#include <vector>

#include "deforwin.h"
#include "explode.h"
#include "fxrand.h"
#include "imgedit.h"
#include "imgeditlive.h"
#include "livetest.h"
#include "porttest.h"
#include "rasterfilter.h"
#include "zkbe_main.h"

using namespace livetest;
using namespace imgeditlive;

namespace {

// Clicks into a field and replaces its text.
void typeInto(BWindow *w, BPoint field, const char *text) {
  press(w, field);
  test_kit::TypeKey(w, server::kRawEnd);
  for (int k = 0; k < 12; k++) test_kit::TypeKey(w, server::kRawBackspace);
  test_kit::TypeText(w, text);
  EXPECT_TRUE(test_kit::WaitUntilIdle());
}

struct FixedSeed {
  FixedSeed() {
    fxSetSeedSource([] { return 77; });
  }
  ~FixedSeed() { fxSetSeedSource(nullptr); }
};

TEST(GeneratorWindowsLive, CloudsThenAPlasmaOfDefaultSizeEnlargedAroundItsCentre) {
  FixedSeed seed;
  rasterDef *result = nullptr;
  int intensityChanged = 0;
  porttest::runPort([&] { result = imgeditWinOpen(nullptr); },
                    [&] {
                      BWindow *w = dialog("Draw Images");
                      ASSERT_NE(w, nullptr);
                      choose(w, M_EFFECT, 2);  // "Clouds ..."
                      BWindow *c = dialog("Cloud Parameters");
                      ASSERT_NE(c, nullptr);
                      typeInto(c, BPoint(50, 52), "64");
                      // A click right of the intensity slider's thumb moves it
                      // on: its field is written anew, the dialog stays.
                      test_kit::Capture before = shown(c);
                      press(c, BPoint(310, 72));
                      intensityChanged = changedIn(before, shown(c), 251, 33, 318, 55);
                      press(c, BPoint(90, 175));  // "Ok"
                      savePicture(w, "generators_clouds.png");
                      choose(w, M_EFFECT, 4);  // "Plasma ..."
                      BWindow *p = dialog("Create Plasma");
                      ASSERT_NE(p, nullptr);
                      typeInto(p, BPoint(115, 28), "0");
                      typeInto(p, BPoint(115, 68), "-3");
                      press(p, BPoint(45, 200));  // "Ok": 100 x 100
                      choose(w, M_TRANS, 5);      // "Enlarge"
                      BWindow *e = dialog("Enlarge");
                      ASSERT_NE(e, nullptr);
                      typeInto(e, BPoint(85, 42), "160");
                      typeInto(e, BPoint(85, 102), "0");  // keeps 100
                      press(e, BPoint(55, 160));          // "Ok", centre
                      savePicture(w, "generators_enlarged_plasma.png");
                      choose(w, M_FILE, 4);
                    });
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->width, 160);
  EXPECT_EQ(result->height, 100);
  EXPECT_EQ(pixel(result, 0, 0), 0);
  EXPECT_EQ(pixel(result, 30, 0), 0xFFFFFF);  // the plasma's first pixel, white
  EXPECT_GT(intensityChanged, 0);
  freeRaster(result);
}

TEST(GeneratorWindowsLive, ExplosionAndFireWindowsStepFramesAndKeepTheEditorRunning) {
  FixedSeed seed;
  rasterDef *result = nullptr;
  porttest::runPort([&] { result = imgeditWinOpen(nullptr); },
                    [&] {
                      BWindow *w = dialog("Draw Images");
                      ASSERT_NE(w, nullptr);
                      choose(w, M_EFFECT, 0);  // "Explode ..."
                      BWindow *x = dialog("Create Explosions");
                      ASSERT_NE(x, nullptr);
                      test_kit::Capture blank = shown(x);
                      press(x, BPoint(46, 270));  // "New"
                      EXPECT_GT(changedIn(blank, shown(x), 146, 195, 205, 217), 0)
                          << "the current frame field shows the first frame's 0";
                      press(x, BPoint(125, 270));  // "Next"
                      press(x, BPoint(125, 270));
                      savePicture(w, "generators_explosion.png");
                      typeInto(x, BPoint(50, 96), "1");  // density 1: refused
                      press(x, BPoint(46, 270));
                      acknowledge();
                      // The toolkit serves the front window only: the
                      // editor takes input again once this one is closed.
                      press(x, BPoint(205, 270));  // "Cancel"
                      choose(w, M_EFFECT, 1);      // "Fire ..."
                      BWindow *f = dialog("Fire Create");
                      ASSERT_NE(f, nullptr);
                      press(f, BPoint(50, 310));   // "New"
                      press(f, BPoint(240, 310));  // ">"
                      press(f, BPoint(240, 310));
                      press(f, BPoint(160, 310));  // "<<": the first frame again
                      press(f, BPoint(50, 350));   // "Close"
                      w = dialog("Draw Images");
                      ASSERT_NE(w, nullptr);
                      choose(w, M_FILE, 4);
                    });
  ASSERT_NE(result, nullptr);
  ASSERT_EQ(result->width, 100);
  ASSERT_EQ(result->height, 100);
  for (int x = 0; x < 100; x++) EXPECT_EQ(pixel(result, x, 99), x >= 25 && x <= 74 ? 0x341C28 : 0) << x;
  freeRaster(result);
}

// The strip of "Create Plasma" (at (15, 100), 256 x 30) shows the palette
// the palette editor gives back at once, the dialog still open.
TEST(GeneratorWindowsLive, ThePlasmaStripShowsTheEditedPaletteAtOnce) {
  test_kit::Capture before, after;
  porttest::runPort([&] { imgeditWinOpen(nullptr); },
                    [&] {
                      BWindow *w = dialog("Draw Images");
                      ASSERT_NE(w, nullptr);
                      choose(w, M_EFFECT, 4);  // "Plasma ..."
                      BWindow *p = dialog("Create Plasma");
                      ASSERT_NE(p, nullptr);
                      before = shown(p);
                      press(p, BPoint(143, 150));  // "Edit"
                      BWindow *e = dialog("Palette Edit");
                      ASSERT_NE(e, nullptr);
                      press(e, BPoint(245, 200));  // the red preset
                      press(e, BPoint(40, 245));   // "Ok"
                      p = dialog("Create Plasma");
                      ASSERT_NE(p, nullptr);
                      after = shown(p);
                      press(p, BPoint(135, 200));  // "Cancel"
                      choose(dialog("Draw Images"), M_FILE, 4);
                    });
  // black to red now: the right half of the strip is red, its blue gone
  EXPECT_GT(changedIn(before, after, 15, 100, 270, 129), 128 * 30);
  const uint32 right = at(after, 15 + 250, 115);
  EXPECT_GT(right >> 16 & 0xFF, 200u);
  EXPECT_EQ(right & 0xFF, 0u);
}

// "Create Plasma" takes each size typed, 100 for one below 1.
TEST(GeneratorWindowsLive, PlasmaTakesItsSizesAndDefaultsBelowOne) {
  const struct {
    const char *width, *height;
    int wantWidth, wantHeight;
  } cases[] = {{"60", "1", 60, 1}, {"1", "0", 1, 100}, {"-2", "3", 100, 3}};
  std::vector<rasterDef *> results;
  porttest::runPort(
      [&] {
        for (int i = 0; i < 3; i++) results.push_back(imgeditWinOpen(nullptr));
      },
      [&] {
        for (const auto &c : cases) {
          BWindow *w = dialog("Draw Images");
          ASSERT_NE(w, nullptr);
          choose(w, M_EFFECT, 4);
          BWindow *p = dialog("Create Plasma");
          ASSERT_NE(p, nullptr);
          typeInto(p, BPoint(115, 28), c.width);
          typeInto(p, BPoint(115, 68), c.height);
          press(p, BPoint(45, 200));  // "Ok"
          choose(dialog("Draw Images"), M_FILE, 4);
        }
      });
  ASSERT_EQ(results.size(), 3u);
  for (int i = 0; i < 3; i++) {
    ASSERT_NE(results[i], nullptr);
    EXPECT_EQ(results[i]->width, cases[i].wantWidth) << i;
    EXPECT_EQ(results[i]->height, cases[i].wantHeight) << i;
    freeRaster(results[i]);
  }
}

// The explosion's fields are kept in a byte each: 300 particles are 44,
// a size of 400 is 144 (frames of 164 x 164). The window keeps what was
// typed when it is opened again; its current frame field takes no typing
// and shows each step.
TEST(GeneratorWindowsLive, ExplosionFieldsWrapToAByte) {
  FixedSeed seed;
  rasterDef *result = nullptr;
  int typedIntoCurrent = -1, stepsShown = 0;
  bool titled = false;
  porttest::runPort([&] { result = imgeditWinOpen(nullptr); },
                    [&] {
                      BWindow *w = dialog("Draw Images");
                      ASSERT_NE(w, nullptr);
                      choose(w, M_EFFECT, 0);
                      BWindow *x = dialog("Create Explosions");
                      ASSERT_NE(x, nullptr);
                      // Every field typed: the window keeps what earlier
                      // openings left in them.
                      typeInto(x, BPoint(50, 51), "300");
                      typeInto(x, BPoint(50, 96), "65");
                      typeInto(x, BPoint(170, 51), "2");
                      typeInto(x, BPoint(170, 96), "400");
                      typeInto(x, BPoint(73, 206), "7");
                      test_kit::Capture before = shown(x);
                      typeInto(x, BPoint(176, 206), "9");
                      typedIntoCurrent = changedIn(before, shown(x), 146, 195, 205, 217);
                      press(x, BPoint(205, 270));  // "Cancel"
                      choose(w, M_EFFECT, 0);
                      x = dialog("Create Explosions");
                      ASSERT_NE(x, nullptr);
                      press(x, BPoint(46, 270));  // "New"
                      test_kit::Capture first = shown(x);
                      titled = at(first, 17, 6) != 0xccccccu;                  // the A of "Attributes"
                      for (int i = 0; i < 3; i++) press(x, BPoint(125, 270));  // "Next": apart
                      stepsShown = changedIn(first, shown(x), 146, 195, 205, 217);
                      press(x, BPoint(205, 270));  // "Cancel"
                      w = dialog("Draw Images");
                      ASSERT_NE(w, nullptr);
                      choose(w, M_FILE, 4);
                    });
  EXPECT_EQ(typedIntoCurrent, 0) << "the current frame field takes no typing";
  EXPECT_GT(stepsShown, 0) << "the current frame field follows the steps";
  EXPECT_TRUE(titled) << "the parameters' frame is titled";
  ASSERT_NE(result, nullptr);
  explodeDef state = explodeDef();
  state.nbParticles = 44;
  state.density = 65;
  state.nbBlur = 2;
  state.size = 144;
  state.nbFrames = 7;
  freeRaster(initExplode(&state));
  for (int i = 0; i < 2; i++) freeRaster(nextExplode(&state));
  rasterDef *want = nextExplode(&state);
  ASSERT_NE(want, nullptr);
  ASSERT_EQ(result->width, want->width);
  ASSERT_EQ(result->height, want->height);
  EXPECT_TRUE(std::equal(result->pixels, result->pixels + want->width * want->height, want->pixels));
  freeExplode(&state);
  freeRaster(want);
  freeRaster(result);
}

// "Color Swap" with its default palette (black to white) turns each pixel
// into the grey of its red, green or blue level, or with "Gray" into its
// grey of weights 1, 6 and 3.
TEST(GeneratorWindowsLive, ColorSwapTakesTheLevelOfTheChosenChannel) {
  rasterDef *start = newRaster(40, 30, 0);
  for (int y = 0; y < 30; y++)
    for (int x = 0; x < 40; x++) start->pixels[y * 40 + x] = (x * 6) << 16 | (y * 8) << 8 | ((x + y) * 3);
  const struct {
    BPoint option;
    int shift;
  } cases[] = {{BPoint(55, 155), 16}, {BPoint(145, 155), 8}, {BPoint(235, 155), 0}, {BPoint(145, 120), -1}};
  std::vector<rasterDef *> results;
  porttest::runPort(
      [&] {
        for (int i = 0; i < 4; i++) results.push_back(imgeditWinOpen(dupRaster(start)));
      },
      [&] {
        for (const auto &c : cases) {
          BWindow *w = dialog("Draw Images");
          ASSERT_NE(w, nullptr);
          choose(w, M_FILTER, 19);  // "Apply palette ..."
          BWindow *g = dialog("Color Swap");
          ASSERT_NE(g, nullptr);
          if (c.shift >= 0) press(g, c.option);  // "Gray" is on at the opening
          press(g, BPoint(45, 220));             // "Ok"
          if (c.shift < 0) answerLines("To monochrome", 3, {});
          choose(dialog("Draw Images"), M_FILE, 4);
        }
      });
  ASSERT_EQ(results.size(), 4u);
  rasterDef *grey = dupRaster(start);
  monochromeRaster(grey, 1, 6, 3);
  for (int i = 0; i < 4; i++) {
    ASSERT_NE(results[i], nullptr);
    for (int p = 0; p < 40 * 30; p += 37) {
      int level = cases[i].shift < 0 ? grey->pixels[p] & 255 : (start->pixels[p] >> cases[i].shift) & 255;
      EXPECT_EQ(results[i]->pixels[p], level * 0x010101) << i << " at " << p;
    }
    freeRaster(results[i]);
  }
  freeRaster(grey);
  freeRaster(start);
}

TEST(GeneratorWindowsLive, DeformNightSkyAndColorSwap) {
  FixedSeed seed;
  rasterDef *start = newRaster(60, 40, 0);
  for (int y = 0; y < 40; y++)
    for (int x = 0; x < 60; x++) start->pixels[y * 60 + x] = (x * 4) << 16 | (y * 6) << 8 | 7;
  rasterDef *result = nullptr;
  porttest::runPort([&] { result = imgeditWinOpen(start); },
                    [&] {
                      BWindow *w = dialog("Draw Images");
                      ASSERT_NE(w, nullptr);
                      choose(w, M_TRANS, 8);  // "Vertical Deform ...", cancelled
                      BWindow *p = dialog("profil Edit");
                      ASSERT_NE(p, nullptr);
                      press(p, BPoint(145, 360));
                      choose(w, M_TRANS, 7);  // "Horizontal deform ..." with the arch
                      p = dialog("profil Edit");
                      ASSERT_NE(p, nullptr);
                      press(p, BPoint(50, 300));
                      savePicture(p, "generators_profile.png");
                      press(p, BPoint(55, 360));
                      choose(w, M_EFFECT, 5);  // "Night Sky ..." refused twice
                      answerLines("Night Sky parameters", 5, {"100000", "100000", "5", "1", "10"});
                      acknowledge();
                      choose(w, M_EFFECT, 5);
                      answerLines("Night Sky parameters", 5, {"64", "48", "5", "3", "1"});
                      acknowledge();
                      choose(w, M_EFFECT, 5);
                      answerLines("Night Sky parameters", 5, {"64", "48", "50", "1", "10"});
                      choose(w, M_FILTER, 19);  // "Apply palette ..." on "Gray", weights 0
                      BWindow *g = dialog("Color Swap");
                      ASSERT_NE(g, nullptr);
                      press(g, BPoint(45, 220));
                      answerLines("To monochrome", 3, {"0", "0", "0"});
                      acknowledge();
                      choose(w, M_FILTER, 19);  // "Apply palette ..." on "Red"
                      BWindow *s = dialog("Color Swap");
                      ASSERT_NE(s, nullptr);
                      press(s, BPoint(30, 155));
                      press(s, BPoint(45, 220));
                      choose(w, M_FILE, 4);
                    });
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->width, 64);
  EXPECT_EQ(result->height, 48);
  // Every pixel is the grey of its former red level.
  for (int i = 0; i < 64 * 48; i++) {
    int v = result->pixels[i];
    ASSERT_EQ(v & 255, (v >> 16) & 255) << i;
    ASSERT_EQ(v & 255, (v >> 8) & 255) << i;
  }
  freeRaster(result);
}

// The image editor's profile editor with a point added on the arch's top
// (through "Add", then "Cancel"), opened again: in move mode. Null when
// either opening failed (the failure is recorded).
BWindow *archProfileInMoveMode(BWindow *w) {
  choose(w, M_TRANS, 7);
  BWindow *p = dialog("profil Edit");
  EXPECT_NE(p, nullptr);
  if (p == nullptr) return nullptr;
  press(p, BPoint(50, 300));   // the arch
  press(p, BPoint(75, 240));   // "Add"
  press(p, BPoint(151, 61));   // on the arch's top
  press(p, BPoint(145, 360));  // "Cancel"
  choose(w, M_TRANS, 7);       // again, in move mode
  p = dialog("profil Edit");
  EXPECT_NE(p, nullptr);
  return p;
}

TEST(GeneratorWindowsLive, ProfileInsertsWithAddAndEveryOpeningStartsInMoveMode) {
  rasterDef *result = nullptr;
  porttest::runPort([&] { result = imgeditWinOpen(nullptr); },
                    [&] {
                      BWindow *w = dialog("Draw Images");
                      ASSERT_NE(w, nullptr);
                      BWindow *p = archProfileInMoveMode(w);
                      if (p == nullptr) return;
                      test_kit::MouseMove(p, BPoint(151, 61));
                      test_kit::MouseDown(p, BPoint(151, 61));
                      test_kit::MouseMove(p, BPoint(151, 120));
                      EXPECT_TRUE(test_kit::WaitUntilIdle());
                      test_kit::Capture held = shown(p);
                      test_kit::MouseMove(p, BPoint(151, 400));  // held inside the editor
                      EXPECT_TRUE(test_kit::WaitUntilIdle());
                      // the dragged point's 4 x 4 square went with it; the curve
                      // crosses its top edge, but not at the top-left corner
                      test_kit::Capture moved = shown(p);
                      EXPECT_NE(at(held, 149, 118), at(moved, 149, 118));
                      EXPECT_NE(at(held, 149, 121), at(moved, 149, 121));
                      test_kit::MouseUp(p, BPoint(151, 400));
                      EXPECT_TRUE(test_kit::WaitUntilIdle());
                      savePicture(p, "generators_profile_dragged.png");
                      press(p, BPoint(145, 360));
                      choose(w, M_FILE, 4);
                    });
  freeRaster(result);
  polygonDef *profile = profilWinPolygon();
  // Two segments of 16 points, the join once when the flattened end of
  // the first meets the start of the second.
  ASSERT_GE(profile->count, 31);
  ASSERT_LE(profile->count, 32);
  EXPECT_NEAR(profile->points[16].x, 103, 3);
  EXPECT_EQ(profile->points[16].y, 204);  // dragged below: held at the inner bottom
  freePolygon(profile);
}

// While a point of the profile is dragged, the editor shows the segments
// that point shapes inverted where they were and where they go, with the
// handle line from the point (an end's, or a handle's own) and its square:
// on the arch split at its top (points 0 (51, 212), 1 (51, 11), 2 (141,
// 61), 3 (151, 61), 4 (161, 61), 5 (252, 11), 6 (252, 212)), the top joins
// both segments, an end or a handle shapes only its own. The rest stays as
// it was drawn.
struct ProfilePart {
  int x1, y1, x2, y2;
  uint32 drawn;  // shown inverted while the point is held away
  const char *what;
};

// The pixels of the part drawn in its colour before and inverted when held.
int invertedIn(const test_kit::Capture &before, const test_kit::Capture &held, const ProfilePart &part) {
  int n = 0;
  for (int y = part.y1; y <= part.y2; y++)
    for (int x = part.x1; x <= part.x2; x++)
      n += at(before, x, y) == part.drawn && at(held, x, y) == (~part.drawn & 0xffffffu);
  return n;
}

struct ProfileDrag {
  BPoint from, to;
  bool inverted[4];  // of each part
  BPoint joint;      // a handle's line runs from there to where it is held; x -1 for no handle
};

void checkDrag(BWindow *p, const ProfileDrag &d) {
  const uint32 curve = 0x0000ff, handle = 0xff0000;
  const ProfilePart parts[] = {{60, 20, 130, 205, curve, "the left segment"},
                               {215, 20, 242, 205, curve, "the right segment"},
                               {51, 160, 51, 195, handle, "the left end's handle line"},
                               {252, 160, 252, 195, handle, "the right end's handle line"}};
  test_kit::Capture before = shown(p);
  test_kit::MouseMove(p, d.from);
  test_kit::MouseDown(p, d.from);
  test_kit::MouseMove(p, d.to);
  test_kit::Capture held = shown(p);
  for (int i = 0; i < 4; i++) {
    const ProfilePart &part = parts[i];
    if (d.inverted[i])
      EXPECT_GE(invertedIn(before, held, part), 10) << part.what;
    else
      EXPECT_EQ(changedIn(before, held, part.x1, part.y1, part.x2, part.y2), 0) << part.what;
  }
  int x = (int)d.from.x, y = (int)d.from.y;
  const ProfilePart square = {x - 2, y - 2, x + 1, y + 1, 0xffff00u, "the point's square where it was"};
  EXPECT_EQ(invertedIn(before, held, square), countIn(before, x - 2, y - 2, x + 1, y + 1, square.drawn)) << square.what;
  if (d.joint.x >= 0) {
    // the middle of the handle's new line, over the black field, shows white
    ProfilePart line = {0, 0, 0, 0, 0, "the handle's line from the joint"};
    int inverted = 0;
    for (int k = 3; k <= 7; k++) {
      line.x1 = line.x2 = (int)(d.joint.x + (d.to.x - d.joint.x) * k / 10);
      line.y1 = line.y2 = (int)(d.joint.y + (d.to.y - d.joint.y) * k / 10);
      inverted += invertedIn(before, held, line);
    }
    EXPECT_GE(inverted, 3) << line.what;
  }
  test_kit::MouseUp(p, d.to);
  // put back for the next drag
  test_kit::MouseMove(p, d.to);
  test_kit::MouseDown(p, d.to);
  test_kit::MouseMove(p, d.from);
  test_kit::MouseUp(p, d.from);
  EXPECT_EQ(changedIn(before, shown(p), 45, 5, 254, 214), 0) << "put back";
}

TEST(GeneratorWindowsLive, ADraggedPointInvertsOnlyTheSegmentsAndTheHandleLineItShapes) {
  const ProfileDrag drags[] = {
      {BPoint(151, 61), BPoint(151, 120), {true, true, false, false}, BPoint(-1, -1)},   // the top
      {BPoint(51, 212), BPoint(51, 150), {true, false, true, false}, BPoint(-1, -1)},    // the first end, up only
      {BPoint(252, 212), BPoint(252, 150), {false, true, false, true}, BPoint(-1, -1)},  // the last end, up only
      {BPoint(161, 61), BPoint(180, 90), {false, true, false, false}, BPoint(151, 61)},  // the top's right handle
      {BPoint(252, 11), BPoint(230, 40), {false, true, false, true}, BPoint(252, 212)},  // the last end's handle
  };
  rasterDef *result = nullptr;
  porttest::runPort([&] { result = imgeditWinOpen(nullptr); },
                    [&] {
                      BWindow *w = dialog("Draw Images");
                      ASSERT_NE(w, nullptr);
                      BWindow *p = archProfileInMoveMode(w);
                      if (p == nullptr) return;
                      for (const ProfileDrag &d : drags) {
                        SCOPED_TRACE(testing::Message() << "dragged from " << d.from.x << ", " << d.from.y);
                        checkDrag(p, d);
                      }
                      // a third segment from a point added at (205, 60): the
                      // joint of the last two takes both with it
                      press(p, BPoint(75, 240));   // "Add"
                      press(p, BPoint(205, 61));   // on the right segment
                      press(p, BPoint(145, 360));  // "Cancel"
                      choose(w, M_TRANS, 7);
                      p = dialog("profil Edit");
                      ASSERT_NE(p, nullptr);
                      checkDrag(p, {BPoint(205, 60), BPoint(205, 120), {false, true, false, false}, BPoint(-1, -1)});
                      press(p, BPoint(145, 360));
                      choose(w, M_FILE, 4);
                    });
  freeRaster(result);
}

// The profile editor on the arch: a black field with the reference line's
// one dot at its inner corner, a yellow 4 x 4 square on each of the four
// points, red handle lines up from the ends to their handles and the blue
// curve over them; "Show" hides the squares and the handles and keeps the
// curve.
TEST(GeneratorWindowsLive, TheProfileEditorDrawsItsPointsHandlesAndCurve) {
  const uint32 window = 0xcccccc, back = 0, curve = 0x0000ff, handle = 0xff0000, square = 0xffff00;
  struct Pixel {
    int x, y;
    uint32 shown, hidden;
    const char *what;
  };
  const Pixel pixels[] = {
      {44, 4, window, window, "outside the editor"},
      {45, 5, back, back, "the editor's corner"},
      {254, 214, back, back, "the editor's far corner"},
      {255, 214, window, window, "right of the editor"},
      {254, 215, window, window, "below the editor"},
      {48, 8, curve, curve, "the reference dot at the inner corner"},
      {49, 9, square, back, "the first handle's square"},
      {52, 12, square, back, "the first handle's square, 4 wide"},
      {53, 12, back, back, "right of the first handle's square"},
      {48, 9, back, back, "left of the first handle's square"},
      {250, 213, square, back, "the last point's square"},
      {253, 210, square, back, "the last point's square, 4 wide"},
      {51, 100, handle, back, "the first handle line"},
      {252, 100, handle, back, "the last handle line"},
      {51, 208, curve, curve, "the curve rising from the first point"},
      {150, 61, curve, curve, "the top of the arch"},
      {150, 60, back, back, "above the arch"},
      {150, 62, back, back, "below the top of the arch"},
  };
  rasterDef *result = nullptr;
  porttest::runPort([&] { result = imgeditWinOpen(nullptr); },
                    [&] {
                      BWindow *w = dialog("Draw Images");
                      ASSERT_NE(w, nullptr);
                      choose(w, M_TRANS, 7);  // "Horizontal deform ..."
                      BWindow *p = dialog("profil Edit");
                      ASSERT_NE(p, nullptr);
                      press(p, BPoint(50, 300));  // the arch
                      test_kit::Capture shot = shown(p);
                      for (const Pixel &px : pixels) EXPECT_EQ(at(shot, px.x, px.y), px.shown) << px.what;
                      press(p, BPoint(215, 240));  // "Show"
                      shot = shown(p);
                      for (const Pixel &px : pixels)
                        EXPECT_EQ(at(shot, px.x, px.y), px.hidden) << px.what << ", hidden";
                      press(p, BPoint(215, 240));  // shown again for the next opening
                      press(p, BPoint(145, 360));  // "Cancel"
                      choose(w, M_FILE, 4);
                    });
  freeRaster(result);
}

}  // namespace
