// The restart tools live, in a sandbox on a virtual display: Sorvix's
// "System Services" window shows every service not running, then running
// once `sorvixcmd -reset system` has sourced the demo boot script (which
// starts stand-in services in the sandbox), then the media server not
// running after `sorvixcmd -kill media`; "System Info" opens too, and File
// > "Quit" ends the program.
// Screenshots are left beside the test program (sorvix_xvfb_*.png).
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "deadline.h"
#include "peer.h"
#include "pnm.h"
#include "tempdir.h"
#include "xdisplay.h"

namespace {

using testsupport::run;
using testsupport::runOutput;
using testsupport::shellQuote;

struct Colours {
  int blue = 0;  // "Running"
  int red = 0;   // "Not running"
};
Colours Count(const testsupport::Image& image) {
  Colours colours;
  for (uint32_t p : image.pixels) {
    const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
    colours.blue += b > 180 && r < 90 && g < 90;
    colours.red += r > 180 && g < 90 && b < 90;
  }
  return colours;
}

class SorvixOnXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    fRoot = fTmp.file("root");
    fRun = fTmp.file("run");
    mkdir(fRoot.c_str(), 0755);
    mkdir(fRun.c_str(), 0700);
    fEnv = {"SUITE_STORAGE_SANDBOX=" + fRoot, "XDG_RUNTIME_DIR=" + fRun,
            "SUITE_FILE_BROWSER=no-such-file-browser", "ASAN_OPTIONS=detect_leaks=0"};
  }

  // Stand-in services left running (the tools end them; this is the net
  // for a failed test): each entry of the sandbox registry, by its id.
  void TearDown() override {
    const std::string folder = fRun + "/suite-apps";
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    while (struct dirent* entry = readdir(dir)) {
      const pid_t pid = (pid_t)atoi(entry->d_name);
      if (pid > 1) kill(pid, SIGTERM);
    }
    closedir(dir);
  }

  // A shell command with the sandbox's environment.
  std::string WithEnv(const std::string& command) const {
    std::string line;
    for (const std::string& variable : fEnv) line += shellQuote(variable) + " ";
    return "env " + line + command;
  }

  // Starts a virtual display and Sorvix on it; its output goes to a log.
  void StartSorvix() {
    std::string error;
    ASSERT_TRUE(fDisplay.start(fTmp.path(), &error)) << error;
    std::vector<std::string> env = fEnv;
    env.push_back("DISPLAY=" + fDisplay.name());
    env.push_back("SUITE_BACKEND=sdl");
    fLogFile = fTmp.file("sorvix.log");
    ASSERT_TRUE(testsupport::spawn(&fSorvix, {SORVIX_PROGRAM}, env, fTmp.path(), fLogFile));
  }
  std::string Log() const { return testsupport::readFile(fLogFile); }
  // The id of the shown window of that title, waited for at most
  // `seconds`; empty when none showed.
  std::string Window(const std::string& title, int seconds = 30) {
    const std::string search = "xdotool search --sync --onlyvisible --name " +
                               shellQuote("^" + title + "$") + " 2>/dev/null | head -n 1";
    std::string id = runOutput(
        fDisplay.command("timeout " + std::to_string(seconds) + " sh -c " +
                         shellQuote("until found=$(" + search +
                                    ") && [ -n \"$found\" ]; do :; done; echo \"$found\"")));
    if (!id.empty()) id.pop_back();
    return id;
  }

  testsupport::TempDir fTmp;
  std::string fRoot, fRun;
  std::vector<std::string> fEnv;
  testsupport::VirtualDisplay fDisplay;
  testsupport::Child fSorvix;
  std::string fLogFile;
};

