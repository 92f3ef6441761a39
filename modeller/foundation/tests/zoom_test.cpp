// Filtered scaling: the kernels, sizes, uniform colours, transparency, the
// literal algorithm and ImageMagick's Mitchell resize as judges.
#include "zoom.h"

#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

#include <random>
#include <string>
#include <vector>

#include "peer.h"
#include "pnm.h"
#include "tempdir.h"

using testsupport::Image;

namespace {

rasterDef *rasterOf(const Image &image) {
  rasterDef *r = newRaster(image.width, image.height, 0);
  for (size_t i = 0; i < image.pixels.size(); i++) r->pixels[i] = (int)image.pixels[i];
  return r;
}

std::vector<int> pixelsOf(const rasterDef *r) { return std::vector<int>(r->pixels, r->pixels + r->width * r->height); }

// One pass of the scaling exactly as the algorithm is written, pixel by
// pixel: the judge for the optimised passes.
std::vector<int> literalPass(const std::vector<int> &src, int sw, int sh, int dw, bool rows) {
  int srcSize = rows ? sw : sh, lines = rows ? sh : sw;
  double scale = (double)dw / srcSize;
  double support = scale < 1 ? 2.0 / scale : 2.0, fscale = scale < 1 ? 1 / scale : 1.0;
  int capacity = (int)floor(2 * support + 1);
  std::vector<int> out(rows ? (size_t)dw * sh : (size_t)sw * dw);
  for (int i = 0; i < dw; i++) {
    double center = i / scale;
    for (int line = 0; line < lines; line++) {
      double t = 0, r = 0, g = 0, b = 0, sum = 0;
      int n = 0;
      for (int j = (int)ceil(center - support); j <= (int)floor(center + support) && n < capacity; j++, n++)
        sum += Mitchell_filter((center - j) / fscale) / fscale;
      n = 0;
      for (int j = (int)ceil(center - support); j <= (int)floor(center + support) && n < capacity; j++, n++) {
        double w = Mitchell_filter((center - j) / fscale) / fscale / sum;
        int k = j < 0 ? -j : j >= srcSize ? 2 * srcSize - 1 - j : j;
        k = k < 0 ? 0 : k >= srcSize ? srcSize - 1 : k;
        int p = rows ? src[(size_t)line * sw + k] : src[(size_t)k * sw + line];
        if (p == -1) {
          t += w;
        } else {
          r += w * ((p >> 16) & 255);
          g += w * ((p >> 8) & 255);
          b += w * (p & 255);
        }
      }
      auto clamp = [t](double v) {
        int x = (int)floor(v / (1 - t) + 0.5);
        return x < 0 ? 0 : x > 255 ? 255 : x;
      };
      int pixel = t > 0.5 ? -1 : clamp(r) << 16 | clamp(g) << 8 | clamp(b);
      if (rows)
        out[(size_t)line * dw + i] = pixel;
      else
        out[(size_t)i * sw + line] = pixel;
    }
  }
  return out;
}

}  // namespace

TEST(Zoom, Kernels) {
  struct {
    double (*kernel)(double);
    double x, weight;
  } cases[] = {
      {Mitchell_filter, 0.0, 16.0 / 18.0},
      {Mitchell_filter, 1.0, 1.0 / 18.0},
      {Mitchell_filter, -1.5, -(7.0 / 3 * 3.375) / 6 + (12 * 2.25 - 30 + 32.0 / 3) / 6},
      {Mitchell_filter, 2.0, 0.0},
      {Poly_filter, 0.5, 0.5},
      {box_filter, -0.5, 0.0},
      {box_filter, 0.5, 1.0},
      {triangle_filter, -0.25, 0.75},
      {bell_filter, 1.0, 0.125},
      {bell_filter, 0.0, 0.75},
      {B_spline_filter, 0.0, 2.0 / 3.0},
      {B_spline_filter, 1.5, 0.125 / 6},
      {Lanczos3_filter, 0.0, 1.0},
      {Lanczos3_filter, 3.0, 0.0},
      {sinc, 0.5, 2 / M_PI},
  };
  for (auto &c : cases) EXPECT_NEAR(c.kernel(c.x), c.weight, 1e-12) << c.x;
  // The Mitchell weights at whole-pixel spacing sum to one at any phase.
  for (double phase : {0.0, 0.25, 0.5}) {
    double sum = 0;
    for (int j = -2; j <= 3; j++) sum += Mitchell_filter(j - phase);
    EXPECT_NEAR(sum, 1.0, 1e-12);
  }
}

