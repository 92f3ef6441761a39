// Tests of the desktop background exporter: alpha made opaque, the PNG
// written through the translators (ImageMagick reads it back), the warning
// shown once, an existing wallpaper replaced, and the screenshot handed
// to the host as an opaque "ScreenShot" document.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <Bitmap.h>
#include <File.h>
#include <FindDirectory.h>
#include <Message.h>
#include <Node.h>
#include <NodeInfo.h>
#include <Path.h>
#include <PathMap.h>
#include <View.h>
#include <Window.h>

#include <FakeBackgrounds.h>
#include <KorvaneHostKit.h>
#include <Scripting.h>
#include <TestKit.h>

#include "Background.h"
#include "peer.h"
#include "pnm.h"
#include "tempdir.h"

// What the host reads to take the add-on.
extern "C" const int32 CONVERTER_API_VERSION;
extern "C" const int32 CONVERTER_TYPE;

namespace {

BBitmap* filled(int32 width, int32 height, color_space space, uint8 byte) {
  BBitmap* bitmap = new BBitmap(BRect(0, 0, width - 1, height - 1), space);
  std::memset(bitmap->Bits(), byte, size_t(bitmap->BitsLength()));
  return bitmap;
}

// The host takes the exporter as a converter of the interface it speaks and
// of the kind that exports.
TEST(Background, ExportsTheConverterSymbolsTheHostChecks) {
  EXPECT_EQ(CONVERTER_API_VERSION, KORVANE_CONVERTER_API_VERSION);
  EXPECT_EQ(CONVERTER_TYPE, 3);
}

TEST(Background, NukeAlphaMakesThirtyTwoBitPixelsOpaqueAndLeavesOtherSpacesAlone) {
  struct Case {
    color_space space;
    bool changed;
  };
  const Case cases[] = {{B_RGB32, true}, {B_RGBA32, true}, {B_CMAP8, false}, {B_RGB16, false}};
  for (const Case& c : cases) {
    std::unique_ptr<BBitmap> bitmap(filled(5, 3, c.space, 7));
    nuke_alpha(bitmap.get());
    const uint8* bits = static_cast<const uint8*>(bitmap->Bits());
    for (int32 i = 0; i < bitmap->BitsLength(); i++)
      ASSERT_EQ(bits[i], c.changed && i % 4 == 3 ? 255 : 7) << c.space << " byte " << i;
  }
  nuke_alpha(nullptr);
}

// The add-on's world: a sandboxed home, recorded launches and alerts, a
// host services object, and the converter run as the host runs it.
class BackgroundHost {
 public:
  BackgroundHost() : sandbox(root.path()) {}
  // Runs the add-on on the bitmap (none: a screenshot) and waits for it to
  // finish; the document it handed over, if any.
  KorvaneDocument* Run(BMessage* settings, BBitmap* bitmap) {
    KorvaneConverter* converter = instantiate_converter(settings, &common, nullptr, bitmap);
    // The job is done in the constructor; the host keeps the settings
    // before the converter runs (an export ends it by itself).
    BMessage state;
    converter->SaveState(&state);
    kept = state;
    EXPECT_EQ(converter->SaveState(nullptr), B_BAD_VALUE) << "no message to keep them in";
    converter->Run();
    KorvaneDocument* document = nullptr;
    EXPECT_TRUE(korvane_host::WaitForConverter(converter, 10000000, &document));
    // A converter that handed over a document ends when the host asks.
    if (document != nullptr) converter->PostMessage(B_QUIT_REQUESTED);
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    return document;
  }
  std::string Wallpaper() const { return platform::map_path(kWallpaperPath); }