TEST_F(SorvixOnXvfb, SystemServicesFollowsTheDemoServicesAsTheyStartAndQuit) {
  REQUIRE_TOOL("/usr/bin/Xvfb", "xvfb");
  REQUIRE_TOOL("xdotool", "xdotool");
  REQUIRE_TOOL("import", "imagemagick");
  ASSERT_EQ(run(shellQuote(std::string(DEMO_FOLDER) + "/install-demo") + " " +
                shellQuote(fRoot + "/home/.local/share/suite/launchers") + " " +
                shellQuote(DUMMY_SERVER_PROGRAM)),
            0);
  StartSorvix();
  if (HasFatalFailure()) return;
  const std::string main = Window("Sorvix 2.0");
  ASSERT_FALSE(main.empty()) << "no main window; output:\n" << Log();

  // File > an item, chosen again until the window it opens shows: a click
  // while the menu is still opening may be lost.
  auto choose = [&](int itemY, const std::string& title) {
    std::string opened;
    testsupport::waitUntil(
        60,
        [&] {
          run(fDisplay.command("xdotool windowfocus --sync " + main + " mousemove --window " +
                               main + " 14 9 click 1"));
          run(fDisplay.command("xdotool mousemove --window " + main + " 40 " +
                               std::to_string(itemY) + " click 1"));
          opened = Window(title, 6);
          return !opened.empty();
        },
        std::chrono::milliseconds(0));
    return opened;
  };
  // "System Services..." is the first item.
  const std::string services = choose(28, "System Services");
  ASSERT_FALSE(services.empty()) << "no System Services window; output:\n" << Log();

  const std::string ppm = fTmp.file("screen.ppm");
  auto shotUntil = [&](testsupport::Image* image, const std::function<bool(Colours)>& ready,
                       const char* png) {
    const bool done = testsupport::waitUntil(30, [&] {
      return run(fDisplay.command("import -window " + services + " " + shellQuote(ppm) +
                                  " 2>/dev/null")) == 0 &&
             testsupport::readPnm(ppm, *image) && ready(Count(*image));
    });
    run("convert " + shellQuote(ppm) + " " + shellQuote(testsupport::besideProgram(png)));
    if (!done) {
      const Colours seen = Count(*image);
      ADD_FAILURE() << "awaited the services window's rows for 30 s; the last picture (" << png
                    << ") had " << seen.red << " red and " << seen.blue << " blue pixels";
    }
    return done;
  };
  testsupport::Image image;
  Colours none;
  ASSERT_TRUE(shotUntil(
      &image,
      [&](Colours c) {
        none = c;
        return c.red > 0 && c.blue == 0;
      },
      "sorvix_xvfb_1_nothing_running.png"))
      << "expected every service not running; output:\n"
      << Log();

  // The demo boot script starts every stand-in; the window follows.
  run(WithEnv(shellQuote(SORVIXCMD_PROGRAM) + " -reset system"));
  ASSERT_TRUE(shotUntil(
      &image, [](Colours c) { return c.blue > 0 && c.red == 0; }, "sorvix_xvfb_2_all_running.png"))
      << "expected every service running; output:\n"
      << Log();

  // One service ends: its row turns back.
  run(WithEnv(shellQuote(SORVIXCMD_PROGRAM) + " -kill media"));
  ASSERT_TRUE(shotUntil(
      &image, [&](Colours c) { return c.red > 0 && c.red < none.red / 4 && c.blue > 0; },
      "sorvix_xvfb_3_media_stopped.png"))
      << "expected the media server alone not running; output:\n"
      << Log();

  // File > "System Info..." (the second item), shown over the others, then
  // closed with its button so that it hides nothing of the services.
  const std::string info = choose(45, "System Info");
  ASSERT_FALSE(info.empty()) << "no System Info window; output:\n" << Log();
  run(fDisplay.command("import -window root " + shellQuote(ppm)));
  run("convert " + shellQuote(ppm) + " " +
      shellQuote(testsupport::besideProgram("sorvix_xvfb_4_system_info.png")));
  // Clicked again, on the window looked up anew, until it has gone.
  std::string open = info;
  EXPECT_TRUE(testsupport::waitUntil(
      60,
      [&] {
        run(fDisplay.command("xdotool mousemove --window " + open +
                             " 165 240 click 1 2>/dev/null"));
        run(fDisplay.command("timeout 3 sh -c " +
                             shellQuote("while xdotool search --onlyvisible --name "
                                        "'^System Info$' >/dev/null 2>&1; do :; done")));
        open = runOutput(fDisplay.command(
            "xdotool search --onlyvisible --name '^System Info$' 2>/dev/null | head -n 1"));
        if (!open.empty()) open.pop_back();
        return open.empty();
      },
      std::chrono::milliseconds(0)))
      << "awaited the System Info window's end after its button for 60 s; window " << open
      << " stays; output:\n"
      << Log();

  // The tools end every stand-in they know.
  run(WithEnv(shellQuote(SORVIXCMD_PROGRAM) + " -kill tracker -kill deskbar -kill all"));
  ASSERT_TRUE(shotUntil(
      &image, [](Colours c) { return c.red > 0 && c.blue == 0; }, "sorvix_xvfb_5_all_stopped.png"))
      << "expected every service stopped; output:\n"
      << Log();

  // File > "About Sorvix..." opens the About window.
  EXPECT_FALSE(choose(121, "About").empty()) << "no About window; output:\n" << Log();

  // File > "Quit" (the last item) ends the program, chosen again while it
  // runs: a click while the menu is still opening may be lost.
  EXPECT_TRUE(testsupport::waitUntil(
      60,
      [&] {
        run(fDisplay.command("xdotool windowfocus --sync " + main + " mousemove --window " + main +
                             " 14 9 click 1 mousemove --window " + main + " 40 147 click 1"));
        return fSorvix.waitExit(3);
      },
      std::chrono::milliseconds(0)))
      << "the program still runs 60 s after File > Quit; output:\n"
      << Log();
  EXPECT_TRUE(WIFEXITED(fSorvix.status) && WEXITSTATUS(fSorvix.status) == 0) << fSorvix.status;
}

TEST_F(SorvixOnXvfb, InstantShutdownEndsTheProgramOnceConfirmed) {
  REQUIRE_TOOL("/usr/bin/Xvfb", "xvfb");
  REQUIRE_TOOL("xdotool", "xdotool");
  StartSorvix();
  if (HasFatalFailure()) return;
  const std::string main = Window("Sorvix 2.0");
  ASSERT_FALSE(main.empty()) << "no main window; output:\n" << Log();
  // File > "Instant shutdown" (the third item), then the alert's "Ok",
  // each again until it took: a click while a window opens may be lost.
  std::string alert;
  ASSERT_TRUE(testsupport::waitUntil(
      60,
      [&] {
        run(fDisplay.command("xdotool windowfocus --sync " + main + " mousemove --window " + main +
                             " 14 9 click 1 mousemove --window " + main + " 40 75 click 1"));
        return !(alert = Window("ShutdownAlert", 6)).empty();
      },
      std::chrono::milliseconds(0)))
      << "no shutdown alert; output:\n"
      << Log();
  EXPECT_TRUE(testsupport::waitUntil(
      60,
      [&] {
        run(fDisplay.command("xdotool mousemove --window " + alert + " 208 137 click 1"));
        return fSorvix.waitExit(3);
      },
      std::chrono::milliseconds(0)))
      << "the program still runs 60 s after the shutdown's Ok; output:\n"
      << Log();
}

}  // namespace
