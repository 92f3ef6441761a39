// The 3x3 and 5x5 convolutions: listed results, one thread against two,
// the 5x5 area and the selection, and ImageMagick as the judge of the
// arithmetic on a real picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "FakeHost.h"
#include "peer.h"
#include "pnm.h"
#include "tempdir.h"

namespace {

// Runs Filter3x3 and Filter5x5 on small layers and checks the resulting pixels, the untouched
// bytes and the reported progress. The filters and SetPixel are not handed a layer: they work on
// the PaintingContext built last and on globals such as BTchannel, so a context must exist before
// anything is painted or filtered. A typical test builds the context, paints, copies the bytes,
// calls one of the apply overloads and compares. The last test takes ImageMagick's output as the
// reference.
rgb_color C(uint8 r, uint8 g, uint8 b, uint8 a = 255) { return rgb_color{r, g, b, a}; }

// Kernels as the callers give them: coefficients row by row, div, bias.
struct Kernel3 {
  int32 m[9];
  // Each channel becomes its weighted sum divided by div, then shifted by bias and clamped to 0 to
  // 255. A sum of -3 with div 2 and bias 10 gives -1 + 10 = 9.
  int32 div, bias;
};
struct Kernel5 {
  int32 m[25];
  int32 div, bias;
};

// The area may be left out because the 3x3 filter takes no notice of it. The 0 and 100 are the
// ends of the progress range.
void apply(const Kernel3& k, BRect area = BRect(0, 0, 0, 0), bool useSelection = false) {
  Filter3x3(area, k.m[0], k.m[1], k.m[2], k.m[3], k.m[4], k.m[5], k.m[6], k.m[7], k.m[8], k.div,
            k.bias, 0, 100, useSelection);
}

// Here the area has no default, since the 5x5 filter changes only the pixels inside it.
void apply(const Kernel5& k, BRect area, bool useSelection = false) {
  const int32* m = k.m;
  Filter5x5(area, m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11], m[12],
            m[13], m[14], m[15], m[16], m[17], m[18], m[19], m[20], m[21], m[22], m[23], m[24],
            k.div, k.bias, 0, 100, useSelection);
}

// In all these kernels but kEdge the coefficients add up to the divisor, so a flat area keeps its
// value. Those of kEdge add up to 0, which turns a flat area to 0.
const Kernel3 kIdentity = {{0, 0, 0, 0, 1, 0, 0, 0, 0}, 1, 0};
const Kernel3 kBox = {{1, 1, 1, 1, 1, 1, 1, 1, 1}, 9, 0};
const Kernel3 kSharpen = {{0, -1, 0, -1, 5, -1, 0, -1, 0}, 1, 0};
const Kernel3 kEdge = {{-1, -1, -1, -1, 8, -1, -1, -1, -1}, 1, 0};
// The outer product of 1 4 6 4 1 with itself; that row adds up to 16, hence the divisor 16 * 16 =
// 256.
const Kernel5 kGauss = {
    {1, 4, 6, 4, 1, 4, 16, 24, 16, 4, 6, 24, 36, 24, 6, 4, 16, 24, 16, 4, 1, 4, 6, 4, 1}, 256, 0};

// A deterministic picture with every channel, alpha included, varying.
void paintPattern(int32 width, int32 height) {
  // The casts keep the low eight bits, so large layers are fine: x = 8, y = 0 gives red 320,
  // stored as 64. Neighbouring pixels differ, which makes a shifted or skipped row show up.
  for (int32 y = 0; y < height; y++)
    for (int32 x = 0; x < width; x++)
      SetPixel(x, y,
               C(uint8(x * x * 5 + y * y * 3), uint8(x * y), uint8(255 - y * 5), uint8(x * 13 + y)),
               false);
}