  testsupport::TempDir root;
  platform::ScopedStorageSandbox sandbox;
  test_kit::ScopedRecording recording;
  korvane_host::HostCommon common;
  BMessage kept;
};

// A 6 x 4 picture: a red left half and a half-transparent blue right half.
BBitmap* picture() {
  BBitmap* bitmap = new BBitmap(BRect(0, 0, 5, 3), B_RGBA32);
  uint8* bits = static_cast<uint8*>(bitmap->Bits());
  for (int32 y = 0; y < 4; y++)
    for (int32 x = 0; x < 6; x++) {
      uint8* p = bits + y * bitmap->BytesPerRow() + x * 4;
      const uint8 left[4] = {0, 0, 255, 255}, right[4] = {255, 0, 0, 255};
      std::memcpy(p, x < 3 ? left : right, 4);
    }
  return bitmap;
}

TEST(Background, ExportsThePngWarningOnceAndReplacesTheOldWallpaper) {
  const std::string convert = testsupport::imageMagick();
  REQUIRE_TOOL(convert, "imagemagick");
  BackgroundHost host;
  ASSERT_TRUE(testsupport::writeFile(host.Wallpaper(), "an older wallpaper"));

  test_kit::AnswerAlert(0);
  std::unique_ptr<BBitmap> image(picture());
  EXPECT_EQ(host.Run(nullptr, image.get()), nullptr);
  std::vector<test_kit::Offered> alerts = test_kit::TakeAlertLog();
  ASSERT_EQ(alerts.size(), 1u);
  // It names the file it writes, in the sandboxed home.
  EXPECT_EQ(alerts[0].text, "This exports a image to the hardcoded path " + host.Wallpaper() +
                                " and overwrite it if it exists. Please make a note of that as "
                                "you will nolonger be warned!");
  EXPECT_EQ(alerts[0].labels, std::vector<std::string>{"Will do"});
  bool warned = false;
  EXPECT_EQ(host.kept.FindBool("has_been_warned", &warned), B_OK);
  EXPECT_TRUE(warned);
  // The handed image stays the caller's and unchanged.
  EXPECT_EQ(static_cast<uint8*>(image->Bits())[2], 255);

  // ImageMagick reads the PNG back pixel for pixel; the file is typed.
  const std::string ppm = host.root.file("back.ppm");
  ASSERT_EQ(testsupport::run("MAGICK_THREAD_LIMIT=1 " + testsupport::shellQuote(convert) + " " +
                             testsupport::shellQuote(host.Wallpaper()) + " " +
                             testsupport::shellQuote(ppm)),
            0);
  testsupport::Image back;
  ASSERT_TRUE(testsupport::readPnm(ppm, back));
  ASSERT_EQ(back.width, 6);
  ASSERT_EQ(back.height, 4);
  EXPECT_EQ(back.at(0, 0), 0xFF0000u);
  EXPECT_EQ(back.at(5, 3), 0x0000FFu);
  BNode node(host.Wallpaper().c_str());
  char type[B_MIME_TYPE_LENGTH] = "";
  EXPECT_EQ(BNodeInfo(&node).GetType(type), B_OK);
  EXPECT_STREQ(type, "image/png");
  EXPECT_FALSE(BEntry((host.Wallpaper() + ".part").c_str()).Exists());

  // With the kept settings there is no warning.
  BMessage settings(host.kept);
  std::unique_ptr<BBitmap> small(filled(2, 2, B_RGBA32, 255));
  EXPECT_EQ(host.Run(&settings, small.get()), nullptr);
  EXPECT_TRUE(test_kit::TakeAlertLog().empty());
  ASSERT_EQ(testsupport::run("MAGICK_THREAD_LIMIT=1 " + testsupport::shellQuote(convert) + " " +
                             testsupport::shellQuote(host.Wallpaper()) + " " +
                             testsupport::shellQuote(ppm)),
            0);
  ASSERT_TRUE(testsupport::readPnm(ppm, back));
  EXPECT_EQ(back.width, 2);
}

TEST(Background, DropsTheExportedFileOnTheBackgroundsImageView) {
  BackgroundHost host;
  test_kit::FakeBackgrounds backgrounds;
  BMessage settings;
  settings.AddBool("has_been_warned", true);
  std::unique_ptr<BBitmap> image(picture());
  EXPECT_EQ(host.Run(&settings, image.get()), nullptr);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  const std::vector<BMessage> requests = backgrounds.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].what, uint32(B_GET_PROPERTY));
  const std::vector<BMessage> drops = backgrounds.Drops();
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0].what, uint32(B_SIMPLE_DATA));
  entry_ref ref;
  ASSERT_EQ(drops[0].FindRef("refs", &ref), B_OK);
  EXPECT_EQ(std::string(BPath(&ref).Path()), host.Wallpaper());
}

