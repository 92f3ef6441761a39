// The image editor's raster operations, judged by ImageMagick where it has the same operation: user kernels, mirrors,
// quarter turns and every file format "Save" writes; and the enlarge offsets, the size limits and the reading of dialog
// texts.
#include <gtest/gtest.h>
#include <limits.h>

#include <string>

#include "draw_rst.h"
#include "fixed.h"
#include "imgedit.h"
#include "peer.h"
#include "pnm.h"
#include "raster.h"
#include "rasterfilter.h"
#include "rasterrotate.h"
#include "tempdir.h"

// The port layer's program entry, which these tests never start.
int mainApp(int, char **) { return 0; }

namespace {

std::string q(const std::string &s) { return testsupport::shellQuote(s); }

testsupport::Image toImage(const rasterDef *raster) {
  testsupport::Image image;
  image.width = raster->width;
  image.height = raster->height;
  image.pixels.assign(raster->pixels, raster->pixels + size_t(raster->width) * raster->height);
  return image;
}

rasterDef *fromImage(const testsupport::Image &image) {
  rasterDef *raster = newRaster(image.width, image.height, 0);
  for (size_t i = 0; i < image.pixels.size(); i++) raster->pixels[i] = int(image.pixels[i]);
  return raster;
}

// A picture of the source file after ImageMagick's operations, one thread.
struct Peer {
  std::string convert = testsupport::imageMagick();
  testsupport::TempDir dir;
  std::string source = dir.file("source.ppm");

  explicit Peer(const testsupport::Image &image) { EXPECT_TRUE(testsupport::writePpm(source, image)); }

