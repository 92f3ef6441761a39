// The service monitor looks again only after a program started or quit,
// at the next pulse, and shows each service's icon; the running-time text;
// the about window's pages and feedback address.
#include "SorvixIcons.h"
#include "monitor.h"
#include "services.h"

#include <Bitmap.h>
#include <ClockSource.h>
#include <GraphicsDefs.h>
#include <Message.h>
#include <ProcessTable.h>

#include <TestKit.h>
#include <tempdir.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace sorvix;

// Checks the texts and parsing with tables of cases, and the windows with a virtual clock and a
// fake process table, so that time and program starts are driven by the test. The window tests
// share a rhythm: act, wait until idle, advance the clock, wait again, then read the view's state
// under the window's lock or its pixels. Without the waits, a test would race with the window's
// own thread.
TEST(RunningTime, CountsHoursAndMinutesWithTheRightUnit) {
  // One minute in microseconds. The cases one microsecond short of a boundary show that a begun
  // minute is dropped: 60 * minute - 1 is still 59 minutes.
  const bigtime_t minute = 60000000;
  // Zero takes the plural, and hours run on past a day: 25 * 60 + 7 minutes stay 25 hours and 7
  // minutes.
  const struct {
    bigtime_t since;
    const char* text;
  } cases[] = {
      {0, "0 minutes"},
      {minute, "1 minute"},
      {59 * minute, "59 minutes"},
      {60 * minute - 1, "59 minutes"},
      {60 * minute, "1 hour and 0 minutes"},
      {61 * minute - 1, "1 hour and 0 minutes"},
      {61 * minute, "1 hour and 1 minute"},
      {90 * minute, "1 hour and 30 minutes"},
      {121 * minute, "2 hours and 1 minute"},
      {(25 * 60 + 7) * minute, "25 hours and 7 minutes"},
  };
  for (const auto& c : cases) EXPECT_EQ(RunningTimeText(c.since), c.text) << c.since;
}

namespace {

class MonitorTest : public ::testing::Test {
 protected:
  // Starting the program marks view for a look again, which the next pulse,
  // a second on, takes; the window is then saved as a picture beside the
  // test program.
  void ExpectRefreshAtTheNextPulse(BWindow* window, WatchedView* view, const char* signature,
                                   const char* picture) {
    fTable.Start(signature);
    // Lets the notice reach the view before the flag is read. The clock has not moved since the
    // start, so the flag should still be set.
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    window->Lock();
    EXPECT_TRUE(view->Refresh());
    window->Unlock();
    // One second, the pulse period of a watching window.
    fClock.Advance(1000000);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    window->Lock();
    EXPECT_FALSE(view->Refresh());
    window->Unlock();
    const std::string png = testsupport::besideProgram(picture);
    EXPECT_EQ(test_kit::SavePng(window, png.c_str()), B_OK);
    printf("picture: %s\n", png.c_str());
  }

  platform::ScopedVirtualClock fClock;
  platform::FakeProcessTable fTable;
  // Declared after fTable because it takes its address: members are built in this order and
  // destroyed in reverse, so the fake outlives its installation.
  platform::ScopedProcessTable fInstall{&fTable};
};

}  // namespace

TEST_F(MonitorTest, AStartOrQuitRefreshesTheStatusAtTheNextPulse) {
  ServicesWindow* window = new ServicesWindow(BRect(435, 379, 724, 729));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  window->Lock();
  ServicesView* view = static_cast<ServicesView*>(window->FindView("ServicesView"));
  EXPECT_FALSE(view->Refresh());
  window->Unlock();
  ExpectRefreshAtTheNextPulse(window, view, kServices[kMediaServer].signature,
                              "system-services.png");

  // Closing ends the watch: later notices go nowhere.
  window->PostMessage('bcls');
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  // Nobody should be watching any more. The wait after it lets a stray notice surface while this
  // test still runs; reaching idle is all that is asked.
  fTable.Start(kServices[kPrintServer].signature);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
}

