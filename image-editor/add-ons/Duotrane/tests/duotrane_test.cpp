// Tests of the threshold filter: levels at the edges of the threshold,
// refused layers, the area and the selection, progress, ImageMagick's
// threshold as the judge, and the settings view with its preview.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <Bitmap.h>
#include <Message.h>
#include <TextView.h>
#include <Window.h>

#include <KorvaneHostKit.h>
#include <TestKit.h>

#include "BitmapTools.h"
#include "Duotrane.h"
#include "SpinControl.h"
#include "peer.h"
#include "pnm.h"
#include "tempdir.h"

// What the host reads to take the add-on and list it.
extern "C" const int32 FILTER_API_VERSION;
extern "C" const char FILTER_NAME[];
extern "C" const char FILTER_CATAGORY[255];
extern "C" const int32 FILTER_SUBCATAGORY;
extern "C" const char FILTER_DESCRIPTION[255];
extern "C" const char FILTER_VERSION[];

namespace {

const uint32 kRawEnter = 0x47, kRawBackspace = 0x1e;

// The edges of a BRect are inclusive, so a width of 3 needs a right edge of 2. The caller owns the
// new bitmap.
BBitmap* filled(int32 width, int32 height, rgb_color color) {
  BBitmap* bitmap = new BBitmap(BRect(0, 0, width - 1, height - 1), B_RGBA32);
  for (int32 y = 0; y < height; y++)
    for (int32 x = 0; x < width; x++) PlotRGB(bitmap, x, y, color);
  return bitmap;
}

filter_mode area(float left, float top, float right, float bottom, bool flag = false) {
  filter_mode mode = {};
  mode.left = left;
  mode.top = top;
  mode.right = right;
  mode.bottom = bottom;
  mode.flag = flag ? 1 : 0;
  return mode;
}

// A filter on a "Bitmap" layer made current in the painting library, as
// the host does before it calls Filter.
class FilterBench {
 public:
  // The filter works on the library's current layer, so BitmapToolsInit has to run before Run. The
  // selection is only borrowed: a test that passes one declares it before the bench, so that it
  // outlives it.
  explicit FilterBench(BBitmap* bitmap, BBitmap* selection = nullptr)
      : layer(bitmap), filter(new MyFilter(nullptr, &common)) {
    BitmapToolsInit(&common, static_cast<bitmap_layer_info*>(layer.GetLayerInfo()), selection);
  }
  // This body runs before the members are destroyed, so the library is given an empty record while
  // the layer and common still exist, and keeps no pointer to them.
  ~FilterBench() {
    bitmap_layer_info none = {0, 0, nullptr};
    BitmapToolsInit(nullptr, &none, nullptr);
  }
  int32 Run(filter_mode mode) { return filter->Filter(&layer, mode, PROOF_FINAL); }
  rgb_color At(int32 x, int32 y) { return GetRGB(layer.Bitmap(), x, y); }

