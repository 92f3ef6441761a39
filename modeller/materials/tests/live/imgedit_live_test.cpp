// "Draw Images" through the real port layer, headless: every tool dragged over the image with the pixels it must give,
// zoom 6 and zoom 4 with the grid, select, paste and swap, a release away from the image, and every built entry of the
// "filter", "effect" and "Trans" menus with its dialog answered by keys, brightness and the height field's size read
// back; closing hands back the edited copy.
#include <gtest/gtest.h>

#include <Keymap.h>
#include <TestKit.h>
#include <Window.h>

#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "3drender.h"
#include "color.h"
#include "deforwin.h"
#include "draw_rst.h"
#include "edit3d.h"
#include "fixed.h"
#include "grtool.h"
#include "imgedit.h"
#include "imgeditlive.h"
#include "livetest.h"
#include "porttest.h"
#include "rasterrotate.h"
#include "tempdir.h"
#include "texelem.h"
#include "txtlstw.h"
#include "zkbe_main.h"
#include "zkmem.h"

using namespace livetest;
using namespace imgeditlive;

namespace {

// The drawing widget's corner in the window, and the pixel (c, r) at zoom 1.
const int kViewX = 90, kViewY = 35;
BPoint px(int c, int r) { return BPoint(kViewX + c, kViewY + r); }
// The middle of the cell of pixel (c, r) at zoom z.
BPoint cell(int c, int r, int z) { return BPoint(kViewX + c * z + z / 2, kViewY + r * z + z / 2); }

enum { T_SELECT, T_PASTE, T_PLOT, T_LINE, T_RECT, T_RECT_FILL, T_ELLI, T_ELLI_FILL, T_FILL, T_PICK };

// The middle of a tool of the editor's group, laid out as the group does.
BPoint tool(int i) {
  toolGrpDef group = toolGrpDef();
  group.x = 5;
  group.y = 40;
  group.width = 80;
  group.height = 150;
  group.hSpace = group.vSpace = 5;
  group.nbTools = 10;
  for (int t = 0; t < 10; t++) {
    group.tools[t].width = 30;
    group.tools[t].height = 20;
    group.tools[t].label = "x";
  }
  int bx[TOOLGRP_MAX_TOOLS], by[TOOLGRP_MAX_TOOLS];
  toolGrpLayout(&group, bx, by);
  return BPoint(bx[i] + 15, by[i] + 10);
}

// The colour area's cell of a cube index (window 780 x 560).
BPoint colorCell(int index) { return BPoint(45 + (index / 6) * 12 + 6, 505 + (index % 6) * 6 + 3); }

void drag(BWindow *w, BPoint from, BPoint to) {
  test_kit::MouseMove(w, from);
  test_kit::MouseDown(w, from);
  test_kit::MouseMove(w, to);
  test_kit::MouseUp(w, to);
  EXPECT_TRUE(test_kit::WaitUntilIdle());
}

// Replaces the text of a one-line prompt and ends it with Enter.
void answer(const char *title, const char *text) {
  BWindow *w = dialog(title);
  ASSERT_NE(w, nullptr);
  for (int i = 0; i < 12; i++) test_kit::TypeKey(w, server::kRawBackspace);
  test_kit::TypeText(w, text);
  test_kit::TypeKey(w, server::kRawEnter);
  EXPECT_TRUE(test_kit::WaitUntilIdle());  // the editor takes input again
}

// "Ok" of the kernel dialog of n x n cells, which keeps its cells.
void acceptKernel(int n) {
  BWindow *w = dialog(n == 3 ? "3x3 Filter" : "5x5 Filter");
  ASSERT_NE(w, nullptr);
  int width = n == 3 ? charWidth * 12 + 10 : charWidth * 20 + 10;
  int height = n == 3 ? lineHeight * 3 + 25 : lineHeight * 5 + 30;
  int windowWidth = width + 10 > 130 ? width + 10 : 130;
  press(w, BPoint((windowWidth - 100) / 3 + 25, height + 40));
}

const uint32 kBlack = 0;

TEST(ImageEditorLive, EveryToolDrawsThePixelsItIsDraggedOver) {
  rasterDef *result = nullptr;
  test_kit::Capture swapped, afterOutside;
  porttest::runPort([&] { result = imgeditWinOpen(nullptr); },
                    [&] {
                      BWindow *w = dialog("Draw Images");
                      ASSERT_NE(w, nullptr);
                      press(w, px(5, 5));  // plot, in white
                      press(w, tool(T_RECT_FILL));
                      drag(w, px(10, 10), px(13, 12));
                      press(w, tool(T_RECT));
                      drag(w, px(20, 20), px(25, 24));
                      press(w, tool(T_LINE));
                      drag(w, px(30, 30), px(40, 30));
                      press(w, tool(T_ELLI));
                      drag(w, px(50, 70), px(55, 73));
                      press(w, tool(T_ELLI_FILL));
                      drag(w, px(70, 70), px(75, 73));
                      press(w, colorCell(180));
                      press(w, tool(T_FILL));
                      press(w, px(22, 22));  // inside the outline
                      press(w, tool(T_PICK));
                      press(w, px(5, 5));  // white again
                      press(w, tool(T_PLOT));
                      press(w, px(90, 5));
                      press(w, tool(T_SELECT));
                      drag(w, px(14, 13), px(10, 10));  // up and to the left
                      press(w, tool(T_PASTE));
                      drag(w, px(60, 10), px(60, 10));
                      // A line whose release falls away from the image: nothing
                      // drawn, and its band goes from the screen.
                      press(w, tool(T_LINE));
                      test_kit::MouseMove(w, px(80, 50));
                      test_kit::MouseDown(w, px(80, 50));
                      test_kit::MouseMove(w, px(86, 55));
                      test_kit::MouseUp(w, BPoint(kViewX + 300, kViewY + 200));
                      afterOutside = shown(w);
                      choose(w, M_EDIT, 9);  // "Clipboard /Image"
                      swapped = shown(w);
                      savePicture(w, "imgedit_swapped.png");
                      choose(w, M_EDIT, 9);
                      savePicture(w, "imgedit_tools.png");
                      choose(w, M_FILE, 4);  // "Exit"
                    });
  ASSERT_NE(result, nullptr);
  ASSERT_EQ(result->width, 100);
  ASSERT_EQ(result->height, 100);
  const int white = 0xFFFFFF, red = colorToRgb(180);
  const struct {
    int c, r, color;
    const char *what;
  } pixels[] = {{5, 5, white, "plot"},
                {10, 10, white, "filled rectangle"},
                {12, 11, white, "filled rectangle"},
                {13, 12, 0, "filled rectangle's last column and row"},
                {13, 10, 0, "last column"},
                {20, 20, white, "rectangle"},
                {25, 24, white, "rectangle"},
                {25, 22, white, "rectangle"},
                {21, 21, red, "filled inside the rectangle"},
                {24, 23, red, "filled inside"},
                {19, 22, 0, "fill stops at the outline"},
                {30, 30, white, "line"},
                {40, 30, white, "line"},
                {35, 31, 0, "beside the line"},
                {55, 70, white, "ellipse"},
                {50, 70, 0, "ellipse's centre"},
                {70, 70, white, "disc"},
                {74, 71, white, "disc"},
                {90, 5, white, "plot after picking white"},
                {60, 10, white, "pasted"},
                {62, 11, white, "pasted"},
                {63, 12, 0, "pasted black"},
                {64, 10, 0, "beyond the clipboard"},
                {80, 50, 0, "line released outside"},
                {83, 52, 0, "line released outside"}};
  for (auto &p : pixels) EXPECT_EQ(pixel(result, p.c, p.r), p.color) << p.what << " " << p.c << ", " << p.r;
  EXPECT_EQ(countIn(afterOutside, kViewX + 80, kViewY + 50, kViewX + 86, kViewY + 55, kBlack), 42);
  // The swap showed the 4 x 3 clipboard from its corner on grey.
  EXPECT_EQ(at(swapped, kViewX, kViewY), 0xFFFFFFu);
  EXPECT_EQ(at(swapped, kViewX + 3, kViewY + 2), kBlack);
  EXPECT_EQ(at(swapped, kViewX + 10, kViewY + 10), cube(172));
  freeRaster(result);
}

// The colour area's cells are 12 x 6 pixels, six to a column, chosen by a
// press; the picker takes the colour of the pixel pressed, which the
// colour button shows and offers when pressed.
TEST(ImageEditorLive, ColourCellsAndThePickerSetTheDrawingColour) {
  const struct {
    int dx, dy, index;
  } cells[] = {{1, 1, 0}, {11, 5, 0}, {12, 5, 6}, {11, 6, 1}, {12, 6, 7}, {431, 35, 215}};
  const int n = sizeof cells / sizeof cells[0];
  rasterDef *result = nullptr;
  test_kit::Capture picked, moved;
  porttest::runPort([&] { result = imgeditWinOpen(newRaster(60, 40, 0x123456)); },
                    [&] {
                      BWindow *w = dialog("Draw Images");
                      ASSERT_NE(w, nullptr);
                      for (int i = 0; i < n; i++) {
                        press(w, BPoint(45 + cells[i].dx, 505 + cells[i].dy));
                        press(w, px(i + 1, 10));  // plot
                      }
                      press(w, tool(T_PICK));
                      press(w, px(30, 30));  // the image's own colour
                      picked = shown(w);
                      press(w, px(5, 10));  // cube colour 7
                      moved = shown(w);
                      press(w, tool(T_PLOT));
                      press(w, px(50, 30));
                      // The colour button asks for a colour from the current
                      // one; cancelled, it keeps it.
                      press(w, BPoint(20, 523));
                      BWindow *select = dialog("Select a Color");
                      ASSERT_NE(select, nullptr);
                      press(select, BPoint(145, 200));
                      w = dialog("Draw Images");
                      ASSERT_NE(w, nullptr);
                      press(w, px(51, 30));
                      // Only the press chooses: dragged on to black and let go.
                      test_kit::MouseMove(w, BPoint(45 + 12 + 1, 505 + 6 + 1));
                      test_kit::MouseDown(w, BPoint(45 + 12 + 1, 505 + 6 + 1));
                      test_kit::MouseMove(w, BPoint(46, 506));
                      test_kit::MouseUp(w, BPoint(46, 506));
                      EXPECT_TRUE(test_kit::WaitUntilIdle());
                      press(w, px(52, 30));
                      choose(w, M_FILE, 4);
                    });
  ASSERT_NE(result, nullptr);
  for (int i = 0; i < n; i++) EXPECT_EQ(pixel(result, i + 1, 10), colorToRgb(cells[i].index)) << i;
  EXPECT_EQ(pixel(result, 50, 30), colorToRgb(7));
  EXPECT_EQ(pixel(result, 51, 30), colorToRgb(7));
  EXPECT_EQ(pixel(result, 52, 30), colorToRgb(7));
  // The frame "Current Color" runs round (5, 495) - (487, 546): each side's
  // line lies on its edge, the window just outside.
  uint32 window = at(picked, 700, 500);
  const struct {
    int x, y, outX, outY;
  } sides[] = {{5, 520, 4, 520}, {487, 520, 488, 520}, {484, 495, 484, 494}, {200, 546, 200, 547}};
  for (const auto &side : sides) {
    EXPECT_NE(at(picked, side.x, side.y), window) << side.x << ", " << side.y;
    EXPECT_EQ(at(picked, side.outX, side.outY), window) << side.outX << ", " << side.outY;
  }
  // The area shows every cube colour in its cell, corner to corner.
  for (int i = 0; i < 216; i++) {
    int x = 45 + (i / 6) * 12, y = 505 + (i % 6) * 6;
    EXPECT_EQ(at(picked, x, y), cube(i)) << i;
    EXPECT_EQ(at(picked, x + 11, y + 5), cube(i)) << i;
  }
  EXPECT_EQ(countIn(picked, 10, 505, 29, 540, 0x123456), 20 * 36);  // the colour button
  EXPECT_EQ(countIn(moved, 10, 505, 29, 540, cube(7)), 20 * 36);
  // The position field shows the pixel pressed.
  EXPECT_GT(changedIn(picked, moved, 6, 216, 84, 214 + lineHeight), 0);
  freeRaster(result);
}

// The position field counts from 1: pixel (4, 3) of a 5 x 4 image reads
// "5 x 4", as the size field does.
TEST(ImageEditorLive, ThePositionFieldCountsColumnsAndRowsFrom1) {
  test_kit::Capture shot;
  porttest::runPort([&] { freeRaster(imgeditWinOpen(newRaster(5, 4, 0x123456))); },
                    [&] {
                      BWindow *w = dialog("Draw Images");
                      ASSERT_NE(w, nullptr);
                      press(w, px(4, 3));
                      shot = shown(w);
                      choose(w, M_FILE, 4);
                    });
  int ih = lineHeight + 2, posTop = 215, sizeTop = 215 + ih + 10 + 15;
  int ink = 0, differ = 0;
  for (int y = 2; y < ih - 2; y++)
    for (int x = 2; x < 78; x++) {
      ink += at(shot, 5 + x, sizeTop + y) == kBlack;
      differ += at(shot, 5 + x, posTop + y) != at(shot, 5 + x, sizeTop + y);
    }
  EXPECT_GT(ink, 20);
  EXPECT_EQ(differ, 0);
}

// A larger window gives the view and the colour area the room; a smaller
// one keeps the layout of 780 x 560.
TEST(ImageEditorLive, TheLayoutFollowsALargerWindowButNotASmallerOne) {
  test_kit::Capture larger, smaller;
  porttest::runPort([&] { freeRaster(imgeditWinOpen(newRaster(100, 100, 0xFFFFFF))); },
                    [&] {
                      BWindow *w = dialog("Draw Images");
                      ASSERT_NE(w, nullptr);
                      choose(w, M_ZOOM, 2);  // 600 x 600: a vertical scrollbar
                      test_kit::Resize(w, 900, 700);
                      larger = shown(w);
                      test_kit::Resize(w, 700, 500);
                      smaller = shown(w);
                      choose(w, M_FILE, 4);
                    });
  // 900 x 700: the view 800 x 590, its scrollbar at its right edge.
  EXPECT_EQ(at(larger, 45 + 12 + 6, 645 + 3), cube(6));
  EXPECT_EQ(at(larger, 760, 300), cube(172));
  EXPECT_NE(at(larger, 880, 300), cube(172));
  EXPECT_EQ(at(larger, kViewX + 13, kViewY + 585), 0xFFFFFFu);
  // 700 x 500: still 680 wide, the image where a narrower view's
  // scrollbar would be.
  EXPECT_EQ(at(smaller, 681, 300), 0xFFFFFFu);
}

TEST(ImageEditorLive, ZoomSixAndFourDrawCellsInsideTheGrid) {
  rasterDef *result = nullptr;
  test_kit::Capture six, scrolled, four;
  porttest::runPort([&] { result = imgeditWinOpen(newRaster(100, 100, 0xFFFFFF)); },
                    [&] {
                      BWindow *w = dialog("Draw Images");
                      ASSERT_NE(w, nullptr);
                      press(w, colorCell(0));  // black
                      choose(w, M_ZOOM, 2);    // "6 times"
                      EXPECT_TRUE(test_kit::WaitUntilIdle());
                      press(w, cell(2, 3, 6));
                      press(w, tool(T_RECT_FILL));
                      drag(w, cell(10, 10, 6), cell(13, 12, 6));
                      six = shown(w);
                      savePicture(w, "imgedit_zoom6.png");
                      // A click on the scrollbar below its thumb: 100 further,
                      // two rows down, and the editor runs on.
                      press(w, BPoint(kViewX + 680 - 10, kViewY + 400));
                      scrolled = shown(w);
                      choose(w, M_ZOOM, 1);  // "4 times"
                      EXPECT_TRUE(test_kit::WaitUntilIdle());
                      press(w, tool(T_PLOT));
                      press(w, cell(20, 20, 4));
                      four = shown(w);
                      savePicture(w, "imgedit_zoom4.png");
                      choose(w, M_FILE, 4);
                    });
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(pixel(result, 2, 3), 0);
  EXPECT_EQ(pixel(result, 20, 20), 0);
  EXPECT_EQ(pixel(result, 12, 11), 0);
  EXPECT_EQ(pixel(result, 13, 12), 0xFFFFFF);
  // Zoom 6 of 100 x 100 in 680 x 450: 600 columns of cells, grey beyond,
  // a vertical scrollbar at the right.
  EXPECT_EQ(at(six, kViewX + 650, kViewY + 100), cube(172));
  EXPECT_NE(at(six, kViewX + 680 - 10, kViewY + 100), cube(172));
  // The view ends 680 right of its corner and 450 below it.
  EXPECT_NE(at(six, kViewX + 677, kViewY + 100), at(six, kViewX + 681, kViewY + 100));
  EXPECT_EQ(at(six, kViewX + 678, kViewY + 100), at(six, kViewX + 681, kViewY + 100));
  EXPECT_EQ(at(six, kViewX + 15, kViewY + 449), 0xFFFFFFu);
  EXPECT_EQ(at(six, kViewX + 15, kViewY + 450), at(six, 700, 500));  // the window around
  // Its scrollbar runs 429 pixels down from 3 below the view's top.
  EXPECT_NE(at(six, kViewX + 670, kViewY + 432), cube(172));
  EXPECT_EQ(at(six, kViewX + 670, kViewY + 433), cube(172));
  EXPECT_EQ(countIn(six, kViewX + 13, kViewY + 19, kViewX + 17, kViewY + 23, kBlack), 25);      // cell (2, 3)
  EXPECT_EQ(countIn(six, kViewX + 7, kViewY + 7, kViewX + 11, kViewY + 11, 0xFFFFFF), 25);      // cell (1, 1)
  EXPECT_EQ(at(six, kViewX + 6, kViewY + 9), kBlack);                                           // the grid
  EXPECT_EQ(countIn(six, kViewX + 67, kViewY + 67, kViewX + 71, kViewY + 71, kBlack), 25);      // filled (11, 11)
  EXPECT_EQ(countIn(scrolled, kViewX + 13, kViewY + 7, kViewX + 17, kViewY + 11, kBlack), 25);  // (2, 3) one cell up
  EXPECT_EQ(at(scrolled, kViewX + 15, kViewY + 21), 0xFFFFFFu);
  // Zoom 4: every fourth row and column black, a plotted pixel 3 x 3.
  for (int k = 0; k < 20; k++) {
    EXPECT_EQ(at(four, kViewX + 4 * k, kViewY + 2), kBlack) << k;
    EXPECT_EQ(at(four, kViewX + 2 + 4 * k, kViewY + 4 * k), kBlack) << k;
  }
  EXPECT_EQ(countIn(four, kViewX + 81, kViewY + 81, kViewX + 83, kViewY + 83, kBlack), 9);
  EXPECT_EQ(at(four, kViewX + 85, kViewY + 82), 0xFFFFFFu);
  freeRaster(result);
}

TEST(ImageEditorLive, EveryBuiltCommandRunsWithItsDialogAnswered) {
  rasterDef *start = newRaster(100, 80, 0);
  for (int y = 0; y < 80; y++)
    for (int x = 0; x < 100; x++) start->pixels[y * 100 + x] = (x * 2) << 16 | (y * 3) << 8 | 128;
  rasterDef *result = nullptr;
  porttest::runPort([&] { result = imgeditWinOpen(start); },
                    [&] {
                      BWindow *w = dialog("Draw Images");
                      ASSERT_NE(w, nullptr);
                      choose(w, M_FILTER, 0);  // "Dither"
                      for (int entry = 2; entry <= 11; entry++) choose(w, M_FILTER, entry);
                      choose(w, M_FILTER, 12);
                      acceptKernel(3);
                      choose(w, M_FILTER, 13);
                      acceptKernel(5);
                      choose(w, M_FILTER, 15);
                      answer("Brighter", "250");
                      choose(w, M_FILTER, 16);
                      answer("Darker", "-5");
                      choose(w, M_FILTER, 17);
                      answerLines("Noise parameters", 3, {"300", "0", "0"});
                      choose(w, M_FILTER, 18);
                      answerLines("To monochrome", 3, {"0", "0", "0"});
                      acknowledge();  // weights adding up to 0 are refused
                      choose(w, M_EFFECT, 3);
                      answerLines("Explode parameters", 4, {});
                      choose(w, M_EFFECT, 6);
                      answerLines("random parameters parameters", 3, {"0", "-5", "1"});  // 100 x 100
                      choose(w, M_TRANS, 0);
                      answerLines("New Size", 2, {"0", "50"});  // 100 x 50
                      choose(w, M_TRANS, 1);
                      answerLines("New Size", 2, {"200", "-1"});  // 200 x 50
                      choose(w, M_TRANS, 2);
                      answer("Rotate", "90");  // 50 x 200
                      choose(w, M_TRANS, 3);
                      choose(w, M_TRANS, 4);
                      choose(w, M_TRANS, 10);  // "Ellipse Clip"
                      choose(w, M_FILE, 0);
                      answerLines("Size", 2, {"8193", "8192"});
                      acknowledge();  // beyond 64 Mpixels: refused, nothing changed
                      savePicture(w, "imgedit_commands.png");
                      choose(w, M_FILE, 4);
                    });
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->width, 50);
  EXPECT_EQ(result->height, 200);
  EXPECT_EQ(pixel(result, 0, 0), 0);  // outside the clipping ellipse
  EXPECT_EQ(pixel(result, 49, 199), 0);
  freeRaster(result);
}