TEST_F(MonitorTest, EachServiceRowShowsItsIconTheMidiServerTheMediaServers) {
  for (int32 i = 0; i < kServiceCount; i++) {
    const BBitmap* icon = ServiceIcon(i);
    ASSERT_NE(icon, nullptr) << i;
    EXPECT_EQ(icon->Bounds(), BRect(0, 0, 15, 15)) << i;
    EXPECT_EQ(icon->ColorSpace(), B_CMAP8) << i;
    // Compares each pair of bitmaps once by pointer. Two services must have different bitmaps,
    // except that the MIDI server, 7, must return the very bitmap of the media server, 3.
    for (int32 j = 0; j < i; j++)
      EXPECT_EQ(icon == ServiceIcon(j), i == kMidiServer && j == kMediaServer) << j << " and " << i;
  }
  EXPECT_EQ(ServiceIcon(kServiceCount), nullptr);
  EXPECT_EQ(IconBitmap("program")->Bounds(), BRect(0, 0, 31, 31));
  EXPECT_EQ(IconBitmap("no such icon"), nullptr);

  // The window shows every icon's pixels at the start of its row (the view
  // at 15, 25 of the box at 10, 13); clear pixels show the view's grey.
  ServicesWindow* window = new ServicesWindow(BRect(435, 379, 724, 729));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  test_kit::Capture shot;
  ASSERT_TRUE(test_kit::ReadPixels(window, &shot));
  const color_map* colors = system_colors();
  for (int32 i = 0; i < kServiceCount; i++) {
    const BBitmap* icon = ServiceIcon(i);
    const uint8* bits = static_cast<const uint8*>(icon->Bits());
    int inked = 0, shown = 0;
    for (int y = 0; y < 16; y++)
      for (int x = 0; x < 16; x++) {
        // Rows are stepped by BytesPerRow rather than by 16, since the rows of a bitmap may be
        // padded.
        const uint8 index = bits[y * icon->BytesPerRow() + x];
        if (index == B_TRANSPARENT_MAGIC_CMAP8) continue;
        const rgb_color c = colors->color_list[index];
        inked++;
        // The icons start at x = 10 + 15 and y = 13 + 25, and the rows are 21 pixels apart, so
        // service 3 has its icon at 25, 101. The mask drops the top byte and leaves red, green and
        // blue to compare.
        shown += (shot.At(25 + x, 38 + 21 * i + y) & 0xFFFFFF) ==
                 ((uint32)c.red << 16 | (uint32)c.green << 8 | c.blue);
      }
    // Without this, a wholly clear icon would pass the next check with 0 pixels shown of 0 inked.
    EXPECT_GT(inked, 40) << i;
    EXPECT_EQ(shown, inked) << kServices[i].monitorLabel;
  }
  window->PostMessage('bcls');
  ASSERT_TRUE(test_kit::WaitUntilIdle());
}

TEST_F(MonitorTest, AboutPagesTurnEveryFiveSecondsAndCommentsGoToTheMailProgram) {
  test_kit::ScopedRecording recording;
  AboutWindow* window = new AboutWindow(BRect(410, 316, 659, 522));
  // The about window has to be shown by its opener, unlike the watching windows, which show
  // themselves.
  window->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  // The first page shows its lines down to the last.
  std::set<std::string> lines;
  for (const interface_kit::DrawRecord& drawn : recording.TakeDrawLog())
    if (drawn.view == "AboutView") lines.insert(drawn.text);
  // A set holds a text once however often it was drawn, so 1 means that it was drawn at all.
  EXPECT_EQ(lines.count("Free to use and to pass on."), 1u);
  const std::string png = testsupport::besideProgram("about.png");
  EXPECT_EQ(test_kit::SavePng(window, png.c_str()), B_OK);
  printf("picture: %s\n", png.c_str());
  std::vector<int32> pages;
  for (int i = 0; i < 4; i++) {
    fClock.Advance(5000000);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    window->Lock();
    pages.push_back(static_cast<AboutView*>(window->FindView("AboutView"))->Page());
    window->Unlock();
  }
  // The window opens on page 0 and is read after each 5 s step, so the third reading is back at 0:
  // the three pages go round.
  EXPECT_EQ(pages, (std::vector<int32>{1, 2, 0, 1}));
  window->PostMessage('bcmm');
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  // The whole log is compared, so opening the window and turning its pages must have logged
  // nothing either.
  EXPECT_EQ(fTable.Log(), std::vector<std::string>{std::string("launch ") + kMailSignature +
                                                   " mailto:feedback@example.invalid"});
  window->PostMessage('bcls');
  ASSERT_TRUE(test_kit::WaitUntilIdle());
}

