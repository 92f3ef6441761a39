// The resampler and the coloured characters: flat areas losing one step a
// pass, mirrored edges, zero-sum weights, refused bitmaps, the Mitchell
// kernel against ImageMagick's, and the character ramp and colour runs.
#include <gtest/gtest.h>
#include <peer.h>
#include <pnm.h>
#include <tempdir.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <Bitmap.h>

#include "BitmapScale.h"
#include "Quorlap.h"

namespace {

// Checks the resampler on two levels, through the weight lists it builds and through the pixels it
// writes, and then the character and page steps on small bitmaps. Most inputs are flat, a single
// row or a single pixel, so that expected values can be worked out by hand. Flat and At build and
// read bitmaps by their byte stride, while the raw pixel tests pass plain arrays with strides in
// pixels. One test compares with an outside program, ImageMagick, and allows a small difference;
// the kernel test allows one for rounding.
std::unique_ptr<BBitmap> Flat(int w, int h, uint32 pixel, color_space space = B_RGBA32) {
  auto bitmap = std::make_unique<BBitmap>(BRect(0, 0, w - 1, h - 1), space);
  if (space != B_RGB32 && space != B_RGBA32) return bitmap;
  for (int y = 0; y < h; y++) {
    uint32* row = reinterpret_cast<uint32*>(static_cast<uint8*>(bitmap->Bits()) +
                                            size_t(y) * bitmap->BytesPerRow());
    for (int x = 0; x < w; x++) row[x] = pixel;
  }
  return bitmap;
}

// The stride is in bytes, so the row is found on a byte pointer before the cast, and x then counts
// whole pixels.
uint32 At(const BBitmap& bitmap, int x, int y) {
  return reinterpret_cast<const uint32*>(static_cast<const uint8*>(bitmap.Bits()) +
                                         size_t(y) * bitmap.BytesPerRow())[x];
}

}  // namespace

// With weights summing to just under 65536, 255 becomes 255 * 65530 >> 16 = 254 after the rows and
// 253 after the columns, while 0 stays 0. The cases shrink, enlarge and keep the size, and the
// value 99 goes through the fallback kernel.
TEST(Scale, AFlatAreaComesOutOneStepLowerFromEachPass) {
  struct Case {
    damn::bitmapscale_filtertype filter;
    float support;
    int w, h, dw, dh;
    uint8 in, out;
  } const cases[] = {
      {damn::filter_mitchell, 0, 40, 30, 13, 7, 255, 253},
      {damn::filter_mitchell, 0, 40, 30, 13, 7, 0, 0},
      {damn::filter_mitchell, 0, 13, 7, 40, 30, 255, 253},
      {damn::filter_box, 0.5f, 9, 5, 9, 5, 255, 253},
      {damn::filter_lanczos3, 0, 30, 30, 11, 17, 128, 126},
      {damn::bitmapscale_filtertype(99), 0, 12, 12, 5, 5, 255, 253},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.filter));
    const uint32 v = c.in;
    auto src = Flat(c.w, c.h, v | v << 8 | v << 16 | v << 24);
    // The destination starts with a pattern no case expects, so a pixel left unwritten shows up.
    auto dst = Flat(c.dw, c.dh, 0x12345678);
    ASSERT_EQ(damn::Scale(src.get(), dst.get(), c.filter, c.support), B_OK);
    const uint32 o = c.out;
    for (int y = 0; y < c.dh; y++)
      for (int x = 0; x < c.dw; x++) ASSERT_EQ(At(*dst, x, y), o | o << 8 | o << 16 | o << 24);
  }
}

