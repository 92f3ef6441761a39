#include "rasterfilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "raster_image.h"

namespace {

std::vector<int> pixelsOf(const rasterDef *r) { return std::vector<int>(r->pixels, r->pixels + r->width * r->height); }

int channel(int pixel, int shift) { return (pixel >> shift) & 255; }

// The convolution exactly as written, pixel by pixel with clamped reads:
// the judge for the planar implementation.
std::vector<int> literalConvolution(const rasterDef *r, const int *kernel, int k) {
  std::vector<int> out(r->width * r->height);
  int radius = k / 2, divisor = kernel[k * k];
  for (int y = 0; y < r->height; y++)
    for (int x = 0; x < r->width; x++) {
      int pixel = 0;
      for (int shift : {16, 8, 0}) {
        long long sum = 0;
        for (int row = 0; row < k; row++)
          for (int col = 0; col < k; col++) {
            int sx = std::min(std::max(x + col - radius, 0), r->width - 1);
            int sy = std::min(std::max(y + row - radius, 0), r->height - 1);
            sum += (long long)kernel[row * k + col] * channel(r->pixels[sy * r->width + sx], shift);
          }
        long long v = sum / divisor;
        pixel |= int(v < 0 ? 0 : v > 255 ? 255 : v) << shift;
      }
      out[y * r->width + x] = pixel;
    }
  return out;
}

struct NamedKernel {
  const char *name;
  const int *kernel;
  int size;
};

const NamedKernel kKernels[] = {
    {"lowSoften", lowSoften, 5},
    {"mediumSoften", mediumSoften, 3},
    {"highSoften", highSoften, 5},
    {"lowSharpen", lowSharpen, 3},
    {"mediumSharpen", mediumSharpen, 5},
    {"softSharpen", softSharpen, 5},
    {"diagonalShatter", diagonalShatter, 5},
    {"horizontalBlur", horizontalBlur, 5},
    {"verticalBlur", verticalBlur, 5},
    {"fire", fire, 3},
};

rasterDef *filter(const rasterDef *r, const int *kernel, int size) {
  return size == 3 ? filter3x3Raster(r, kernel) : filter5x5Raster(r, kernel);
}

}  // namespace

TEST(RasterFilter, IdentityKernelCopiesEveryPixelWithTopByteCleared) {
  rasterDef *r = fromImage(testsupport::makeTestImage(7, 5, 2));
  r->pixels[0] |= 0x7F000000;
  const int identity3[10] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  int identity5[26] = {0};
  identity5[12] = identity5[25] = 1;
  for (rasterDef *out : {filter3x3Raster(r, identity3), filter5x5Raster(r, identity5)}) {
    for (int i = 0; i < 35; i++) EXPECT_EQ(out->pixels[i], r->pixels[i] & 0xFFFFFF) << i;
    freeRaster(out);
  }
  freeRaster(r);
}

TEST(RasterFilter, BordersRepeatTheNearestPixel) {
  // A white first column under a 3x3 box: the clamped neighbours repeat
  // it, so the whole first column gets 6 x 255 / 9 = 170.
  rasterDef *r = newRaster(6, 4, 0);
  for (int y = 0; y < 4; y++) r->pixels[y * 6] = 0xFFFFFF;
  const int box[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 9};
  rasterDef *out = filter3x3Raster(r, box);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 6; x++)
      EXPECT_EQ(out->pixels[y * 6 + x], x == 0 ? 0xAAAAAA : x == 1 ? 0x555555 : 0) << x << "," << y;
  freeRaster(out);
  freeRaster(r);

  // A 5x5 filter on a non-square raster takes its right-hand columns from
  // the right edge as it takes the left-hand ones from the left edge.
  rasterDef *wide = newRaster(9, 3, 0);
  for (int y = 0; y < 3; y++) wide->pixels[y * 9 + 8] = 0x0000FF;
  out = filter5x5Raster(wide, horizontalBlur);
  for (int y = 0; y < 3; y++) {
    EXPECT_EQ(out->pixels[y * 9 + 8], (3 + 2 + 1) * 255 / 9);
    EXPECT_EQ(out->pixels[y * 9 + 7], (2 + 1) * 255 / 9);
    EXPECT_EQ(out->pixels[y * 9 + 6], 1 * 255 / 9);
    EXPECT_EQ(out->pixels[y * 9 + 5], 0);
  }
  freeRaster(out);
  freeRaster(wide);
}

