// The colour cube, its conversions and the fade dither patterns.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "color.h"

namespace {

class Color : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { initColorVar(); }
};

int channel(int rgb, int shift) { return (rgb >> shift) & 255; }

}  // namespace

TEST_F(Color, CubeAndConversions) {
  EXPECT_EQ(colorToRgb(0), 0);
  EXPECT_EQ(colorToRgb(215), 0x00FFFFFF);
  EXPECT_EQ(colorToRgb(36 * 1 + 6 * 2 + 3), 0x336699);
  EXPECT_EQ(colorToRgb(216), -1);
  EXPECT_EQ(colorToRgb(255), -1);
  int r, g, b;
  colorToRGB(36 * 5 + 6, &r, &g, &b);
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 51);
  EXPECT_EQ(b, 0);

  EXPECT_EQ(rgbToColor(0x00FFFFFF), 215);
  EXPECT_EQ(rgbToColor(0), 0);
  EXPECT_EQ(rgbToColor(-1), 255);
  EXPECT_EQ(rgbToColor(25), 0);  // blue 25 rounds down, 26 up
  EXPECT_EQ(rgbToColor(26), 1);
  EXPECT_EQ(rgbToColor(26 << 16), 36);

  EXPECT_EQ(RGBToColor(50, 0, 0), 0);
  EXPECT_EQ(RGBToColor(51, 0, 0), 36);
  EXPECT_EQ(RGBToColor(255, 255, 255), 215);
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
      int rgb = colorToRgb((unsigned char)(pattern >> (8 * k)));
      sum[0] += channel(rgb, 16);
      sum[1] += channel(rgb, 8);
      sum[2] += channel(rgb, 0);
    }
    for (int ch = 0; ch < 3; ch++) EXPECT_LE(abs(4 * v[ch] - sum[ch]), 25) << v[ch];
  }
}

TEST_F(Color, FadePatterns) {
  for (int c = 0; c < 216; c++) {
    unsigned char *own = getDitherFade(c, 0);
    unsigned char *black = getDitherFade(c, 50);
    for (int k = 0; k < 4; k++) {
      EXPECT_EQ(own[k], c);
      EXPECT_EQ(black[k], 0);
    }
  }
  // Byte 0 holds the last choice of the dither, byte 3 the first.
  int c = 36 * 4 + 6 * 2 + 5;
  int rgb = colorToRgb((unsigned char)c);
  for (int n : {7, 25, 33}) {
    int r = channel(rgb, 16), g = channel(rgb, 8), b = channel(rgb, 0);
    int pattern = getDitherPattern(r - r * n / 50, g - g * n / 50, b - b * n / 50);
    unsigned char *fade = getDitherFade(c, n);
    for (int k = 0; k < 4; k++) EXPECT_EQ(fade[k], (pattern >> (8 * k)) & 255) << n;
  }
}