// The points sit inside the pieces of each kernel, on their joints and beyond their reach, on both
// sides of zero. Box is half open: -0.5 gives 1 and 0.5 gives 0. Kaiser still has 0.0094080 at
// exactly 1 and drops to 0 past it. For the triangle, -0.25 gives 1 - 0.25 = 0.75.
TEST(Scale, KernelsTakeTheirValuesBetweenTheKnots) {
  struct Case {
    const char* name;
    float (*kernel)(float);
    float x, value;
  } const cases[] = {
      {"box", damn::Filter_Box, -0.5f, 1.0f},
      {"box", damn::Filter_Box, 0.5f, 0.0f},
      {"triangle", damn::Filter_Triangle, -0.25f, 0.75f},
      {"bell", damn::Filter_Bell, 1.0f, 0.125f},
      {"bell", damn::Filter_Bell, -0.25f, 0.6875f},
      {"bell", damn::Filter_Bell, -1.0f, 0.125f},
      {"bell", damn::Filter_Bell, 2.0f, 0.0f},
      {"B-spline", damn::Filter_BSpline, 1.5f, 0.0208333f},
      {"B-spline", damn::Filter_BSpline, -0.5f, 0.4791667f},
      {"B-spline", damn::Filter_BSpline, 2.5f, 0.0f},
      {"Catmull-Rom", damn::Filter_Catrom, 0.25f, 0.8671875f},
      {"Catmull-Rom", damn::Filter_Catrom, 2.5f, 0.0f},
      {"Catmull-Rom", damn::Filter_Catrom, -1.5f, -0.0625f},
      {"Gaussian", damn::Filter_Gaussian, 0.5f, 0.4839414f},
      {"sinc", damn::Filter_Sinc, 0.0f, 1.0f},
      {"sinc", damn::Filter_Sinc, -1.5f, -0.2122066f},
      {"Bessel", damn::Filter_Bessel, 0.0f, 0.7853982f},
      {"Bessel", damn::Filter_Bessel, 0.5f, 0.5668241f},
      {"Bessel", damn::Filter_Bessel, 1.0f, 0.1423077f},
      {"Mitchell", damn::Filter_Mitchell, 0.5f, 0.5347222f},
      {"Mitchell", damn::Filter_Mitchell, -1.5f, -0.0347222f},
      {"Mitchell", damn::Filter_Mitchell, 2.5f, 0.0f},
      {"Hanning", damn::Filter_Hanning, 0.25f, 0.8535534f},
      {"Hamming", damn::Filter_Hamming, 0.25f, 0.8652691f},
      {"Blackman", damn::Filter_Blackman, 1.0f / 3.0f, 0.63f},
      {"Kaiser", damn::Filter_Kaiser, 0.5f, 0.4514779f},
      {"Kaiser", damn::Filter_Kaiser, -1.0f, 0.0094080f},
      {"Kaiser", damn::Filter_Kaiser, 1.0f, 0.0094080f},
      {"Kaiser", damn::Filter_Kaiser, 1.25f, 0.0f},
      {"Kaiser", damn::Filter_Kaiser, -1.25f, 0.0f},
      {"normal", damn::Filter_Normal, 2.0f, 0.053991f},
      {"normal", damn::Filter_Normal, -1.0f, 0.2419707f},
      {"cubic", damn::Filter_Filter, -0.25f, 0.84375f},
      {"Lanczos", damn::Filter_Lanczos3, 0.0f, 1.0f},
      {"Lanczos", damn::Filter_Lanczos3, 1.5f, -0.1350949f},
      {"Lanczos", damn::Filter_Lanczos3, -0.5f, 0.6079271f},
      {"Lanczos", damn::Filter_Lanczos3, 0.25f, 0.8900671f},
      {"Lanczos", damn::Filter_Lanczos3, -3.0f, 0.0f},
      {"Lanczos", damn::Filter_Lanczos3, 3.5f, 0.0f},
      {"Lanczos", damn::Filter_Lanczos3, -3.5f, 0.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.kernel(c.x), c.value, 1e-5f) << c.name << " at " << c.x;
}

// Each filter value scales with its own kernel at its own reach: a row of
// twelve uneven levels shrunk to five comes out as that kernel's weights
// of one pass make it, then one pixel high through the other pass.
TEST(Scale, EachFilterValueTakesItsKernelAndItsReach) {
  // Each level sits in the lowest byte with the other three at 0, so a whole output word can be
  // compared with a single level.
  const uint32 row[12] = {0, 200, 30, 250, 10, 180, 60, 220, 0, 140, 90, 255};
  // Repeats the arithmetic of one pass: levels times fixed weights, shifted down 16 bits, then
  // held to a byte. The clamp matters for kernels with negative lobes, whose sums can leave the
  // range 0 to 255.
  auto pass = [](const damn::contributor_list& list, const uint32* levels) {
    int32 sum = 0;
    for (int32 k = 0; k < list.count; k++)
      sum += int32(levels[list.contributors[k].pixel]) * list.contributors[k].fixed;
    return uint32(damn::clamp(sum >> 16, 0, 255));
  };
  // Scale is called below without a support, so the third column states the default reach that
  // each filter value must select. The values 17 and -1 lie outside the enum and must behave like
  // filter_filter.
  const struct {
    int value;
    float (*kernel)(float);
    float support;
  } filters[] = {{0, damn::Filter_Box, 0.0f},       {1, damn::Filter_Box, 0.5f},
                 {2, damn::Filter_Triangle, 1.0f},  {3, damn::Filter_Bell, 1.5f},
                 {4, damn::Filter_BSpline, 2.0f},   {5, damn::Filter_Catrom, 2.0f},
                 {6, damn::Filter_Gaussian, 1.25f}, {7, damn::Filter_Sinc, 4.0f},
                 {8, damn::Filter_Bessel, 3.2383f}, {9, damn::Filter_Mitchell, 2.0f},
                 {10, damn::Filter_Hanning, 1.0f},  {11, damn::Filter_Hamming, 1.0f},
                 {12, damn::Filter_Blackman, 1.0f}, {13, damn::Filter_Kaiser, 1.0f},
                 {14, damn::Filter_Normal, 1.25f},  {15, damn::Filter_Filter, 1.0f},
                 {16, damn::Filter_Lanczos3, 3.0f}, {17, damn::Filter_Filter, 1.0f},
                 {-1, damn::Filter_Filter, 1.0f}};
  for (const auto& f : filters) {
    damn::filter_weights across, down;
    damn::CalcFilterWeight(5.0f / 12.0f, f.support, 12, 5, f.kernel, &across);
    // The height stays at 1, yet the column pass still runs and still costs its rounding, so its
    // weights are needed for the expected value.
    damn::CalcFilterWeight(1.0f, f.support, 1, 1, f.kernel, &down);
    uint32 out[5] = {};
    ASSERT_EQ(damn::Scale(row, 12, 1, 12, out, 5, 1, 5, damn::bitmapscale_filtertype(f.value)),
              B_OK);
    for (int x = 0; x < 5; x++) {
      const uint32 level = pass(across.lists[size_t(x)], row);
      // The second pass sees a source one pixel high, so its indexes are all 0 and the address of
      // a single level serves as the whole column.
      EXPECT_EQ(out[x], pass(down.lists[0], &level)) << "filter " << f.value << ", pixel " << x;
    }
  }
}

// At half size a support of 2 reaches 2 / 0.5 = 4 source pixels each way. Destination 0 is centred
// on source 0 and reads -4 to 4; destination 9 is centred on 18 and reads 14 to 22.
TEST(Scale, HalvingAMitchellRowReadsTheMirroredEdge) {
  damn::filter_weights weights;
  damn::CalcFilterWeight(0.5f, 2.0f, 20, 10, damn::Filter_Mitchell, &weights);
  const damn::contributor_list& first = weights.lists[0];
  std::vector<int32> sources;
  for (int32 k = 0; k < first.count; k++) sources.push_back(first.contributors[k].pixel);
  // On the left the mirror turns about pixel 0 itself, so -1 becomes 1 and pixel 0 appears once.
  EXPECT_EQ(sources, (std::vector<int32>{4, 3, 2, 1, 0, 1, 2, 3, 4}));
  sources.clear();  // and the last one, j = 14 ... 22, the pixels past 19 mirrored back
  for (int32 k = 0; k < weights.lists[9].count; k++)
    sources.push_back(weights.lists[9].contributors[k].pixel);
  // On the right it turns about the outer edge of the last pixel, so 20 becomes 19, 21 becomes 18
  // and 22 becomes 17, and pixel 19 appears twice.
  EXPECT_EQ(sources, (std::vector<int32>{14, 15, 16, 17, 18, 19, 19, 18, 17}));
  int32 sum = 0;
  for (int32 k = 0; k < first.count; k++) sum += first.contributors[k].fixed;
  // Each of the nine weights is cut to a whole number and loses less than one, so the sum can fall
  // short of 65530 by a few units but must not pass it.
  EXPECT_LE(sum, 65530);
  EXPECT_GE(sum, 65520);
}

// The Hanning formula is periodic: 0.5 + 0.5 cos(pi x) is 0 at distance 1 but 1 again at distance
// 2. A support of 2 therefore gives pixel 3 real weight in pixel 1, where a support of 0 or 1
// never reaches it.
TEST(Scale, ASupportGivenReplacesTheKernelsOwnReach) {
  // Hanning reaches one pixel by default: pixel 1 of a row dark but for
  // pixel 3 stays dark, unless a support of 2 lets it weigh pixel 3 too.
  const uint32 row[7] = {0, 0, 0, 0xffffffff, 0, 0, 0};
  struct Case {
    float support;
    bool lit;
  } const cases[] = {{0, false}, {1, false}, {2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.support);
    uint32 out[7] = {};
    ASSERT_EQ(damn::Scale(row, 7, 1, 7, out, 7, 1, 7, damn::filter_hanning, c.support), B_OK);
    EXPECT_EQ(out[1] != 0, c.lit);
    EXPECT_NE(out[3], 0u);
  }
}

TEST(Scale, OvershootAtASharpEdgeIsHeldTo0And255) {
  // Kernels with negative lobes ring on both sides of a step; every byte is
  // held to 0 .. 255 alone, so a grey pixel stays grey. The row pass's 255
  // loses its one step in the column pass.
  uint32 step[8];
  // Four dark pixels, then four white ones; the eight are enlarged to 32 so that several outputs
  // fall on the ringing beside the step.
  for (int x = 0; x < 8; x++) step[x] = x < 4 ? 0 : 0xffffffff;
  for (damn::bitmapscale_filtertype filter : {damn::filter_lanczos3, damn::filter_catrom}) {
    SCOPED_TRACE(int(filter));
    uint32 out[32];
    ASSERT_EQ(damn::Scale(step, 8, 1, 8, out, 32, 1, 32, filter), B_OK);
    uint32 darkest = 0xff, brightest = 0;
    for (uint32 pixel : out) {
      const uint32 low = pixel & 0xff;
      // All four bytes go in equal and must come out equal; a sum spilling from one byte into the
      // next would break this.
      ASSERT_EQ(pixel, low | low << 8 | low << 16 | low << 24);
      darkest = std::min(darkest, low), brightest = std::max(brightest, low);
    }
    EXPECT_EQ(darkest, 0u);
    // The overshoot is first held to 255 by the row pass, and the column pass then gives 255 *
    // 65530 >> 16 = 254.
    EXPECT_EQ(brightest, 254u);
  }
}

TEST(Scale, StaysInsideASourceSmallerThanTheKernel) {
  // A one-pixel source halved by a wide kernel: every mirrored index is
  // held to the only pixel.
  damn::filter_weights weights;
  // A support of 4 at half size reaches 8 pixels each way from the only one there is, far more
  // than a single mirroring can bring back inside.
  damn::CalcFilterWeight(0.5f, 4.0f, 1, 1, damn::Filter_Sinc, &weights);
  for (int32 k = 0; k < weights.lists[0].count; k++)
    EXPECT_EQ(weights.lists[0].contributors[k].pixel, 0);
  // One column is widened to three while two rows are reduced to one, so both passes meet a source
  // smaller than the kernel; only the status is checked here.
  auto src = Flat(1, 2, 0xff102030);
  auto dst = Flat(3, 1, 0);
  EXPECT_EQ(damn::Scale(src.get(), dst.get(), damn::filter_sinc), B_OK);
}

// A kernel that is zero everywhere forces the fallback for each destination pixel. At double size,
// destination i is centred on i / 2 and halves round up: 1 gives 0.5 and takes pixel 1, while 7
// gives 3.5, which would round to 4 and is held to 3.
TEST(Scale, WeightsThatSumToZeroCopyTheNearestPixel) {
  damn::filter_weights weights;
  damn::CalcFilterWeight(
      2.0f, 1.0f, 4, 8, [](float) { return 0.0f; }, &weights);
  for (int i = 0; i < 8; i++) {
    ASSERT_EQ(weights.lists[size_t(i)].count, 1);
    EXPECT_EQ(weights.lists[size_t(i)].contributors[0].pixel, std::min((i + 1) / 2, 3));
    // The fallback weight is a full 65536, not a share of 65530, so v * 65536 >> 16 returns v and
    // the copy loses nothing in that pass.
    EXPECT_EQ(weights.lists[size_t(i)].contributors[0].fixed, 65536);
  }
}

TEST(Scale, RefusesMissingAndNot32BitBitmapsAndWritesNothing) {
  auto good = Flat(8, 8, 0xffffffff);
  auto cmap = Flat(8, 8, 0, B_CMAP8);
  auto dst = Flat(4, 4, 0x11223344);
  EXPECT_EQ(damn::Scale(nullptr, dst.get(), damn::filter_mitchell), B_BAD_VALUE);
  EXPECT_EQ(damn::Scale(good.get(), nullptr, damn::filter_mitchell), B_BAD_VALUE);
  EXPECT_EQ(damn::Scale(cmap.get(), dst.get(), damn::filter_mitchell), B_BAD_VALUE);
  EXPECT_EQ(damn::Scale(good.get(), cmap.get(), damn::filter_mitchell), B_BAD_VALUE);
  uint32 pixel = 0;
  EXPECT_EQ(damn::Scale(nullptr, 1, 1, 1, &pixel, 1, 1, 1, damn::filter_box), B_BAD_VALUE);
  // The fields are the source's width, height and stride, then the destination's. Each refused row
  // has one zero among ones, and the last row has none, which shows that the zero alone causes the
  // refusal.
  struct Sizes {
    int sw, sh, ss, dw, dh, ds;
    status_t result;
  } const sizes[] = {
      {0, 1, 1, 1, 1, 1, B_BAD_VALUE}, {1, 0, 1, 1, 1, 1, B_BAD_VALUE},
      {1, 1, 0, 1, 1, 1, B_BAD_VALUE}, {1, 1, 1, 0, 1, 1, B_BAD_VALUE},
      {1, 1, 1, 1, 0, 1, B_BAD_VALUE}, {1, 1, 1, 1, 1, 0, B_BAD_VALUE},
      {1, 1, 1, 1, 1, 1, B_OK},
  };
  for (const Sizes& s : sizes) {
    SCOPED_TRACE(testing::Message() << s.sw << " " << s.sh << " " << s.ss << " " << s.dw << " "
                                    << s.dh << " " << s.ds);
    uint32 source = 0xff, target = 0;
    EXPECT_EQ(damn::Scale(&source, s.sw, s.sh, s.ss, &target, s.dw, s.dh, s.ds, damn::filter_box),
              s.result);
  }
  // The refused calls above that were given this destination must have left its first pixel as it
  // was.
  EXPECT_EQ(At(*dst, 0, 0), 0x11223344u);
}

TEST(Scale, MitchellIsWithinTwoLevelsOfImageMagickInsideTheImage) {
  REQUIRE_TOOL(testsupport::imageMagick(), "imagemagick");
  using testsupport::shellQuote;
  // ImageMagick centres destination pixel i on source (i + 0.5) / scale -
  // 0.5, the resampler on i / scale: shrinking by a factor f the two are
  // (f - 1) / 2 source pixels apart. With odd factors that is a whole
  // number of pixels, so the resampler is given the source moved by it.
  struct Case {
    int factor, dw, dh;
  } const cases[] = {{3, 100, 80}, {5, 60, 40}};
  for (const Case& c : cases) {
    // For a factor of 3 ImageMagick centres pixel i on 3i + 1 and the resampler on 3i, a shift of
    // 1; for 5 the shift is 2.
    const int w = c.dw * c.factor, h = c.dh * c.factor, shift = (c.factor - 1) / 2;
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " -> " + std::to_string(c.dw) + "x" +
                 std::to_string(c.dh));
    testsupport::TempDir dir;
    const testsupport::Image in = testsupport::makeTestImage(w, h);
    ASSERT_TRUE(testsupport::writePpm(dir.file("in.ppm"), in));
    const std::string size = std::to_string(c.dw) + "x" + std::to_string(c.dh) + "!";
    ASSERT_EQ(testsupport::run("MAGICK_THREAD_LIMIT=1 " + testsupport::imageMagick() + " " +
                               shellQuote(dir.file("in.ppm")) + " -filter Mitchell -resize " +
                               size + " " + shellQuote(dir.file("im.ppm"))),
              0);
    testsupport::Image theirs;
    ASSERT_TRUE(testsupport::readPnm(dir.file("im.ppm"), theirs));

    // Reading the input at x + shift moves it left and up by the shift; positions past the last
    // column or row repeat it, which affects only pixels near the edge.
    std::vector<uint32> src(size_t(w) * h), dst(size_t(c.dw) * c.dh);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
        src[size_t(y) * w + x] =
            in.pixels[size_t(std::min(y + shift, h - 1)) * w + std::min(x + shift, w - 1)];
    ASSERT_EQ(damn::Scale(src.data(), w, h, w, dst.data(), c.dw, c.dh, c.dw, damn::filter_mitchell),
              B_OK);
    // Inside the image: the kernel's reach from the edges is left out, where
    // the mirrored edge and ImageMagick's differ.
    const int margin = 3;
    int worst = 0;
    for (int y = margin; y < c.dh - margin; y++)
      for (int x = margin; x < c.dw - margin; x++) {
        // Only the three colour bytes are compared; the top byte is left out.
        const uint32 a = dst[size_t(y) * c.dw + x], b = theirs.pixels[size_t(y) * c.dw + x];
        for (int bits = 0; bits < 24; bits += 8)
          worst = std::max(worst, abs(int((a >> bits) & 0xff) - int((b >> bits) & 0xff)));
      }
    // The resampler's truncation alone can cost one level in each of its two passes, which uses up
    // the whole allowance.
    EXPECT_LE(worst, 2);
  }
}