// Returns a copy, because the filters change the layer in place and the earlier state is needed
// for comparison. It covers whole rows of the bitmap, four bytes to a pixel.
std::vector<uint8> layerBytes(const PaintingContext& context) {
  const uint8* bits = static_cast<const uint8*>(context.layerBitmap->Bits());
  return std::vector<uint8>(bits, bits + context.layerBitmap->BitsLength());
}

TEST(Filters, IdentityKernelKeepsTheLayer) {
  PaintingContext context(9, 7);
  paintPattern(9, 7);
  std::vector<uint8> before = layerBytes(context);
  apply(kIdentity);
  EXPECT_EQ(layerBytes(context), before);
}

// The dot falls once into the window of each of the nine pixels around it, and 255 / 9 = 28.3 is
// cut to 28. Alpha is filtered like the colours.
TEST(Filters, BoxOnADotGivesNinePixelsOf28) {
  PaintingContext context(5, 5, C(0, 0, 0, 0));
  SetPixel(2, 2, C(255, 255, 255, 255), false);
  apply(kBox, BRect(2, 2, 2, 2));  // the 3x3 filter ignores the area
  for (int32 y = 0; y < 5; y++)
    for (int32 x = 0; x < 5; x++) {
      bool near = x >= 1 && x <= 3 && y >= 1 && y <= 3;
      EXPECT_EQ(context.At(x, y), near ? C(28, 28, 28, 28) : C(0, 0, 0, 0)) << x << "," << y;
    }
}

// Edge kernel by numbers: centre 10 among 200s gives 80 - 1600 = -1520, clamped to 0, and centre
// 200 among 10s gives 1520, clamped to 255. With bias 128, 200 becomes 328 and is clamped to 255.
TEST(Filters, ResultsClampAndBiasShifts) {
  struct Case {
    Kernel3 kernel;
    rgb_color centre, around, expected;
  } cases[] = {
      {kEdge, C(10, 10, 10, 10), C(200, 200, 200, 200), C(0, 0, 0, 0)},
      {kEdge, C(200, 0, 100, 255), C(10, 0, 100, 255), C(255, 0, 0, 0)},
      {{{0, 0, 0, 0, 1, 0, 0, 0, 0}, 1, 128},
       C(10, 200, 0, 127),
       C(0, 0, 0, 0),
       C(138, 255, 128, 255)},
      // Division truncates toward zero: -3 / 2 is -1, not -2.
      {{{0, 0, 0, 0, -1, 0, 0, 0, 0}, 2, 10}, C(3, 3, 3, 3), C(0, 0, 0, 0), C(9, 9, 9, 9)},
  };
  for (const Case& c : cases) {
    // In a 3x3 layer the window of the centre pixel lies wholly inside, so border handling has no
    // part in the result.
    PaintingContext context(3, 3, c.around);
    SetPixel(1, 1, c.centre, false);
    apply(c.kernel);
    EXPECT_EQ(context.At(1, 1), c.expected)
        << int(c.expected.red) << " " << int(c.expected.green) << " " << int(c.expected.blue);
  }
}

TEST(Filters, LayersOnePixelWideOrHighAreFiltered) {
  // A dot in the middle of three pixels: each window holds it three times.
  for (BRect bounds : {BRect(0, 0, 0, 2), BRect(0, 0, 2, 0)}) {
    // BRect's Width and Height are differences of coordinates, one less than the number of pixels.
    // Across the thin direction the single pixel is repeated on both sides, so the dot counts
    // three times: 3 * 255 / 9 = 85.
    PaintingContext context(int32(bounds.Width()) + 1, int32(bounds.Height()) + 1, C(0, 0, 0, 0));
    SetPixel(bounds.Width() / 2, bounds.Height() / 2, C(255, 255, 255, 255), false);
    apply(kBox);
    for (int32 i = 0; i < 3; i++)
      EXPECT_EQ(context.At(bounds.Width() > 0 ? i : 0, bounds.Height() > 0 ? i : 0),
                C(85, 85, 85, 85))
          << bounds.Width() << " x " << bounds.Height() << ", pixel " << i;
  }
}