TEST(GeneralInfo, LinesForKnownAndUnknownMachines) {
  // Pages are 4 KiB, so 32768 pages read 131072 Kb. The clock is cut to whole MHz: 999999999 Hz
  // shows 999. A single processor is worded without a count, and types 3, 7 and -1 all count as
  // non-standard.
  const struct {
    MachineSummary machine;
    int32 apps;
    std::vector<std::string> lines;
  } cases[] = {
      {{2, 1, 733000000, 32768, 8192},
       3,
       {"Intel Architecture", "Processor running at 733 Mhz.", "Total memory: 131072 Kb.",
        "Used memory: 32768 Kb.", "Running apps: 3."}},
      {{0, 2, 66000000, 4096, 0},
       0,
       {"BeBox", "Processors: 2 running at 66 Mhz.", "Total memory: 16384 Kb.",
        "Used memory: 0 Kb.", "Running apps: 0."}},
      {{7, 4, 0, 0, 0},
       1,
       {"Non-standard paltform", "Processors: 4 running at 0 Mhz.", "Total memory: 0 Kb.",
        "Used memory: 0 Kb.", "Running apps: 1."}},
      {{3, 2, 999999999, 0, 0},
       0,
       {"Non-standard paltform", "Processors: 2 running at 999 Mhz.", "Total memory: 0 Kb.",
        "Used memory: 0 Kb.", "Running apps: 0."}},
      {{-1, 1, 1000000, 1, 1},
       12,
       {"Non-standard paltform", "Processor running at 1 Mhz.", "Total memory: 4 Kb.",
        "Used memory: 4 Kb.", "Running apps: 12."}},
  };
  for (const auto& c : cases) EXPECT_EQ(GeneralInfoLines(c.machine, c.apps), c.lines);
}

TEST(GeneralInfo, ClockIsTheFirstCpuMhzLineBelowAMillion) {
  // The first matching line wins, so 1800 is taken and 3000 is not. The upper bound is exclusive:
  // 999999 MHz is accepted and 1000000 gives 0. A fraction counts, 0.5 MHz being 500000 Hz, while
  // zero, a negative number, a missing colon or a shortened key gives 0.
  const struct {
    const char* text;
    int64 hz;
  } cases[] = {
      {"processor\t: 0\ncpu MHz\t\t: 2394.454\ncache size\t: 512 KB\n", 2394454000},
      {"cpu MHz\t\t: 1800.000\ncpu MHz\t\t: 3000.000\n", 1800000000},
      {"cpu MHz:733.5\n", 733500000},
      {"cpu MHz\t\t: 999999\n", 999999000000},
      {"cpu MHz\t\t: 1000000\n", 0},
      {"cpu MHz\t\t: 0.5\n", 500000},
      {"cpu MHz\t\t: 0\n", 0},
      {"cpu MHz\t\t: -5\n", 0},
      {"cpu MHz without a colon\n", 0},
      {"cpu MH\t: 100\n", 0},
      {"processor\t: 0\n", 0},
      {"", 0},
  };
  for (const auto& c : cases) {
    // Gives the parser a stream over the text in memory. The cast is needed because fmemopen takes
    // a non-const pointer; mode "r" does not write to it.
    FILE* file = fmemopen(const_cast<char*>(c.text), strlen(c.text), "r");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(CpuClockHz(file), c.hz) << c.text;
    fclose(file);
  }
}

TEST(GeneralInfo, TheMachineHasItsProcessorsAndMemory) {
  // Reads the machine the test runs on, so the memory figures can only be checked against each
  // other and against 0.
  const MachineSummary machine = ReadMachineSummary();
  EXPECT_EQ(machine.platformType, 2);
  // hardware_concurrency may return 0 when the number is not known; one processor is then
  // expected.
  EXPECT_EQ(machine.cpuCount, (int32)std::max(1u, std::thread::hardware_concurrency()));
  EXPECT_GT(machine.maxPages, 0);
  EXPECT_GT(machine.usedPages, 0);
  EXPECT_LE(machine.usedPages, machine.maxPages);
  // The clock can move between two reads; it is known when the machine
  // tells it.
  if (FILE* cpuinfo = fopen("/proc/cpuinfo", "r")) {
    if (CpuClockHz(cpuinfo) > 0) {
      EXPECT_GT(machine.cpuClockHz, 0);
    }
    fclose(cpuinfo);
  }
}

namespace {
MachineSummary FixedMachine() { return {2, 1, 733000000, 32768, 8192}; }
// The machine the views read, for the test's length.
struct ScopedMachine {
  explicit ScopedMachine(MachineSummary (*reader)()) { SetMachineSummaryReader(reader); }
  // Also runs when an ASSERT leaves the test early, so the replaced reader does not carry over
  // into later tests.
  ~ScopedMachine() { SetMachineSummaryReader(nullptr); }
};

// The reader is a plain function pointer and cannot capture, so the value a test changes has to be
// a global.
int64 gUsedPages = 8192;
MachineSummary ChangingMachine() { return {2, 1, 733000000, 32768, gUsedPages}; }

// The pixels of `area` of a view, in the window's picture.
std::vector<uint32> Pixels(BWindow* window, const char* view, BRect area) {
  window->Lock();
  // The area is given in the view's own coordinates, and the view may be nested, so it goes
  // through screen coordinates to reach those of the window. The conversion needs the window
  // locked.
  BRect inWindow = window->FindView(view)->ConvertToScreen(area);
  window->ConvertFromScreen(&inWindow);
  window->Unlock();
  std::vector<uint32> pixels;
  // Both edges belong to a BRect, so an area from 24 to 100 gives 77 columns.
  for (int32 y = (int32)inWindow.top; y <= (int32)inWindow.bottom; y++)
    for (int32 x = (int32)inWindow.left; x <= (int32)inWindow.right; x++)
      pixels.push_back(test_kit::PixelAt(window, x, y));
  return pixels;
}
}  // namespace