  // Members are built in this order and destroyed in reverse: the filter is given the address of
  // common, so common must exist before it and outlive it.
  korvane_host::HostCommon common;
  korvane_host::BitmapLayer layer;
  std::unique_ptr<MyFilter> filter;
};

bool sameColor(rgb_color a, rgb_color b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

// The host takes the filter by its interface version and lists it under
// its name, category and subcategory, with its description and version.
TEST(Duotrane, ExportsTheFilterSymbolsTheHostReads) {
  // Compared with the kit's own constant, so the test fails if the interface version moves on and
  // the add-on does not.
  EXPECT_EQ(FILTER_API_VERSION, KORVANE_FILTER_API_VERSION);
  EXPECT_STREQ(FILTER_NAME, "DUOTRANE_FILTER");
  EXPECT_STREQ(FILTER_CATAGORY, "FILTER_COLOR_CATAGORY");
  EXPECT_EQ(FILTER_SUBCATAGORY, 4);
  EXPECT_STREQ(FILTER_DESCRIPTION, "Converts the image to black and white using a treshold value.");
  EXPECT_STREQ(FILTER_VERSION, "1.0");
}

// The cases sit just on either side of a threshold: a sum of 764 divides to 254 and is black at
// 255, while 765 gives 255 and is white. No alpha in the table is 255, so a filter that made
// pixels opaque would fail.
TEST(Duotrane, PixelsAtTheEdgesOfTheThresholdTurnBlackOrWhiteAndKeepAlpha) {
  struct Case {
    int32 threshold;
    rgb_color in;
    uint8 level;
  };
  const Case cases[] = {
      {128, {127, 128, 129, 77}, 255},  // averages 128
      {128, {127, 127, 128, 77}, 0},    // averages 127
      {1, {0, 0, 2, 0}, 0},             // sums below 3
      {1, {0, 0, 3, 200}, 255},
      {255, {255, 255, 254, 9}, 0},  // only 765 stays white
      {255, {255, 255, 255, 9}, 255},
  };
  for (const Case& c : cases) {
    FilterBench bench(filled(3, 2, c.in));
    EXPECT_EQ(bench.filter->Threshold(), 128);
    bench.filter->SetThreshold(c.threshold);
    ASSERT_EQ(bench.Run(area(0, 0, 2, 1)), 0);
    const rgb_color want = {c.level, c.level, c.level, c.in.alpha};
    // Reads the last pixel of the 3 by 2 bitmap, which a loop that left out the area's right or
    // bottom edge would miss.
    EXPECT_TRUE(sameColor(bench.At(2, 1), want))
        << "threshold " << c.threshold << " (" << int(c.in.red) << ", " << int(c.in.green) << ", "
        << int(c.in.blue) << ")";
  }
}

// RunFilter passes whole numbers to round, so fractions are tried here directly. 2.5 is exact in
// binary, so its remainder is exactly 0.5 and it goes up to 3.
TEST(Duotrane, RoundsUpFromAHalf) {
  const struct {
    float x;
    int32 rounded;
  } cases[] = {{2.0f, 2}, {2.49f, 2}, {2.5f, 3}, {254.75f, 255}};
  for (const auto& c : cases) EXPECT_EQ(duotrane::round(c.x), c.rounded) << c.x;
}

// A layer whose type and record the test picks.
class OddLayer : public KorvaneLayer {
 public:
  // The bitmap is owned by fBitmap and freed with the layer; fInfo holds the same pointer for the
  // filter to read. A null bitmap is allowed.
  OddLayer(const char* type, BBitmap* bitmap) : fType(type), fBitmap(bitmap) {
    fInfo = {1, 15, bitmap};
  }
  void* GetLayerInfo() override { return &fInfo; }
  void Render(BBitmap*, BRect) override {}
  status_t Resize(int32, int32) override { return B_OK; }
  status_t Clear(rgb_color) override { return B_OK; }
  const char* GetType() const override { return fType; }

 private:
  const char* fType;
  std::unique_ptr<BBitmap> fBitmap;
  bitmap_layer_info fInfo;
};

TEST(Duotrane, RefusesLayersThatAreNotThirtyTwoBitBitmapsAndChangesNothing) {
  const rgb_color grey = {100, 100, 100, 255};
  FilterBench bench(filled(4, 4, grey));
  OddLayer vector("Vector", filled(4, 4, grey));
  OddLayer empty("Bitmap", nullptr);
  OddLayer indexed("Bitmap", new BBitmap(BRect(0, 0, 3, 3), B_CMAP8));
  struct Unrecorded : OddLayer {
    Unrecorded() : OddLayer("Bitmap", nullptr) {}
    void* GetLayerInfo() override { return nullptr; }
  } unrecorded;
  // Each entry fails a different check in Filter: a good bitmap under another type, a null bitmap,
  // an 8-bit bitmap, a null record and a null layer.
  for (KorvaneLayer* layer :
       std::vector<KorvaneLayer*>{&vector, &empty, &indexed, &unrecorded, nullptr})
    EXPECT_EQ(bench.filter->Filter(layer, area(0, 0, 3, 3), PROOF_FINAL), -1);
  // The bench's own layer is still the library's current one, so a filter that ran after all would
  // turn this grey of 100 black at threshold 128 and leave progress behind.
  EXPECT_TRUE(sameColor(bench.At(0, 0), grey));
  EXPECT_TRUE(bench.common.Progress().empty());
}

TEST(Duotrane, FiltersOnlyTheAreaAndTheSelectionWhenTheFlagAsks) {
  const rgb_color grey = {100, 100, 100, 255};
  std::unique_ptr<BBitmap> mask(new BBitmap(BRect(0, 0, 5, 3), B_CMAP8));
  // Columns 0..2 selected.
  for (int32 y = 0; y < 4; y++)
    for (int32 x = 0; x < 3; x++)
      static_cast<uint8*>(mask->Bits())[y * mask->BytesPerRow() + x] = 255;
  FilterBench bench(filled(6, 4, grey), mask.get());
  // The right edge of 4.9 truncates to 4, so the area holds columns 1 to 4 of rows 1 and 2. The
  // selection ends at column 2, which leaves columns 1 and 2 to change.
  ASSERT_EQ(bench.Run(area(1, 1, 4.9f, 2, true)), 0);
  for (int32 y = 0; y < 4; y++)
    for (int32 x = 0; x < 6; x++) {
      const bool changed = y >= 1 && y <= 2 && x >= 1 && x <= 2;
      EXPECT_EQ(bench.At(x, y).red, changed ? 0 : 100) << x << ", " << y;
    }
  // Without the flag the selection does not matter; an area reaching past
  // the layer filters what lies inside it.
  ASSERT_EQ(bench.Run(area(-50, -50, 1e30f, 1e30f)), 0);
  // 1e30 does not fit an int32; the filter caps it and then clamps it to the layer, so the last
  // column and row are still reached.
  EXPECT_EQ(bench.At(5, 3).red, 0);
  // Without the flag the area alone decides: columns past its right edge
  // keep their value.
  FilterBench narrow(filled(6, 4, grey), mask.get());
  // 3.5 truncates to column 3. That column lies outside the mask, so its turning black shows that
  // the mask is ignored, while columns 4 and 5 show that the area is not.
  ASSERT_EQ(narrow.Run(area(0, 0, 3.5f, 3)), 0);
  for (int32 x = 0; x < 6; x++) EXPECT_EQ(narrow.At(x, 2).red, x <= 3 ? 0 : 100) << x;
}

TEST(Duotrane, ReportsProgressOverTheRowsAndZeroThenHundredForOneRow) {
  struct Case {
    filter_mode mode;
    std::vector<int32> progress;
  };
  // Each list ends with the 0 sent after the loop. Rows 0 to 4 give y * 100 / 4, and rows 1 to 3
  // give (y - 1) * 100 / 2. When top equals bottom there is no division: the loop sends 0, and 100
  // follows only if the row lies in the layer.
  const Case cases[] = {
      {area(0, 0, 3, 4), {0, 25, 50, 75, 100, 0}},
      {area(0, 2, 3, 2), {0, 100, 0}},
      {area(0, 1, 3, 3), {0, 50, 100, 0}},  // from the area's own top
      {area(0, 10, 3, 10), {0}},            // one row below the layer: none walked
  };
  for (const Case& c : cases) {
    FilterBench bench(filled(4, 5, rgb_color{10, 20, 30, 255}));
    ASSERT_EQ(bench.Run(c.mode), 0);
    EXPECT_EQ(bench.common.Progress(), c.progress);
    // The status is set before the loop and cleared after it, so both lines come even when no row
    // is walked.
    EXPECT_EQ(bench.common.StatusLines(), (std::vector<std::string>{"Filtering ...", ""}));
  }
}

TEST(Duotrane, EqualsImageMagicksAverageGreyThresholdJustBelowTheLevel) {
  const std::string convert = testsupport::imageMagick();
  REQUIRE_TOOL(convert, "imagemagick");
  testsupport::TempDir dir;
  const testsupport::Image picture = testsupport::makeTestImage(64, 48, 7);
  ASSERT_TRUE(testsupport::writePpm(dir.file("in.ppm"), picture));
  BBitmap* source = new BBitmap(BRect(0, 0, 63, 47), B_RGBA32);
  for (int32 y = 0; y < 48; y++)
    for (int32 x = 0; x < 64; x++) {
      // The picture packs a pixel as red, green and blue from the high byte down, which the shifts
      // take apart.
      const uint32_t p = picture.at(x, y);
      PlotRGB(source, x, y, rgb_color{uint8(p >> 16), uint8(p >> 8), uint8(p), 255});
    }
  std::unique_ptr<BBitmap> original(new BBitmap(source));
  FilterBench bench(source);
  for (int32 level : {1, 64, 128, 200, 255}) {
    // The filter writes into source itself, so each level has to start again from the untouched
    // pixels.
    std::memcpy(source->Bits(), original->Bits(), size_t(original->BitsLength()));
    bench.filter->SetThreshold(level);
    ASSERT_EQ(bench.Run(area(0, 0, 63, 47)), 0);
    // Averages are thirds: a sixth below the level parts them exactly.
    char percent[32];
    // For level 128 this is 127.8333 * 100 / 255 = 50.130719 percent. A sum of 383 averages 127.67
    // and falls below it, 384 averages 128 and lies above, just as the filter's integer division
    // decides.
    std::snprintf(percent, sizeof percent, "%.6f%%", (level - 1.0 / 6) * 100 / 255);
    const std::string out = dir.file("out" + std::to_string(level) + ".ppm");
    ASSERT_EQ(testsupport::run("MAGICK_THREAD_LIMIT=1 " + testsupport::shellQuote(convert) + " " +
                               testsupport::shellQuote(dir.file("in.ppm")) +
                               " -grayscale Average -threshold " + percent + " -type TrueColor " +
                               testsupport::shellQuote(out)),
              0);
    testsupport::Image judged;
    ASSERT_TRUE(testsupport::readPnm(out, judged));
    // Differences are counted and checked once per level, so a wrong threshold gives one message
    // instead of up to 64 * 48 = 3072.
    int32 differing = 0;
    for (int32 y = 0; y < 48; y++)
      for (int32 x = 0; x < 64; x++) {
        const rgb_color ours = bench.At(x, y);
        const uint32_t theirs = judged.at(x, y);
        if (ours.red != uint8(theirs >> 16) || ours.green != uint8(theirs >> 8) ||
            ours.blue != uint8(theirs))
          differing++;
      }
    EXPECT_EQ(differing, 0) << "level " << level;
  }
}

// A window showing the filter's settings view.
class SettingsWindow : public BWindow {
 public:
  // The frame is as large as the settings view, 350 - 100 = 250 by 270 - 100 = 170, and the view
  // sits at its origin, so the view's coordinates also serve as window coordinates for PixelAt.
  explicit SettingsWindow(BView* view)
      : BWindow(BRect(100, 100, 350, 270), "Duotrane settings", B_TITLED_WINDOW, 0) {
    AddChild(view);
  }
};

TEST(Duotrane, TheSettingsViewPreviewsTheThumbnailAtTheTypedThreshold) {
  // The host's image: a dark left half (96) and a light right half (160).
  std::unique_ptr<BBitmap> image(filled(300, 200, rgb_color{160, 160, 160, 255}));
  for (int32 y = 0; y < 200; y++)
    for (int32 x = 0; x < 150; x++) PlotRGB(image.get(), x, y, rgb_color{96, 96, 96, 255});
  // Has to come before the filter is made, because the filter takes its thumbnail once, in its
  // constructor.
  korvane_host::SetCurrentImage(image.get());
  korvane_host::HostCommon common;
  MyFilter* filter = new MyFilter(nullptr, &common);
  ASSERT_NE(filter->Thumbnail(), nullptr);
  // A BRect's width is right minus left, so 149 means 150 columns: the 300 by 200 image at half
  // size.
  EXPECT_EQ(filter->Thumbnail()->Bounds().Width(), 149);
  BView* view = filter->GetSettingsView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Bounds(), BRect(0, 0, 250, 170));
  SettingsWindow* window = new SettingsWindow(view);
  window->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  // The thumbnail (150 x 100) is centred in the 150-pixel square at (5, 5).
  const BPoint dark(5 + 30, 5 + 75), light(5 + 120, 5 + 75);
  // At the starting threshold of 128 the left half's 96 is below it and turns black, and the right
  // half's 160 turns white.
  EXPECT_EQ(test_kit::PixelAt(window, int32(dark.x), int32(dark.y)), 0x000000u);
  EXPECT_EQ(test_kit::PixelAt(window, int32(light.x), int32(light.y)), 0xFFFFFFu);

  struct Step {
    const char* typed;
    int32 threshold;
    uint32 darkPixel, lightPixel;
  };
  // 96 and 160 are both at least 90 and both below 200, so each step gives the two halves the same
  // colour.
  const Step steps[] = {{"90", 90, 0xFFFFFF, 0xFFFFFF}, {"200", 200, 0x000000, 0x000000}};
  for (const Step& step : steps) {
    // The views belong to the window's thread, so direct calls to them need its lock. It is
    // released before the keys are sent, because that same thread has to handle them.
    ASSERT_TRUE(window->Lock());
    ConfigView* config = static_cast<ConfigView*>(view);
    config->Spin()->TextControl()->TextView()->MakeFocus(true);
    config->Spin()->TextControl()->TextView()->SelectAll();
    window->Unlock();
    test_kit::TypeKey(window, kRawBackspace);
    test_kit::TypeText(window, step.typed);
    test_kit::TypeKey(window, kRawEnter);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    EXPECT_EQ(filter->Threshold(), step.threshold);
    EXPECT_EQ(test_kit::PixelAt(window, int32(dark.x), int32(dark.y)), step.darkPixel);
    EXPECT_EQ(test_kit::PixelAt(window, int32(light.x), int32(light.y)), step.lightPixel);
  }
  // The wheel over the spin button steps the threshold: up, then down.
  ASSERT_TRUE(window->Lock());
  SpinButton* button = static_cast<ConfigView*>(view)->Spin()->Button();
  // The button sits inside other views, so its centre goes to the window's coordinates by way of
  // the screen's.
  const BPoint overButton = window->ConvertFromScreen(
      button->ConvertToScreen(BPoint(button->Bounds().Width() / 2, button->Bounds().Height() / 2)));
  window->Unlock();
  test_kit::MouseMove(window, overButton);
  // The last typed value was 200. A wheel step of -1 raises it to 201, and the two steps of +1
  // below bring it to 199.
  test_kit::Wheel(window, 0, -1);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(filter->Threshold(), 201);
  test_kit::Wheel(window, 0, 1);
  test_kit::Wheel(window, 0, 1);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(filter->Threshold(), 199);
  test_kit::SavePng(window, testsupport::besideProgram("duotrane_settings.png").c_str());
  // The filter goes first: the window keeps the view, which no longer
  // reaches the filter; a threshold typed then changes nothing shown.
  const uint32 darkBefore = test_kit::PixelAt(window, int32(dark.x), int32(dark.y));
  const uint32 lightBefore = test_kit::PixelAt(window, int32(light.x), int32(light.y));
  // The view is in a window, so the destructor takes the window's lock, clears the view's pointer
  // and leaves the view alive.
  delete filter;
  ASSERT_TRUE(window->Lock());
  static_cast<ConfigView*>(view)->Spin()->TextControl()->TextView()->SelectAll();
  window->Unlock();
  test_kit::TypeKey(window, kRawBackspace);
  test_kit::TypeText(window, "50");
  test_kit::TypeKey(window, kRawEnter);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  // At 199 both halves are black and at 50 both would be white, so a view that still filtered
  // would show here.
  EXPECT_EQ(test_kit::PixelAt(window, int32(dark.x), int32(dark.y)), darkBefore);
  EXPECT_EQ(test_kit::PixelAt(window, int32(light.x), int32(light.y)), lightBefore);
  ASSERT_TRUE(window->Lock());
  // Quit needs the window locked and destroys the view with it. The view's filter pointer is null
  // by now, so its destructor does not write to the deleted filter.
  window->Quit();
  // The image belongs to this test and is freed at its end, so the host kit is told to let go of
  // it first.
  korvane_host::SetCurrentImage(nullptr);
  // A new filter always starts at 128.
  MyFilter fresh(nullptr, &common);
  // The settings view of this filter never enters a window, so the filter's destructor deletes it.
  EXPECT_EQ(fresh.Threshold(), 128);
}

#ifdef KORVANE_HOST_PROGRAM
TEST(Duotrane, RunsInTheHostProgramOnPngFiles) {
  const std::string convert = testsupport::imageMagick();
  REQUIRE_TOOL(convert, "imagemagick");
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::writePpm(dir.file("in.ppm"), testsupport::makeTestImage(96, 64, 5)));
  ASSERT_EQ(testsupport::magickConvert(dir.file("in.ppm"), dir.file("in.png")), 0);
  const std::string out = testsupport::besideProgram("duotrane_host_100.png");
  ASSERT_EQ(testsupport::run("SUITE_STORAGE_SANDBOX=" + testsupport::shellQuote(dir.path()) + " " +
                             testsupport::shellQuote(KORVANE_HOST_PROGRAM) + " filter Duotrane " +
                             testsupport::shellQuote(dir.file("in.png")) + " " +
                             testsupport::shellQuote(out) + " --set threshold=100"),
            0);
  char percent[32];
  // This is 99.8333 * 100 / 255 = 39.150327 percent: a sum of 299 falls below it and 300 lies
  // above, which matches a threshold of 100 in the filter.
  std::snprintf(percent, sizeof percent, "%.6f%%", (100 - 1.0 / 6) * 100 / 255);
  ASSERT_EQ(testsupport::magickConvert(
                dir.file("in.png"), dir.file("judged.ppm"),
                std::string("-grayscale Average -threshold ") + percent + " -type TrueColor"),
            0);
  ASSERT_EQ(testsupport::magickConvert(out, dir.file("ours.ppm")), 0);
  testsupport::Image ours, judged;
  ASSERT_TRUE(testsupport::readPnm(dir.file("ours.ppm"), ours));
  ASSERT_TRUE(testsupport::readPnm(dir.file("judged.ppm"), judged));
  // Both sides start from the same PNG and can only hold black and white, so no tolerance is
  // needed: one pixel judged differently would give 255.
  EXPECT_EQ(testsupport::maxChannelDifference(ours, judged), 0);
}
#endif

}  // namespace