// A zero divisor has to be caught before the division, which would be undefined in C++. In the 5x5
// kernel {1} sets the first coefficient and leaves the other 24 at 0.
TEST(Filters, ZeroDivisorDoesNothing) {
  PaintingContext context(4, 4);
  paintPattern(4, 4);
  std::vector<uint8> before = layerBytes(context);
  apply(Kernel3{{1, 1, 1, 1, 1, 1, 1, 1, 1}, 0, 0});
  apply(Kernel5{{1}, 0, 0}, BRect(0, 0, 3, 3));
  EXPECT_EQ(layerBytes(context), before);
}

// One thread against two: identical layers, and the caller reports
// progress for its own rows only.
TEST(Filters, TwoThreadsGiveTheSameLayerAsOne) {
  struct Case {
    int32 width, height;
    // Ten rows are not split even with two CPUs. From 11 rows on the caller does half, rounded
    // down: 5 of 11, 2048 of 4097.
    size_t callerRowsWithTwo;
  } cases[] = {{13, 10, 10}, {13, 11, 5}, {37, 4097, 2048}, {1, 12, 6}};
  for (const Case& c : cases) {
    for (int size : {3, 5}) {
      std::vector<uint8> results[2];
      size_t reports[2];
      for (int threads = 1; threads <= 2; threads++) {
        // Must be in place before the filter runs, as the number of CPUs decides whether the rows
        // are shared out.
        ScopedCpuCount cpus(threads);
        PaintingContext context(c.width, c.height);
        paintPattern(c.width, c.height);
        if (size == 3)
          apply(kSharpen);
        else
          apply(kGauss, BRect(0, 0, c.width - 1, c.height - 1));
        results[threads - 1] = layerBytes(context);
        const std::vector<int32>& progress = context.common.progress;
        reports[threads - 1] = progress.size();
        // There is one report per row, made with the share done before that row. The first is
        // therefore 0, and the last stays below 100.
        EXPECT_EQ(progress.front(), 0);
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        EXPECT_LT(progress.back(), 100);
      }
      EXPECT_EQ(results[0], results[1]) << c.height << " rows, " << size << "x" << size;
      EXPECT_EQ(reports[0], size_t(c.height));
      EXPECT_EQ(reports[1], c.callerRowsWithTwo) << c.height << " rows";
    }
  }
}

TEST(Filters, FiveByFiveChangesOnlyTheAreaAndKeepsAlpha) {
  PaintingContext context(8, 8);
  paintPattern(8, 8);
  std::vector<uint8> before = layerBytes(context);
  rgb_color old = context.At(3, 4);
  // Dropping the fractions makes both sides 3 and both the top and bottom 4. Rounding would bring
  // in column 4 and row 5.
  apply(kGauss, BRect(3.6f, 4.2f, 3.2f, 4.9f));  // normalised to the pixel (3, 4)
  std::vector<uint8> after = layerBytes(context);
  for (size_t i = 0; i < after.size(); i++) {
    // Turns a byte offset into a column and a row. With 32 bytes per row, byte 140 is pixel 35, so
    // column 35 % 8 = 3 and row 140 / 32 = 4.
    size_t pixel = i / 4 % size_t(context.layerBitmap->BytesPerRow() / 4);
    size_t row = i / size_t(context.layerBitmap->BytesPerRow());
    if (pixel != 3 || row != 4) {
      ASSERT_EQ(after[i], before[i]) << "byte " << i;
    }
  }
  rgb_color now = context.At(3, 4);
  EXPECT_NE(now, old);
  EXPECT_EQ(now.alpha, old.alpha);
  // A reversed area is put in order first: the pixels (2, 3) to (5, 6).
  PaintingContext reversed(8, 8);
  paintPattern(8, 8);
  before = layerBytes(reversed);
  apply(kGauss, BRect(5, 6, 2, 3));
  after = layerBytes(reversed);
  for (int32 y = 0; y < 8; y++)
    for (int32 x = 0; x < 8; x++) {
      const size_t i = size_t(y) * size_t(reversed.layerBitmap->BytesPerRow()) + size_t(x) * 4;
      const bool inside = x >= 2 && x <= 5 && y >= 3 && y <= 6;
      // Compares the three colour bytes only. The 5x5 filter keeps alpha, so the fourth byte says
      // nothing about whether a pixel was filtered.
      const bool same = std::equal(after.begin() + i, after.begin() + i + 3, before.begin() + i);
      EXPECT_EQ(same, !inside) << x << "," << y;
    }
}