// "Brigther ..." adds its percent of every channel, "Darker ..." takes it,
// both limited to 0 to 100, and the view shows the result at once.
TEST(ImageEditorLive, BrighterAndDarkerScaleEveryChannelByTheirPercentFrom0To100) {
  const struct {
    int start;
    std::vector<std::pair<int, const char *>> commands;
    int want;
  } cases[] = {{0x406080, {{15, "50"}, {16, "50"}}, 0x304860},  // 0x406080 * 1.5 * 0.5
               {0x646464, {{15, "250"}}, 0xC8C8C8},
               {0x646464, {{15, "100"}}, 0xC8C8C8},
               {0x646464, {{15, "-5"}}, 0x646464},
               {0x646464, {{16, "0"}}, 0x646464}};
  std::vector<rasterDef *> results;
  uint32 shownColor[5] = {0, 0, 0, 0, 0};
  porttest::runPort(
      [&] {
        for (const auto &c : cases) results.push_back(imgeditWinOpen(newRaster(8, 6, c.start)));
      },
      [&] {
        for (int i = 0; i < 5; i++) {
          BWindow *w = dialog("Draw Images");
          ASSERT_NE(w, nullptr);
          for (const auto &command : cases[i].commands) {
            choose(w, M_FILTER, command.first);
            answer(command.first == 15 ? "Brighter" : "Darker", command.second);
          }
          shownColor[i] = at(shown(w), kViewX + 3, kViewY + 3);
          choose(w, M_FILE, 4);
        }
      });
  ASSERT_EQ(results.size(), 5u);
  for (int i = 0; i < 5; i++) {
    ASSERT_NE(results[i], nullptr);
    EXPECT_EQ(pixel(results[i], 7, 5), cases[i].want) << i;
    EXPECT_EQ(shownColor[i], (uint32)cases[i].want) << i;
    freeRaster(results[i]);
  }
}