  testsupport::Image run(const std::string &operations, const std::string &input = "") {
    std::string out = dir.file("peer.ppm");
    int status = testsupport::run("MAGICK_THREAD_LIMIT=1 " + q(convert) + " " + q(input.empty() ? source : input) +
                                  " " + operations + " -depth 8 " + q(out));
    EXPECT_EQ(status, 0) << operations;
    testsupport::Image image;
    EXPECT_TRUE(testsupport::readPnm(out, image)) << operations;
    return image;
  }
};

// The peer convolves (the kernel turned half a turn): weights in reverse.
std::string peerKernel(const int *weights, int n, int divisor) {
  std::string text = std::to_string(n) + "x" + std::to_string(n) + ": ";
  for (int i = n * n - 1; i >= 0; i--) text += std::to_string(weights[i]) + (i ? "," : "");
  char scale[32];
  snprintf(scale, sizeof scale, "%.17g", 1.0 / divisor);
  return std::string("-virtual-pixel Edge -define convolve:scale=") + scale + " -morphology Convolve " + q(text);
}

TEST(ImageEditorFilters, UserKernelsUseTheirSumAsDivisorAndAgreeWithImageMagick) {
  REQUIRE_TOOL(testsupport::imageMagick(), "imagemagick");
  testsupport::Image image = testsupport::makeTestImage(47, 31, 5);
  Peer peer(image);
  rasterDef *r = fromImage(image);
  const int soft3[9] = {1, 2, 1, 2, 4, 2, 1, 2, 1};
  int edge5[25];
  for (int i = 0; i < 25; i++) edge5[i] = i % 3 - 1;  // sums to -1
  const struct {
    int size;
    const int *weights;
    int divisor;
  } cases[] = {{3, soft3, 16}, {5, edge5, -1}};
  for (auto &c : cases) {
    rasterDef *out = imgeditUserFilter(r, c.size, c.weights);
    // Our division truncates toward zero, the peer rounds: one level apart at most.
    EXPECT_LE(testsupport::maxChannelDifference(toImage(out), peer.run(peerKernel(c.weights, c.size, c.divisor))), 1)
        << c.size;
    freeRaster(out);
  }
  freeRaster(r);
}

TEST(ImageEditorFilters, DefaultCellsCopyAndAllZeroCellsDivideByOne) {
  rasterDef *r = fromImage(testsupport::makeTestImage(9, 7, 2));
  int identity[25] = {0}, zeros[25] = {0};
  identity[12] = 1;
  rasterDef *copy = imgeditUserFilter(r, 5, identity);
  rasterDef *black = imgeditUserFilter(r, 5, zeros);
  for (int i = 0; i < r->width * r->height; i++) {
    EXPECT_EQ(copy->pixels[i], r->pixels[i] & 0xFFFFFF) << i;
    EXPECT_EQ(black->pixels[i], 0) << i;
  }
  // Weights that sum to 0 divide by 1: the difference from the left
  // neighbour, 20 per channel inside the edges.
  rasterDef *steps = newRaster(6, 3, 0);
  for (int i = 0; i < 18; i++) steps->pixels[i] = (i % 6) * 20 * 0x010101;
  const int leftDifference[9] = {0, 0, 0, -1, 1, 0, 0, 0, 0};
  rasterDef *edges = imgeditUserFilter(steps, 3, leftDifference);
  EXPECT_EQ(edges->pixels[6 + 3], 20 * 0x010101);
  freeRaster(edges);
  freeRaster(steps);
  // Weights far beyond a cell's four characters are limited, not overflowed.
  int huge[9] = {INT_MAX, INT_MIN, INT_MAX, 0, INT_MAX, 0, INT_MIN, INT_MAX, INT_MIN};
  rasterDef *limited = imgeditUserFilter(r, 3, huge);
  ASSERT_NE(limited, nullptr);
  freeRaster(limited);
  freeRaster(copy);
  freeRaster(black);
  freeRaster(r);
}

TEST(ImageEditorFilters, TheMenuKernelsAreTheNamedTables) {
  ASSERT_EQ(imgeditNbKernels, 10);
  EXPECT_STREQ(imgeditKernels[0].entry, "Low Soften");
  EXPECT_EQ(imgeditKernels[0].kernel, lowSoften);
  EXPECT_EQ(imgeditKernels[0].kernel[25], 158);
  EXPECT_EQ(imgeditKernels[9].kernel, fire);
  for (int i = 0; i < imgeditNbKernels; i++) EXPECT_TRUE(imgeditKernels[i].size == 3 || imgeditKernels[i].size == 5);
}

TEST(ImageEditorTransforms, SwapsAndQuarterTurnsEqualImageMagick) {
  REQUIRE_TOOL(testsupport::imageMagick(), "imagemagick");
  initFixed();
  testsupport::Image image = testsupport::makeTestImage(23, 14, 9);
  Peer peer(image);
  rasterDef *r = fromImage(image);
  // "Rotate" turns counter-clockwise on the screen: the peer's negative angle.
  const struct {
    const char *operation;
    rasterDef *ours;
  } cases[] = {{"-flop", horizontalSwapRaster(r)},
               {"-flip", verticalSwapRaster(r)},
               {"-rotate -90", rotateRaster(r, 90, -1)},
               {"-rotate 180", rotateRaster(r, 180, -1)},
               {"-rotate -270", rotateRaster(r, 270, -1)}};
  for (auto &c : cases) {
    testsupport::Image want = peer.run(c.operation);
    ASSERT_EQ(c.ours->width, want.width) << c.operation;
    ASSERT_EQ(c.ours->height, want.height) << c.operation;
    EXPECT_EQ(testsupport::maxChannelDifference(toImage(c.ours), want), 0) << c.operation;
    freeRaster(c.ours);
  }
  freeRaster(r);
}

TEST(ImageEditorTransforms, RotatedSizeIsWithinAPixelOfTheRotation) {
  initFixed();
  rasterDef *r = newRaster(40, 25, 0);
  for (int degrees : {0, 33, 45, 90, 147, 270, -33, 400}) {
    long long w, h;
    imgeditRotatedSize(40, 25, degrees, &w, &h);
    rasterDef *turned = rotateRaster(r, degrees, -1);
    EXPECT_NEAR(w, turned->width, 1) << degrees;
    EXPECT_NEAR(h, turned->height, 1) << degrees;
    freeRaster(turned);
  }
  freeRaster(r);
}

TEST(ImageEditorTransforms, EnlargePlacesTheImageAndNeverShrinks) {
  rasterDef *r = newRaster(100, 80, 0x123456);
  const struct {
    int width, height, position;
    int wantWidth, wantHeight, x, y;
  } cases[] = {{50, 200, 4, 100, 200, 0, 60}, {50, 200, 0, 100, 200, 0, 0}, {150, 81, 8, 150, 81, 50, 1},
               {151, 90, 5, 151, 90, 51, 5},  {150, 90, 3, 150, 90, 0, 5},  {10, 10, 4, 100, 80, 0, 0}};
  for (auto &c : cases) {
    rasterDef *out = imgeditEnlargeRaster(r, c.width, c.height, c.position);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->width, c.wantWidth);
    EXPECT_EQ(out->height, c.wantHeight);
    EXPECT_EQ(out->pixels[c.y * out->width + c.x], 0x123456) << c.position;
    if (c.x > 0) {
      EXPECT_EQ(out->pixels[c.y * out->width + c.x - 1], 0);
    }
    if (c.y > 0) {
      EXPECT_EQ(out->pixels[(c.y - 1) * out->width + c.x], 0);
    }
    freeRaster(out);
  }
  EXPECT_EQ(imgeditEnlargeRaster(r, 10, 10, 9), nullptr);
  EXPECT_EQ(imgeditEnlargeRaster(r, 10, 10, -1), nullptr);
  EXPECT_EQ(imgeditEnlargeRaster(r, 100000, 100000, 4), nullptr);  // beyond 64 Mpixels
  EXPECT_EQ(imgeditEnlargeRaster(r, 8193, 8192, 4), nullptr);      // one column beyond
  freeRaster(r);
}

