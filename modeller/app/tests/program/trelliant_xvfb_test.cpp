// The program on a real display: Trelliant started with the sdl backend on
// a virtual X server, from a fresh installation folder, shows its main
// window with its menu bar, and is driven with xdotool through the steps a
// headless run of the same program in this process takes: Objects > Base
// Objects > Box, Edit > Move ... by (5, 0, 0), File > Save as..., File >
// New, File > Load..., another move, Undo, File > Quit. The screen shows
// the box after Box, Load and Undo, and the document saved on the display
// is byte for byte the one the headless run saved. A screenshot of each
// stage is left beside the test program (trelliant_xvfb_*.png), and the
// headless run's pictures with them (trelliant_headless_*.png).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "peer.h"
#include "pnm.h"
#include "programtest.h"
#include "tempdir.h"
#include "xdisplay.h"
#include "xwindows.h"

namespace {

using testsupport::runOutput;

using testsupport::Child;
using testsupport::spawn;

using xwindows::Geometry;

// The distinct colours of the window's area of a screenshot.
std::set<uint32_t> coloursIn(const testsupport::Image &shot, const Geometry &g) {
  std::set<uint32_t> colours;
  for (int y = g.y; y < g.y + g.height && y < shot.height; y++)
    for (int x = g.x; x < g.x + g.width && x < shot.width; x++)
      if (x >= 0 && y >= 0) colours.insert(shot.at(x, y));
  return colours;
}

// The round trip's steps, each followed by the stage it ends; File > Quit
// comes after them.
struct Step {
  void (*run)(BWindow *main);
  const char *stage;
};
const Step roundTrip[] = {
    {programtest::addBox, "box"},
    {programtest::moveByFive, "moved"},
    {[](BWindow *main) { programtest::saveAs(main, "moved"); }, "saved"},
    {programtest::newDocument, "new"},
    {programtest::loadProposed, "loaded"},
    {programtest::moveByFive, "moved_again"},
    {programtest::undo, "undone"},
};

// What the fourth view shows at the end of a stage against what it showed
// at the end of another ("start": before the first step): the box shows
// after Box, Load and Undo, moves with the moves, and goes with New.
struct ViewCheck {
  const char *stage, *against;
  bool same;
};
const ViewCheck viewChecks[] = {
    {"box", "start", false},   {"moved", "box", false},          {"moved", "start", false},  {"new", "start", true},
    {"loaded", "moved", true}, {"moved_again", "loaded", false}, {"undone", "loaded", true},
};

// The headless run of the round trip on the real mainApp in this process,
// its actions recorded into `actions`; the document it saved, empty when a
// step failed.
std::string headlessRoundTrip(std::vector<programtest::Action> *actions) {
  programtest::ProgramRun run(programtest::shippedSettings());
  if (!run.window) return "";
  programtest::Steps steps("trelliant_headless");
  for (const Step &step : roundTrip) {
    step.run(run.window);
    if (::testing::Test::HasFatalFailure()) return "";
    programtest::stage(run.window, step.stage);
  }
  programtest::quit(run.window);
  if (run.program.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the headless run did not quit";
    return "";
  }
  EXPECT_EQ(run.program.get(), 0);
  *actions = steps.actions;
  // The program works in its installation folder, where the selector starts.
  return testsupport::readFile(run.install.file("moved.3de"));
}

}  // namespace

