// The status bar's texts in its high colour: the control text colour on a
// panel, and the colour its owner chose on a dark view, before and after the
// bar has been filled.
#include <StatusBar.h>
#include <View.h>
#include <Window.h>

#include <TestKit.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

const rgb_color kBlack = {0, 0, 0, 255};
const rgb_color kWhite = {255, 255, 255, 255};

// How many pixels of the text line (above the bar) are near that colour.
int32 PixelsNear(const test_kit::Capture& capture, BRect line, rgb_color color) {
  int32 count = 0;
  for (int32 y = (int32)line.top; y <= (int32)line.bottom; y++)
    for (int32 x = (int32)line.left; x <= (int32)line.right; x++) {
      const uint32 p = capture.At(x, y);
      const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
      count += abs(r - color.red) < 40 && abs(g - color.green) < 40 && abs(b - color.blue) < 40;
    }
  return count;
}

TEST(StatusBarText, IsDrawnInTheHighColourTheOwnerChose) {
  struct Case {
    const char* what;
    bool dark;    // a black view with white text, as a game's music bar
    float value;  // filled part of 100
  } cases[] = {{"panel, empty", false, 0},
               {"panel, filled", false, 60},
               {"dark, empty", true, 0},
               {"dark, filled", true, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BWindow* window = new BWindow(BRect(100, 100, 399, 199), "status", B_TITLED_WINDOW, 0);
    BView* back = new BView(window->Bounds(), "back", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    back->SetViewColor(c.dark ? kBlack : ui_color(B_PANEL_BACKGROUND_COLOR));
    window->AddChild(back);
    BStatusBar* bar = new BStatusBar(BRect(10, 10, 289, 60), "bar", "Music: ", "01:23");
    if (c.dark) bar->SetHighColor(kWhite);
    bar->SetTo(c.value, "A long tune name", "00:42/");
    back->AddChild(bar);
    window->Show();
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    // A second drawing: the fill of the first must not colour the texts.
    ASSERT_TRUE(window->Lock());
    bar->Invalidate();
    const BRect barFrame = bar->ConvertToParent(bar->BarFrame());
    const BRect line(10, 10, 289, barFrame.top - 1);
    window->Unlock();
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    test_kit::Capture capture;
    ASSERT_TRUE(test_kit::ReadPixels(window, &capture));
    const rgb_color ink = c.dark ? kWhite : ui_color(B_CONTROL_TEXT_COLOR);
    EXPECT_GT(PixelsNear(capture, line, ink), 40) << "the texts show in their colour";
    EXPECT_EQ(PixelsNear(capture, line, bar->BarColor()), 0) << "not in the bar's colour";
    window->Lock();
    window->Quit();
  }
}

}  // namespace