TEST(RasterFilter, SumsClampAndAZeroDivisorCopies) {
  rasterDef *r = newRaster(3, 3, 0x808080);
  r->pixels[4] = 0xFF00FF;
  const int negative[10] = {0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
  const int large[10] = {0, 0, 0, 0, 3, 0, 0, 0, 0, 1};
  const int zeroDivisor[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
  struct {
    const char *what;
    const int *kernel;
    int centre, corner;
  } cases[] = {
      {"negative sums give 0", negative, 0, 0},
      {"sums above 255 x divisor give 255", large, 0xFF00FF, 0xFFFFFF},
      {"a divisor of 0 leaves the raster as it was", zeroDivisor, 0xFF00FF, 0x808080},
  };
  for (auto &c : cases) {
    rasterDef *out = filter3x3Raster(r, c.kernel);
    EXPECT_EQ(out->pixels[4], c.centre) << c.what;
    EXPECT_EQ(out->pixels[0], c.corner) << c.what;
    freeRaster(out);
  }
  // A first weight whose sum over a white pixel just leaves 32 bits
  // (255 x 8421505 > 2^31 - 1 > 254 x 8421505).
  rasterDef *white = newRaster(1, 1, 0xFFFFFF);
  const int justPast[10] = {8421505, 0, 0, 0, 0, 0, 0, 0, 0, 8421505};
  rasterDef *whiteOut = filter3x3Raster(white, justPast);
  EXPECT_EQ(whiteOut->pixels[0], 0xFFFFFF);
  freeRaster(whiteOut);
  freeRaster(white);
  // Weights so large that a channel sum leaves 32 bits.
  const int huge[10] = {0, 0, 0, 0, 20000000, 0, 0, 0, 0, 10000000};
  rasterDef *out = filter3x3Raster(r, huge);
  EXPECT_EQ(out->pixels[4], 0xFF00FF);
  EXPECT_EQ(out->pixels[0], 0xFFFFFF);
  freeRaster(out);
  freeRaster(r);
}

TEST(RasterFilter, NamedKernelsEqualTheLiteralConvolution) {
  for (auto [width, height] : {std::pair{1, 4}, {2, 5}, {3, 6}, {6, 9}, {4, 1}}) {
    int size = width;
    rasterDef *r = fromImage(testsupport::makeTestImage(width, height, size));
    r->pixels[0] = -1;  // no colour reads as 255 in every channel
    for (auto &k : kKernels) {
      rasterDef *out = filter(r, k.kernel, k.size);
      EXPECT_EQ(pixelsOf(out), literalConvolution(r, k.kernel, k.size)) << k.name << " " << width << "x" << height;
      freeRaster(out);
    }
    freeRaster(r);
  }
}

TEST(RasterFilter, EqualsImageMagickWithEdgeVirtualPixels) {
  std::string convert = testsupport::imageMagick();
  REQUIRE_TOOL(convert, "imagemagick");
  testsupport::TempDir dir;
  testsupport::Image image = testsupport::makeTestImage(61, 37, 8);
  std::string source = dir.file("source.ppm");
  ASSERT_TRUE(testsupport::writePpm(source, image));
  rasterDef *r = fromImage(image);
  for (auto &k : kKernels) {
    // The peer convolves (the kernel turned half a turn): hand it the
    // weights in reverse order.
    std::string weights;
    for (int i = k.size * k.size - 1; i >= 0; i--) weights += std::to_string(k.kernel[i]) + (i ? "," : "");
    char scale[32];
    snprintf(scale, sizeof scale, "%.17g", 1.0 / k.kernel[k.size * k.size]);
    std::string dims = std::to_string(k.size) + "x" + std::to_string(k.size);
    testsupport::Image peer = peerDecode("MAGICK_THREAD_LIMIT=1 " + q(convert) + " " + q(source) +
                                             " -virtual-pixel Edge -define convolve:scale=" + scale +
                                             " -morphology Convolve " + q(dims + ": " + weights) + " -depth 8 ppm:-",
                                         dir.file("peer.ppm"));
    rasterDef *out = filter(r, k.kernel, k.size);
    EXPECT_EQ(testsupport::maxChannelDifference(toImage(out), peer), 0) << k.name;
    freeRaster(out);
  }
  freeRaster(r);
}

TEST(RasterEffects, GreyUsesWeightsScaledTo4096) {
  rasterDef *r = newRaster(2, 1, 0xFF0000);
  r->pixels[1] = 0x102030;
  monochromeRaster(r, 1, 1, 1);
  EXPECT_EQ(r->pixels[0], 0x545454);  // (1365 x 255) >> 12 = 84
  EXPECT_EQ(r->pixels[1], 0x1F1F1F);  // 1365 x (16 + 32 + 48) >> 12 = 31
  // Weights summing to 0 leave the raster alone; negative mixes clamp.
  monochromeRaster(r, 1, 1, -2);
  EXPECT_EQ(r->pixels[0], 0x545454);
  r->pixels[0] = 0x0000FF;
  monochromeRaster(r, 3, -1, -1);
  EXPECT_EQ(r->pixels[0], 0);
  freeRaster(r);

  // Each channel alone at its full weight of 4096, read from its own byte
  // only; and weights of a third that round down (8192 / 3 = 2730).
  struct {
    int red, green, blue, before, after;
  } cases[] = {
      {1, 0, 0, 0x017F0000, 0x7F7F7F}, {0, 1, 0, 0x00017F00, 0x7F7F7F}, {0, 0, 1, 0x0000017F, 0x7F7F7F},
      {1, 0, 0, 0xFF0000, 0xFFFFFF},   {2, 1, 0, 0xFF0000, 0xA9A9A9},   {0, 2, 1, 0x00FF00, 0xA9A9A9},
      {1, 0, 2, 0x0000FF, 0xA9A9A9},
  };
  for (auto &c : cases) {
    rasterDef *one = newRaster(1, 1, c.before);
    monochromeRaster(one, c.red, c.green, c.blue);
    EXPECT_EQ(one->pixels[0], c.after) << c.red << c.green << c.blue << " " << std::hex << c.before;
    freeRaster(one);
  }
}

TEST(RasterEffects, BrightnessChangesEveryChannelByPercent) {
  struct {
    int percent, before, after;
  } cases[] = {
      {-100, 0x7F8090, 0x000000}, {100, 0x10F080, 0x20FFFF}, {-10, 0x050505, 0x050505},    // 5 - 0
      {-10, 0x64C80A, 0x5AB409},  {50, 0x636363, 0x949494},  {0, 0x12345678, 0x12345678},  // the top byte is kept
  };
  for (auto &c : cases) {
    rasterDef *r = newRaster(1, 1, c.before);
    luminosityRaster(r, c.percent);
    EXPECT_EQ(r->pixels[0], c.after) << c.percent << " " << std::hex << c.before;
    freeRaster(r);
  }
}

TEST(RasterEffects, NoiseAddsBelowEachMaximum) {
  rasterDef *r = newRaster(40, 30, 0x10203040);
  addNoiseRaster(r, 0, 0, 0);
  EXPECT_EQ(pixelsOf(r), std::vector<int>(40 * 30, 0x203040));  // top bytes cleared, the last too
  addNoiseRaster(r, 16, 1, 240);
  bool redMoved = false, blueClamped = false;
  for (int i = 0; i < 40 * 30; i++) {
    int p = r->pixels[i];
    ASSERT_GE(channel(p, 16), 0x20);
    ASSERT_LT(channel(p, 16), 0x20 + 16);
    ASSERT_EQ(channel(p, 8), 0x30);  // r mod 1 is 0
    ASSERT_GE(channel(p, 0), 0x40);
    redMoved |= channel(p, 16) != 0x20;
    blueClamped |= channel(p, 0) == 255;
  }
  EXPECT_TRUE(redMoved);
  EXPECT_TRUE(blueClamped);
  freeRaster(r);
}

// The generator is seeded with the time in seconds and drawn, shifted right
// by 4 bits, for red, green and blue in turn.
TEST(RasterEffects, NoiseFollowsTheGeneratorSeededWithTheTime) {
  const int width = 7, height = 5, base = 0x112131;  // odd: every bit of each byte read
  for (int attempt = 0;; attempt++) {
    ASSERT_LT(attempt, 20) << "the clock's second never held still over one call";
    rasterDef *r = newRaster(width, height, base);
    time_t before = time(nullptr);
    addNoiseRaster(r, 100, 7, 37);
    if (time(nullptr) != before) {
      freeRaster(r);
      continue;
    }
    srand((unsigned)before);
    for (int i = 0; i < width * height; i++) {
      int red = 0x11 + (rand() >> 4) % 100, green = 0x21 + (rand() >> 4) % 7, blue = 0x31 + (rand() >> 4) % 37;
      ASSERT_EQ(r->pixels[i], red << 16 | green << 8 | blue) << i;
    }
    freeRaster(r);
    break;
  }
}

TEST(RasterEffects, EllipseClipKeepsTheEllipseAndItsAxisEnds) {
  rasterDef *r = newRaster(21, 11, 0x123456);
  ellipseClipRaster(r, 10, 5, 10, 5);
  for (auto [x, y] : {std::pair{0, 5}, {20, 5}, {10, 0}, {10, 10}, {10, 5}})
    EXPECT_EQ(r->pixels[y * 21 + x], 0x123456) << x << "," << y;
  for (auto [x, y] : {std::pair{0, 0}, {20, 10}, {1, 2}}) EXPECT_EQ(r->pixels[y * 21 + x], 0);
  freeRaster(r);

  // The editor's call on a 1000 x 1000 picture: rx^2 (y - cy)^2 leaves 32
  // bits, and the clip must still follow the circle.
  rasterDef *big = newRaster(1000, 1000, 0xFFFFFF);
  ellipseClipRaster(big, 500, 500, 500, 500);
  for (auto [x, y, kept] : {std::tuple{500, 0, true},
                            {0, 500, true},
                            {999, 500, true},
                            {150, 150, true},
                            {146, 146, false},
                            {0, 0, false},
                            {999, 999, false}})
    EXPECT_EQ(big->pixels[y * 1000 + x] != 0, kept) << x << "," << y;
  freeRaster(big);
}

TEST(RasterEffects, LensFlareBrightensAroundItsCentreOnly) {
  rasterDef *r = newRaster(64, 48, 0x01101010);
  std::vector<int> before = pixelsOf(r);
  lensFlareRaster(r, 20, 20, 30, 0);
  EXPECT_EQ(pixelsOf(r), before);  // intensity 0
  lensFlareRaster(r, 20, 20, 0, 100);
  EXPECT_EQ(pixelsOf(r), before);  // size 0 (the halo would divide by it)
  lensFlareRaster(r, 20, 20, 30, 100);
  EXPECT_EQ(r->pixels[20 * 64 + 20], 0x01FFFFFF);  // the centre saturates, top byte kept
  EXPECT_GT(channel(r->pixels[20 * 64 + 22], 16), channel(r->pixels[47 * 64 + 63], 16));
  // The halo's red falls off slowest.
  int p = r->pixels[30 * 64 + 40];
  EXPECT_GT(channel(p, 16), channel(p, 8));
  EXPECT_GT(channel(p, 16), channel(p, 0));
  freeRaster(r);
}

TEST(RasterEffects, ValueNoiseAndClip) {
  struct {
    double t, value;
  } noise[] = {
      {0.0, 0.0},
      {1.0, 0.0 + (37621 % 2000) / 2000.0},
      {2.5, ((2 + 37621) % 2000) / 2000.0 * 0.5 + ((2 * 37621) % 2000) / 2000.0 * 0.5},
  };
  for (auto &c : noise) EXPECT_DOUBLE_EQ(noise1d(c.t), c.value) << c.t;
  struct {
    double v;
    int clipped;
  } clips[] = {{255.0, 255}, {1e9, 255}, {254.99, 254}, {1.0, 1}, {0.7, 0}, {-3.0, 0}, {NAN, 0}};
  for (auto &c : clips) EXPECT_EQ(clip(c.v), c.clipped) << c.v;
}

// The grid of n = 3 grain + 2 lines (at least 4, at most the raster's
// size) at k (size 4096 / (n - 1)) >> 12, the last at size - 1; its inner
// points hold the levels drawn row by row from the generator seeded with
// the time, and the splines pass through them.
TEST(RasterEffects, SmoothRandomTextureHoldsItsDrawnLevelsOnTheGrid) {
  struct {
    int width, height, grain;
  } cases[] = {
      {100, 100, 3},                                                   // lines at exact multiples of 10
      {200, 200, 20},                                                  // line 43 at 140, just short of 141
      {64, 48, 0},    {64, 48, 1}, {9, 40, 5}, {40, 7, 5}, {3, 8, 1},  // three lines: one inner point
  };
  for (auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " grain " + std::to_string(c.grain));
    int n = std::min({std::max(3 * c.grain + 2, 4), c.width, c.height});
    auto lines = [n](int size) {
      std::vector<int> at;
      for (int k = 0; k < n - 1; k++) at.push_back(int((k * ((long long)size * 4096 / (n - 1))) >> 12));
      at.push_back(size - 1);
      return at;
    };
    std::vector<int> columns = lines(c.width), rows = lines(c.height);
    for (int attempt = 0;; attempt++) {
      ASSERT_LT(attempt, 20) << "the clock's second never held still over one call";
      time_t before = time(nullptr);
      rasterDef *r = smoothRandomRaster(c.width, c.height, c.grain);
      if (time(nullptr) != before) {
        freeRaster(r);
        continue;
      }
      srand((unsigned)before);
      for (int j = 0; j < n; j++)
        for (int k = 0; k < n; k++) {
          if (j == 0 || k == 0 || j == n - 1 || k == n - 1) continue;
          ASSERT_EQ(r->pixels[rows[j] * c.width + columns[k]], (rand() >> 4) % 256) << "line " << k << ", row " << j;
        }
      // The last row and column end just short of their level 0.
      for (int x = 0; x < c.width; x++) ASSERT_LE(r->pixels[(c.height - 1) * c.width + x], 4) << x;
      for (int y = 0; y < c.height; y++) ASSERT_LE(r->pixels[y * c.width + c.width - 1], 4) << y;
      // Between the lines the splines run smoothly: no step from a level
      // to the black of a pixel they skipped.
      if (columns[1] >= 10 && rows[1] >= 10) {
        for (int y = 0; y + 1 < c.height; y++)
          for (int x = 0; x + 1 < c.width; x++) {
            int p = r->pixels[y * c.width + x];
            ASSERT_LE(std::abs(p - r->pixels[y * c.width + x + 1]), 64) << x << "," << y;
            ASSERT_LE(std::abs(p - r->pixels[(y + 1) * c.width + x]), 64) << x << "," << y;
          }
      }
      freeRaster(r);
      break;
    }
  }
}

TEST(RasterEffects, SmoothRandomTextureIsZeroOnItsFirstRowAndColumn) {
  struct {
    int width, height, grain;
  } cases[] = {{64, 48, 3}, {200, 30, 20}, {5, 5, 10}, {4, 9, 0}, {2, 2, 1}, {1, 7, 1}};
  for (auto &c : cases) {
    rasterDef *r = smoothRandomRaster(c.width, c.height, c.grain);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->width, c.width);
    ASSERT_EQ(r->height, c.height);
    int brightest = 0;
    for (int y = 0; y < c.height; y++)
      for (int x = 0; x < c.width; x++) {
        int p = r->pixels[y * c.width + x];
        ASSERT_GE(p, 0);
        ASSERT_LE(p, 255);
        if (x == 0 || y == 0) {
          ASSERT_EQ(p, 0) << x << "," << y;
        }
        brightest = std::max(brightest, p);
      }
    // A grid of 3 or more has random inner points; smaller rasters stay black.
    if (std::min(c.width, c.height) >= 4) {
      EXPECT_GT(brightest, 0) << c.width << "x" << c.height;
    }
    freeRaster(r);
  }
  EXPECT_EQ(smoothRandomRaster(-1, 5, 2), nullptr);
  rasterDef *picture = fromImage(testsupport::makeTestImage(3, 2, 1));
  rasterDef *sphere = mapSphereRaster(picture);
  EXPECT_EQ(pixelsOf(sphere), std::vector<int>(6, 0));
  freeRaster(sphere);
  freeRaster(picture);
}
