// The Run program live on a virtual display: started with the sdl backend
// in a storage sandbox holding its saved command and with files named on
// its command line, it says it got started and got the files, shows its
// window while listed among the running programs, and Return typed with
// xdotool runs the command once per file and ends the program. The add-on
// Dashlet started as a program shows its one alert until Escape, then
// ends well.
#include "runwindow.h"

#include <PathMap.h>

#include <deadline.h>
#include <peer.h>
#include <tempdir.h>
#include <xdisplay.h>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>
#include <vector>

namespace {

using testsupport::readFile;
using testsupport::run;
using testsupport::shellQuote;

TEST(RunOnXvfb, StartsShowsItsWindowAndReturnRunsTheSavedCommandOncePerNamedFile) {
  REQUIRE_TOOL("/usr/bin/Xvfb", "xvfb");
  REQUIRE_TOOL("xdotool", "xdotool");
  testsupport::TempDir tmp;
  const std::string root = tmp.file("root"), marker = tmp.file("ran");
  ASSERT_EQ(0, run("mkdir -p " + shellQuote(root + "/home") + " " + shellQuote(tmp.file("run"))));
  {
    platform::ScopedStorageSandbox sandbox{root};
    ASSERT_TRUE(run::SaveSettings(("printf '%s\\n' $FILE >> " + shellQuote(marker)).c_str(),
                                  BPoint(40, 40)));
  }
  // Two files, and a name that is no file (told and left out).
  const std::string first = tmp.file("a b"), second = tmp.file("c'd");
  ASSERT_EQ(0, run("touch " + shellQuote(first) + " " + shellQuote(second)));

  testsupport::VirtualDisplay display;
  std::string error;
  ASSERT_TRUE(display.start(tmp.path(), &error)) << error;
  testsupport::Child program;
  const std::string logFile = tmp.file("run.log");
  ASSERT_TRUE(testsupport::spawn(
      &program, {RUN_PROGRAM, first, tmp.file("missing"), second},
      {"DISPLAY=" + display.name(), "SUITE_BACKEND=sdl", "SUITE_STORAGE_SANDBOX=" + root,
       "XDG_RUNTIME_DIR=" + tmp.file("run"), "ASAN_OPTIONS=detect_leaks=0"},
      tmp.path(), logFile));
  auto log = [&] { return readFile(logFile); };
  ASSERT_TRUE(
      testsupport::waitUntil(30, [&] { return log().find("got started\n") != std::string::npos; }))
      << "awaited \"got started\" for 30 s; output:\n"
      << log();
  EXPECT_TRUE(
      testsupport::waitUntil(30, [&] { return log().find("got refs\n") != std::string::npos; }))
      << "awaited \"got refs\" for 30 s; output:\n"
      << log();
  // Only the missing name is told.
  const std::string told = log(), missing = "Run: no such file: ";
  EXPECT_NE(std::string::npos, told.find(missing + tmp.file("missing") + "\n")) << told;
  EXPECT_EQ(told.find(missing), told.rfind(missing)) << told;
  testsupport::XWindow window;
  ASSERT_TRUE(display.findWindow("^Run$", 30, &window)) << "no Run window; output:\n" << log();
  // Running, it is listed among the running programs until it ends (its
  // registry entry is named by its process id).
  const std::string entry =
      readFile(tmp.file("run") + "/suite-apps/" + std::to_string(program.pid));
  EXPECT_NE(std::string::npos, entry.find(std::string("\n") + run::kAppSig + "\n"))
      << "not listed while its window shows: \"" << entry << "\"; output:\n"
      << log();

  // Return to the window until the program ends: a window not yet taking
  // keys may let the first go unheard.
  const bool ended = testsupport::waitUntil(
      60,
      [&] {
        run(display.command("xdotool windowfocus --sync " + window.id + " key Return 2>/dev/null"));
        return program.waitExit(3);
      },
      std::chrono::milliseconds(0));
  ASSERT_TRUE(ended) << "awaited the program's end after Return for 60 s; output:\n" << log();
  ASSERT_TRUE(WIFEXITED(program.status)) << log();
  EXPECT_EQ(0, WEXITSTATUS(program.status)) << log();
  // The shells it started may finish after it, in either order.
  const std::string inOrder = first + "\n" + second + "\n", reversed = second + "\n" + first + "\n";
  EXPECT_TRUE(testsupport::waitUntil(30,
                                     [&] {
                                       const std::string ran = readFile(marker);
                                       return ran == inOrder || ran == reversed;
                                     }))
      << "awaited the saved command's file for 30 s; output:\n"
      << log();
}

TEST(DashletOnXvfb, StartedAsAProgramItShowsItsAlertUntilEscapeAndEndsWell) {
  REQUIRE_TOOL("/usr/bin/Xvfb", "xvfb");
  REQUIRE_TOOL("xdotool", "xdotool");
  testsupport::TempDir tmp;
  const std::string root = tmp.file("root");
  ASSERT_EQ(0, run("mkdir -p " + shellQuote(root + "/home") + " " + shellQuote(tmp.file("run"))));
  testsupport::VirtualDisplay display;
  std::string error;
  ASSERT_TRUE(display.start(tmp.path(), &error)) << error;
  testsupport::Child program;
  const std::string logFile = tmp.file("dashlet.log");
  std::vector<std::string> env = {
      "DISPLAY=" + display.name(), "SUITE_BACKEND=sdl", "SUITE_STORAGE_SANDBOX=" + root,
      "XDG_RUNTIME_DIR=" + tmp.file("run"), "ASAN_OPTIONS=detect_leaks=0"};
#ifdef DASHLET_PRELOAD
  // The sanitizers' runtime lives in the programs that load add-ons.
  env.push_back("LD_PRELOAD=" DASHLET_PRELOAD);
#endif
  ASSERT_TRUE(testsupport::spawn(&program, {DASHLET_PROGRAM}, env, tmp.path(), logFile));
  auto log = [&] { return readFile(logFile); };

  // Its one window, the alert, found by the program's process.
  const std::string search = display.command("xdotool search --onlyvisible --pid " +
                                             std::to_string(program.pid) + " 2>/dev/null");
  std::string alert;
  ASSERT_TRUE(testsupport::waitUntil(30, [&] {
    alert = testsupport::runOutput(search);
    return !alert.empty() || !program.running();
  }));
  ASSERT_FALSE(alert.empty()) << "no window in 30 s; output:\n" << log();
  alert = alert.substr(0, alert.find('\n'));
  EXPECT_TRUE(program.running()) << "it waits for its alert";

  // Escape until the program ends: a window not yet taking keys may let
  // the first go unheard.
  const bool ended = testsupport::waitUntil(
      60,
      [&] {
        run(display.command("xdotool windowfocus --sync " + alert + " key Escape 2>/dev/null"));
        return program.waitExit(3);
      },
      std::chrono::milliseconds(0));
  ASSERT_TRUE(ended) << "awaited the program's end after Escape for 60 s; output:\n" << log();
  ASSERT_TRUE(WIFEXITED(program.status)) << "signal " << WTERMSIG(program.status) << "; output:\n"
                                         << log();
  EXPECT_EQ(0, WEXITSTATUS(program.status)) << log();
}

// Started as a program with no display to show its alert on (none named,
// or one nobody serves), Dashlet says so on standard error and fails at
// once, rather than waiting on an alert nobody can see or close.
TEST(DashletWithoutADisplay, SaysSoOnStandardErrorAndFails) {
  testsupport::TempDir tmp;
  const std::string root = tmp.file("root");
  ASSERT_EQ(0, run("mkdir -p " + shellQuote(root + "/home") + " " + shellQuote(tmp.file("run"))));
  for (const char* display : {"", ":4093"}) {
    SCOPED_TRACE(std::string("DISPLAY=") + display);
    testsupport::Child program;
    const std::string logFile = tmp.file("dashlet.log");
    unlink(logFile.c_str());
    std::vector<std::string> env = {std::string("DISPLAY=") + display,
                                    "WAYLAND_DISPLAY=",
                                    "SUITE_BACKEND=",
                                    "SUITE_STORAGE_SANDBOX=" + root,
                                    "XDG_RUNTIME_DIR=" + tmp.file("run"),
                                    "ASAN_OPTIONS=detect_leaks=0"};
#ifdef DASHLET_PRELOAD
    env.push_back("LD_PRELOAD=" DASHLET_PRELOAD);
#endif
    ASSERT_TRUE(testsupport::spawn(&program, {DASHLET_PROGRAM}, env, tmp.path(), logFile));
    ASSERT_TRUE(program.waitExit(30)) << "still waiting after 30 s; output:\n" << readFile(logFile);
    const std::string log = readFile(logFile);
    ASSERT_TRUE(WIFEXITED(program.status)) << "signal " << WTERMSIG(program.status) << "\n" << log;
    EXPECT_EQ(1, WEXITSTATUS(program.status)) << log;
    EXPECT_NE(std::string::npos,
              log.find("Dashlet: no display to show this on:\nDashlet:\nI am a "))
        << log;
  }
}

}  // namespace