TEST(Zoom, SameSizeCopiesAndSizesClamp) {
  Image image = testsupport::makeTestImage(9, 7);
  rasterDef *r = rasterOf(image);
  r->pixels[3] = -1;
  rasterDef *copy = zoomRaster(r, 9, 7);
  EXPECT_NE(copy, r);
  EXPECT_EQ(pixelsOf(copy), pixelsOf(r));
  // Sizes below 1, each side of the bound, count as 1.
  for (auto [w, h] : {std::pair{0, -5}, {-2, 0}, {1, 1}}) {
    rasterDef *dot = zoomRaster(r, w, h);
    EXPECT_EQ(dot->width, 1) << w << " x " << h;
    EXPECT_EQ(dot->height, 1) << w << " x " << h;
    freeRaster(dot);
  }
  // A raster without pixels gives a black one of the size asked; no raster
  // gives none.
  rasterDef *empty = newRaster(0, 0, 0);
  rasterDef *black = zoomRaster(empty, 3, 2);
  EXPECT_EQ(pixelsOf(black), std::vector<int>(6, 0));
  EXPECT_EQ(zoomRaster(nullptr, 3, 2), nullptr);
  for (rasterDef *x : {r, copy, empty, black}) freeRaster(x);
}

TEST(Zoom, FlatColoursKeepTheirLevel) {
  // Larger, smaller and mixed, each level in each channel, and beside
  // pixels without colour.
  const int sizes[][2] = {{20, 20}, {3, 3}, {7, 23}, {1, 1}, {31, 4}};
  for (int level : {0, 1, 128, 254, 255}) {
    const int colour = level << 16 | (255 - level) << 8 | level;
    for (bool holes : {false, true}) {
      rasterDef *flat = newRaster(10, 10, colour);
      if (holes)
        for (int i = 0; i < 10; i++) flat->pixels[i * 10 + (i * 3) % 10] = -1;
      for (const auto &size : sizes) {
        rasterDef *z = zoomRaster(flat, size[0], size[1]);
        int wrong = 0;
        for (int p : pixelsOf(z)) wrong += p != colour && p != -1;
        EXPECT_EQ(wrong, 0) << "level " << level << (holes ? " with holes" : "") << " to " << size[0] << "x" << size[1];
        freeRaster(z);
      }
      freeRaster(flat);
    }
  }
}

TEST(Zoom, TransparencyGoesByWeight) {
  // A row half without colour: at the boundary the weight sum decides.
  rasterDef *r = newRaster(8, 1, 0x646464);
  for (int i = 0; i < 4; i++) r->pixels[i] = -1;
  rasterDef *wide = zoomRaster(r, 16, 1);
  std::vector<int> expected = literalPass(literalPass(pixelsOf(r), 8, 1, 16, true), 16, 1, 1, false);
  EXPECT_EQ(pixelsOf(wide), expected);
  EXPECT_EQ(wide->pixels[0], -1);
  EXPECT_NE(wide->pixels[15], -1);
  int boundary = 0;
  while (wide->pixels[boundary] == -1) boundary++;
  EXPECT_GE(boundary, 6);
  EXPECT_LE(boundary, 8);
  freeRaster(r);
  freeRaster(wide);
}

