// The game on a real display: "Mazlo Deluxe" started with the sdl backend
// on a virtual X server shows the maze behind "Get Ready", a key typed with
// xdotool starts play (the picture changes as the objects move), Alt+Q
// quits, and the program leaves its preferences and the music it played
// (through the WAV sink) behind. Screenshots are left beside the test
// program (maze_xvfb_*.png).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "peer.h"
#include "pnm.h"
#include "tempdir.h"
#include "xdisplay.h"

namespace {

using testsupport::runOutput;
using testsupport::shellQuote;

// The maze walls' blue and the yellow of the player and the "Get Ready"
// title, in any shade the display gives them.
int BluePixels(const testsupport::Image& image) {
  int count = 0;
  for (uint32_t p : image.pixels) {
    const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
    count += b > 150 && r < 100 && g < 100;
  }
  return count;
}
int YellowPixels(const testsupport::Image& image) {
  int count = 0;
  for (uint32_t p : image.pixels) {
    const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
    count += r > 200 && g > 200 && b < 100;
  }
  return count;
}

TEST(MazeOnXvfb, ShowsGetReadyPlaysAfterAKeyAndQuitsWithAltQ) {
  REQUIRE_TOOL("/usr/bin/Xvfb", "xvfb");
  REQUIRE_TOOL("xdotool", "xdotool");
  REQUIRE_TOOL("import", "imagemagick");
  testsupport::TempDir tmp;
  const std::string home = tmp.file("home"), config = tmp.file("config");
  mkdir(home.c_str(), 0755);
  mkdir(config.c_str(), 0755);
  testsupport::VirtualDisplay display;
  std::string error;
  ASSERT_TRUE(display.start(tmp.path(), &error)) << error;

  const std::string wav = tmp.file("music.wav");
  testsupport::Child program;
  ASSERT_TRUE(testsupport::spawn(&program, {MAZLO_PROGRAM},
                                 {"DISPLAY=" + display.name(), "SUITE_BACKEND=sdl",
                                  "SUITE_AUDIO=wav:" + wav, "HOME=" + home,
                                  "XDG_CONFIG_HOME=" + config, "XDG_DATA_HOME=" + tmp.file("data"),
                                  "ASAN_OPTIONS=detect_leaks=0"},
                                 tmp.path(), tmp.file("mazlo.log")));
  auto log = [&] { return runOutput("cat " + shellQuote(tmp.file("mazlo.log"))); };
  const std::string search = "xdotool search --sync --onlyvisible --name " +
                             shellQuote("^Mazlo Deluxe @ Level 1") + " 2>/dev/null | head -n 1";
  std::string id = runOutput(display.command(
      "timeout 30 sh -c " + shellQuote("until found=$(" + search + ") && [ -n \"$found\" ]; do :; done; "
                                       "echo \"$found\"")));
  ASSERT_FALSE(id.empty()) << "no game window; output:\n" << log();
  id.pop_back();

  // Screenshots until one passes, for at most 20 s.
  const std::string ppm = tmp.file("screen.ppm");
  auto shotUntil = [&](testsupport::Image* image, const std::function<bool()>& ready) {
    for (int i = 0; i < 200; i++) {
      if (testsupport::run(display.command("import -window root " + shellQuote(ppm) +
                                           " 2>/dev/null")) == 0 &&
          testsupport::readPnm(ppm, *image) && ready())
        return true;
    }
    return false;
  };
  testsupport::Image ready, playing;
  ASSERT_TRUE(shotUntil(&ready, [&] { return BluePixels(ready) > 2000; }))
      << "the maze did not show; output:\n" << log();
  testsupport::run("convert " + shellQuote(ppm) + " " +
                   shellQuote(testsupport::besideProgram("maze_xvfb_1_get_ready.png")));

  // A direction key starts play: the title goes, the player stays.
  testsupport::run(display.command("xdotool windowfocus --sync " + id + " key Left"));
  const int withTitle = YellowPixels(ready);
  ASSERT_TRUE(shotUntil(&playing, [&] {
    const int yellow = YellowPixels(playing);
    return yellow > 100 && yellow < withTitle - 300;
  })) << "the title stayed; output:\n" << log();
  testsupport::run("convert " + shellQuote(ppm) + " " +
                   shellQuote(testsupport::besideProgram("maze_xvfb_2_playing.png")));

  testsupport::run(display.command("xdotool key --window " + id + " alt+q"));
  ASSERT_TRUE(program.waitExit(30)) << "the game did not quit; output:\n" << log();
  struct stat st;
  EXPECT_EQ(stat((config + "/Mazlo Data").c_str(), &st), 0) << "preferences written at quit";
  EXPECT_EQ(st.st_size, 1632);
  ASSERT_EQ(stat(wav.c_str(), &st), 0) << "the music went to the WAV sink";
  EXPECT_GT(st.st_size, 44);
}

}  // namespace