// The user kernels with their default cells (the centre 1) change no
// pixel; noise of nothing leaves its channel between two noisy ones.
TEST(ImageEditorLive, DefaultKernelsAndNoiseOfNothingChangeNoPixel) {
  rasterDef *start = newRaster(40, 30, 0);
  for (int y = 0; y < 30; y++)
    for (int x = 0; x < 40; x++) start->pixels[y * 40 + x] = (x * 6) << 16 | (y * 8) << 8 | ((x + y) * 3);
  rasterDef *copy = dupRaster(start), *result = nullptr;
  porttest::runPort([&] { result = imgeditWinOpen(start); },
                    [&] {
                      BWindow *w = dialog("Draw Images");
                      ASSERT_NE(w, nullptr);
                      choose(w, M_FILTER, 12);
                      acceptKernel(3);
                      choose(w, M_FILTER, 13);
                      acceptKernel(5);
                      choose(w, M_FILTER, 17);
                      answerLines("Noise parameters", 3, {"300", "0", "300"});
                      choose(w, M_FILE, 4);
                    });
  ASSERT_NE(result, nullptr);
  int redChanged = 0, blueChanged = 0;
  for (int i = 0; i < 40 * 30; i++) {
    ASSERT_EQ(result->pixels[i] & 0xFF00, copy->pixels[i] & 0xFF00) << i;
    redChanged += (result->pixels[i] >> 16) != (copy->pixels[i] >> 16);
    blueChanged += (result->pixels[i] & 255) != (copy->pixels[i] & 255);
  }
  EXPECT_GT(redChanged, 0);
  EXPECT_GT(blueChanged, 0);
  freeRaster(copy);
  freeRaster(result);
}