TEST(Zoom, EqualsTheLiteralAlgorithm) {
  std::mt19937 rng(5);
  for (int round = 0; round < 150; round++) {
    int sw = 1 + rng() % 12, sh = 1 + rng() % 12;
    int dw = 1 + rng() % 30, dh = 1 + rng() % 30;
    rasterDef *r = newRaster(sw, sh, 0);
    for (int i = 0; i < sw * sh; i++) r->pixels[i] = rng() % 6 == 0 ? -1 : (int)(rng() & 0xFFFFFF);
    rasterDef *z = zoomRaster(r, dw, dh);
    if (sw == dw && sh == dh) {
      EXPECT_EQ(pixelsOf(z), pixelsOf(r));
    } else {
      std::vector<int> expected = literalPass(literalPass(pixelsOf(r), sw, sh, dw, true), dw, sh, dh, false);
      ASSERT_EQ(pixelsOf(z), expected) << sw << "x" << sh << " -> " << dw << "x" << dh;
    }
    freeRaster(r);
    freeRaster(z);
  }
}

namespace {

// The largest differences (ours - peer) over the interior of two decodes,
// the peer's pixel (x + offset, y + offset) standing beside our (x, y).
void interiorDifference(const rasterDef *ours, const Image &peer, int offset, int border, int *lowest, int *highest) {
  *lowest = 255;
  *highest = -255;
  for (int y = border; y < ours->height - border; y++)
    for (int x = border; x < ours->width - border; x++) {
      int a = ours->pixels[y * ours->width + x];
      int b = (int)peer.at(x + offset, y + offset);
      for (int shift : {0, 8, 16}) {
        int d = ((a >> shift) & 255) - ((b >> shift) & 255);
        *lowest = std::min(*lowest, d);
        *highest = std::max(*highest, d);
      }
    }
}

}  // namespace

TEST(Zoom, MatchesImageMagickMitchell) {
  std::string convert = testsupport::imageMagick();
  REQUIRE_TOOL(convert, "imagemagick");
  testsupport::TempDir dir;
  Image image = testsupport::makeTestImage(96, 72, 3);
  std::string source = dir.file("source.ppm");
  ASSERT_TRUE(testsupport::writePpm(source, image));
  rasterDef *r = rasterOf(image);
  std::string env = "MAGICK_THREAD_LIMIT=1 ";

  // ImageMagick samples output pixel i at source position (i + 0.5) / scale
  // - 0.5, we at i / scale. For three times larger its pixel i + 1 falls on
  // our pixel i; for a third, shifting the source one pixel right and down
  // puts its pixel i on ours.
  std::string larger = dir.file("larger.ppm");
  ASSERT_EQ(testsupport::run(env + testsupport::shellQuote(convert) + " " + source +
                             " -filter Mitchell -resize 288x216! -depth 8 " + larger),
            0);
  std::string smaller = dir.file("smaller.ppm");
  ASSERT_EQ(testsupport::run(env + testsupport::shellQuote(convert) + " " + source +
                             " -roll +1+1 -filter Mitchell -resize 32x24! -depth 8 " + smaller),
            0);
  struct {
    const char *what;
    std::string file;
    int width, height, offset, border;
  } cases[] = {{"three times larger", larger, 288, 216, 1, 8}, {"a third", smaller, 32, 24, 0, 3}};
  for (auto &c : cases) {
    Image peer;
    ASSERT_TRUE(testsupport::readPnm(c.file, peer)) << c.what;
    rasterDef *z = zoomRaster(r, c.width, c.height);
    int lowest, highest;
    interiorDifference(z, peer, c.offset, c.border, &lowest, &highest);
    // Our first pass rounds to whole levels where the peer keeps 16-bit
    // fractions, and its negative lobes carry that rounding on: two levels
    // either way, nothing more (no bias towards dark).
    EXPECT_GE(lowest, -2) << c.what;
    EXPECT_LE(highest, 2) << c.what;
    freeRaster(z);
  }
  freeRaster(r);
}
