// The colour cube, its conversions and the fade dither patterns.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "color.h"

namespace {

class Color : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite, so the tests share whatever it sets up.
  static void SetUpTestSuite() { initColorVar(); }
};

// Shift 16 takes red, 8 green and 0 blue. A -1 from colorToRgb would read as 255 in each channel,
// the same as white.
int channel(int rgb, int shift) { return (rgb >> shift) & 255; }

}  // namespace

TEST_F(Color, CubeAndConversions) {
  EXPECT_EQ(colorToRgb(0), 0);
  EXPECT_EQ(colorToRgb(215), 0x00FFFFFF);
  // An index is 36 * red + 6 * green + blue with levels 0 to 5, each worth 51: levels 1, 2, 3 give
  // 51, 102, 153, which is 0x336699.
  EXPECT_EQ(colorToRgb(36 * 1 + 6 * 2 + 3), 0x336699);
  EXPECT_EQ(colorToRgb(216), -1);
  EXPECT_EQ(colorToRgb(255), -1);
  // Past the cube colorToRGB must overwrite the -1 presets with black, where colorToRgb answers
  // -1.
  const struct {
    int index, red, green, blue;
  } channels[] = {{36 * 5 + 6, 255, 51, 0}, {36 + 6 * 3 + 5, 51, 153, 255}, {216, 0, 0, 0}, {255, 0, 0, 0}};
  for (const auto &c : channels) {
    int r = -1, g = -1, b = -1;
    colorToRGB(c.index, &r, &g, &b);
    EXPECT_EQ(r, c.red) << c.index;
    EXPECT_EQ(g, c.green) << c.index;
    EXPECT_EQ(b, c.blue) << c.index;
  }

  EXPECT_EQ(rgbToColor(0x00FFFFFF), 215);
  EXPECT_EQ(rgbToColor(0), 0);
  EXPECT_EQ(rgbToColor(-1), 255);
  EXPECT_EQ(rgbToColor(25), 0);  // blue 25 rounds down, 26 up
  EXPECT_EQ(rgbToColor(26), 1);
  EXPECT_EQ(rgbToColor(26 << 16), 36);
  // Each channel on its own, rounded (rgbToColor) and truncated
  // (RGBToColor), on both sides of the level boundaries.
  const struct {
    int value, rounded, truncated;
  } levels[] = {{25, 0, 0}, {26, 1, 0}, {50, 1, 0},  {51, 1, 1},  {75, 1, 1},
                {76, 1, 1}, {77, 2, 1}, {101, 2, 1}, {102, 2, 2}, {255, 5, 5}};
  const int weights[] = {36, 6, 1};  // red, green, blue
  for (const auto &c : levels)
    for (int channel = 0; channel < 3; channel++) {
      int shift = 16 - 8 * channel;
      EXPECT_EQ(rgbToColor(c.value << shift), weights[channel] * c.rounded) << c.value << " on channel " << channel;
      int rgb[3] = {0, 0, 0};
      rgb[channel] = c.value;
      EXPECT_EQ(RGBToColor(rgb[0], rgb[1], rgb[2]), weights[channel] * c.truncated)
          << c.value << " on channel " << channel;
    }

  EXPECT_EQ(RGBToColor(50, 0, 0), 0);
  EXPECT_EQ(RGBToColor(51, 0, 0), 36);
  EXPECT_EQ(RGBToColor(255, 255, 255), 215);
  // 102 is exactly level 2, giving 6 * 2; 254 / 51 truncates to level 4.
  EXPECT_EQ(RGBToColor(0, 102, 254), 12 + 4);

  EXPECT_EQ(rgbQuantization(100), 51);
  EXPECT_EQ(rgbQuantization(255), 255);
  EXPECT_EQ(rgbQuantization(50), 0);
}

TEST_F(Color, NearestColourIsTheClosestOfTheWholeCube) {
  for (int c = 0; c < 216; c++) EXPECT_EQ(getNearestColor(colorToRgb(c)), c);
  srand(3);
  for (int i = 0; i < 3000; i++) {
    int rgb = rand() & 0xFFFFFF;
    int best = -1, bestDistance = 1 << 30;
    for (int c = 0; c < 216; c++) {
      int d = 0;
      for (int shift : {0, 8, 16}) {
        int e = channel(colorToRgb(c), shift) - channel(rgb, shift);
        d += e * e;
      }
      // Levels lie 51 apart, an odd number, so no whole channel value is midway between two of
      // them. The closest colour is therefore unique and the order of the search cannot matter.
      if (d < bestDistance) bestDistance = d, best = c;
    }
    ASSERT_EQ(getNearestColor(rgb), best) << std::hex << rgb;
  }
}

TEST_F(Color, DitherPatternsAverageToTheColour) {
  srand(5);
  for (int i = 0; i < 500; i++) {
    int v[3] = {rand() % 256, rand() % 256, rand() % 256};
    int pattern = getDitherPattern(v[0], v[1], v[2]);
    int sum[3] = {0, 0, 0};
    for (int k = 0; k < 4; k++) {
      // The cast keeps byte k alone, one cube index of the four packed in the pattern.
      int rgb = colorToRgb((unsigned char)(pattern >> (8 * k)));
      sum[0] += channel(rgb, 16);
      sum[1] += channel(rgb, 8);
      sum[2] += channel(rgb, 0);
    }
    // Comparing the sum with four times the value avoids a division; 25 allows the average to be
    // off by at most 6.25.
    for (int ch = 0; ch < 3; ch++) EXPECT_LE(abs(4 * v[ch] - sum[ch]), 25) << v[ch];
  }
}

TEST_F(Color, FadePatterns) {
  for (int c = 0; c < 216; c++) {
    unsigned char *own = getDitherFade(c, 0);
    // Both pointers are read below, so this call must leave the four bytes behind the first one
    // unchanged.
    unsigned char *black = getDitherFade(c, 50);
    for (int k = 0; k < 4; k++) {
      EXPECT_EQ(own[k], c);
      EXPECT_EQ(black[k], 0);
    }
  }
  // Every level of every colour is the dither of the colour faded by n/50;
  // byte 0 holds the last choice of the dither, byte 3 the first.
  for (int c = 0; c < 216; c++) {
    int rgb = colorToRgb((unsigned char)c);
    int r = channel(rgb, 16), g = channel(rgb, 8), b = channel(rgb, 0);
    for (int n = 0; n <= 50; n++) {
      // Multiplying before the truncating division matters for the exact match: 51 at n = 25 loses
      // 1275 / 50 = 25 and leaves 26.
      int pattern = getDitherPattern(r - r * n / 50, g - g * n / 50, b - b * n / 50);
      unsigned char *fade = getDitherFade(c, n);
      for (int k = 0; k < 4; k++) ASSERT_EQ(fade[k], (pattern >> (8 * k)) & 255) << c << " at " << n;
    }
  }
  // The four choices of a dull red, first to last: black, level 1, black, level 1.
  EXPECT_EQ(getDitherPattern(25, 0, 0), 0x00240024);
}
