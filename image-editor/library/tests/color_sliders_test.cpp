// Tests of RGBSlider and HSVSlider: what their bars show.
#include <gtest/gtest.h>

#include <Window.h>

#include <TestKit.h>
#include <tempdir.h>

#include <stdio.h>

#include <set>
#include <string>
#include <vector>

#include "ColorSliders.h"

namespace {

void quit(BWindow* window) {
  if (window->Lock()) window->Quit();
}

// Colours of the bar's first and last columns inside the bevel, of the
// column after (the ramp's very end, which the bevel leaves showing) and of
// the outer bevel above the first column, for a slider set up by `setUp`;
// and the colours met along the ramp's second row.
struct Ends {
  uint32 left, last, end, above;
  std::set<uint32> row;
};

template <typename Slider, typename SetUp>
Ends barEnds(Slider* slider, SetUp setUp, const char* picture = nullptr) {
  BWindow* window = new BWindow(BRect(100, 100, 419, 159), "colour", B_TITLED_WINDOW, 0);
  slider->MoveTo(10, 10);
  window->AddChild(slider);
  setUp(slider);
  window->Show();
  EXPECT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_TRUE(window->Lock());
  const BRect r = slider->BarFrame().InsetByCopy(1, 1).OffsetByCopy(10, 10);
  window->Unlock();
  const int32 y = (int32)r.top + 1;
  Ends ends{test_kit::PixelAt(window, (int32)r.left, y),
            test_kit::PixelAt(window, (int32)r.right, y),
            test_kit::PixelAt(window, (int32)r.right + 1, y),
            test_kit::PixelAt(window, (int32)r.left - 1, (int32)r.top - 2),
            {}};
  for (int32 x = (int32)r.left; x <= (int32)r.right; x++)
    ends.row.insert(test_kit::PixelAt(window, x, y));
  if (picture != nullptr) {
    const std::string png = testsupport::besideProgram(picture);
    EXPECT_EQ(test_kit::SavePng(window, png.c_str()), B_OK);
    printf("picture: %s\n", png.c_str());
  }
  quit(window);
  return ends;
}

TEST(ColorSliders, AnRGBSliderRampsBetweenItsColoursOverACheckerboard) {
  Ends ends = barEnds(
      new RGBSlider(BRect(0, 0, 299, 30), nullptr, nullptr, 128),
      [](RGBSlider* s) {
        s->SetColors(rgb_color{0, 0, 0, 255}, rgb_color{255, 0, 0, 255});
      },
      "rgb-slider.png");
  EXPECT_EQ(ends.left, 0x000000u);
  EXPECT_EQ(ends.end, 0xff0000u);
  EXPECT_EQ(ends.above, 0xb8b8b8u);

  // A transparent end shows the checkerboard's greys (226 or white) under
  // the nearly transparent last column.
  ends = barEnds(new RGBSlider(BRect(0, 0, 299, 30), nullptr, nullptr, 0), [](RGBSlider* s) {
    s->SetColors(rgb_color{0, 0, 0, 255}, rgb_color{0, 0, 0, 0});
  });
  EXPECT_EQ(ends.left, 0x000000u);
  EXPECT_GE(ends.last & 0xff, 224u) << std::hex << ends.last;

  // Both ends transparent: the checkerboard itself, grey 226 and white.
  ends = barEnds(new RGBSlider(BRect(0, 0, 299, 30), nullptr, nullptr, 0), [](RGBSlider* s) {
    s->SetColors(rgb_color{0, 0, 0, 0}, rgb_color{0, 0, 0, 0});
  });
  EXPECT_EQ(ends.row, (std::set<uint32>{0xe2e2e2u, 0xffffffu}));

  // Disabled: an empty grey bar.
  ends = barEnds(new RGBSlider(BRect(0, 0, 299, 30), nullptr, nullptr, 0),
                 [](RGBSlider* s) { s->SetEnabled(false); });
  EXPECT_EQ(ends.left, 0xefefefu);
  EXPECT_EQ(ends.last, 0xefefefu);
}

TEST(ColorSliders, AnHSVSliderShowsTheHueCircleMovedByItsOffset) {
  // `end` is the ramp's last column, a whole turn from the first.
  struct Case {
    float offset, value, saturation;
    uint32 left, end;
  };
  const Case cases[] = {{0, 1, 1, 0xff0000, 0xff0000},    {180, 1, 1, 0x00ffff, 0x00ffff},
                        {-180, 1, 1, 0x00ffff, 0x00ffff}, {120, 1, 1, 0x00ff00, 0x00ff00},
                        {0, 0, 1, 0x000000, 0x000000},    {180, 1, 0, 0xffffff, 0xffffff}};
  for (const Case& c : cases) {
    const Ends ends = barEnds(
        new HSVSlider(BRect(0, 0, 299, 30), nullptr, nullptr, 90.7f),
        [&c](HSVSlider* s) {
          EXPECT_EQ(s->Value(), 90);
          s->SetOffset(c.offset);
          s->SetColorValue(c.value);
          s->SetColorSaturation(c.saturation);
        },
        c.offset == 0 && c.value == 1 && c.saturation == 1 ? "hsv-slider.png" : nullptr);
    EXPECT_EQ(ends.left, c.left) << c.offset << " " << c.value << " " << c.saturation;
    EXPECT_EQ(ends.end, c.end) << c.offset << " " << c.value << " " << c.saturation;
  }
}

// The sunken bevel round an enabled bar, the hue circle's middle at cyan,
// and a disabled bar's flat grey with its own two-tone edge: every pixel of
// each edge line, one step past its ends, and the frame's last row and
// column, which the bar leaves to the slider's ground, wherever the thumb
// does not cover them (an enabled bar's top edge is the slider's top row).
// The bar stands 3 above a plain spin slider's.
TEST(ColorSliders, BarsAreBevelledAndADisabledBarIsFlatGrey) {
  for (bool hsv : {false, true})
    for (bool enabled : {true, false}) {
      SCOPED_TRACE(std::string(hsv ? "hsv" : "rgb") + (enabled ? " enabled" : " disabled"));
      BWindow* window = new BWindow(BRect(100, 100, 419, 159), "colour", B_TITLED_WINDOW, 0);
      SpinSlider* slider =
          hsv ? static_cast<SpinSlider*>(new HSVSlider(BRect(0, 0, 299, 30), nullptr, nullptr, 0))
              : static_cast<SpinSlider*>(new RGBSlider(BRect(0, 0, 299, 30), nullptr, nullptr, 0));
      slider->MoveTo(10, 10);
      window->AddChild(slider);
      slider->SetEnabled(enabled);
      window->Show();
      ASSERT_TRUE(test_kit::WaitUntilIdle());
      ASSERT_TRUE(window->Lock());
      const BRect b = slider->BarFrame().OffsetByCopy(10, 10);
      EXPECT_EQ(slider->BarFrame().top, slider->SpinSlider::BarFrame().top - 3);
      const rgb_color view = slider->ViewColor();
      const BRect thumb = slider->ThumbFrame().OffsetByCopy(10, 10);
      window->Unlock();
      const uint32 ground = uint32(view.red) << 16 | uint32(view.green) << 8 | view.blue;
      const int32 left = (int32)b.left, top = (int32)b.top, right = (int32)b.right,
                  bottom = (int32)b.bottom;
      const int32 midY = top + 2;
      auto pixel = [window](int32 x, int32 y) { return test_kit::PixelAt(window, x, y); };
      struct Run {
        int32 x0, y0, x1, y1;  // a row, a column or an area, ends included
        uint32 colour;
        const char* what;
      };
      std::vector<Run> runs;
      if (enabled)
        runs = {{left - 1, top - 1, left - 1, bottom + 1, 0xb8b8b8, "outer left"},
                {left, top - 1, right + 1, top - 1, 0xb8b8b8, "outer top"},
                {left, bottom + 1, right + 1, bottom + 1, 0xffffff, "outer bottom"},
                {right + 1, top, right + 1, bottom, 0xffffff, "outer right"},
                {left, top, left, bottom, 0x606060, "inner left"},
                {left + 1, top, right, top, 0x606060, "inner top"},
                {left + 1, bottom, right, bottom, ground, "the row under the ramp"},
                {left - 2, top - 1, left - 2, bottom + 2, ground, "left of it"},
                {left - 1, bottom + 2, right + 2, bottom + 2, ground, "below"},
                {right + 2, top - 1, right + 2, bottom + 1, ground, "right of it"}};
      else
        runs = {{left + 1, top + 1, right - 1, bottom - 1, 0xefefef, "the flat bar"},
                {left, bottom + 1, right + 1, bottom + 1, 0xefefef, "outer bottom"},
                {right + 1, top, right + 1, bottom, 0xefefef, "outer right"},
                {left, top, left, bottom, 0x989898, "inner left"},
                {left + 1, top, right, top, 0x989898, "inner top"},
                {right, top + 1, right, bottom, ground, "the last column"},
                {left + 1, bottom, right - 1, bottom, ground, "the last row"},
                {left - 1, top - 1, right + 2, top - 1, ground, "above"},
                {left - 1, top, left - 1, bottom + 2, ground, "left of it"},
                {left, bottom + 2, right + 2, bottom + 2, ground, "below"},
                {right + 2, top, right + 2, bottom + 1, ground, "right of it"}};
      for (const Run& run : runs)
        for (int32 y = run.y0; y <= run.y1; y++)
          for (int32 x = run.x0; x <= run.x1; x++)
            if (!thumb.Contains(BPoint(x, y))) {
              ASSERT_EQ(pixel(x, y), run.colour)
                  << run.what << " at " << x - left << "," << y - top;
            }
      if (enabled) {
        // The ramp's first and last columns, each one colour from top to bottom.
        for (int32 x : {left + 1, right}) {
          const uint32 colour = pixel(x, midY);
          EXPECT_NE(colour, ground) << x - left;
          for (int32 y : {top + 1, bottom - 1})
            if (!thumb.Contains(BPoint(x, y))) {
              EXPECT_EQ(pixel(x, y), colour) << x - left;
            }
        }
      }
      if (hsv && enabled) {
        // column n / 2 of the n inside the bevel: hue 180
        const int32 n = right - left - 1;
        const uint32 middle = pixel(left + 1 + n / 2, top + 2);
        EXPECT_LT((middle >> 16) & 0xff, 8u) << std::hex << middle;
        EXPECT_GT((middle >> 8) & 0xff, 240u) << std::hex << middle;
        EXPECT_GT(middle & 0xff, 240u) << std::hex << middle;
      }
      quit(window);
    }
}

// An RGB slider's value runs from 0 to 255.
TEST(ColorSliders, AnRGBSliderKeepsItsValueWithinAByte) {
  RGBSlider slider(BRect(0, 0, 299, 30), nullptr, nullptr, 255);
  EXPECT_EQ(slider.Value(), 255);
  const struct {
    int32 set, kept;
  } cases[] = {{-1, 0}, {0, 0}, {1, 1}, {254, 254}, {255, 255}, {256, 255}};
  for (const auto& c : cases) {
    slider.SetValue(c.set);
    EXPECT_EQ(slider.Value(), c.kept) << c.set;
  }
}

}  // namespace
