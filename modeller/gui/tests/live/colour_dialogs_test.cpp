// The colour dialogs, the RGB swatch and the array dialog through the real
// port layer, headless: the modeller's start-up with the test's own logic,
// input injected as the display server delivers it, and the windows' pixels
// read back where the swatches show their colours.
#include <Keymap.h>
#include <TestKit.h>
#include <Window.h>
#include <gtest/gtest.h>

#include <string>

#include "color.h"
#include "colordlg.h"
#include "g_altobj.h"
#include "grbutton.h"
#include "livetest.h"
#include "porttest.h"
#include "zkbe_main.h"

using namespace livetest;

namespace {

void click(BWindow *w, int x, int y) { clickAt(w, BPoint(x, y)); }

// A press at `from`, a drag to `to`, and the release there.
void drag(BWindow *w, BPoint from, BPoint to) {
  test_kit::MouseMove(w, from);
  test_kit::MouseDown(w, from);
  test_kit::MouseMove(w, to);
  test_kit::MouseUp(w, to);
}

}  // namespace

TEST(ColourLive, AskColorPicksThePresetShownInTheSwatch) {
  int result = -1;
  test_kit::Capture before, after;
  porttest::runPort([&] { result = askColor(215); },
                    [&] {
                      BWindow *w = test_kit::FindWindow("Colors", 10000000);
                      ASSERT_NE(w, nullptr);
                      before = shown(w);
                      click(w, 30, 145);  // red
                      after = shown(w);
                      click(w, 150, 240);  // Ok
                    });
  EXPECT_EQ(result, 180);
  ASSERT_GE(before.width, 303);
  ASSERT_GE(before.height, 262);
  // The swatch at (10, 10), 70 x 20, in the cube colour.
  EXPECT_EQ(at(before, 40, 20), cube(215));
  EXPECT_EQ(at(after, 40, 20), cube(180));
  // The red preset's image, a 15 x 15 square in the middle of its button.
  EXPECT_EQ(at(before, 30, 145), 0xFF0000u);
}

TEST(ColourLive, AskRgbFollowsADraggedBarAndShowsTheExactColour) {
  int result = -1;
  test_kit::Capture moved;
  porttest::runPort([&] { result = askRgb(0x808080); },
                    [&] {
                      BWindow *w = test_kit::FindWindow("Colors", 10000000);
                      ASSERT_NE(w, nullptr);
                      // The blue bar at (265, 40), 15 x 100, its thumb at 499.
                      drag(w, BPoint(272, 87), BPoint(272, 250));
                      moved = shown(w);
                      click(w, 150, 240);  // Ok
                    });
  EXPECT_EQ(result, 0x808000);
  EXPECT_EQ(at(moved, 40, 20), 0x808000u);
}

TEST(ColourLive, AskRgbCancelGivesTheColourBack) {
  int result = -1;
  porttest::runPort([&] { result = askRgb(0x123456); },
                    [&] {
                      BWindow *w = test_kit::FindWindow("Colors", 10000000);
                      ASSERT_NE(w, nullptr);
                      click(w, 70, 65);    // white
                      click(w, 250, 240);  // Cancel
                    });
  EXPECT_EQ(result, 0x123456);
}

TEST(ColourLive, SelectAColorFromTheGridAndATypedField) {
  int result = -1;
  test_kit::Capture grid;
  porttest::runPort([&] { result = colorSelectWinOpen(0x000000); },
                    [&] {
                      BWindow *w = test_kit::FindWindow("Select a Color", 10000000);
                      ASSERT_NE(w, nullptr);
                      // Column 7 (red 1, green 1), row 2 (blue 2): 0x333366.
                      click(w, 150 + 12 * 7 + 5, 20 + 6 * 2 + 3);
                      grid = shown(w);
                      // The red field: the caret to the end, its text replaced.
                      click(w, 527, 80);
                      for (int i = 0; i < 4; i++) test_kit::TypeKey(w, server::kRawBackspace);
                      test_kit::TypeText(w, "300");
                      click(w, 50, 200);  // Ok
                    });
  EXPECT_EQ(result, 0xFF3366);
  ASSERT_GE(grid.width, 590);
  // The grid shows the cube in cells of 12 x 6; the swatch the chosen colour.
  EXPECT_EQ(at(grid, 150 + 12 * 35 + 5, 20 + 6 * 5 + 3), 0xFFFFFFu);
  EXPECT_EQ(at(grid, 150 + 12 * 6 + 5, 20 + 3), 0x330000u);
  EXPECT_EQ(at(grid, 60, 70), 0x333366u);
}

