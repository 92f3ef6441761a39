// The host on a real display: korvane-host runs the Slivant converter on an
// image with the sdl backend on a virtual X server; its window shows the
// image, and Alt+Q (its File menu's Quit) ends the converter and the
// program. Screenshots are left beside the test program
// (korvane_xvfb_*.png).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <functional>
#include <string>

#include "deadline.h"
#include "peer.h"
#include "pnm.h"
#include "tempdir.h"
#include "xdisplay.h"

namespace {

using testsupport::runOutput;
using testsupport::shellQuote;

// Pixels of the test picture's pure red, in any shade the display gives.
int RedPixels(const testsupport::Image& image) {
  int count = 0;
  for (uint32_t p : image.pixels) {
    const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
    count += r > 200 && g < 60 && b < 60;
  }
  return count;
}

TEST(KorvaneHostOnXvfb, SlivantShowsTheImageAndQuitsWithAltQ) {
  REQUIRE_TOOL("/usr/bin/Xvfb", "xvfb");
  REQUIRE_TOOL("xdotool", "xdotool");
  REQUIRE_TOOL("import", "imagemagick");
  testsupport::TempDir tmp;
  const std::string home = tmp.file("home"), image = tmp.file("in.png");
  mkdir(home.c_str(), 0755);
  ASSERT_EQ(
      testsupport::run(testsupport::imageMagick() + " -size 120x90 xc:red " + shellQuote(image)),
      0);
  testsupport::VirtualDisplay display;
  std::string error;
  ASSERT_TRUE(display.start(tmp.path(), &error)) << error;

  testsupport::Child program;
  ASSERT_TRUE(
      testsupport::spawn(&program, {KORVANE_HOST, "convert", "Slivant", image},
                         {"DISPLAY=" + display.name(), "SUITE_BACKEND=sdl", "HOME=" + home,
                          "XDG_CONFIG_HOME=" + tmp.file("config"),
                          "XDG_DATA_HOME=" + tmp.file("data"), "ASAN_OPTIONS=detect_leaks=0"},
                         tmp.path(), tmp.file("host.log")));
  auto log = [&] { return runOutput("cat " + shellQuote(tmp.file("host.log"))); };
  const std::string search = "xdotool search --sync --onlyvisible --name " +
                             shellQuote("^Slivant$") + " 2>/dev/null | head -n 1";
  std::string id = runOutput(
      display.command("timeout 30 sh -c " + shellQuote("until found=$(" + search +
                                                       ") && [ -n \"$found\" ]; do :; done; "
                                                       "echo \"$found\"")));
  ASSERT_FALSE(id.empty()) << "no Slivant window; output:\n" << log();

  // Screenshots until the picture shows.
  const std::string ppm = tmp.file("screen.ppm");
  testsupport::Image shot;
  ASSERT_TRUE(testsupport::waitUntil(
      30,
      [&] {
        return testsupport::run(display.command("import -window root " + shellQuote(ppm) +
                                                " 2>/dev/null")) == 0 &&
               testsupport::readPnm(ppm, shot) && RedPixels(shot) >= 100 * 80;
      }))
      << "awaited at least 8000 red pixels of the image for 30 s; the screen showed "
      << RedPixels(shot) << "; output:\n"
      << log();
  testsupport::run(testsupport::imageMagick() + " " + shellQuote(ppm) + " " +
                   shellQuote(testsupport::besideProgram("korvane_xvfb_slivant.png")));

  // Alt+Q until the host ends, the window looked up anew before each: the
  // one found first may have been replaced, or not yet take keys.
  const bool ended = testsupport::waitUntil(
      30,
      [&] {
        std::string now =
            runOutput(display.command("xdotool search --onlyvisible --name " +
                                      shellQuote("^Slivant$") + " 2>/dev/null | head -n 1"));
        if (!now.empty()) {
          now.pop_back();
          testsupport::run(
              display.command("xdotool windowfocus --sync " + now + " key alt+q 2>/dev/null"));
        }
        return program.waitExit(3);
      },
      std::chrono::milliseconds(0));
  ASSERT_TRUE(ended) << "awaited the host's end after Alt+Q for 30 s; output:\n" << log();
  EXPECT_TRUE(WIFEXITED(program.status) && WEXITSTATUS(program.status) == 0)
      << "status " << program.status << "; output:\n"
      << log();
}

}  // namespace