// "Quick Resize" and "Resize" show the current size, take a value below 1
// as the current one, and show the new size.
TEST(ImageEditorLive, ResizesKeepASizeBelowOneAndShowTheNewSize) {
  const struct {
    int width, height, entry;
    const char *newWidth, *newHeight;
    int wantWidth, wantHeight;
  } cases[] = {{100, 80, 0, "50", "0", 50, 80}, {30, 20, 0, "1", "1", 1, 1}, {100, 80, 1, "7", "-1", 7, 80}};
  std::vector<rasterDef *> results;
  test_kit::Capture asked[3];
  int sizeChanged[3] = {0, 0, 0};
  porttest::runPort(
      [&] {
        for (const auto &c : cases) results.push_back(imgeditWinOpen(newRaster(c.width, c.height, 0x336699)));
      },
      [&] {
        for (int i = 0; i < 3; i++) {
          BWindow *w = dialog("Draw Images");
          ASSERT_NE(w, nullptr);
          test_kit::Capture before = shown(w);
          choose(w, M_TRANS, cases[i].entry);
          BWindow *d = dialog("New Size");
          ASSERT_NE(d, nullptr);
          asked[i] = shown(d);
          answerLines("New Size", 2, {cases[i].newWidth, cases[i].newHeight});
          int sizeTop = 240 + lineHeight + 2;
          sizeChanged[i] = changedIn(before, shown(w), 6, sizeTop + 1, 84, sizeTop + 19);
          choose(w, M_FILE, 4);
        }
      });
  ASSERT_EQ(results.size(), 3u);
  for (int i = 0; i < 3; i++) {
    ASSERT_NE(results[i], nullptr);
    EXPECT_EQ(results[i]->width, cases[i].wantWidth) << i;
    EXPECT_EQ(results[i]->height, cases[i].wantHeight) << i;
    EXPECT_GT(sizeChanged[i], 0) << i;
    freeRaster(results[i]);
  }
  // 100 x 80 and 30 x 20 asked with different texts.
  EXPECT_GT(changedIn(asked[0], asked[1], 0, 0, asked[0].width - 1, asked[0].height - 1), 0);
}

// "Rotate" turns by the angle modulo 360 (360 is no turn, 361 one degree)
// and shows the new size; "Vertical Swap" turns the image upside down.
TEST(ImageEditorLive, RotateTakesItsAngleModulo360AndVerticalSwapTurnsUpsideDown) {
  initFixed();
  rasterDef *start = newRaster(40, 30, 0);
  for (int y = 0; y < 30; y++)
    for (int x = 0; x < 40; x++) start->pixels[y * 40 + x] = (x * 6) << 16 | (y * 8) << 8 | 7;
  rasterDef *oneDegree = rotateRaster(start, 1, -1);
  const struct {
    int entry;
    const char *angle;
    int wantWidth, wantHeight;
    bool sizeShown;
  } cases[] = {{2, "360", 40, 30, false},
               {2, "361", oneDegree->width, oneDegree->height, true},
               {2, "90", 30, 40, true},
               {3, nullptr, 40, 30, false}};
  std::vector<rasterDef *> results;
  int sizeChanged[4] = {0, 0, 0, 0};
  porttest::runPort(
      [&] {
        for (size_t i = 0; i < 4; i++) results.push_back(imgeditWinOpen(dupRaster(start)));
      },
      [&] {
        for (int i = 0; i < 4; i++) {
          BWindow *w = dialog("Draw Images");
          ASSERT_NE(w, nullptr);
          test_kit::Capture before = shown(w);
          choose(w, M_TRANS, cases[i].entry);
          if (cases[i].angle) answer("Rotate", cases[i].angle);
          int sizeTop = 240 + lineHeight + 2;
          sizeChanged[i] = changedIn(before, shown(w), 6, sizeTop + 1, 84, sizeTop + 19);
          choose(w, M_FILE, 4);
        }
      });
  ASSERT_EQ(results.size(), 4u);
  for (int i = 0; i < 4; i++) {
    ASSERT_NE(results[i], nullptr);
    EXPECT_EQ(results[i]->width, cases[i].wantWidth) << i;
    EXPECT_EQ(results[i]->height, cases[i].wantHeight) << i;
    EXPECT_EQ(sizeChanged[i] > 0, cases[i].sizeShown) << i;
  }
  EXPECT_EQ(pixel(results[0], 39, 29), pixel(start, 39, 29));
  EXPECT_TRUE(std::equal(results[1]->pixels, results[1]->pixels + oneDegree->width * oneDegree->height,
                         oneDegree->pixels));  // new corners -1
  EXPECT_EQ(pixel(results[3], 5, 0), pixel(start, 5, 29));
  EXPECT_EQ(pixel(results[3], 5, 29), pixel(start, 5, 0));
  for (rasterDef *r : results) freeRaster(r);
  freeRaster(oneDegree);
  freeRaster(start);
}

// The middle of a button of the "Enlarge" window's pad, laid out as the pad
// does.
BPoint padCell(int i) {
  toolGrpDef pad = toolGrpDef();
  pad.x = 180;
  pad.y = 50;
  pad.width = pad.height = 62;
  pad.hSpace = pad.vSpace = 2;
  pad.nbTools = 9;
  for (int t = 0; t < 9; t++) pad.tools[t].width = pad.tools[t].height = 18;
  int bx[TOOLGRP_MAX_TOOLS], by[TOOLGRP_MAX_TOOLS];
  toolGrpLayout(&pad, bx, by);
  return BPoint(bx[i] + 9, by[i] + 9);
}

// "Enlarge" cancelled changes nothing; at the top-left position the image
// stays in the corner. "Vertical Deform ..." resamples the rows along the
// profile, "Horizontal deform ..." the columns.
TEST(ImageEditorLive, EnlargeCancelledChangesNothingAndEachDeformTakesItsOwnAxis) {
  rasterDef *start = newRaster(40, 30, 0);
  for (int y = 0; y < 30; y++)
    for (int x = 0; x < 40; x++) start->pixels[y * 40 + x] = (x * 6) << 16 | (y * 8) << 8 | 7;
  std::vector<rasterDef *> results;
  porttest::runPort(
      [&] {
        for (int i = 0; i < 4; i++) results.push_back(imgeditWinOpen(dupRaster(start)));
      },
      [&] {
        BWindow *w = dialog("Draw Images");
        ASSERT_NE(w, nullptr);
        choose(w, M_TRANS, 5);
        BWindow *cancelled = dialog("Enlarge");
        ASSERT_NE(cancelled, nullptr);
        press(cancelled, BPoint(85, 42));
        test_kit::TypeKey(cancelled, server::kRawEnd);
        for (int k = 0; k < 6; k++) test_kit::TypeKey(cancelled, server::kRawBackspace);
        test_kit::TypeText(cancelled, "60");
        press(cancelled, BPoint(135, 160));  // "Cancel", a larger width typed
        choose(dialog("Draw Images"), M_FILE, 4);
        w = dialog("Draw Images");
        choose(w, M_TRANS, 5);
        BWindow *e = dialog("Enlarge");
        ASSERT_NE(e, nullptr);
        press(e, BPoint(85, 42));
        test_kit::TypeKey(e, server::kRawEnd);
        for (int k = 0; k < 6; k++) test_kit::TypeKey(e, server::kRawBackspace);
        test_kit::TypeText(e, "50");
        press(e, BPoint(85, 102));
        test_kit::TypeKey(e, server::kRawEnd);
        for (int k = 0; k < 6; k++) test_kit::TypeKey(e, server::kRawBackspace);
        test_kit::TypeText(e, "45");
        press(e, padCell(0));
        press(e, BPoint(55, 160));  // "Ok"
        choose(dialog("Draw Images"), M_FILE, 4);
        for (int entry : {8, 7}) {
          w = dialog("Draw Images");
          choose(w, M_TRANS, entry);
          BWindow *p = dialog("profil Edit");
          ASSERT_NE(p, nullptr);
          press(p, BPoint(50, 300));  // the arch
          press(p, BPoint(55, 360));  // "Ok"
          choose(dialog("Draw Images"), M_FILE, 4);
        }
      });
  ASSERT_EQ(results.size(), 4u);
  for (rasterDef *r : results) ASSERT_NE(r, nullptr);
  EXPECT_EQ(results[0]->width, 40);
  EXPECT_EQ(pixel(results[0], 39, 29), pixel(start, 39, 29));
  EXPECT_EQ(results[1]->width, 50);
  EXPECT_EQ(results[1]->height, 45);
  EXPECT_EQ(pixel(results[1], 0, 0), pixel(start, 0, 0));
  EXPECT_EQ(pixel(results[1], 40, 0), 0);
  polygonDef *arch = profilWinPolygon(), *arch2 = profilWinPolygon();
  rasterDef *rows = deformHorizontalRaster(start, arch), *columns = deformVerticalRaster(start, arch2);
  EXPECT_FALSE(rows->width == columns->width && rows->height == columns->height &&
               std::equal(rows->pixels, rows->pixels + rows->width * rows->height, columns->pixels));
  const rasterDef *want[2] = {rows, columns};
  for (int i = 0; i < 2; i++) {
    const rasterDef *r = results[2 + i];
    ASSERT_EQ(r->width, want[i]->width) << i;
    ASSERT_EQ(r->height, want[i]->height) << i;
    EXPECT_TRUE(std::equal(r->pixels, r->pixels + r->width * r->height, want[i]->pixels)) << i;
  }
  freePolygon(arch);
  freePolygon(arch2);
  freeRaster(rows);
  freeRaster(columns);
  for (rasterDef *r : results) freeRaster(r);
  freeRaster(start);
}