namespace {

// A window with a gradient swatch from blue to black along y, and a button
// that closes it.
struct SwatchWindow {
  grWindowDef window;
  buttonDef close;
};
SwatchWindow swatchWin;

int closeSwatch(grObjDef *) {
  rmWindow(swatchWin.window.id);
  return 0;
}

}  // namespace

TEST(ColourLive, GradientSwatchFadesRowByRow) {
  test_kit::Capture shot;
  porttest::runPort(
      [&] {
        grObjDef templ = grObjDef();
        templ.owner = &swatchWin.window;
        templ.x = 10, templ.y = 10, templ.width = 30, templ.height = 10;
        grUserDef *fade = makeDitherRgb(&templ, 0x0000FF, 0x000000, 2);
        templ.y = 30;
        grUserDef *across = makeDitherRgb(&templ, 0xFF0000, 0x00FF00, 1);
        buttonDef *b = &swatchWin.close;
        b->type = grButton;
        b->owner = &swatchWin.window;
        b->x = 10, b->y = 60, b->width = 50, b->height = 20;
        b->text = "Ok";
        b->callback = closeSwatch;
        addObject(&swatchWin.window, fade);
        addObject(&swatchWin.window, across);
        addObject(&swatchWin.window, b);
        if (addWindow(&swatchWin.window, 4, 4, "Swatch", 100, 100)) mainBlockLoop();
        cleanWindow(&swatchWin.window);
        freeDitherRgb(fade);
        freeDitherRgb(across);
      },
      [&] {
        BWindow *w = test_kit::FindWindow("Swatch", 10000000);
        ASSERT_NE(w, nullptr);
        shot = shown(w);
        click(w, 35, 70);
      });
  ASSERT_GE(shot.height, 100);
  // Blue falls by 255 / 10 per row in 12-bit steps: 255, 229, 204 ... 25.
  const int blue[10] = {255, 229, 204, 178, 153, 127, 102, 76, 51, 25};
  for (int k = 0; k < 10; k++) {
    EXPECT_EQ(at(shot, 10, 10 + k), (uint32)blue[k]) << "row " << k;
    EXPECT_EQ(at(shot, 39, 10 + k), (uint32)blue[k]) << "row " << k;
  }
  // Along x: red down, green up, one colour per column, from its top row.
  EXPECT_EQ(at(shot, 10, 35), 0xFF0000u);
  EXPECT_EQ(at(shot, 39, 30), at(shot, 39, 35));
  EXPECT_EQ(at(shot, 39, 35),
            (uint32)(((255 * 4096 - 29 * (255 * 4096 / 30)) / 4096) << 16 | ((29 * (255 * 4096 / 30)) / 4096) << 8));
}

TEST(ColourLive, AskArrayTakesTypedCells) {
  int result = -1;
  std::string text;
  porttest::runPort(
      [&] {
        arrayDef *k = makeArray(3, 3, 30, 20);
        arraySetText(k, 1, 1, "4");
        result = askArray("3x3 Filter", 96, 66, k);
        text = arrayCell(k, 1, 1)->text ? arrayCell(k, 1, 1)->text : "";
        freeArray(k);
      },
      [&] {
        BWindow *w = test_kit::FindWindow("3x3 Filter", 10000000);
        ASSERT_NE(w, nullptr);
        // The cells start at (20, 8): cell (1, 1) is at (50, 28).
        click(w, 65, 38);
        test_kit::TypeKey(w, server::kRawBackspace);
        test_kit::TypeText(w, "-1");
        // Ok at (10, 96), 50 x 20.
        click(w, 35, 106);
      });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(text, "-1");
}