TEST(TrelliantOnX, GoesThroughTheHeadlessRunsStepsAndSavesTheSameDocument) {
  REQUIRE_TOOL("/usr/bin/Xvfb", "xvfb");
  REQUIRE_TOOL("xdotool", "xdotool");

  std::vector<programtest::Action> actions;
  const std::string reference = headlessRoundTrip(&actions);
  ASSERT_FALSE(reference.empty()) << "the headless run saved no document";

  testsupport::TempDir dir, install;
  ASSERT_EQ(mkdir(install.file("rc").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(install.file("scripts").c_str(), 0755), 0);
  ASSERT_TRUE(testsupport::writeFile(install.file("rc/modeler.rc"), programtest::shippedSettings()));
  testsupport::VirtualDisplay xvfb;
  std::string error;
  ASSERT_TRUE(xvfb.start(dir.path(), &error)) << error;
  const std::string display = xvfb.name();
  // What a failure says of the display's windows, bounded in time.
  std::string x = "DISPLAY=" + display + " timeout 20 ";

  // The sanitizer build would report the display libraries' own leftovers
  // at exit; the program's leaks are the allocator's report's business.
  // Developer mode as in the headless run.
  const char *asan = getenv("ASAN_OPTIONS");
  std::string asanOptions = std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0";
  Child program;
  ASSERT_TRUE(
      spawn(&program, {TRELLIANT_PROGRAM},
            {"DISPLAY=" + display, "SUITE_BACKEND=sdl", "TRELLIANT_DIR=" + install.path(), "ZKDEV=TRUE", asanOptions},
            dir.path(), dir.file("trelliant.log")));
  auto log = [&] { return testsupport::readFile(dir.file("trelliant.log")); };

  xwindows::Screen screen(display);
  ASSERT_TRUE(screen.connected()) << "no connection to the display " << display;
  // A visible window by its title, waited for at most 20 s: its id and
  // place; id 0 when none appeared.
  auto windowNamed = [&](const std::string &title, Geometry *g) {
    long id = 0;
    return xwindows::windowNamed(screen, title, 20, g, &id) ? id : 0L;
  };
  Geometry g;
  ASSERT_NE(windowNamed("Trelliant", &g), 0)
      << "no Trelliant window appeared (the program " << (program.running() ? "runs" : "ended") << ", status "
      << program.status << "); windows on the display:\n"
      << runOutput(x + "xwininfo -root -tree 2>&1") << "program output:\n"
      << log();
  EXPECT_EQ(g.width, 782);  // 780 x 560 inside, the view's inclusive frame
  EXPECT_EQ(g.height, 562);

  auto shotOf = [&](testsupport::Image &into) { return screen.shoot(into); };
  // Shots until `ready` holds of one, for at most 20 s; false if none did.
  auto awaitShot = [&](testsupport::Image &image, const std::function<bool()> &ready) {
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         std::chrono::steady_clock::now() < end;)
      if (shotOf(image) && ready()) return true;
    return false;
  };

  // Shots of the whole screen until the window's area shows the main
  // window: the light grey window colour, white fields and more.
  testsupport::Image image;
  std::set<uint32_t> colours;
  awaitShot(image, [&] {
    colours = coloursIn(image, g);
    return colours.count(0xCCCCCC) && colours.count(0xFFFFFF) && colours.size() >= 3;
  });
  EXPECT_TRUE(colours.count(0xCCCCCC)) << "the window's grey is not on the screen";
  EXPECT_TRUE(colours.count(0xFFFFFF)) << "the white fields are not on the screen";
  EXPECT_GE(colours.size(), 3u) << "the window is blank";
  xwindows::keepPng(image, g, testsupport::besideProgram("trelliant_xvfb.png"));

  // The toolkit's line height L, read off the shot: the quick-button bar's
  // frame begins at y = L + 14. The menu titles are the runs of dark
  // (smoothed black) text in the menu bar.
  int L = 0;
  for (int y = 20; y < 60 && !L; y++)
    if (image.at(g.x + 8, g.y + y) == 0x000000) L = y - 14;
  ASSERT_GT(L, 3) << "the quick-button bar is not where it belongs";
  int titles = 0;
  for (int px = 0, gap = 99; px < g.width; px++) {
    bool ink = false;
    for (int py = 3; py < L + 6 && !ink; py++) ink = (image.at(g.x + px, g.y + py) & 0xFF) < 0x80;
    titles += ink && gap > 9;
    gap = ink ? 0 : gap + 1;
  }
  EXPECT_EQ(titles, 11) << "the menu bar does not show eleven titles";

  // The inside of the fourth view, lower right, below its title and right
  // of its axes (both with letters), of a window's pixels.
  const Geometry main = g;
  int Y0 = L + 48, V = (560 - Y0 - (L + 2) - 10) / 2, B = (625 - 82 - 10 - 5) / 2;
  int vx = 82 + B + 5, vy = Y0 + V + 5;
  auto fourthView = [&](const std::function<uint32_t(int, int)> &pixel) {
    std::vector<uint32_t> pixels;
    for (int py = vy + 25; py < vy + V - 20; py++)
      for (int px = vx + 60; px < vx + B - 20; px++) pixels.push_back(pixel(px, py));
    return pixels;
  };
  auto onScreen = [&](int px, int py) { return image.at(main.x + px, main.y + py); };
  std::map<std::string, std::vector<uint32_t>> views = {{"start", fourthView(onScreen)}};

  // The recorded actions again, with xdotool: each in the window of that
  // title, at the same point of it. A dialog the steps leave is closed
  // before they go on. The pointer is moved only where it is not: a move
  // that waits for the pointer to move would wait for nothing otherwise.
  // The button's press or release (`then`, none for a move) follows the
  // move in the same run of xdotool.
  int pointerX = -1, pointerY = -1, stages = 0;
  auto pointer = [&](int px, int py, std::vector<std::string> then = {}) {
    std::vector<std::string> arguments;
    if (px != pointerX || py != pointerY) arguments = {"mousemove", "--sync", std::to_string(px), std::to_string(py)};
    arguments.insert(arguments.end(), then.begin(), then.end());
    if (!arguments.empty()) {
      EXPECT_TRUE(xwindows::xdotool(display, arguments)) << "xdotool " << arguments[0] << " failed";
    }
    pointerX = px;
    pointerY = py;
  };
  // Closed: no such window is shown, and the main window is, for at most
  // 20 s.
  auto closed = [&](const std::string &title) {
    Geometry ignored;
    return testsupport::waitUntil(20,
                                  [&] { return !screen.find(title, &ignored) && screen.find("Trelliant", &ignored); });
  };
  // What a drag another follows looks at (see dragWhenSettled).
  auto areaOf = [&](const Geometry &area, std::vector<uint32_t> *pixels) {
    return shotOf(image) && area.y + area.height <= image.height && xwindows::pixelsOf(image, area, pixels);
  };
  auto drag = [&](const Geometry &area, int px, int py) {
    return xwindows::dragWhenSettled([&](std::vector<uint32_t> *pixels) { return areaOf(area, pixels); },
                                     [&] { pointer(px, py); });
  };
  bool held = false;
  std::string previous;
  for (size_t i = 0; i < actions.size(); i++) {
    const programtest::Action &a = actions[i];
    if (!previous.empty() && previous != a.window && previous != "Trelliant") {
      ASSERT_TRUE(closed(previous)) << "\"" << previous << "\" stays open; output:\n" << log();
    }
    previous = a.window;
    ASSERT_NE(windowNamed(a.window, &g), 0) << "no window \"" << a.window << "\"; windows:\n"
                                            << runOutput(x + "xwininfo -root -tree 2>&1") << "output:\n"
                                            << log();
    int px = g.x + (int)a.at.x, py = g.y + (int)a.at.y;
    switch (a.kind) {
      case programtest::Action::Move:
        if (held && i + 1 < actions.size() && actions[i + 1].kind == programtest::Action::Move &&
            actions[i + 1].window == a.window) {
          ASSERT_TRUE(drag(g, px, py)) << "the drag to " << a.at.x << ", " << a.at.y << " in \"" << a.window
                                       << "\" changed nothing; output:\n"
                                       << log();
        } else {
          pointer(px, py);
        }
        break;
      case programtest::Action::Down:
      case programtest::Action::Up:
        held = a.kind == programtest::Action::Down;
        pointer(px, py, {held ? "mousedown" : "mouseup", "1"});
        break;
      case programtest::Action::Text:
        EXPECT_TRUE(xwindows::xdotool(display, {"type", a.text})) << "xdotool did not type " << a.text;
        break;
      case programtest::Action::Key: {
        // A run of the same key in one go.
        std::string keys;
        for (const programtest::NamedKey &k : programtest::namedKeys)
          if (k.raw == a.key) keys = k.x;
        ASSERT_FALSE(keys.empty()) << "no X name for the key " << a.key;
        std::vector<std::string> arguments = {"key"};
        for (; i < actions.size() && actions[i].kind == a.kind && actions[i].key == a.key &&
               actions[i].window == a.window;
             i++)
          arguments.push_back(keys);
        i--;
        EXPECT_TRUE(xwindows::xdotool(display, arguments)) << "xdotool did not press " << keys;
        break;
      }
      case programtest::Action::Stage: {
        // The window shows what the headless run's window showed then, but
        // for the letters, which the two backends smooth differently: the
        // shots settle (two in a row alike) with at most 5 % of the pixels
        // different from the headless picture (a dialog that has gone but
        // is not yet painted over differs much more), and the inside of the
        // main window's fourth view, where no letters are, is the same.
        stages++;
        const test_kit::Capture &headless = a.shown;
        std::vector<uint32_t> view, area, before;
        const std::vector<uint32_t> headlessView =
            fourthView([&](int px, int py) { return headless.At(px, py) & 0xFFFFFF; });
        int differing = -1;
        // The window's area of the last shot, after the one before it;
        // false when the shot does not hold the window.
        auto readArea = [&] {
          if (headless.width != g.width || headless.height != g.height || g.x + g.width > image.width ||
              g.y + g.height > image.height)
            return false;
          before.swap(area);
          area.clear();
          differing = 0;
          for (int py = 0; py < g.height; py++)
            for (int px = 0; px < g.width; px++) {
              area.push_back(image.at(g.x + px, g.y + py));
              differing += area.back() != (headless.At(px, py) & 0xFFFFFF);
            }
          view = fourthView(onScreen);
          return true;
        };
        // A first shot at once, so that the next one has one to settle on.
        if (shotOf(image)) readArea();
        bool shows = awaitShot(image, [&] {
          if (!readArea()) return false;
          if (a.window == "Trelliant" && view != headlessView) return false;
          return area == before && differing * 20 <= g.width * g.height;
        });
        EXPECT_TRUE(shows) << "the screen does not settle on what the headless run showed at \"" << a.text
                           << "\": " << differing << " of " << g.width * g.height << " pixels differ";
        for (const ViewCheck &check : viewChecks) {
          if (a.text == check.stage) {
            EXPECT_EQ(view == views[check.against], check.same)
                << "the fourth view at \"" << a.text << "\" against \"" << check.against << "\"";
          }
        }
        views[a.text] = view;
        xwindows::keepPng(image, g, programtest::stagePicture("trelliant_xvfb", stages, a.text));
        break;
      }
    }
  }

  ASSERT_TRUE(program.waitExit(20)) << "the program did not quit; output:\n" << log();
  EXPECT_TRUE(WIFEXITED(program.status) && WEXITSTATUS(program.status) == 0)
      << "status " << program.status << "; output:\n"
      << log();
  // The allocator's report, opened in the folder the program started in.
  programtest::expectACleanMemoryReport(dir.file("mem.dbg"));

  // The document of the display's run is byte for byte the headless one.
  std::string saved = testsupport::readFile(install.file("moved.3de"));
  ASSERT_FALSE(saved.empty()) << "the program on the display saved nothing";
  EXPECT_EQ(saved.size(), reference.size());
  EXPECT_TRUE(saved == reference) << "the documents differ";
}