TEST(ImageEditorLive, TheHeightFieldTakesItsWidthAndHeightFromTheirOwnLines) {
  rasterDef *result = nullptr;
  porttest::runPort([&] { result = imgeditWinOpen(nullptr); },
                    [&] {
                      BWindow *w = dialog("Draw Images");
                      ASSERT_NE(w, nullptr);
                      choose(w, M_EFFECT, 6);
                      answerLines("random parameters parameters", 3, {"60", "0", "1"});
                      choose(w, M_FILE, 4);
                    });
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->width, 60);
  EXPECT_EQ(result->height, 100);  // below one: the default
  freeRaster(result);
}

TEST(ImageEditorLive, ClosingAtOnceGivesTheRasterBackAndNewTakesDefaultsForSizesBelowOne) {
  rasterDef *plain = nullptr, *fresh = nullptr;
  porttest::runPort(
      [&] {
        plain = imgeditWinOpen(nullptr);
        fresh = imgeditWinOpen(newRaster(30, 20, 0x123456));
      },
      [&] {
        BWindow *w = dialog("Draw Images");
        ASSERT_NE(w, nullptr);
        choose(w, M_FILE, 4);
        w = dialog("Draw Images");
        ASSERT_NE(w, nullptr);
        // Values far outside any sense are taken without harm.
        choose(w, M_TRANS, 2);
        answer("Rotate", "99999999999");
        choose(w, M_EFFECT, 3);
        answerLines("Explode parameters", 4, {"-2000000000", "99999999999", "99999999999", "-7"});
        choose(w, M_FILE, 0);
        answerLines("Size", 2, {"0", "-5"});
        choose(w, M_FILE, 4);
      });
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->width, 100);
  EXPECT_EQ(plain->height, 100);
  EXPECT_EQ(pixel(plain, 50, 50), 0);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->width, 100);  // "0" and "-5" give the default size
  EXPECT_EQ(fresh->height, 100);
  freeRaster(plain);
  freeRaster(fresh);
}

// The menu as it opens on its title; the release away from it leaves it
// open, as a first click does, and a click there closes it.
test_kit::Capture opened(BWindow *w, int m) {
  BPoint title(titleX(m) + 8, 3 + (lineHeight + 3) / 2), away(600, 450);
  test_kit::MouseMove(w, title);
  test_kit::MouseDown(w, title);
  test_kit::Capture shot = shown(w);
  test_kit::MouseMove(w, away);
  test_kit::MouseUp(w, away);
  press(w, away);
  return shot;
}

// The middle of an entry's row in a menu held open, and the black pixels
// of its text (none when it is greyed) and of the mark left of it.
int entryTop(int entry) { return lineHeight + 9 + entry * lineHeight; }
int textInk(const test_kit::Capture &shot, int m, int entry) {
  return countIn(shot, titleX(m) + 16, entryTop(entry), titleX(m) + 80, entryTop(entry) + lineHeight - 4, kBlack);
}
int markInk(const test_kit::Capture &shot, int m, int entry) {
  return countIn(shot, titleX(m) + 4, entryTop(entry), titleX(m) + 12, entryTop(entry) + lineHeight - 4, kBlack);
}

// "Undo" is normal from the opening on (the opening replaced the widget's
// first raster), "Clipboard /Image" greyed until a selection of at least
// one pixel, and the swap shows the new size; "Zoom" ticks the zoom in
// use, which the zoom field shows.
TEST(ImageEditorLive, MenusShowTheZoomInUseAndAnEmptyClipboardGreyed) {
  test_kit::Capture opening, edit, selected[4], zooms[3], zoomFields[3];
  int sizeChanged = 0;
  porttest::runPort([&] { freeRaster(imgeditWinOpen(nullptr)); },
                    [&] {
                      BWindow *w = dialog("Draw Images");
                      ASSERT_NE(w, nullptr);
                      opening = shown(w);
                      edit = opened(w, M_EDIT);
                      for (int entry : {1, 2, 0}) {
                        choose(w, M_ZOOM, entry);
                        zoomFields[entry] = shown(w);
                        zooms[entry] = opened(w, M_ZOOM);
                      }
                      press(w, tool(T_SELECT));
                      const BPoint ends[4] = {px(14, 13), px(11, 13), px(14, 11), px(10, 10)};
                      for (int i = 0; i < 4; i++) {
                        drag(w, px(10, 10), ends[i]);
                        selected[i] = opened(w, M_EDIT);
                      }
                      // A clipboard of one column swapped in: the size field
                      // follows.
                      drag(w, px(10, 10), px(11, 13));
                      test_kit::Capture before = shown(w);
                      choose(w, M_EDIT, 9);
                      sizeChanged = changedIn(before, shown(w), 6, 241 + lineHeight, 84, 259 + lineHeight);
                      choose(w, M_FILE, 4);
                    });
  EXPECT_GT(textInk(edit, M_EDIT, 0), 0);
  EXPECT_EQ(textInk(edit, M_EDIT, 9), 0);
  EXPECT_GT(textInk(selected[0], M_EDIT, 9), 0);  // 4 x 3
  EXPECT_GT(textInk(selected[1], M_EDIT, 9), 0);  // 1 x 3
  EXPECT_GT(textInk(selected[2], M_EDIT, 9), 0);  // 4 x 1
  EXPECT_EQ(textInk(selected[3], M_EDIT, 9), 0);  // no pixel
  EXPECT_GT(sizeChanged, 0);
  int ih = lineHeight + 2, fieldTop = 215 + ih + 10 + 45 + 15;
  EXPECT_EQ(changedIn(opening, zoomFields[0], 6, fieldTop + 1, 84, fieldTop + ih - 1), 0);  // "1" again
  for (int entry = 0; entry < 3; entry++) {
    for (int other = 0; other < 3; other++) {
      if (other == entry) {
        EXPECT_GT(markInk(zooms[entry], M_ZOOM, other), 0) << entry;
      } else {
        EXPECT_EQ(markInk(zooms[entry], M_ZOOM, other), 0) << entry << " " << other;
        EXPECT_GT(changedIn(zoomFields[entry], zoomFields[other], 6, fieldTop + 1, 84, fieldTop + ih - 1), 0)
            << entry << " " << other;
      }
    }
  }
}

// "New" takes the width from its first line and the height from its
// second, each 100 when below 1, and makes the image black.
TEST(ImageEditorLive, NewMakesABlackImageOfTheSizesTyped) {
  const struct {
    const char *width, *height;
    int wantWidth, wantHeight;
  } cases[] = {{"30", "20", 30, 20}, {"1", "1", 1, 1}, {"-5", "0", 100, 100}, {"0", "-5", 100, 100}};
  std::vector<rasterDef *> results;
  int sizeChanged[4] = {0, 0, 0, 0};
  porttest::runPort(
      [&] {
        for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++)
          results.push_back(imgeditWinOpen(newRaster(8, 6, 0x123456)));
      },
      [&] {
        for (int i = 0; i < 4; i++) {
          BWindow *w = dialog("Draw Images");
          ASSERT_NE(w, nullptr);
          test_kit::Capture before = shown(w);
          choose(w, M_FILE, 0);
          answerLines("Size", 2, {cases[i].width, cases[i].height});
          int sizeTop = 240 + lineHeight + 2;  // the line height is known once the program runs
          sizeChanged[i] = changedIn(before, shown(w), 6, sizeTop + 1, 84, sizeTop + 19);
          choose(w, M_FILE, 4);
        }
      });
  ASSERT_EQ(results.size(), sizeof cases / sizeof cases[0]);
  for (size_t i = 0; i < results.size(); i++) {
    ASSERT_NE(results[i], nullptr);
    EXPECT_EQ(results[i]->width, cases[i].wantWidth) << cases[i].width << " x " << cases[i].height;
    EXPECT_EQ(results[i]->height, cases[i].wantHeight) << cases[i].width << " x " << cases[i].height;
    EXPECT_EQ(pixel(results[i], 0, 0), 0) << cases[i].width << " x " << cases[i].height;
    EXPECT_GT(sizeChanged[i], 0) << "the size field after " << cases[i].width << " x " << cases[i].height;
    freeRaster(results[i]);
  }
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