TEST(Background, DropsNothingWhenTheBackgroundsAnswerBadlyButKeepsTheFile) {
  enum Answer { ERROR, QUIET, ABSENT };
  for (Answer answer : {ERROR, QUIET, ABSENT}) {
    BackgroundHost host;
    std::unique_ptr<test_kit::FakeBackgrounds> backgrounds;
    if (answer != ABSENT) backgrounds.reset(new test_kit::FakeBackgrounds);
    if (answer == ERROR) backgrounds->AnswerWithError(B_BAD_INDEX);
    if (answer == QUIET) backgrounds->StayQuiet(true);
    BMessage settings;
    settings.AddBool("has_been_warned", true);
    std::unique_ptr<BBitmap> image(picture());
    EXPECT_EQ(host.Run(&settings, image.get()), nullptr);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    if (backgrounds) {
      EXPECT_TRUE(backgrounds->Drops().empty()) << answer;
    }
    EXPECT_TRUE(BEntry(host.Wallpaper().c_str()).Exists()) << answer;
  }
}

TEST(Background, ABitmapNoTranslatorWritesLeavesTheOldFileAsItWas) {
  BackgroundHost host;
  ASSERT_TRUE(testsupport::writeFile(host.Wallpaper(), "an older wallpaper"));
  test_kit::AnswerAlert(0);
  std::unique_ptr<BBitmap> indexed(filled(4, 4, B_RGB16, 9));
  host.Run(nullptr, indexed.get());
  EXPECT_EQ(testsupport::readFile(host.Wallpaper()), "an older wallpaper");
  // No format of that type: nothing is written either (a hook made
  // without an image, which takes a screenshot, does the writing).
  std::unique_ptr<BBitmap> image(picture());
  const std::string other = host.root.file("other.xyz");
  BackgroundHook* hook =
      static_cast<BackgroundHook*>(instantiate_converter(nullptr, &host.common, nullptr, nullptr));
  EXPECT_EQ(hook->SaveImage(image.get(), other.c_str(), nullptr), B_BAD_VALUE);
  EXPECT_NE(hook->SaveImage(image.get(), other.c_str(), "image/x-no-such-format"), B_OK);
  EXPECT_FALSE(BEntry(other.c_str()).Exists());
  EXPECT_EQ(hook->SaveImage(image.get(), other.c_str(), "IMAGE/PNG"), B_OK);
  EXPECT_TRUE(BEntry(other.c_str()).Exists());
  KorvaneDocument* shot = nullptr;
  EXPECT_TRUE(korvane_host::WaitForConverter(hook, 0, &shot));
  delete shot;
  ASSERT_TRUE(hook->Lock());
  hook->Quit();
}

// A window showing one colour, for the screen to hold.
class ColorWindow : public BWindow {
 public:
  ColorWindow(BRect frame, rgb_color color) : BWindow(frame, "colour", B_BORDERED_WINDOW, 0) {
    BView* view = new BView(Bounds(), "fill", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    view->SetViewColor(color);
    AddChild(view);
  }
};

TEST(Background, AScreenshotBecomesAnOpaqueScreenShotDocument) {
  test_kit::ChangeScreen(320, 240, B_RGB32);
  ColorWindow* window = new ColorWindow(BRect(10, 20, 109, 69), rgb_color{0, 128, 255, 255});
  window->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  BackgroundHost host;
  std::unique_ptr<KorvaneDocument> document(host.Run(nullptr, nullptr));
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->name, "ScreenShot");
  // Made with right - left and bottom - top of the layer's bounds.
  EXPECT_EQ(document->Width(), 319);
  EXPECT_EQ(document->Height(), 239);
  ASSERT_EQ(document->CountLayers(), 1);
  KorvaneLayer* layer = document->LayerAt(0);
  EXPECT_STREQ(layer->GetType(), "Bitmap");
  const BBitmap* shot = static_cast<bitmap_layer_info*>(layer->GetLayerInfo())->bitmap;
  ASSERT_NE(shot, nullptr);
  const uint8* bits = static_cast<const uint8*>(shot->Bits());
  int32 translucent = 0;
  for (int32 y = 0; y < shot->PixelHeight(); y++)
    for (int32 x = 0; x < shot->PixelWidth(); x++)
      if (bits[y * shot->BytesPerRow() + x * 4 + 3] != 255) translucent++;
  EXPECT_EQ(translucent, 0);
  const uint8* inside = bits + 40 * shot->BytesPerRow() + 50 * 4;
  EXPECT_EQ(inside[0], 255);
  EXPECT_EQ(inside[1], 128);
  EXPECT_EQ(inside[2], 0);
  ASSERT_TRUE(window->Lock());
  window->Quit();
}

