// A thumbnail shown in a window: centred on the checkerboard inside its
// sunken frame, passed through the display transformation. A PNG of the
// window is left for a person to look at.
#include <gtest/gtest.h>
#include <tempdir.h>

#include <memory>

#include <View.h>
#include <Window.h>

#include <TestKit.h>

#include "FakeHost.h"

namespace {

const rgb_color kLow = {10, 20, 30, 255};

class ThumbView : public BView {
 public:
  ThumbView(BBitmap* thumb)
      : BView(BRect(0, 0, 99, 99), "thumb", B_FOLLOW_NONE, B_WILL_DRAW), fThumb(thumb) {
    SetViewColor(kLow);
    SetLowColor(kLow);
  }
  void Draw(BRect) override { DrawThumb(fThumb, BPoint(10, 10), this, 32); }

 private:
  BBitmap* fThumb;
};

uint32 rgb(uint8 r, uint8 g, uint8 b) { return uint32(r) << 16 | uint32(g) << 8 | b; }

TEST(ThumbView, ThumbnailSitsCentredOnTheCheckerboardInsideTheFrame) {
  PaintingContext context(1, 1);
  BBitmap thumb(BRect(0, 0, 15, 7), B_RGBA32);
  for (int32 y = 0; y < 8; y++)
    for (int32 x = 0; x < 16; x++) PlotRGB(&thumb, x, y, rgb_color{250, 0, 0, 255});
  BWindow* window = new BWindow(BRect(50, 50, 149, 149), "thumb", B_TITLED_WINDOW, 0);
  window->AddChild(new ThumbView(&thumb));
  window->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  test_kit::SavePng(window, testsupport::besideProgram("thumb_view.png").c_str());
  // Frame: white right and bottom just outside the square, grey left and top.
  EXPECT_EQ(test_kit::PixelAt(window, 42, 20), rgb(255, 255, 255));
  EXPECT_EQ(test_kit::PixelAt(window, 20, 42), rgb(255, 255, 255));
  EXPECT_EQ(test_kit::PixelAt(window, 9, 20), rgb(128, 128, 128));
  EXPECT_EQ(test_kit::PixelAt(window, 20, 9), rgb(128, 128, 128));
  // Checkerboard of 4 x 4 squares: light, then the view's low colour.
  EXPECT_EQ(test_kit::PixelAt(window, 10, 10), rgb(226, 226, 226));
  EXPECT_EQ(test_kit::PixelAt(window, 14, 10), rgb(10, 20, 30));
  EXPECT_EQ(test_kit::PixelAt(window, 14, 14), rgb(226, 226, 226));
  EXPECT_EQ(test_kit::PixelAt(window, 10 + 31, 10 + 31), rgb(226, 226, 226));
  EXPECT_EQ(test_kit::PixelAt(window, 10 + 27, 10 + 31), rgb(10, 20, 30));
  // The 16 x 8 thumbnail in the middle of the 32-pixel square.
  EXPECT_EQ(test_kit::PixelAt(window, 10 + 16, 10 + 16), rgb(250, 0, 0));
  EXPECT_EQ(test_kit::PixelAt(window, 10 + 2, 10 + 16), rgb(226, 226, 226));
  EXPECT_EQ(test_kit::PixelAt(window, 10 + 16, 10 + 8), rgb(226, 226, 226));
  EXPECT_GE(context.common.transforms, 1);
  if (window->Lock()) window->Quit();
}

}  // namespace