// An uncompressed, top-down 24-bit TGA of one colour, cut to `keep` bytes
// when keep is not negative.
std::string tga(int width, int height, uint32_t rgb, int keep = -1) {
  std::string bytes(18, '\0');
  bytes[2] = 2;
  bytes[12] = (char)(width & 0xFF);
  bytes[13] = (char)(width >> 8);
  bytes[14] = (char)(height & 0xFF);
  bytes[15] = (char)(height >> 8);
  bytes[16] = 24;
  bytes[17] = 0x20;
  for (int i = 0; i < width * height; i++) {
    bytes += (char)(rgb & 0xFF);
    bytes += (char)((rgb >> 8) & 0xFF);
    bytes += (char)((rgb >> 16) & 0xFF);
  }
  return keep < 0 ? bytes : bytes.substr(0, (size_t)keep);
}

// Types a name into the file selector of that title and width and
// presses its "Ok".
void pickFile(const char *title, int width, const char *name) {
  BWindow *w = dialog(title);
  ASSERT_NE(w, nullptr);
  press(w, BPoint(width == 500 ? 290 : 260, 32));
  for (int i = 0; i < 40; i++) test_kit::TypeKey(w, server::kRawBackspace);
  test_kit::TypeText(w, name);
  EXPECT_TRUE(test_kit::WaitUntilIdle());
  press(w, width == 500 ? BPoint(width - 30, 15) : BPoint(width - 30, 35));
}

TEST(ImageEditorLive, UnreadableImagesAndFailedSavesWarnAndChangeNothingAndNewForgetsTheFile) {
  KeepCwd keep;
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::writeFile(dir.file("cut.tga"), tga(50, 25, 0xFF0000, 200)));
  ASSERT_TRUE(testsupport::writeFile(dir.file("red.tga"), tga(8, 6, 0xFF0000)));
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  rasterDef *result = nullptr;
  test_kit::Capture opening, afterNew;
  porttest::runPort([&] { result = imgeditWinOpen(nullptr); },
                    [&] {
                      BWindow *w = dialog("Draw Images");
                      ASSERT_NE(w, nullptr);
                      opening = shown(w);
                      choose(w, M_FILE, 1);  // "Load..."
                      pickFile("Load...", 500, "cut.tga");
                      acknowledge();
                      choose(w, M_FILE, 1);
                      pickFile("Load...", 500, "red.tga");
                      choose(w, M_FILE, 3);  // "Save as..."
                      pickFile("Save...", 350, "out.xyz");
                      acknowledge();  // no writer for the suffix
                      choose(w, M_FILE, 3);
                      pickFile("Save...", 350, "out.bmp");
                      // "New" leaves no file: its "Save" asks for a path.
                      choose(w, M_FILE, 0);
                      answerLines("Size", 2, {"30", "20"});
                      afterNew = shown(w);
                      choose(w, M_FILE, 2);
                      pickFile("Save...", 350, "new.bmp");
                      choose(w, M_FILE, 4);
                    });
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->width, 30);
  EXPECT_EQ(result->height, 20);
  rasterDef *saved = loadRaster(dir.file("out.bmp").c_str());
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->width, 8);
  EXPECT_EQ(pixel(saved, 0, 0), 0xFF0000);
  freeRaster(saved);
  saved = loadRaster(dir.file("new.bmp").c_str());
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->width, 30);
  freeRaster(saved);
  // The file name field is empty again, as at the opening.
  int ih = lineHeight + 2, fileTop = 310 + 2 * ih;
  EXPECT_EQ(changedIn(opening, afterNew, 6, fileTop + 1, 84, fileTop + ih - 1), 0);
  freeRaster(result);
}

TEST(DrawingWidgetLive, PlottedCellsSurviveARedrawFromTheCachedImage) {
  test_kit::Capture redrawn;
  porttest::runPort([&] {
    grWindowDef window = grWindowDef();
    grObjDef head = grObjDef();
    placeObject(&head, &window, grUser, 10, 10, 200, 150);
    grUserDef *widget = drawRasterMake(&head, newRaster(40, 30, 0xFFFFFF), nullptr);
    addObject(&window, widget);
    ASSERT_NE(addWindow(&window, CENTERED, CENTERED, "Cells", 220, 170), 0);
    drawRasterSetColor(widget, 0);
    for (int zoom : {1, 4}) {
      drawRasterSetZoom(widget, zoom);
      drawRasterDraw(widget);
      BPoint p = zoom == 1 ? BPoint(10 + 3, 10 + 2) : BPoint(10 + 5 * 4 + 2, 10 + 6 * 4 + 2);
      drawRasterEvent(grEvButtonDown, (int)p.x, (int)p.y, 0, widget);
      drawRasterEvent(grEvButtonUp, (int)p.x, (int)p.y, 0, widget);
    }
    // The view drawn again from its cached image (plots never rebuild it).
    setColor(172);
    putRectangle(10, 10, 209, 159);
    drawRasterDraw(widget);
    BWindow *w = test_kit::FindWindow("Cells", 10000000);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(test_kit::ReadPixels(w, &redrawn));
    rmWindow(window.id);
    cleanWindow(&window);
    freeDrawRaster(widget);
  });
  // The cell of pixel (5, 6) at zoom 4: its 3 x 3 inside black, its grid too.
  EXPECT_EQ(countIn(redrawn, 10 + 21, 10 + 25, 10 + 23, 10 + 27, kBlack), 9);
  EXPECT_EQ(at(redrawn, 10 + 25, 10 + 26), 0xFFFFFFu);
}

// A drawing widget alone in a window at (kCellsX, kCellsY), 200 x 150,
// driven through its event function in raster pixels, with the pixels it
// reports. Made and used on the logic thread.
const int kCellsX = 10, kCellsY = 10;

std::vector<std::pair<int, int>> &reported() {
  static std::vector<std::pair<int, int>> pixels;
  return pixels;
}
void report(int column, int row) { reported().push_back({column, row}); }

struct Cells {
  grWindowDef window = grWindowDef();
  grUserDef *widget = nullptr;
  BWindow *shown = nullptr;

  explicit Cells(rasterDef *raster) {
    reported().clear();
    grObjDef head = grObjDef();
    placeObject(&head, &window, grUser, kCellsX, kCellsY, 200, 150);
    widget = drawRasterMake(&head, raster, report);
    addObject(&window, widget);
    EXPECT_NE(addWindow(&window, CENTERED, CENTERED, "Cells", 220, 170), 0);
    drawRasterDraw(widget);
    shown = test_kit::FindWindow("Cells", 10000000);
    EXPECT_NE(shown, nullptr);
  }
  ~Cells() {
    rmWindow(window.id);
    cleanWindow(&window);
    freeDrawRaster(widget);
  }
  rasterDef *raster() const { return drawRasterGetRaster(widget); }
  // An event at the middle of the cell of pixel (c, r) as the view now
  // lies (at zoom 1 the pixel itself).
  void at(int type, int c, int r) {
    int z = drawRasterGetZoom(widget);
    drawRasterEvent(type, kCellsX + c * z + z / 2, kCellsY + r * z + z / 2, 0, widget);
  }
  void gesture(int tool, std::vector<std::pair<int, int>> points) {
    drawRasterSetAction(widget, tool);
    for (size_t i = 0; i < points.size(); i++)
      at(i == 0 ? grEvButtonDown : i + 1 == points.size() ? grEvButtonUp : grEvDrag, points[i].first, points[i].second);
  }
  test_kit::Capture shot() const {
    test_kit::Capture capture;
    EXPECT_TRUE(test_kit::ReadPixels(shown, &capture));
    return capture;
  }
  // The view drawn again from its cached image, without a rebuild.
  test_kit::Capture fromCache() {
    setColor(172);
    putRectangle(kCellsX, kCellsY, kCellsX + 199, kCellsY + 149);
    drawRasterDraw(widget);
    return shot();
  }
};