TEST(Filters, SelectionAndChannelsGuardTheWrites) {
  // 3x3 changes alpha, 5x5 keeps it; unselected pixels keep their value.
  for (int size : {3, 5}) {
    PaintingContext context(6, 6, C(0, 0, 0, 0), 1 | 8);  // red and alpha only
    // SetPixel obeys the channel mask too, so the dot is stored as (255, 0, 0, 255). That is why
    // green and blue are expected to be 0 afterwards.
    SetPixel(2, 2, C(255, 255, 255, 255), false);
    // Clears the selection over the whole layer first, then selects rows 0 to 2. Pixel (2, 3) also
    // has the dot in its window and would turn to 28 if the selection were ignored.
    context.Select(BRect(0, 0, 5, 5), 0);
    context.Select(BRect(0, 0, 5, 2), 1);
    // The 5x5 kernel is the 3x3 box with a ring of zeros, so both sizes give the same red, 28, and
    // differ only in alpha.
    if (size == 3)
      apply(kBox, BRect(), true);
    else
      apply(
          Kernel5{
              {0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 1, 1, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0}, 9, 0},
          BRect(0, 0, 5, 5), true);
    EXPECT_EQ(context.At(1, 1), size == 3 ? C(28, 0, 0, 28) : C(28, 0, 0, 0)) << size;
    EXPECT_EQ(context.At(2, 2), size == 3 ? C(28, 0, 0, 28) : C(28, 0, 0, 255)) << size;
    EXPECT_EQ(context.At(2, 3), C(0, 0, 0, 0)) << "unselected, " << size;
  }
}

TEST(Filters, OnlyTheLayersChannelsChange) {
  // The whole result of each filter, then each channel mask alone.
  std::vector<uint8> whole[2];
  for (int size : {3, 5}) {
    PaintingContext context(6, 6);
    paintPattern(6, 6);
    if (size == 3)
      apply(kBox);
    else
      apply(kGauss, BRect(0, 0, 5, 5));
    // Index 0 holds the 3x3 result and index 1 the 5x5 result.
    whole[size == 5] = layerBytes(context);
  }
  const int32 byteOf[4] = {4, 2, 1, 8};  // stored order: blue, green, red, alpha
  // The masks are each channel alone, then 14 for all but red and 9 for red with alpha. With mask
  // 8 the 5x5 filter leaves the layer as it was, since its whole result has the old alpha as well.
  for (int size : {3, 5})
    for (int32 channels : {1, 2, 4, 8, 14, 9}) {
      PaintingContext context(6, 6);
      paintPattern(6, 6);
      std::vector<uint8> before = layerBytes(context);
      // Set only after painting, because the mask would hold back the writes of SetPixel as well.
      BTchannel = channels;
      if (size == 3)
        apply(kBox);
      else
        apply(kGauss, BRect(0, 0, 5, 5));
      std::vector<uint8> after = layerBytes(context);
      for (size_t i = 0; i < after.size(); i++) {
        const bool masked = (channels & byteOf[i % 4]) != 0;
        ASSERT_EQ(after[i], masked ? whole[size == 5][i] : before[i])
            << size << "x" << size << ", channels " << channels << ", byte " << i;
      }
    }
}

