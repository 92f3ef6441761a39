// Background's screenshot on a real display: korvane-host runs the add-on
// with the sdl backend on a virtual X server whose root window shows one
// colour and a window of another client a second one; the screenshot
// document, written as a PNG and read back by ImageMagick, shows both where
// they are on the screen.
#include <gtest/gtest.h>

#include <string>

#include "peer.h"
#include "pnm.h"
#include "tempdir.h"
#include "xdisplay.h"

// After gtest: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xlib.h>

namespace {

using testsupport::shellQuote;

const unsigned long kRootColour = 0x2060a0;
const unsigned long kWindowColour = 0xe0c010;

// The root window in one colour and a window of ours (placed where asked:
// no window manager moves it) in another; kept while the object lives.
class ScreenPicture {
 public:
  bool Show(const std::string& name) {
    fDisplay = XOpenDisplay(name.c_str());
    if (fDisplay == nullptr) return false;
    const Window root = DefaultRootWindow(fDisplay);
    XSetWindowBackground(fDisplay, root, kRootColour);
    XClearWindow(fDisplay, root);
    XSetWindowAttributes attributes;
    attributes.override_redirect = True;
    attributes.background_pixel = kWindowColour;
    const Window window =
        XCreateWindow(fDisplay, root, 100, 50, 200, 100, 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapWindow(fDisplay, window);
    // The server paints a window's background when it maps it.
    XSync(fDisplay, False);
    return true;
  }
  ~ScreenPicture() {
    if (fDisplay != nullptr) XCloseDisplay(fDisplay);
  }

 private:
  Display* fDisplay = nullptr;
};

TEST(BackgroundOnXvfb, TheScreenshotShowsWhatTheDisplayShows) {
  REQUIRE_TOOL("Xvfb", "xvfb");
  const std::string convert = testsupport::imageMagick();
  REQUIRE_TOOL(convert, "imagemagick");
  testsupport::TempDir dir;
  testsupport::VirtualDisplay xvfb;
  std::string error;
  ASSERT_TRUE(xvfb.start(dir.path(), &error)) << error;
  ScreenPicture picture;
  ASSERT_TRUE(picture.Show(xvfb.name()));

  const std::string shot = dir.file("shot.png");
  int status = -1;
  const std::string said = testsupport::runOutput(
      "DISPLAY=" + xvfb.name() + " SUITE_BACKEND=sdl ASAN_OPTIONS=detect_leaks=0 " +
          "SUITE_STORAGE_SANDBOX=" + shellQuote(dir.path()) + " " +
          shellQuote(KORVANE_HOST_PROGRAM) + " convert Background - " + shellQuote(shot),
      &status);
  ASSERT_EQ(status, 0) << said;
  ASSERT_EQ(testsupport::magickConvert(shot, dir.file("shot.ppm")), 0);
  testsupport::Image image;
  ASSERT_TRUE(testsupport::readPnm(dir.file("shot.ppm"), image));
  ASSERT_EQ(image.width, 1024);
  ASSERT_EQ(image.height, 768);
  const struct {
    int x, y;
    unsigned long colour;
  } probes[] = {{0, 0, kRootColour},       {99, 49, kRootColour},   {100, 50, kWindowColour},
                {299, 149, kWindowColour}, {300, 150, kRootColour}, {1023, 767, kRootColour}};
  for (const auto& probe : probes)
    EXPECT_EQ(image.at(probe.x, probe.y), probe.colour) << probe.x << ", " << probe.y;
}

}  // namespace