// At zoom 1 the screen is the raster pixel for pixel, and the window grey
// lies right of and below the image.
int pixelsNotShown(const test_kit::Capture &shot, const rasterDef *r) {
  int wrong = 0;
  for (int y = 0; y < r->height; y++)
    for (int x = 0; x < r->width; x++)
      wrong += at(shot, kCellsX + x, kCellsY + y) != (uint32)(r->pixels[y * r->width + x] & 0xFFFFFF);
  int right = kCellsX + r->width, below = kCellsY + r->height;
  int grey = countIn(shot, right, kCellsY, right + 9, below + 9, cube(172)) +
             countIn(shot, kCellsX, below, right - 1, below + 9, cube(172));
  return wrong + (10 * (r->height + 10) + 10 * r->width - grey);
}

// Every committed gesture at zoom 1 shows on the screen at once what it
// wrote into the raster, the same after a redraw from the cached image,
// and nothing beyond the image; presses, drags and releases report their
// pixel, events beside the image none.
TEST(DrawingWidgetLive, EveryCommitAtZoomOneShowsWhatItWrote) {
  porttest::runPort([&] {
    // The colour cube exists once the port runs.
    const int red = colorToRgb(180), green = colorToRgb(30), grey = 0x404040;
    rasterDef *start = newRaster(40, 30, 0);
    for (int y = 0; y < 30; y++) start->pixels[y * 40 + 30] = 0xFFFFFF;  // splits the fill's areas
    for (int y = 0; y < 3; y++)
      for (int x = 0; x < 4; x++) start->pixels[(20 + y) * 40 + 2 + x] = grey;
    Cells cells(start);
    drawRasterSetColor(cells.widget, red);
    const struct {
      const char *what;
      int tool, color;
      std::vector<std::pair<int, int>> points;
    } gestures[] = {
        {"fill pressed right of the line, released left of it", DRAW_RST_FILL, green, {{35, 3}, {34, 3}, {25, 3}}},
        {"plot pressed at the corner, dragged and released", DRAW_RST_PLOT, red, {{0, 0}, {1, 0}, {2, 1}}},
        {"plot at the last column and row", DRAW_RST_PLOT, red, {{39, 29}, {39, 29}}},
        {"filled rectangle down and right", DRAW_RST_RECT_FILL, red, {{10, 10}, {11, 11}, {13, 12}}},
        {"filled rectangle up and left", DRAW_RST_RECT_FILL, green, {{13, 16}, {10, 14}}},
        {"filled rectangle of no column", DRAW_RST_RECT_FILL, red, {{5, 20}, {5, 25}}},
        {"filled rectangle of no row", DRAW_RST_RECT_FILL, red, {{15, 5}, {20, 5}}},
        {"filled rectangle of one pixel", DRAW_RST_RECT_FILL, green, {{20, 20}, {21, 21}}},
        {"rectangle to the last column and row", DRAW_RST_RECT, red, {{32, 20}, {35, 25}, {39, 29}}},
        {"select of one column", DRAW_RST_SELECT, red, {{2, 20}, {3, 23}}},
        {"paste dragged, committed where released", DRAW_RST_PASTE, red, {{5, 2}, {7, 4}, {9, 6}}},
        {"select of one row", DRAW_RST_SELECT, red, {{2, 20}, {6, 21}}},
        {"paste of one row", DRAW_RST_PASTE, red, {{12, 2}, {12, 2}}},
        {"select of the grey block", DRAW_RST_SELECT, red, {{2, 20}, {6, 23}}},
        {"paste twice onto itself adds twice", DRAW_RST_PASTE, red, {{22, 6}, {22, 6}}},
        {"", DRAW_RST_PASTE, red, {{22, 6}, {22, 6}}},
    };
    for (const auto &g : gestures) {
      drawRasterSetColor(cells.widget, g.color);
      reported().clear();
      cells.gesture(g.tool, g.points);
      EXPECT_EQ(reported(), g.points) << g.what;
      EXPECT_EQ(pixelsNotShown(cells.shot(), cells.raster()), 0) << g.what;
      EXPECT_EQ(pixelsNotShown(cells.fromCache(), cells.raster()), 0) << g.what << ", from the cache";
    }
    const rasterDef *r = cells.raster();
    const struct {
      int c, r, color;
      const char *what;
    } pixels[] = {{0, 0, red, "plot pressed"},
                  {1, 0, red, "plot dragged"},
                  {2, 1, red, "plot released"},
                  {39, 29, red, "plot at the last pixel"},
                  {12, 11, red, "filled"},
                  {13, 11, 0, "the filled rectangle's last column"},
                  {12, 12, 0, "the filled rectangle's last row"},
                  {10, 14, green, "filled up and left"},
                  {13, 15, 0, "filled up and left, last column"},
                  {5, 24, 0, "no column filled"},
                  {17, 5, 0, "no row filled"},
                  {20, 20, green, "one pixel filled"},
                  {21, 20, 0, "one pixel filled only"},
                  {39, 25, red, "rectangle's right edge"},
                  {35, 29, red, "rectangle's bottom edge"},
                  {35, 3, green, "fill where pressed"},
                  {25, 3, 0, "fill not where released"},
                  {9, 6, grey, "paste of one column, where released"},
                  {9, 8, grey, "paste of one column, its last row"},
                  {9, 9, 0, "paste of one column, below it"},
                  {10, 6, 0, "paste of one column, right of it"},
                  {5, 2, 0, "paste not where pressed"},
                  {7, 4, 0, "paste not where dragged"},
                  {12, 2, grey, "paste of one row"},
                  {12, 3, 0, "paste of one row, below it"},
                  {22, 6, 2 * grey, "pasted twice"},
                  {25, 8, 2 * grey, "pasted twice, its last pixel"},
                  {26, 8, 0, "pasted twice, right of it"}};
    for (const auto &p : pixels) EXPECT_EQ(pixel(r, p.c, p.r), p.color) << p.what;
  });
}

// Events away from the image reach no tool and report no pixel; a gesture
// begun beside the image or ended there commits nothing and leaves no
// band, one that only passes outside commits at its release; a key or
// hover over the image draws nothing; paste without a clipboard does
// nothing; shapes reaching past the image stay off the window around it.
TEST(DrawingWidgetLive, OnlyGesturesBegunAndEndedOverTheImageCommit) {
  porttest::runPort([&] {
    Cells cells(newRaster(40, 30, 0));
    drawRasterSetColor(cells.widget, 0xFFFFFF);
    auto raw = [&](int type, int x, int y) { drawRasterEvent(type, x, y, 0, cells.widget); };
    drawRasterSetAction(cells.widget, DRAW_RST_PLOT);
    // One past the last column and row, and the first ones.
    raw(grEvButtonDown, kCellsX + 40, kCellsY + 5);
    raw(grEvButtonUp, kCellsX + 40, kCellsY + 5);
    raw(grEvButtonDown, kCellsX + 5, kCellsY + 30);
    raw(grEvButtonUp, kCellsX + 5, kCellsY + 30);
    EXPECT_TRUE(reported().empty());
    raw(grEvEnter, kCellsX + 4, kCellsY + 4);
    raw(grEvKey, kCellsX + 4, kCellsY + 4);
    raw(grEvButton2Down, kCellsX + 4, kCellsY + 4);
    EXPECT_TRUE(reported().empty());
    EXPECT_EQ(pixel(cells.raster(), 4, 4), 0);
    // A line released beside the image, its band gone from the screen and
    // no clip left for others; then one that strays out and comes back;
    // then one pressed beside the image and dragged in.
    drawRasterSetAction(cells.widget, DRAW_RST_LINE);
    cells.at(grEvButtonDown, 5, 25);
    cells.at(grEvDrag, 6, 25);
    raw(grEvButtonUp, kCellsX + 60, kCellsY + 25);
    setColor(180);
    putRectangle(0, 0, 5, 5);
    EXPECT_EQ(countIn(cells.shot(), 0, 0, 5, 5, cube(180)), 36);
    cells.at(grEvButtonDown, 2, 10);
    raw(grEvDrag, kCellsX + 60, kCellsY + 10);
    cells.at(grEvDrag, 8, 10);
    cells.at(grEvButtonUp, 8, 10);
    raw(grEvButtonDown, kCellsX + 60, kCellsY + 26);
    cells.at(grEvDrag, 8, 26);
    cells.at(grEvButtonUp, 9, 26);
    cells.gesture(DRAW_RST_PASTE, {{20, 20}, {21, 21}});
    // Ellipses reaching past the image's right and bottom edges, one
    // committed, one released beside the image: the window grey stays.
    cells.gesture(DRAW_RST_ELLI, {{36, 5}, {31, 6}});
    cells.gesture(DRAW_RST_ELLI, {{20, 27}, {20, 22}});
    test_kit::Capture beforeBand = cells.shot();
    drawRasterSetAction(cells.widget, DRAW_RST_ELLI);
    cells.at(grEvButtonDown, 36, 26);
    cells.at(grEvDrag, 31, 21);
    raw(grEvButtonUp, kCellsX + 60, kCellsY + 15);
    test_kit::Capture ellipses = cells.shot();
    EXPECT_EQ(changedIn(beforeBand, ellipses, kCellsX, kCellsY, kCellsX + 49, kCellsY + 39), 0);
    EXPECT_EQ(countIn(ellipses, kCellsX + 40, kCellsY, kCellsX + 49, kCellsY + 39, cube(172)), 400);
    EXPECT_EQ(countIn(ellipses, kCellsX, kCellsY + 30, kCellsX + 39, kCellsY + 39, cube(172)), 400);
    const rasterDef *r = cells.raster();
    int lit = 0;
    for (int i = 0; i < 40 * 30; i++) lit += r->pixels[i] != 0 && i % 40 < 30 && i / 40 < 20;
    EXPECT_EQ(lit, 7);  // the line's 7 pixels, left of and above the ellipses
    for (int x = 2; x <= 8; x++) EXPECT_EQ(pixel(r, x, 10), 0xFFFFFF) << x;
    EXPECT_EQ(pixel(r, 36, 6), 0xFFFFFF);  // the committed ellipse's bottom
    EXPECT_EQ(pixel(r, 36, 21), 0);        // not the one released beside
    EXPECT_EQ(drawRasterGetClipboardRaster(cells.widget), nullptr);
  });
}

