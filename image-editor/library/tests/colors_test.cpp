// Colour model conversions: the listed values, round trips and the
// tolerance tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "ColorModels.h"

namespace {

// Compares the colour model conversions and CheckColors with tables of expected values, then sends
// a grid of colours through each model and back. The tests share no state and can run in any
// order. Floating-point results are checked to within 1e-9, while byte results must match exactly,
// except after a trip through HLS or HSV, where one level may be lost. Alpha belongs to no model
// and has to come through the conversions unchanged.
rgb_color C(uint8 r, uint8 g, uint8 b, uint8 a = 255) { return rgb_color{r, g, b, a}; }

TEST(ColorModels, RgbToHsvGivesTheListedValues) {
  // Hue is in degrees, saturation and value run from 0 to 1. A grey has no hue of its own and must
  // report 0. For (255, 0, 128) the hue lies 128 / 255 of a 60 degree sector before the full
  // circle, about 329.9, so it must not come out negative.
  struct Case {
    rgb_color in;
    double hue, saturation, value;
  } cases[] = {
      {C(255, 0, 0), 0, 1, 1},
      {C(0, 0, 255), 240, 1, 1},
      {C(128, 128, 128), 0, 0, 128 / 255.0},
      {C(255, 0, 128), 360 - 128 / 255.0 * 60, 1, 1},
      {C(0, 0, 0), 0, 0, 0},
  };
  for (const Case& c : cases) {
    hsv_color h = RGBtoHSV(c.in);
    EXPECT_NEAR(h.hue, c.hue, 1e-9);
    EXPECT_NEAR(h.saturation, c.saturation, 1e-9);
    EXPECT_NEAR(h.value, c.value, 1e-9);
  }
}

// The divisor of the saturation changes at lightness one half. In byte units (100, 50, 50) gives
// 50 / (100 + 50), while (200, 150, 150) gives 50 / (510 - 350).
TEST(ColorModels, RgbToHlsGivesLightnessAndSaturationOnEitherSideOfHalf) {
  struct Case {
    rgb_color in;
    double hue, lightness, saturation;
  } cases[] = {
      {C(255, 0, 0), 0, 0.5, 1},
      {C(0, 0, 255), 240, 0.5, 1},
      {C(128, 128, 128), 0, 128 / 255.0, 0},
      {C(100, 50, 50), 0, 150 / 510.0, 50 / 150.0},    // lightness below a half
      {C(200, 150, 150), 0, 350 / 510.0, 50 / 160.0},  // above: d / (2 - max - min)
      {C(50, 100, 50), 120, 150 / 510.0, 50 / 150.0},
  };
  for (const Case& c : cases) {
    hls_color h = RGBtoHLS(c.in);
    EXPECT_NEAR(h.hue, c.hue, 1e-9) << int(c.in.red) << "," << int(c.in.green);
    EXPECT_NEAR(h.lightness, c.lightness, 1e-9) << int(c.in.red) << "," << int(c.in.green);
    EXPECT_NEAR(h.saturation, c.saturation, 1e-9) << int(c.in.red) << "," << int(c.in.green);
  }
  // Without saturation every channel is the lightness, truncated.
  EXPECT_EQ(HLStoRGB(hls_color{0, 1, 0, 9}), C(255, 255, 255, 9));
  EXPECT_EQ(HLStoRGB(hls_color{200, 0.5, 0, 9}), C(127, 127, 127, 9));
}

// The curve climbs from m1 to m2 over the first 60 degrees, holds to 180, falls until 240 and
// stays at m1 for the rest. A hue outside the circle is moved by one turn: -130 becomes 230, and
// 10 / 60 * 255 = 42.5 is cut to 42.
TEST(ColorModels, HlsValueRisesHoldsFallsAndWrapsOnce) {
  struct Case {
    double hue;
    uint8 value;  // m1 = 0, m2 = 1
  } cases[] = {
      {0, 0},     {0.5, 2}, {30, 127}, {60, 255},  {60.5, 255}, {180, 255},  {180.5, 252},
      {210, 127}, {240, 0}, {300, 0},  {390, 127}, {-130, 42},  {-330, 127},
  };
  for (const Case& c : cases) EXPECT_EQ(HLS_Value(0, 1, c.hue), c.value) << c.hue;
}

TEST(ColorModels, HsvToRgbWrapsHuesAroundTheCircle) {
  EXPECT_EQ(HSVtoRGB(hsv_color{360, 1, 1, 7}), C(255, 0, 0, 7));
  EXPECT_EQ(HSVtoRGB(hsv_color{-30, 1, 1, 255}), HSVtoRGB(hsv_color{330, 1, 1, 255}));
  EXPECT_EQ(HSVtoRGB(hsv_color{120, 0, 0.5, 255}), C(127, 127, 127));
}

// The steps 15, 17 and 51 all divide 255, so both 0 and 255 occur in every channel, greys and pure
// colours included.
TEST(ColorModels, RoundTripsStayWithinOneLevel) {
  for (int r = 0; r < 256; r += 15)
    for (int g = 0; g < 256; g += 17)
      for (int b = 0; b < 256; b += 51) {
        rgb_color c = C(uint8(r), uint8(g), uint8(b), 99);
        rgb_color viaHls = HLStoRGB(RGBtoHLS(c));
        rgb_color viaHsv = HSVtoRGB(RGBtoHSV(c));
        for (const rgb_color& back : {viaHls, viaHsv}) {
          EXPECT_LE(std::abs(back.red - r), 1) << r << " " << g << " " << b;
          EXPECT_LE(std::abs(back.green - g), 1);
          EXPECT_LE(std::abs(back.blue - b), 1);
          EXPECT_EQ(back.alpha, 99);
        }
        // CMYK and CMY must return the very same colour, alpha included, with no level of
        // tolerance.
        EXPECT_EQ(CMYKtoRGB(RGBtoCMYK(c)), c);
        EXPECT_EQ(CMYtoRGB(RGBtoCMY(c)), c);
      }
}

// The black field holds the largest channel itself, not an amount of ink: 255 for pure red and 0
// for black.
TEST(ColorModels, CmykUsesTheLargestChannelAsBlack) {
  cmyk_color red = RGBtoCMYK(C(255, 0, 0));
  EXPECT_EQ((std::vector<int>{red.cyan, red.magenta, red.yellow, red.black}),
            (std::vector<int>{1, 0, 0, 255}));
  cmyk_color black = RGBtoCMYK(C(0, 0, 0));
  EXPECT_EQ((std::vector<int>{black.cyan, black.magenta, black.yellow, black.black}),
            (std::vector<int>{255, 255, 255, 0}));
}

TEST(ColorModels, GrayAndChannelExchange) {
  EXPECT_EQ(RGBtoGray(C(255, 255, 255)), 255);
  EXPECT_EQ(RGBtoGray(C(100, 0, 0)), 29);  // 29.9 truncated
  EXPECT_EQ(RGBtoBGR(C(1, 2, 3, 4)), C(3, 2, 1, 4));
}

// Mode 0 compares channel by channel and ignores alpha, 2 compares hues and 3 compares greys cut
// to whole numbers, so 1.14 passes a tolerance of 1. Mode 4 matches nothing, not even equal
// colours.
TEST(ColorModels, ToleranceTestsAreInclusiveAndDoNotWrapHue) {
  struct Case {
    rgb_color a, b;
    int32 tolerance, mode;
    bool within;
  } cases[] = {
      {C(10, 20, 30), C(10, 20, 30), 0, 0, true},
      {C(10, 20, 30), C(10, 21, 30), 0, 0, false},
      {C(10, 20, 30), C(15, 15, 35, 0), 5, 0, true},
      // Hues 359 and 1 are far apart: distances do not wrap.
      {HSVtoRGB(hsv_color{359, 1, 1, 255}), HSVtoRGB(hsv_color{1, 1, 1, 255}), 5, 2, false},
      {C(255, 0, 0), C(255, 20, 0), 5, 2, true},  // hue 4.7
      {C(100, 100, 100), C(103, 100, 100), 1, 3, true},
      {C(100, 100, 100), C(110, 100, 100), 1, 3, false},
      {C(0, 0, 0), C(0, 0, 10), 1, 3, true},   // grey 1.14, within 1
      {C(0, 0, 0), C(0, 0, 18), 1, 3, false},  // grey 2.05
      // Hue bounds are inclusive on both sides.
      {C(255, 0, 0), C(0, 255, 0), 120, 2, true},
      {C(0, 255, 0), C(255, 0, 0), 120, 2, true},
      {C(0, 255, 0), C(255, 0, 0), 119, 2, false},
      {C(255, 0, 0), C(251, 0, 0), 5, 1, true},
      {C(255, 0, 0), C(240, 0, 0), 5, 1, false},
      {C(1, 2, 3), C(1, 2, 3), 10, 4, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckColors(c.a, c.b, c.tolerance, c.mode), c.within)
        << int(c.b.red) << "," << int(c.b.green) << " mode " << c.mode;
}

}  // namespace