TEST(ImageEditorInput, SizesAndTextsAreCheckedBeforeUse) {
  const struct {
    long long width, height;
    int allowed;
  } sizes[] = {{1, 1, 1},    {8192, 8192, 1}, {8192, 8193, 0},   {0, 100, 0},
               {-5, 100, 0}, {100, -1, 0},    {1LL << 40, 1, 0}, {2147483647, 2147483647, 0}};
  for (auto &s : sizes) EXPECT_EQ(imgeditSizeAllowed(s.width, s.height), s.allowed) << s.width << " x " << s.height;
  const struct {
    const char *text;
    int value;
  } texts[] = {
      {"250", 250}, {"  -5", -5}, {"+7x", 7}, {"abc", 0}, {"", 0}, {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
      {"06", 6}};
  for (auto &t : texts) EXPECT_EQ(imgeditTextToInt(t.text), t.value) << t.text;
}

TEST(ImageEditorFiles, EveryFormatSaveWritesIsReadBackByImageMagick) {
  std::string convert = testsupport::imageMagick();
  REQUIRE_TOOL(convert, "imagemagick");
  testsupport::TempDir dir;
  // 256 colours at most (PCX keeps a palette of 256), changing smoothly
  // (JPEG loses little).
  testsupport::Image image;
  image.width = 37;
  image.height = 21;
  for (int y = 0; y < 21; y++)
    for (int x = 0; x < 37; x++)
      image.pixels.push_back(uint32_t((x / 5 * 32) << 16 | (y / 3 * 32) << 8 | ((x + y) / 15 * 64)));
  rasterDef *r = fromImage(image);
  const struct {
    const char *suffix;
    int tolerance;
  } formats[] = {{".pcx", 0}, {".tga", 0}, {".bmp", 0}, {".tif", 0}, {".jpg", 48}};
  for (auto &f : formats) {
    std::string path = dir.file(std::string("saved") + f.suffix), back = dir.file("back.ppm");
    ASSERT_TRUE(saveRaster(r, path.c_str())) << f.suffix;
    ASSERT_EQ(testsupport::run(q(convert) + " " + q(path) + " -depth 8 " + q(back)), 0) << f.suffix;
    testsupport::Image read;
    ASSERT_TRUE(testsupport::readPnm(back, read)) << f.suffix;
    EXPECT_LE(testsupport::maxChannelDifference(read, image), f.tolerance) << f.suffix;
  }
  // A suffix no writer knows is a failure the editor reports.
  EXPECT_FALSE(saveRaster(r, dir.file("saved.xyz").c_str()));
  freeRaster(r);
}

TEST(DrawingWidget, SpansAndTheGridAreAsDragged) {
  const struct { int a, b, from, count; } spans[] = {{10, 13, 10, 3}, {13, 10, 10, 3}, {5, 5, 5, 0}};
  for (auto &s : spans) {
    int from, count;
    drawRasterSpan(s.a, s.b, &from, &count);
    EXPECT_EQ(from, s.from);
    EXPECT_EQ(count, s.count);
  }
  rasterDef *r = newRaster(9, 6, 0xFFFFFF);
  addGrid(r, 4);
  for (int y = 0; y < 6; y++)
    for (int x = 0; x < 9; x++)
      EXPECT_EQ(r->pixels[y * 9 + x], x % 4 == 0 || y % 4 == 0 ? 0 : 0xFFFFFF) << x << ", " << y;
  freeRaster(r);
  // An enlarged cut is a whole number of cells wide: the grid stays inside
  // its pixels (the word after them untouched), and a step below 1 draws
  // none.
  int pixels[8 * 6 + 1];
  for (int &p : pixels) p = 0xFFFFFF;
  rasterDef cells = {8, 6, pixels};
  addGrid(&cells, 4);
  EXPECT_EQ(pixels[8 * 6], 0xFFFFFF);
  EXPECT_EQ(pixels[8 * 5 + 7], 0xFFFFFF);
  for (int &p : pixels) p = 0xFFFFFF;
  addGrid(&cells, 0);
  EXPECT_EQ(pixels[0], 0xFFFFFF);
  addGrid(&cells, 1);  // every row and column
  EXPECT_EQ(pixels[8 * 5 + 7], 0);
  addGrid(nullptr, 4);
}

// A widget in no window: its records and geometry without drawing.
grUserDef *offscreenWidget(rasterDef *raster) {
  grObjDef head = grObjDef();
  head.x = 90;
  head.y = 35;
  head.width = 680;
  head.height = 450;
  return drawRasterMake(&head, raster, nullptr);
}

TEST(DrawingWidget, ZoomSixOfAHundredPixelsScrollsVerticallyOnly) {
  grUserDef *w = offscreenWidget(newRaster(100, 100, 0));
  drawRasterViewDef v;
  drawRasterView(w, &v);
  EXPECT_FALSE(v.hasHScroll);
  EXPECT_FALSE(v.hasVScroll);
  EXPECT_EQ(v.aw, 100);
  drawRasterSetZoom(w, 6);
  drawRasterSetScroll(w, 0, 1000);
  drawRasterView(w, &v);
  EXPECT_FALSE(v.hasHScroll);
  EXPECT_TRUE(v.hasVScroll);
  EXPECT_EQ(v.cw, 109);  // (680 - 21) / 6: all 100 columns
  EXPECT_EQ(v.ch, 75);   // 450 / 6
  EXPECT_EQ(v.ox, 0);
  EXPECT_EQ(v.oy, 25);  // rows 25 to 99
  EXPECT_EQ(v.aw, 600);
  EXPECT_EQ(v.ah, 450);
  drawRasterSetZoom(w, 4);  // a new zoom scrolls back to the top
  drawRasterView(w, &v);
  EXPECT_EQ(v.oy, 0);
  freeDrawRaster(w);
}

// The scrollbars come when the zoomed image is at least as large as the
// widget (680 x 450) along their axis; the first visible pixel follows the
// position (truncated, clamped to 0 .. 1000) only along an axis with a
// scrollbar; choosing the zoom again keeps the view, a new zoom scrolls
// back to the top-left corner.
TEST(DrawingWidget, ScrollbarsAndTheFirstVisiblePixelFollowTheZoomedSize) {
  const struct {
    int width, height, zoom, hPos, vPos;
    bool hasH, hasV;
    int cw, ch, ox, oy;
  } cases[] = {{680, 100, 1, 1000, 1000, true, false, 680, 429, 0, 0},
               {679, 100, 1, 1000, 1000, false, false, 680, 450, 0, 0},
               {100, 450, 1, 1000, 1000, false, true, 659, 450, 0, 0},
               {100, 449, 1, 1000, 1000, false, false, 680, 450, 0, 0},
               {120, 100, 6, 1000, 999, true, true, 109, 71, 11, 28},
               {120, 100, 6, 999, 1000, true, true, 109, 71, 10, 29},
               {670, 500, 1, 1000, 1000, false, true, 659, 450, 0, 50},
               {700, 440, 1, 1000, 1000, true, false, 680, 429, 20, 0},
               {2000, 2000, 1, 1001, -1, true, true, 659, 429, 1341, 0},
               {2000, 2000, 1, -1, 1001, true, true, 659, 429, 0, 1571}};
  for (const auto &c : cases) {
    grUserDef *w = offscreenWidget(newRaster(c.width, c.height, 0));
    drawRasterSetZoom(w, c.zoom);
    drawRasterSetScroll(w, c.hPos, c.vPos);
    drawRasterSetZoom(w, c.zoom);
    drawRasterViewDef v;
    drawRasterView(w, &v);
    EXPECT_EQ(v.hasHScroll, c.hasH) << c.width << " x " << c.height << " at " << c.zoom;
    EXPECT_EQ(v.hasVScroll, c.hasV) << c.width << " x " << c.height << " at " << c.zoom;
    EXPECT_EQ(v.cw, c.cw) << c.width << " x " << c.height << " at " << c.zoom;
    EXPECT_EQ(v.ch, c.ch) << c.width << " x " << c.height << " at " << c.zoom;
    EXPECT_EQ(v.ox, c.ox) << c.width << " x " << c.height << " at " << c.zoom;
    EXPECT_EQ(v.oy, c.oy) << c.width << " x " << c.height << " at " << c.zoom;
    drawRasterSetScroll(w, 1000, 1000);
    drawRasterSetZoom(w, c.zoom + 1);
    drawRasterView(w, &v);
    EXPECT_EQ(v.ox + v.oy, 0) << c.width << " x " << c.height << " at " << c.zoom + 1;
    freeDrawRaster(w);
  }
  grUserDef *w = offscreenWidget(nullptr);
  drawRasterSetZoom(w, 4);
  drawRasterSetZoom(w, 0);
  EXPECT_EQ(drawRasterGetZoom(w), 1);
  freeDrawRaster(w);
}

TEST(DrawingWidget, ChangesKeepThePreviousRasterAndSwapsNeedPixels) {
  rasterDef *first = newRaster(10, 10, 1), *second = newRaster(20, 5, 2);
  grUserDef *w = offscreenWidget(first);
  EXPECT_EQ(drawRasterGetOldRaster(w), nullptr);
  drawRasterChange(w, first);  // edited in place: no previous raster
  EXPECT_EQ(drawRasterGetOldRaster(w), nullptr);
  drawRasterChange(w, second);
  EXPECT_EQ(drawRasterGetRaster(w), second);
  EXPECT_EQ(drawRasterGetOldRaster(w), first);
  drawRasterChange(w, newRaster(3, 3, 3));  // frees first
  EXPECT_EQ(drawRasterGetOldRaster(w), second);
  drawRasterChange(w, nullptr);
  EXPECT_EQ(drawRasterGetRaster(w)->width, 3);
  // The previous raster made current again is kept, not freed.
  rasterDef *third = drawRasterGetRaster(w);
  drawRasterChange(w, second);
  EXPECT_EQ(drawRasterGetRaster(w), second);
  EXPECT_EQ(drawRasterGetOldRaster(w), third);
  EXPECT_EQ(second->pixels[99], 2);
  drawRasterChange(w, third);
  drawRasterSwap(w);  // no clipboard: nothing
  EXPECT_EQ(drawRasterGetRaster(w)->width, 3);
  freeDrawRaster(w);
  freeDrawRaster(nullptr);
}

}  // namespace