// A host that gives no layer, or one without a picture: the screenshot
// ends, handing over no document.
TEST(Background, AScreenshotWithoutAUsableLayerHandsOverNoDocument) {
  test_kit::ChangeScreen(64, 48, B_RGB32);
  class Refusing : public korvane_host::HostCommon {
   public:
    explicit Refusing(bool emptyLayer) : fEmptyLayer(emptyLayer) {}
    KorvaneLayer* CreateLayerOfType(const char*, BMessage*) override {
      return fEmptyLayer ? new korvane_host::BitmapLayer() : nullptr;
    }

   private:
    bool fEmptyLayer;
  };
  for (bool emptyLayer : {false, true}) {
    SCOPED_TRACE(emptyLayer);
    testsupport::TempDir root;
    platform::ScopedStorageSandbox sandbox(root.path());
    Refusing common(emptyLayer);
    KorvaneConverter* converter = instantiate_converter(nullptr, &common, nullptr, nullptr);
    converter->Run();
    KorvaneDocument* document = reinterpret_cast<KorvaneDocument*>(1);
    EXPECT_TRUE(korvane_host::WaitForConverter(converter, 10000000, &document));
    EXPECT_EQ(document, nullptr);
    EXPECT_TRUE(test_kit::WaitUntilIdle());
  }
}

#ifdef KORVANE_HOST_PROGRAM
TEST(Background, RunsInTheHostProgramForAScreenshotAndAnExport) {
  const std::string convert = testsupport::imageMagick();
  REQUIRE_TOOL(convert, "imagemagick");
  testsupport::TempDir dir;
  const std::string host = "SUITE_STORAGE_SANDBOX=" + testsupport::shellQuote(dir.path()) + " " +
                           testsupport::shellQuote(KORVANE_HOST_PROGRAM);
  const std::string magick = "MAGICK_THREAD_LIMIT=1 " + testsupport::shellQuote(convert) + " ";

  // Without an image: the screen (a headless one, 1024 x 768) as a document.
  const std::string shot = testsupport::besideProgram("background_host_screenshot.png");
  int status = -1;
  const std::string said = testsupport::runOutput(
      host + " convert Background - " + testsupport::shellQuote(shot), &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(said.find("document \"ScreenShot\" 1023x767"), std::string::npos) << said;
  // ImageMagick spells the flag "True" or "true", by version.
  std::string described = testsupport::runOutput(magick + testsupport::shellQuote(shot) +
                                                 " -format '%w %h %[opaque]' info:");
  for (char& c : described) c = char(std::tolower(uint8(c)));
  EXPECT_EQ(described, "1024 768 true");

  // With an image and the warning already given: the wallpaper is written.
  {
    platform::ScopedStorageSandbox sandbox(dir.path());
    BMessage kept;
    kept.AddBool("has_been_warned", true);
    ASSERT_EQ(korvane_host::SaveSettings("Background", kept), B_OK);
  }
  ASSERT_TRUE(testsupport::writePpm(dir.file("in.ppm"), testsupport::makeTestImage(40, 30, 2)));
  ASSERT_EQ(testsupport::magickConvert(dir.file("in.ppm"), dir.file("in.png")), 0);
  ASSERT_EQ(
      testsupport::run(host + " convert Background " + testsupport::shellQuote(dir.file("in.png"))),
      0);
  std::string wallpaper;
  {
    platform::ScopedStorageSandbox sandbox(dir.path());
    wallpaper = platform::map_path(kWallpaperPath);
  }
  ASSERT_EQ(testsupport::magickConvert(wallpaper, dir.file("back.ppm")), 0);
  testsupport::Image in, back;
  ASSERT_TRUE(testsupport::readPnm(dir.file("in.ppm"), in));
  ASSERT_TRUE(testsupport::readPnm(dir.file("back.ppm"), back));
  EXPECT_EQ(testsupport::maxChannelDifference(in, back), 0);
}
#endif

}  // namespace
