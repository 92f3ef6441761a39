// Screen spaces: each known space gives its size and colour space to the
// screen and to the application's windows (ScreenChanged); anything else
// is refused and changes nothing. The pointer's hide and show calls nest.
#include <AppDefs.h>
#include <Application.h>
#include <Screen.h>
#include <Window.h>

#include <TestKit.h>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "boundedthread.h"

namespace {

// ScreenChanged runs on the window's own thread while the test reads the fields from another, so
// both sides take the lock.
class ScreenWatcher : public BWindow {
 public:
  ScreenWatcher() : BWindow(BRect(10, 10, 109, 59), "watcher", B_TITLED_WINDOW, 0) {}
  void ScreenChanged(BRect frame, color_space space) override {
    std::lock_guard<std::mutex> hold(lock);
    lastFrame = frame;
    lastSpace = space;
    changes++;
  }
  std::mutex lock;
  BRect lastFrame;
  color_space lastSpace = B_NO_COLOR_SPACE;
  int changes = 0;
};

TEST(ScreenSpace, SetsTheScreenAndTellsTheWindowsForTheSession) {
  // The starting mode differs from the first case below, so even that first switch is a real
  // change.
  interface_kit::SetScreenMode(1024, 768, B_RGB32);
  BApplication* app = new BApplication("application/x-vnd.Ombrixdes.ScreenSpaceTest");
  // Run blocks until the application quits, so it gets a thread of its own and the test goes on
  // here.
  testsupport::BoundedThread runner("the application's Run", [app] { app->Run(); });
  ScreenWatcher* watcher = new ScreenWatcher();
  watcher->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());

  // The edges are the last pixel's coordinates, one less than the size: 640x480 gives 639 and 479.
  struct Case {
    uint32 space;
    int32 right, bottom;
    color_space colorSpace;
  };
  // No two neighbouring cases are the same, so each step should bring exactly one ScreenChanged.
  // The last one goes back to 1024x768, which the check after the refused calls relies on.
  const Case cases[] = {
      {B_8_BIT_640x480, 639, 479, B_CMAP8},      {B_8_BIT_800x600, 799, 599, B_CMAP8},
      {B_15_BIT_800x600, 799, 599, B_RGB15},     {B_16_BIT_1152x900, 1151, 899, B_RGB16},
      {B_32_BIT_1600x1200, 1599, 1199, B_RGB32}, {B_8_BIT_1280x1024, 1279, 1023, B_CMAP8},
      {B_32_BIT_1024x768, 1023, 767, B_RGB32},
  };
  int expectedChanges = 0;
  for (const Case& c : cases) {
    ASSERT_EQ(B_OK, set_screen_space(0, c.space, false)) << c.space;
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    expectedChanges++;
    BScreen screen;
    EXPECT_EQ(c.right, (int32)screen.Frame().right) << c.space;
    EXPECT_EQ(c.bottom, (int32)screen.Frame().bottom) << c.space;
    EXPECT_EQ(c.colorSpace, screen.ColorSpace()) << c.space;
    // Held only to the end of this round, so the next switch can deliver its ScreenChanged.
    std::lock_guard<std::mutex> hold(watcher->lock);
    EXPECT_EQ(expectedChanges, watcher->changes);
    EXPECT_EQ(screen.Frame(), watcher->lastFrame);
    EXPECT_EQ(c.colorSpace, watcher->lastSpace);
  }

  // Not one known space, or another screen: refused, nothing changes.
  for (uint32 bad : {0u, (uint32)(B_8_BIT_640x480 | B_8_BIT_800x600), 0x80000000u})
    EXPECT_EQ(B_BAD_VALUE, set_screen_space(0, bad, true)) << bad;
  EXPECT_EQ(B_BAD_VALUE, set_screen_space(1, B_8_BIT_640x480, true));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(1023, (int32)BScreen().Frame().right);
  {
    std::lock_guard<std::mutex> hold(watcher->lock);
    EXPECT_EQ(expectedChanges, watcher->changes);
  }

  // Quit needs the window locked and destroys it, so watcher must not be used afterwards. The
  // application is deleted only once Run has returned; if the join times out, the ASSERT leaves
  // before the delete.
  ASSERT_TRUE(watcher->Lock());
  watcher->Quit();
  app->PostMessage(B_QUIT_REQUESTED);
  ASSERT_TRUE(runner.joinWithin(10))
      << "Run had not returned 10 s after the application was asked to quit";
  delete app;
}

// Two hides and one show leave one hide open, so the pointer stays hidden until the second show.
TEST(ScreenSpace, ThePointerStaysHiddenUntilEveryHideIsShownAgain) {
  EXPECT_FALSE(is_cursor_hidden());
  hide_cursor();
  hide_cursor();
  show_cursor();
  EXPECT_TRUE(is_cursor_hidden());
  show_cursor();
  EXPECT_FALSE(is_cursor_hidden());
  // If this surplus show were counted, the next single hide would merely cancel it and the pointer
  // would stay visible.
  show_cursor();  // more shows than hides stay shown
  hide_cursor();
  EXPECT_TRUE(is_cursor_hidden());
  show_cursor();
}

}  // namespace
