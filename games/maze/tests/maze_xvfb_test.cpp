// The game on a real display: "Mazlo Deluxe" started with the sdl backend
// on a virtual X server (24-bit, 1024 x 768) first advises an 8-bit screen;
// Enter answers "Don't Tell Me Again". The main screen shows with the music
// bar's texts in white; Enter there starts a game that shows the maze behind
// "Get Ready", a key typed with xdotool starts play (the picture changes as
// the objects move), Alt+Q quits, and the program leaves its preferences
// (with the advice declined) and the music it played (through the WAV sink)
// behind. Screenshots are left beside the test program (maze_xvfb_*.png).
// On narrower displays the game picks its layout from the screen's width:
// the small one up to 800 pixels, the big one beyond.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "GamePrefs.h"
#include "deadline.h"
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

// Rows of the area holding white pixels, but fewer than half of its width:
// lines of text, not the music bar's white well.
int WhiteTextRows(const testsupport::Image& image, int left, int top, int right, int bottom) {
  int rows = 0;
  for (int y = top; y <= bottom && y < image.height; y++) {
    int white = 0;
    for (int x = left; x <= right && x < image.width; x++) {
      const uint32_t p = image.pixels[(size_t)y * image.width + x];
      white += ((p >> 16) & 255) > 200 && ((p >> 8) & 255) > 200 && (p & 255) > 200;
    }
    rows += white > 0 && white < (right - left) / 2;
  }
  return rows;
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
  ASSERT_TRUE(
      testsupport::spawn(&program, {MAZLO_PROGRAM},
                         {"DISPLAY=" + display.name(), "SUITE_BACKEND=sdl",
                          "SUITE_AUDIO=wav:" + wav, "HOME=" + home, "XDG_CONFIG_HOME=" + config,
                          "XDG_DATA_HOME=" + tmp.file("data"), "ASAN_OPTIONS=detect_leaks=0"},
                         tmp.path(), tmp.file("mazlo.log")));
  auto log = [&] { return runOutput("cat " + shellQuote(tmp.file("mazlo.log"))); };
  // The first visible window whose title matches, waited for at most 30 s.
  auto windowNamed = [&](const std::string& pattern) {
    const std::string search = "xdotool search --sync --onlyvisible --name " + shellQuote(pattern) +
                               " 2>/dev/null | head -n 1";
    std::string id = runOutput(
        display.command("timeout 30 sh -c " + shellQuote("until found=$(" + search +
                                                         ") && [ -n \"$found\" ]; do :; done; "
                                                         "echo \"$found\"")));
    if (!id.empty()) id.pop_back();
    return id;
  };

  // Screenshots until one passes, for at most 30 s.
  const std::string ppm = tmp.file("screen.ppm");
  auto shotUntil = [&](testsupport::Image* image, const std::function<bool()>& ready) {
    return testsupport::waitUntil(30, [&] {
      return testsupport::run(
                 display.command("import -window root " + shellQuote(ppm) + " 2>/dev/null")) == 0 &&
             testsupport::readPnm(ppm, *image) && ready();
    });
  };
  // The advice (an untitled alert) takes Enter for its default button,
  // "Don't Tell Me Again"; the main screen follows.
  testsupport::Image advice, menu;
  ASSERT_TRUE(shotUntil(&advice,
                        [&] {
                          int panel = 0;
                          for (uint32_t p : advice.pixels) {
                            const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
                            panel += r == g && g == b && r > 200 && r < 235;
                          }
                          return panel > 5000;
                        }))
      << "no advice about the screen; output:\n"
      << log();
  testsupport::run("convert " + shellQuote(ppm) + " " +
                   shellQuote(testsupport::besideProgram("maze_xvfb_0_advice.png")));
  // The untitled window smaller than the screen, empty when there is none.
  auto findAlert = [&] {
    std::string found = runOutput(display.command(
        "sh -c " +
        shellQuote("for w in $(xdotool search --onlyvisible --name '^$' 2>/dev/null); do "
                   "eval $(xdotool getwindowgeometry --shell $w 2>/dev/null); "
                   "[ \"$WIDTH\" -lt 1024 ] && echo $w; done | head -n 1")));
    if (!found.empty()) found.pop_back();
    return found;
  };
  std::string alert = findAlert();
  ASSERT_FALSE(alert.empty()) << "no alert window; output:\n" << log();
  // Enter until the alert has gone, looking it up again after each: a
  // window found while the program settles may be gone before the key.
  ASSERT_TRUE(testsupport::waitUntil(
      60,
      [&] {
        testsupport::run(
            display.command("xdotool windowfocus --sync " + alert + " key Return 2>/dev/null"));
        testsupport::waitUntil(3, [&] { return (alert = findAlert()).empty(); });
        return alert.empty();
      },
      std::chrono::milliseconds(0)))
      << "awaited the alert's end after Return for 60 s; window " << alert << " stays; output:\n"
      << log();
  std::string id = windowNamed("^Mazlo Deluxe$");
  ASSERT_FALSE(id.empty()) << "no main screen; output:\n" << log();
  // The music bar under the buttons (the window's image is 800 x 600 at
  // 50, 50 below a menu bar): "Music:", the name and the time in white.
  ASSERT_TRUE(shotUntil(&menu, [&] { return WhiteTextRows(menu, 250, 600, 850, 700) >= 5; }))
      << "no white text in the music bar; output:\n"
      << log();
  testsupport::run("convert " + shellQuote(ppm) + " " +
                   shellQuote(testsupport::besideProgram("maze_xvfb_1_main_screen.png")));
  EXPECT_EQ(YellowPixels(menu), 0) << "no game before the player starts one";

  // Enter starts a game.
  testsupport::run(display.command("xdotool windowfocus --sync " + id + " key Return"));
  ASSERT_FALSE(windowNamed("^Mazlo Deluxe @ Level 1").empty()) << "no game; output:\n" << log();
  testsupport::Image ready, playing;
  ASSERT_TRUE(shotUntil(&ready, [&] { return BluePixels(ready) > 2000; }))
      << "the maze did not show; output:\n"
      << log();
  testsupport::run("convert " + shellQuote(ppm) + " " +
                   shellQuote(testsupport::besideProgram("maze_xvfb_2_get_ready.png")));

  // A direction key starts play: the title goes, the player stays.
  testsupport::run(display.command("xdotool windowfocus --sync " + id + " key Left"));
  const int withTitle = YellowPixels(ready);
  ASSERT_TRUE(shotUntil(&playing,
                        [&] {
                          const int yellow = YellowPixels(playing);
                          return yellow > 100 && yellow < withTitle - 300;
                        }))
      << "the title stayed; output:\n"
      << log();
  testsupport::run("convert " + shellQuote(ppm) + " " +
                   shellQuote(testsupport::besideProgram("maze_xvfb_3_playing.png")));

  testsupport::run(display.command("xdotool key --window " + id + " alt+q"));
  ASSERT_TRUE(program.waitExit(30)) << "the game did not quit; output:\n" << log();
  struct stat st;
  EXPECT_EQ(stat((config + "/Mazlo Data").c_str(), &st), 0) << "preferences written at quit";
  EXPECT_EQ(st.st_size, 1632);
  const std::string flags =
      runOutput("od -A n -t u1 -j 1588 -N 1 " + shellQuote(config + "/Mazlo Data"));
  EXPECT_EQ(std::atoi(flags.c_str()) & 1, 1) << "the advice declined is remembered";
  ASSERT_EQ(stat(wav.c_str(), &st), 0) << "the music went to the WAV sink";
  EXPECT_GT(st.st_size, 44);
}