// White shows the diffusion at work. Its first pixel is 255, index 3, and passes 63 * 7 >> 4 = 27
// on, so the next weighs 282 and becomes "@". The carried error shrinks through 11, 4 and 1 to 0
// at the fifth pixel, and the sixth is "=" again. Level 64 falls exactly on ":" and carries
// nothing.
TEST(Quorlap, MapsBrightnessToTheRampWithDiffusedError) {
  struct Case {
    uint32 pixel;  // bytes blue, green, red, alpha
    const char* firstRow;
  } const cases[] = {
      {0xff000000, "........"},
      {0xff404040, "::::::::"},
      {0xff646464, "::::::::"},
      {0xffffffff, "=@@@@=@@"},
  };
  for (const Case& c : cases) {
    auto bitmap = Flat(8, 3, c.pixel);
    const damn::colchar_image image = damn::Quorlap(bitmap.get());
    ASSERT_EQ(image.size(), 3u);
    std::string row;
    for (const damn::colchar_t& ch : image[0]) {
      row += ch.c;
      EXPECT_EQ(ch.red, (c.pixel >> 16) & 0xff);
      EXPECT_EQ(ch.alpha, 255);
    }
    EXPECT_EQ(row, c.firstRow);
  }
  auto cmap = Flat(8, 3, 0, B_CMAP8);
  EXPECT_TRUE(damn::Quorlap(cmap.get()).empty());
}

