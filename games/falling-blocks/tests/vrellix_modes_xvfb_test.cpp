// The direct window mode on a real display: this program runs itself under
// Xvfb with the sdl backend, where the layer shows a doubled frame in a
// direct window; ImageMagick's screenshot of the root window holds that
// frame below the menu bar, pixel for pixel the palette-mapped picture.
#include <gtest/gtest.h>

#include <AppDefs.h>
#include <Application.h>
#include <PngWriter.h>

#include "QVDisplay.h"
#include "QVKeys.h"
#include "QVModes.h"
#include "QVWindow.h"

#include "peer.h"
#include "pnm.h"
#include "tempdir.h"
#include "xdisplay.h"
#include "boundedthread.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

const int32 kW = 320, kH = 240;
const char kChildFolder[] = "VRELLIX_XVFB_FOLDER";

uint8 pictureAt(int32 x, int32 y) { return (uint8)(x / 4 + (y / 6) * 11); }

void makePalette(uint8* rgb) {
  for (int i = 0; i < 256; i++) {
    rgb[3 * i] = (uint8)(i * 5);
    rgb[3 * i + 1] = (uint8)(255 - i);
    rgb[3 * i + 2] = (uint8)(i * 3 + 40);
  }
}

uint32 expectedAt(const uint8* rgb, int32 x, int32 y) {
  const uint8* c = rgb + 3 * pictureAt(x / 2, y / 2);
  return (uint32)c[0] << 16 | (uint32)c[1] << 8 | c[2];
}

int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The shown half: run by the test below in a child process on the virtual
// display. It writes <folder>/ready once the frame is drawn and ends when
// <folder>/quit, a pipe, is closed by the test.
TEST(DirectModeOnXvfbChild, ShowsAFrameUntilToldToEnd) {
  const char* folder = getenv(kChildFolder);
  if (folder == nullptr) GTEST_SKIP() << "the child half of the Xvfb test";
  BApplication* app = new BApplication("application/x-vnd.Ombrixdes.Vrellix");
  testsupport::BoundedThread runner("the application's Run", [app] { app->Run(); });
  QV_ClassifyScreen();
  qv_hasDW = 1;
  qv_useDW = QV_MODE_DIRECT;
  qv_screenmag = 2;
  vmode(19);
  uint8 rgb[768];
  makePalette(rgb);
  QV_SetPalette(rgb);
  std::vector<uint8> frame((size_t)kW * kH);
  for (int32 y = 0; y < kH; y++)
    for (int32 x = 0; x < kW; x++) frame[(size_t)y * kW + x] = pictureAt(x, y);
  QV_UpdateDisplayPartial(0, 0, kW - 1, kH - 1, frame.data());
  QV_WaitForUpdate();
  ASSERT_NE(nullptr, qv_win);
  ASSERT_TRUE(testsupport::writeFile(std::string(folder) + "/ready", "drawn\n"));
  const int quit = open((std::string(folder) + "/quit").c_str(), O_RDONLY | O_CLOEXEC);
  char byte;
  while (quit >= 0 && read(quit, &byte, 1) > 0) {
  }
  if (quit >= 0) close(quit);
  QV_CloseDisplay();
  app->PostMessage(B_QUIT_REQUESTED);
  ASSERT_TRUE(runner.joinWithin(30))
      << "the application's Run had not ended 30 s after it was asked to quit";
  delete app;
}

std::string screenshotTool() {
  for (const char* candidate : {"/usr/bin/import-im6.q16", "/usr/bin/import"})
    if (access(candidate, X_OK) == 0) return candidate;
  return "";
}

TEST(DirectModeOnXvfb, TheScreenShowsThePaletteMappedFrameBelowTheMenuBar) {
  REQUIRE_TOOL("/usr/bin/Xvfb", "xvfb");
  REQUIRE_TOOL("xdotool", "xdotool");
  if (screenshotTool().empty())
    FAIL() << "import is missing: install the Debian package imagemagick";
  testsupport::TempDir temp;
  testsupport::VirtualDisplay display;
  std::string error;
  ASSERT_TRUE(display.start(temp.path(), &error)) << error;
  const std::string quit = temp.file("quit");
  ASSERT_EQ(0, mkfifo(quit.c_str(), 0600));

  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(length, 0);
  self[length] = 0;
  testsupport::Child child;
  ASSERT_TRUE(testsupport::spawn(
      &child, {self, "--gtest_filter=DirectModeOnXvfbChild.*"},
      {"SUITE_BACKEND=sdl", "DISPLAY=" + display.name(),
       std::string(kChildFolder) + "=" + temp.path(), "ASAN_OPTIONS=detect_leaks=0"},
      "", temp.file("child.log")));

  // The child says when the frame is drawn.
  const int64_t end = nowMs() + 20000;
  std::string ready;
  while (ready.empty() && nowMs() < end && child.running()) {
    ready = testsupport::readFile(temp.file("ready"));
    if (ready.empty()) usleep(20000);
  }
  ASSERT_FALSE(ready.empty()) << testsupport::readFile(temp.file("child.log"));
  // The frame reaches the screen at the next presenting tick.
  uint8 rgb[768];
  makePalette(rgb);
  testsupport::Image image;
  int32 wrong = -1;
  int left = -1, top = -1;
  while (wrong != 0 && nowMs() < end) {
    // Where the X window is, once mapped (the display may place it
    // elsewhere than the program asked).
    const std::string geometry = testsupport::runOutput(
        display.command("xdotool search --name '^Vrellix$' getwindowgeometry --shell"));
    const size_t x = geometry.find("\nX="), y = geometry.find("\nY=");
    if (x == std::string::npos || y == std::string::npos) {
      usleep(50000);
      continue;
    }
    left = atoi(geometry.c_str() + x + 3);
    top = atoi(geometry.c_str() + y + 3);
    const std::string shot = temp.file("screen.ppm");
    const std::string command =
        display.command(screenshotTool() + " -window root " +
                        testsupport::shellQuote("ppm:" + shot) + " 2>/dev/null");
    if (testsupport::run(command) == 0 && testsupport::readPnm(shot, image) &&
        image.width >= left + 2 * kW && image.height >= top + QV_MENU_ROWS + 2 * kH) {
      wrong = 0;
      for (int32 y = 0; y < 2 * kH; y++)
        for (int32 x = 0; x < 2 * kW; x++)
          wrong += image.at(left + x, top + QV_MENU_ROWS + y) != expectedAt(rgb, x, y);
    }
    if (wrong != 0) usleep(50000);
  }
  if (image.width > 0)
    interface_kit::WritePng(testsupport::besideProgram("vrellix_modes_xvfb.png").c_str(),
                            image.pixels.data(), image.width * 4, B_RGB32, image.width,
                            image.height);
  EXPECT_EQ(0, wrong) << "pixels of the frame that differ from the palette-mapped picture";
  // The menu bar's rows are the menu bar's, not the frame's.
  if (image.width > 0 && left >= 0) {
    EXPECT_NE(expectedAt(rgb, 10, 0), image.at(left + 10, top + 5));
  }

  const int writer = open(quit.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  close(writer);
  EXPECT_TRUE(child.waitExit(20)) << testsupport::readFile(temp.file("child.log"));
}

}  // namespace