TEST(Filters, ProgressRunsFromTheFirstValueByRows) {
  ScopedCpuCount cpus(1);
  PaintingContext context(3, 4);
  // Four rows share the range from 10 to 50, a step of 10 each. A row is reported before it counts
  // as done, so 50 itself does not appear.
  Filter3x3(BRect(), 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 50, false);
  EXPECT_EQ(context.common.progress, (std::vector<int32>{10, 20, 30, 40}));
}

TEST(Filters, NotThirtyTwoBitLayerIsLeftAlone) {
  PaintingContext context(4, 4);
  paintPattern(4, 4);
  std::vector<uint8> before = layerBytes(context);
  // Changed after painting and put back right after the filter call, because the global outlives
  // this test.
  BTcolorspace = 0;
  apply(kBox);
  BTcolorspace = 1;
  EXPECT_EQ(layerBytes(context), before);
}

// ImageMagick convolves with edge pixels repeated beyond the border and
// rounds where we truncate: within one level on an opaque picture.
TEST(Filters, ConvolutionMatchesImageMagick) {
  std::string convert = testsupport::imageMagick();
  REQUIRE_TOOL(convert, "imagemagick");
  testsupport::TempDir dir;
  const int width = 61, height = 47;
  testsupport::Image picture = testsupport::makeTestImage(width, height, 7);
  std::string in = dir.path() + "/in.ppm";
  ASSERT_TRUE(testsupport::writePpm(in, picture));
  struct Case {
    const char* name;
    int size;
    const int32* m;
    int32 div;
  } cases[] = {{"box", 3, kBox.m, 9}, {"sharpen", 3, kSharpen.m, 1}, {"gauss", 5, kGauss.m, 256}};
  for (const Case& c : cases) {
    std::string kernel = std::to_string(c.size) + "x" + std::to_string(c.size) + ":";
    for (int i = 0; i < c.size * c.size; i++) {
      char value[32];
      // ImageMagick gets the coefficients already divided, as in 3x3:0.111111111,0.111111111 and
      // so on for the box.
      snprintf(value, sizeof(value), "%s%.9g", i ? "," : "", double(c.m[i]) / c.div);
      kernel += value;
    }
    std::string out = dir.path() + "/" + c.name + ".ppm";
    // The edge setting repeats border pixels as our filters do. Convolve turns the kernel by half
    // a turn, which changes nothing here because all three kernels are symmetric. The limit to one
    // thread applies to ImageMagick alone.
    ASSERT_EQ(testsupport::run("MAGICK_THREAD_LIMIT=1 " + testsupport::shellQuote(convert) + " " +
                               in + " -virtual-pixel edge -morphology Convolve " +
                               testsupport::shellQuote(kernel) + " " + out),
              0);
    testsupport::Image expected;
    ASSERT_TRUE(testsupport::readPnm(out, expected));

    PaintingContext context(width, height);
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++) {
        // A picture's pixel is packed with red in bits 16 to 23, green in 8 to 15 and blue in the
        // lowest eight. The result is packed the same way below.
        uint32_t p = picture.at(x, y);
        SetPixel(x, y, C(uint8(p >> 16), uint8(p >> 8), uint8(p)), false);
      }
    if (c.size == 3)
      apply(Kernel3{
          {c.m[0], c.m[1], c.m[2], c.m[3], c.m[4], c.m[5], c.m[6], c.m[7], c.m[8]}, c.div, 0});
    else
      apply(kGauss, BRect(0, 0, width - 1, height - 1));
    testsupport::Image ours = picture;
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++) {
        rgb_color p = context.At(x, y);
        ours.pixels[size_t(y) * width + x] = uint32_t(p.red) << 16 | p.green << 8 | p.blue;
      }
    int difference = testsupport::maxChannelDifference(ours, expected);
    // A negative return is no difference in levels and would slip through the upper bound, so it
    // is refused first. One level is allowed because 17 / 9 = 1.89 is 1 when truncated and 2 when
    // rounded.
    EXPECT_GE(difference, 0) << c.name;
    EXPECT_LE(difference, 1) << c.name;
  }
}

}  // namespace