// The second pixel shows how tight the first rows are: it weighs 101 by itself, which is ":", but
// the 27 carried from the first makes it 128, the lowest value for "+".
TEST(Quorlap, DiffusesTheErrorOverEveryRowOfAMixedImage) {
  // Pixel (0, 0) weighs 63994 / 1000: 63, one below ":" and a step of one
  // weight or of the divisor away from it. The rows were worked out by hand
  // from the diffusion rules, outside this code.
  auto bitmap = Flat(10, 4, 0);
  for (int y = 0; y < 4; y++) {
    uint32* row = reinterpret_cast<uint32*>(static_cast<uint8*>(bitmap->Bits()) +
                                            size_t(y) * bitmap->BytesPerRow());
    for (int x = 0; x < 10; x++) {
      // The multipliers differ for each channel and wrap at 256, so brightness rises and falls
      // along a row and errors of many sizes cross between rows.
      uint32 r = (x * 53 + y * 101 + 17) % 256, g = (x * 29 + y * 71 + 91) % 256,
             b = (x * 83 + y * 37 + 5) % 256;
      if (x == 0 && y == 0) r = 11, g = 57, b = 239;
      row[x] = 0xff000000 | r << 16 | g << 8 | b;
    }
  }
  const damn::colchar_image image = damn::Quorlap(bitmap.get());
  std::vector<std::string> rows;
  for (const auto& row : image) rows.emplace_back(std::string(row.size(), ' '));
  for (size_t y = 0; y < image.size(); y++)
    for (size_t x = 0; x < image[y].size(); x++) rows[y][x] = image[y][x].c;
  EXPECT_EQ(rows,
            (std::vector<std::string>{".++==+:::+", "+==+:::+++", "=.::+=++==", ":+++++==::"}));

  // Bounds away from the origin: the size is right - left + 1 by bottom - top + 1.
  BBitmap moved(BRect(2, 3, 9, 5), B_RGB32);
  memset(moved.Bits(), 0, size_t(moved.BitsLength()));
  const damn::colchar_image small = damn::Quorlap(&moved);
  ASSERT_EQ(small.size(), 3u);
  EXPECT_EQ(small[0].size(), 8u);
}

// The first two characters differ in every channel, but only in the low halves: 0x12 and 0x1E both
// reduce to 0x11. They must share one font tag, and the red character after them must open
// another.
TEST(Quorlap, ReducesColoursToFourBitsAndKeepsNeighboursInOneRun) {
  EXPECT_EQ(damn::ReduceChannel(0xA7), 0xAA);
  EXPECT_EQ(damn::ReduceChannel(0), 0);
  EXPECT_EQ(damn::ReduceChannel(255), 255);
  damn::colchar_image image = {
      {{'.', 0x12, 0x34, 0x56, 255}, {':', 0x1E, 0x3D, 0x5C, 255}, {'+', 0xFF, 0x00, 0x00, 255}}};
  EXPECT_EQ(damn::Page(image),
            "<html><body bgcolor=\"#000000\">\n<pre><font size=\"-2\">\n"
            "<font color=\"#113355\">.:</font><font color=\"#FF0000\">+</font>\n"
            "</font></pre>\n</body></html>\n");
}