// At zoom 4 a plotted cell fills its 3 x 3 inside at once and after a
// redraw from the cache, leaving the grid black, and the paste's moving
// rectangle has the clipboard's size in cells; at zoom 6, scrolled to the
// end, the view is drawn anew and its first cell is the pixel (11, 9);
// clipboards of one column or one row swap in and out.
TEST(DrawingWidgetLive, CellsAtZoomAndScrolledViewsPlotTheirPixel) {
  porttest::runPort([&] {
    // The colour cube exists once the port runs.
    const uint32 red = (uint32)colorToRgb(180);
    Cells cells(newRaster(40, 30, 0));
    drawRasterSetColor(cells.widget, (int)red);
    drawRasterSetZoom(cells.widget, 4);
    cells.gesture(DRAW_RST_PLOT, {{5, 6}, {5, 6}});
    int sx = kCellsX + 20, sy = kCellsY + 24;
    for (const test_kit::Capture &shot : {cells.shot(), cells.fromCache()}) {
      EXPECT_EQ(countIn(shot, sx - 1, sy - 1, sx + 5, sy + 5, red), 9);
      EXPECT_EQ(countIn(shot, sx + 1, sy + 1, sx + 3, sy + 3, red), 9);
    }
    EXPECT_EQ(pixel(cells.raster(), 5, 6), (int)red);
    // The paste's moving rectangle, the clipboard's 2 x 1 pixels as 8 x 4
    // screen pixels, outlined at the pressed cell and following the drag.
    cells.gesture(DRAW_RST_SELECT, {{5, 6}, {7, 7}});
    test_kit::Capture before = cells.shot();
    drawRasterSetAction(cells.widget, DRAW_RST_PASTE);
    cells.at(grEvButtonDown, 1, 1);
    test_kit::Capture pressed = cells.shot();
    EXPECT_EQ(changedIn(before, pressed, kCellsX, kCellsY, kCellsX + 159, kCellsY + 119), 20);
    EXPECT_EQ(changedIn(before, pressed, kCellsX + 4, kCellsY + 4, kCellsX + 11, kCellsY + 7), 20);
    cells.at(grEvDrag, 3, 2);
    test_kit::Capture dragged = cells.shot();
    EXPECT_EQ(changedIn(before, dragged, kCellsX, kCellsY, kCellsX + 159, kCellsY + 119), 20);
    EXPECT_EQ(changedIn(before, dragged, kCellsX + 12, kCellsY + 8, kCellsX + 19, kCellsY + 11), 20);
    cells.at(grEvButtonUp, 3, 2);
    EXPECT_EQ(pixel(cells.raster(), 3, 2), (int)red);
    drawRasterSetZoom(cells.widget, 6);
    drawRasterSetScroll(cells.widget, 1000, 1000);
    test_kit::Capture scrolledShot = cells.shot();
    drawRasterChange(cells.widget, cells.raster());  // rebuilt and drawn again
    EXPECT_EQ(changedIn(scrolledShot, cells.shot(), 0, 0, 219, 169), 0);
    reported().clear();
    cells.gesture(DRAW_RST_PLOT, {{0, 0}, {0, 0}});
    EXPECT_EQ(pixel(cells.raster(), 11, 9), (int)red);
    ASSERT_FALSE(reported().empty());
    EXPECT_EQ(reported()[0], std::make_pair(11, 9));
    // A clipboard of one column, then of one row, swapped in and back: the
    // image comes back seen from its top-left corner.
    const struct {
      std::pair<int, int> to;
      int width, height;
    } clips[] = {{{1, 3}, 1, 3}, {{3, 1}, 3, 1}};
    for (const auto &c : clips) {
      drawRasterSetScroll(cells.widget, 1000, 1000);
      cells.gesture(DRAW_RST_SELECT, {{0, 0}, c.to});
      drawRasterSwap(cells.widget);
      EXPECT_EQ(cells.raster()->width, c.width);
      EXPECT_EQ(cells.raster()->height, c.height);
      EXPECT_EQ(pixel(cells.raster(), 0, 0), (int)red);
      drawRasterSwap(cells.widget);
      drawRasterViewDef v;
      drawRasterView(cells.widget, &v);
      EXPECT_EQ(cells.raster()->width, 40);
      EXPECT_EQ(v.ox, 0);
      EXPECT_EQ(v.oy, 0);
    }
  });
  // More than 1000 pixels past the view: even position 1 would move it.
  porttest::runPort([&] {
    Cells cells(newRaster(1300, 30, 0));
    drawRasterSetScroll(cells.widget, 1000, 1000);
    cells.gesture(DRAW_RST_SELECT, {{0, 0}, {2, 2}});
    drawRasterSwap(cells.widget);
    drawRasterSwap(cells.widget);
    drawRasterViewDef v;
    drawRasterView(cells.widget, &v);
    EXPECT_EQ(v.ox, 0);
  });
}

// "Edit" of "Texture List" opens "Draw Images" on a copy of the selected
// texture; the copy the editor hands back at its close becomes the
// texture, which "Ok" then picks.
TEST(ImageEditorLive, TheTextureListsEditOpensTheEditorAndTakesTheEditedCopy) {
  initFixed();
  initColorVar();
  lib3dInit(nullptr);
  memset(&edit3d, 0, sizeof edit3d);
  edit3d.drawDepth = 32;
  rasterDef *image = newRaster(32, 16, 0x3050A0);
  image->pixels[0] = 0xE0C040;
  textureElemDef *elem = newTextureElem("t", image);
  addElem(&edit3d.textures, elem);
  midmapDef *picked = nullptr;
  porttest::runPort([&] { picked = textureListWinOpen(elem->midmap); },
                    [&] {
                      BWindow *list = dialog("Texture List");
                      ASSERT_NE(list, nullptr);
                      press(list, BPoint(490, 430));  // "Edit"
                      BWindow *w = dialog("Draw Images");
                      ASSERT_NE(w, nullptr);
                      choose(w, M_TRANS, 4);  // "Horizontal Swap"
                      choose(w, M_FILE, 4);   // closes, handing the copy back
                      list = dialog("Texture List");
                      ASSERT_NE(list, nullptr);
                      press(list, BPoint(55, 520));  // "Ok"
                    });
  EXPECT_EQ(picked, elem->midmap);
  EXPECT_EQ(pixel(elem->raster, 31, 0), 0xE0C040);
  EXPECT_EQ(pixel(elem->raster, 0, 0), 0x3050A0);
  edit3dFreeScene(&edit3d);
  lib3dClean();
}

}  // namespace
