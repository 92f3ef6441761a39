// The program on a real display: Zubrant started with the sdl backend on a
// virtual X server in a sandbox home, on a folder given on its command
// line, shows its two panes; xdotool opens File and clicks Quit, and the
// program ends having written its settings with the folders it showed. A
// screenshot of each stage is left beside the test program
// (zubrant_xvfb_*.png).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "peer.h"
#include "tempdir.h"
#include "xdisplay.h"
#include "zubrant_screen.h"

namespace {

using testsupport::besideProgram;
using testsupport::run;
using testsupport::runOutput;
using testsupport::shellQuote;

TEST(ZubrantOnXvfb, StartsOnTheGivenFolderAndQuitsFromTheMenuSavingItsPanes) {
  REQUIRE_TOOL("Xvfb", "xvfb");
  REQUIRE_TOOL("xdotool", "xdotool");
  REQUIRE_TOOL("import", "imagemagick");
  testsupport::TempDir tmp;
  std::string home = tmp.file("home"), config = tmp.file("config");
  mkdir(home.c_str(), 0755);
  mkdir((home + "/docs").c_str(), 0755);
  mkdir(config.c_str(), 0755);
  ASSERT_TRUE(testsupport::writeFile(home + "/hello.txt", "hi\n"));

  testsupport::VirtualDisplay xvfb;
  std::string error;
  ASSERT_TRUE(xvfb.start(tmp.path(), &error)) << error;
  const std::string display = xvfb.name();
  std::string x = "DISPLAY=" + display + " ";

  testsupport::Child program;
  ASSERT_TRUE(testsupport::spawn(&program, {ZUBRANT, home + "/docs"},
                                 {"DISPLAY=" + display, "SUITE_BACKEND=sdl", "HOME=" + home,
                                  "XDG_CONFIG_HOME=" + config, "XDG_DATA_HOME=" + tmp.file("data")},
                                 tmp.path(), tmp.file("zubrant.log")));
  // The window as it is now: the program's start-up may replace the one a
  // search found first.
  testsupport::XWindow main;
  ASSERT_TRUE(xvfb.findWindow(zubranttest::kMainWindow, 30, &main)) << "no window";
  std::string shot1 = besideProgram("zubrant_xvfb_01_started.png");
  ASSERT_EQ(run(x + "import -window root " + shellQuote(shot1)), 0);

  // File > Quit, as a person clicks them.
  const std::string shot2 = besideProgram("zubrant_xvfb_02_file_menu.png");
  ASSERT_EQ(zubranttest::quitFromFileMenu(
                xvfb, &program, [&] { run(x + "import -window root " + shellQuote(shot2)); }),
            "");

  // The first pane showed the folder of the command line, the second home.
  std::string pref = config + "/Zubrant/Zubrant.pref";
  EXPECT_EQ(
      runOutput((testsupport::python3() + " ") + PREFREAD + " " + pref + " NumPanes Pane0 Pane1"),
      "NumPanes=2\nPane0=" + home + "/docs\nPane1=" + home + "\n");
}

}  // namespace
