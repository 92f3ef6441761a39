// Tests of the gamma colour management: the table's listed values, the
// kept and clamped setting, rectangles cut to the bitmap, refused bitmaps,
// ImageMagick's -gamma as the judge, and the slider changing the table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <Bitmap.h>
#include <Message.h>
#include <TextView.h>
#include <Window.h>

#include <KorvaneHostKit.h>
#include <PathMap.h>
#include <TestKit.h>

#include "BitmapTools.h"
#include "Lumivar.h"
#include "SpinSlider.h"
#include "peer.h"
#include "pnm.h"
#include "tempdir.h"

// What the host reads to take the add-on.
extern "C" const int32 CMS_API_VERSION;
// Lumivar.h declares neither symbol, so the test names them itself, with C linkage so that the
// names match the ones the add-on exports.
extern "C" const char CMS_NAME[];

namespace {

const uint32 kRawEnter = 0x47, kRawBackspace = 0x1e;

// Sets the gamma through a settings message, so every test using it passes through the
// constructor's reading and clamping and not through SetGamma. The caller owns the result.
std::unique_ptr<GammaCMS> cmsWith(double gamma) {
  BMessage settings;
  settings.AddDouble("gamma", gamma);
  return std::unique_ptr<GammaCMS>(new GammaCMS(&settings));
}

// The host takes the colour management by its interface version and name.
TEST(Lumivar, ExportsTheSymbolsTheHostChecks) {
  EXPECT_EQ(CMS_API_VERSION, KORVANE_CMS_API_VERSION);
  EXPECT_STREQ(CMS_NAME, "Lumivar");
}

// The object is built in memory filled with 0xff, so an entry the constructor forgot to write
// would read 255 instead of passing as a chance zero. Placement new owns no memory: the destructor
// is called by hand, and nothing is deleted.
TEST(Lumivar, EntryZeroIsZeroWhateverTheMemoryHeld) {
  alignas(GammaCMS) unsigned char memory[sizeof(GammaCMS)];
  std::memset(memory, 0xff, sizeof(memory));
  GammaCMS* cms = new (memory) GammaCMS(nullptr);
  EXPECT_EQ(cms->Table()[0], 0);
  cms->~GammaCMS();
}

TEST(Lumivar, TheTableGivesTheListedValues) {
  struct Case {
    double gamma;
    int index;
    uint8 entry;
  };
  // The entries follow 255 * (i / 255) ^ (1.8 / gamma). Index 128 gives about 145.09 at gamma 2.2,
  // so 145, and about 73.75 at gamma 1.0, so 73: the second case fails if the table is rounded
  // instead of truncated.
  const Case cases[] = {
      {1.8, 0, 0}, {1.8, 255, 255}, {2.2, 128, 145}, {1.0, 128, 73}, {3.0, 0, 0}, {3.0, 255, 255},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cmsWith(c.gamma)->Table()[c.index], c.entry) << c.gamma << " at " << c.index;
  // At the default the table is the identity, up to a truncation of one.
  GammaCMS identity(nullptr);
  EXPECT_EQ(identity.Gamma(), 1.8);
  // The power can land a hair below the whole number i, and truncation then gives i - 1.
  for (int i = 0; i < 256; i++) EXPECT_LE(i - identity.Table()[i], 1) << i;
}

TEST(Lumivar, TheKeptGammaIsReadBackAndClampedToTheSlidersRange) {
  struct Case {
    double stored;
    double gamma;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Covers a value inside the range, values beyond either end, both infinities, and NaN, which
  // compares false with both limits and so needs its own answer.
  const Case cases[] = {{2.2, 2.2}, {0.5, 1.0}, {-3, 1.0},   {0, 1.0},
                        {7, 3.0},   {inf, 3.0}, {-inf, 1.0}, {nan, 1.8}};
  for (const Case& c : cases) {
    std::unique_ptr<GammaCMS> cms = cmsWith(c.stored);
    EXPECT_EQ(cms->Gamma(), c.gamma) << c.stored;
    BMessage saved;
    ASSERT_EQ(cms->SaveState(&saved), B_OK);
    // A second object built from the saved message must arrive at the same gamma. A constructor
    // that finds no "gamma" falls back to 1.8, so cases such as 2.2 also prove that SaveState
    // wrote the key.
    GammaCMS next(&saved);
    EXPECT_EQ(next.Gamma(), c.gamma);
  }
}

TEST(Lumivar, MapsTheRectangleCutToTheBitmapAndKeepsAlpha) {
  std::unique_ptr<GammaCMS> cms = cmsWith(2.2);
  BBitmap bitmap(BRect(0, 0, 3, 2), B_RGBA32);
  for (int32 y = 0; y < 3; y++)
    for (int32 x = 0; x < 4; x++) PlotRGB(&bitmap, x, y, rgb_color{128, 64, 200, 33});
  // On this bitmap of 4 by 3 pixels the rectangle is cut to columns 0 to 2 and rows 1 to 2: the
  // edges at -5 and 10 lie outside, and 2.7 still ends in column 2.
  EXPECT_EQ(cms->MapBitmap(&bitmap, BRect(-5, 1, 2.7f, 10)), B_OK);
  const uint8* table = cms->Table();
  for (int32 y = 0; y < 3; y++)
    for (int32 x = 0; x < 4; x++) {
      const rgb_color c = GetRGB(&bitmap, x, y);
      const bool mapped = y >= 1 && x <= 2;
      EXPECT_EQ(c.red, mapped ? table[128] : 128) << x << ", " << y;
      EXPECT_EQ(c.green, mapped ? table[64] : 64);
      EXPECT_EQ(c.blue, mapped ? table[200] : 200);
      EXPECT_EQ(c.alpha, 33);
    }
  rgb_color out;
  cms->Transform(rgb_color{128, 0, 255, 7}, &out);
  EXPECT_EQ(out.red, 145);
  EXPECT_EQ(out.green, 0);
  EXPECT_EQ(out.blue, 255);
  EXPECT_EQ(out.alpha, 7);
  // A rectangle that starts inside a row maps from its first column on.
  EXPECT_EQ(cms->MapBitmap(&bitmap, BRect(2, 0, 3, 0)), B_OK);
  // Row 0 was outside the first rectangle, so its pixels still hold their first values. Column 1
  // lies just left of the new rectangle and must keep them.
  EXPECT_EQ(GetRGB(&bitmap, 1, 0).red, 128);
  for (int32 x = 2; x < 4; x++) EXPECT_EQ(GetRGB(&bitmap, x, 0).red, table[128]) << x;
  EXPECT_EQ(GetRGB(&bitmap, 2, 0).alpha, 33);
  // This pixel was mapped once, by the first call. Mapping it again would turn 145 into 160, so
  // the check also catches a second pass over a row that should be left alone.
  EXPECT_EQ(GetRGB(&bitmap, 2, 1).red, table[128]) << "rows below the rectangle kept";
  EXPECT_EQ(GetRGB(&bitmap, 3, 1).red, 128);
  // A rectangle beside the bitmap maps nothing.
  cms->Transform(&bitmap, BRect(10, 10, 20, 20));
  // Neither of these two corners lay in a rectangle used so far, so 128 shows that no call wrote
  // outside its area.
  EXPECT_EQ(GetRGB(&bitmap, 0, 0).red, 128);
  EXPECT_EQ(GetRGB(&bitmap, 3, 2).red, 128);
  // A bitmap whose bounds start at (2, 3): the rectangle is in its
  // coordinates.
  BBitmap moved(BRect(2, 3, 5, 6), B_RGBA32);
  for (int32 y = 0; y < 4; y++)
    for (int32 x = 0; x < 4; x++) PlotRGB(&moved, x, y, rgb_color{128, 64, 200, 33});
  // PlotRGB and GetRGB count from the first pixel of the bitmap, while MapBitmap takes the
  // coordinates of its bounds. With bounds starting at (2, 3), the point (3, 4) is therefore pixel
  // (1, 1).
  EXPECT_EQ(cms->MapBitmap(&moved, BRect(3, 4, 3, 4)), B_OK);
  for (int32 y = 0; y < 4; y++)
    for (int32 x = 0; x < 4; x++)
      EXPECT_EQ(GetRGB(&moved, x, y).red, x == 1 && y == 1 ? table[128] : 128) << x << ", " << y;
  // No colour to write to and no message to save to are refused quietly.
  cms->Transform(rgb_color{1, 2, 3, 4}, nullptr);
  EXPECT_EQ(cms->SaveState(nullptr), B_BAD_VALUE);
}

TEST(Lumivar, RefusesBitmapsThatAreNotThirtyTwoBitAndChangesNothing) {
  std::unique_ptr<GammaCMS> cms = cmsWith(2.2);
  for (color_space space : {B_CMAP8, B_RGB16, B_RGB15}) {
    BBitmap bitmap(BRect(0, 0, 9, 9), space);
    // Fills the whole buffer, including any padding at the ends of rows, so the byte comparison
    // below notices a write anywhere in it.
    std::memset(bitmap.Bits(), 100, size_t(bitmap.BitsLength()));
    EXPECT_EQ(cms->MapBitmap(&bitmap, bitmap.Bounds()), B_BAD_VALUE) << space;
    // This overload returns nothing, so only the unchanged bytes can show that it refused the
    // bitmap too.
    cms->Transform(&bitmap, bitmap.Bounds());
    const uint8* bits = static_cast<const uint8*>(bitmap.Bits());
    for (int32 i = 0; i < bitmap.BitsLength(); i++) ASSERT_EQ(bits[i], 100);
  }
  EXPECT_EQ(cms->MapBitmap(nullptr, BRect(0, 0, 9, 9)), B_BAD_VALUE);
}

TEST(Lumivar, StaysWithinOneLevelOfImageMagicksGamma) {
  const std::string convert = testsupport::imageMagick();
  REQUIRE_TOOL(convert, "imagemagick");
  testsupport::TempDir dir;
  const testsupport::Image picture = testsupport::makeTestImage(64, 48, 3);
  ASSERT_TRUE(testsupport::writePpm(dir.file("in.ppm"), picture));
  for (double gamma : {1.0, 1.5, 1.8, 2.2, 3.0}) {
    std::unique_ptr<GammaCMS> cms = cmsWith(gamma);
    BBitmap bitmap(BRect(0, 0, 63, 47), B_RGB32);
    for (int32 y = 0; y < 48; y++)
      for (int32 x = 0; x < 64; x++) {
        const uint32_t p = picture.at(x, y);
        PlotRGB(&bitmap, x, y, rgb_color{uint8(p >> 16), uint8(p >> 8), uint8(p), 255});
      }
    cms->Transform(&bitmap, bitmap.Bounds());
    char argument[32];
    // ImageMagick raises a channel to 1 / g for "-gamma g", and the table raises it to 1.8 /
    // gamma, so g must be gamma / 1.8. Gamma 1.0 becomes 0.555556, and 1.8 becomes 1.000000, which
    // changes nothing.
    std::snprintf(argument, sizeof argument, "%.6f", gamma / 1.8);
    const std::string out = dir.file("out.ppm");
    ASSERT_EQ(testsupport::run("MAGICK_THREAD_LIMIT=1 " + testsupport::shellQuote(convert) + " " +
                               testsupport::shellQuote(dir.file("in.ppm")) + " -gamma " + argument +
                               " " + testsupport::shellQuote(out)),
              0);
    testsupport::Image judged;
    ASSERT_TRUE(testsupport::readPnm(out, judged));
    testsupport::Image ours = picture;
    for (int32 y = 0; y < 48; y++)
      for (int32 x = 0; x < 64; x++) {
        const rgb_color c = GetRGB(&bitmap, x, y);
        ours.pixels[size_t(y) * 64 + x] = uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue;
      }
    // One level is allowed because the table truncates where a rounding program may go up: 73.75
    // is 73 here but 74 when rounded.
    EXPECT_LE(testsupport::maxChannelDifference(ours, judged), 1) << "gamma " << gamma;
  }
}

// The settings view on a backdrop of the host's colour.
class ConfigWindow : public BWindow {
 public:
  static constexpr rgb_color kBackdrop = {90, 120, 150, 255};
  explicit ConfigWindow(BView* view)
      : BWindow(BRect(100, 100, 320, 160), "Lumivar", B_TITLED_WINDOW, 0) {
    BView* backdrop = new BView(Bounds(), "backdrop", B_FOLLOW_ALL_SIDES, 0);
    backdrop->SetViewColor(kBackdrop);
    AddChild(backdrop);
    // Joining a backdrop that is already in the window calls the view's AttachedToWindow at once,
    // so the backdrop must have its colour and its place in the window before this line.
    backdrop->AddChild(view);
  }
};

TEST(Lumivar, TheSliderChangesTheGammaAndTheTable) {
  // A plain pointer, because the test deletes the CMS halfway through, while the window still
  // holds the view.
  GammaCMS* cms = new GammaCMS(nullptr);
  GammaConfig* view = static_cast<GammaConfig*>(cms->GetConfigView());
  ASSERT_NE(view, nullptr);
  // The slider counts in hundredths: 180 stands for gamma 1.80, and the limits 100 and 300 for
  // 1.00 and 3.00.
  EXPECT_EQ(view->Slider()->Value(), 180);
  EXPECT_FLOAT_EQ(view->Slider()->ScaledValue(), 1.8f);
  int32 minimum = 0, maximum = 0;
  view->Slider()->GetLimits(&minimum, &maximum);
  EXPECT_EQ(minimum, 100) << "gamma 1.00";
  EXPECT_EQ(maximum, 300) << "gamma 3.00";
  EXPECT_EQ(view->Frame(), BRect(0, 0, 200, 200));
  EXPECT_EQ(view->Slider()->Frame(), BRect(0, 0, 200, 10));
  ConfigWindow* window = new ConfigWindow(view);
  window->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_TRUE(window->Lock());
  EXPECT_EQ(view->ViewColor(), ConfigWindow::kBackdrop) << "the view takes its parent's colour";
  window->Unlock();

  // A typed value.
  ASSERT_TRUE(window->Lock());
  SpinControl* spin = dynamic_cast<SpinControl*>(view->Slider()->FindView("SpinControl"));
  ASSERT_NE(spin, nullptr);
  spin->TextControl()->TextView()->MakeFocus(true);
  spin->TextControl()->TextView()->SelectAll();
  window->Unlock();
  // Backspace removes the selected old text, so the typed digits replace it and are not added to
  // it. The test reads the new gamma only after Enter and an idle wait.
  test_kit::TypeKey(window, kRawBackspace);
  test_kit::TypeText(window, "2.20");
  test_kit::TypeKey(window, kRawEnter);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  // The comparison is tight enough to fail for 2.2 kept as a float and widened to double.
  EXPECT_DOUBLE_EQ(cms->Gamma(), 2.2);
  EXPECT_EQ(cms->Table()[128], 145);

  // A click at the start of the bar: the lowest gamma.
  ASSERT_TRUE(window->Lock());
  // BarFrame is in the slider's own coordinates. Adding the slider's position gives window
  // coordinates, because the view and the backdrop both start at (0, 0).
  const BRect bar = view->Slider()->BarFrame().OffsetByCopy(view->Slider()->Frame().LeftTop());
  window->Unlock();
  const BPoint start(bar.left, (bar.top + bar.bottom) / 2);
  test_kit::MouseDown(window, start);
  test_kit::MouseUp(window, start);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_DOUBLE_EQ(cms->Gamma(), 1.0);
  EXPECT_EQ(cms->Table()[128], 73);
  test_kit::SavePng(window, testsupport::besideProgram("lumivar_slider.png").c_str());

  // The CMS goes first: the window keeps the view, which then changes
  // nothing.
  delete cms;
  // The same click as before, now with no CMS behind the slider. The view must have dropped its
  // pointer, or this would reach a deleted object.
  test_kit::MouseDown(window, start);
  test_kit::MouseUp(window, start);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_TRUE(window->Lock());
  // Quit needs the window locked and deletes it together with the view, so no Unlock follows.
  window->Quit();
}

#ifdef KORVANE_HOST_PROGRAM
TEST(Lumivar, RunsInTheHostProgramWithItsKeptGamma) {
  const std::string convert = testsupport::imageMagick();
  REQUIRE_TOOL(convert, "imagemagick");
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::writePpm(dir.file("in.ppm"), testsupport::makeTestImage(96, 64, 9)));
  ASSERT_EQ(testsupport::magickConvert(dir.file("in.ppm"), dir.file("in.png")), 0);
  {
    // The gamma the host keeps for the add-on, as a previous run saved it.
    platform::ScopedStorageSandbox sandbox(dir.path());
    // The block closes this sandbox before the host program starts. The host then finds the same
    // folder through SUITE_STORAGE_SANDBOX.
    BMessage kept;
    kept.AddDouble("gamma", 2.2);
    ASSERT_EQ(korvane_host::SaveSettings("Lumivar", kept), B_OK);
  }
  const std::string out = testsupport::besideProgram("lumivar_host_2.2.png");
  ASSERT_EQ(testsupport::run("SUITE_STORAGE_SANDBOX=" + testsupport::shellQuote(dir.path()) + " " +
                             testsupport::shellQuote(KORVANE_HOST_PROGRAM) + " cms Lumivar " +
                             testsupport::shellQuote(dir.file("in.png")) + " " +
                             testsupport::shellQuote(out)),
            0);
  // The argument is 2.2 / 1.8, the same conversion as in the comparison test above.
  ASSERT_EQ(
      testsupport::magickConvert(dir.file("in.png"), dir.file("judged.ppm"), "-gamma 1.222222"), 0);
  ASSERT_EQ(testsupport::magickConvert(out, dir.file("ours.ppm")), 0);
  testsupport::Image ours, judged;
  ASSERT_TRUE(testsupport::readPnm(dir.file("ours.ppm"), ours));
  ASSERT_TRUE(testsupport::readPnm(dir.file("judged.ppm"), judged));
  EXPECT_LE(testsupport::maxChannelDifference(ours, judged), 1);
  // The run saved the gamma back.
  platform::ScopedStorageSandbox sandbox(dir.path());
  BMessage saved;
  ASSERT_EQ(korvane_host::LoadSettings("Lumivar", &saved), B_OK);
  // Starts at 0, so a missing key cannot pass the comparison with 2.2.
  double gamma = 0;
  EXPECT_EQ(saved.FindDouble("gamma", &gamma), B_OK);
  EXPECT_DOUBLE_EQ(gamma, 2.2);
}
#endif

}  // namespace