// What each view shows changes on the screen once the pulse after the
// change has passed, and as a window opened then shows it: the running
// time at the next minute, the used memory, the count of programs, a
// service's status, the About window's page.
TEST_F(MonitorTest, EachViewRedrawsWhatChangedAtTheNextPulse) {
  ScopedMachine machine(ChangingMachine);
  // Shown as 32768 Kb. The used-memory case raises it to 9000 pages, 36000 Kb, and the cases after
  // it keep that value, as they keep the programs started before them.
  gUsedPages = 8192;
  // Each area covers the part of the view that is due to change. The wait is a minute for the
  // running time, one pulse of 1 s for the watching views and 5 s for a page turn; cases with an
  // empty change depend on time alone.
  const struct {
    const char* name;
    std::function<BWindow*()> open;
    const char* view;
    BRect area;
    std::function<void()> change;
    bigtime_t wait;
  } cases[] = {
      {"running time", [] { return new SysInfoWindow(BRect(385, 402, 624, 673)); },
       "RunningTimeView", BRect(24, 3, 100, 13), [] {}, 60000000},
      {"used memory", [] { return new SysInfoWindow(BRect(385, 402, 624, 673)); },
       "GeneralInfoView", BRect(100, 58, 200, 68), [] { gUsedPages = 9000; }, 1000000},
      {"running programs", [] { return new SysInfoWindow(BRect(385, 402, 624, 673)); },
       "GeneralInfoView", BRect(90, 79, 130, 89),
       [this] { fTable.Start(kServices[kTracker].signature); }, 1000000},
      {"a service's status", [] { return new ServicesWindow(BRect(435, 379, 724, 729)); },
       "ServicesView", BRect(189, 63, 250, 80),
       [this] { fTable.Start(kServices[kMediaServer].signature); }, 1000000},
      {"the About page",
       [] {
         BWindow* about = new AboutWindow(BRect(410, 316, 659, 522));
         about->Show();
         return about;
       },
       "AboutView", BRect(15, 64, 225, 140), [] {}, 5000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BWindow* window = c.open();
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    const std::vector<uint32> before = Pixels(window, c.view, c.area);
    c.change();
    ASSERT_TRUE(test_kit::WaitUntilIdle());  // the notice is in before the pulse
    fClock.Advance(c.wait);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    const std::vector<uint32> after = Pixels(window, c.view, c.area);
    // Shows that something was redrawn; the comparison with a fresh window then shows that no old
    // pixels remain in the area.
    EXPECT_NE(after, before);
    // Redrawn whole: as a window opened now shows it (the About window
    // starts again at its first page).
    if (strcmp(c.view, "AboutView") != 0) {
      BWindow* fresh = c.open();
      ASSERT_TRUE(test_kit::WaitUntilIdle());
      EXPECT_EQ(after, Pixels(fresh, c.view, c.area));
      fresh->Lock();
      // Quit has to be called with the window locked and destroys the window, so no Unlock follows
      // and the pointer must not be used again.
      fresh->Quit();
      ASSERT_TRUE(test_kit::WaitUntilIdle());
    }
    window->Lock();
    window->Quit();
    ASSERT_TRUE(test_kit::WaitUntilIdle());
  }
}

TEST_F(MonitorTest, SystemInfoRefreshesTheAppCountAfterAStartOrQuit) {
  // With fixed figures, the memory and clock lines in the saved picture do not depend on the
  // machine running the test.
  ScopedMachine machine(FixedMachine);
  SysInfoWindow* window = new SysInfoWindow(BRect(385, 402, 624, 673));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  window->Lock();
  // The view belongs to the window, so the pointer stays good after the unlock, until 'bcls'
  // closes the window.
  GeneralInfoView* view = static_cast<GeneralInfoView*>(window->FindView("GeneralInfoView"));
  window->Unlock();
  ExpectRefreshAtTheNextPulse(window, view, kServices[kTracker].signature, "system-info.png");
  window->PostMessage('bcls');
  ASSERT_TRUE(test_kit::WaitUntilIdle());
}