// The main screen's window is as wide as the game image of the layout the
// screen's width chose; the advice is declined beforehand so the window
// comes at once.
TEST(MazeOnXvfb, TheLayoutFollowsTheScreensWidthInPixels) {
  REQUIRE_TOOL("/usr/bin/Xvfb", "xvfb");
  REQUIRE_TOOL("xdotool", "xdotool");
  const struct {
    int screenWidth;
    int windowWidth;
  } cases[] = {{800, 640}, {801, 800}};
  for (const auto& c : cases) {
    SCOPED_TRACE("a screen " + std::to_string(c.screenWidth) + " pixels wide");
    testsupport::TempDir tmp;
    const std::string home = tmp.file("home"), config = tmp.file("config");
    mkdir(home.c_str(), 0755);
    mkdir(config.c_str(), 0755);
    GamePrefs prefs;
    DefaultPrefs(&prefs);
    prefs.flags |= 1;
    ASSERT_TRUE(WritePrefs((config + "/" + kPrefsFileName).c_str(), prefs));
    testsupport::VirtualDisplay display;
    std::string error;
    ASSERT_TRUE(display.start(tmp.path(), &error, c.screenWidth, 600)) << error;
    testsupport::Child program;
    ASSERT_TRUE(testsupport::spawn(
        &program, {MAZLO_PROGRAM},
        {"DISPLAY=" + display.name(), "SUITE_BACKEND=sdl", "SUITE_AUDIO=wav:" + tmp.file("m.wav"),
         "HOME=" + home, "XDG_CONFIG_HOME=" + config, "XDG_DATA_HOME=" + tmp.file("data"),
         "ASAN_OPTIONS=detect_leaks=0"},
        tmp.path(), tmp.file("mazlo.log")));
    testsupport::XWindow window;
    ASSERT_TRUE(display.findWindow("^Mazlo Deluxe$", 30, &window))
        << "no main screen within 30 s; output:\n"
        << runOutput("cat " + shellQuote(tmp.file("mazlo.log")));
    EXPECT_EQ(window.width, c.windowWidth);
    testsupport::run(display.command("xdotool key --window " + window.id + " alt+q"));
    EXPECT_TRUE(program.waitExit(30)) << "the game did not quit";
  }
}

}  // namespace
