// The server's stack of windows on the headless backend: a message for a
// point of the screen reaches the topmost shown window there, and hiding the
// active window leaves no window active that cannot be seen.
#include <Message.h>
#include <Window.h>

#include "Server.h"

#include <TestKit.h>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Puts real windows on the server and compares its view of them with what the windows themselves
// heard. CountingWindow counts the 'ping' messages it gets and keeps the last activation it was
// told of; its members are atomic because the window's thread writes them while the test's thread
// reads. What a window is told arrives later, so each test waits for idle before it looks. The
// tests use one server instance, so each ends by quitting its windows, which would otherwise stand
// in the next test's stack.
class CountingWindow : public BWindow {
 public:
  CountingWindow(BRect frame, const char* title)
      : BWindow(frame, title, B_TITLED_WINDOW, B_NOT_RESIZABLE) {}
  void MessageReceived(BMessage* message) override {
    if (message->what == 'ping')
      pings++;
    else
      BWindow::MessageReceived(message);
  }
  void WindowActivated(bool active) override { activeSeen = active; }
  std::atomic<int> pings{0};
  std::atomic<bool> activeSeen{false};
};

// Quit() needs the window locked and deletes it, so there is no Unlock() afterwards and the
// pointer must not be used again.
void quit(BWindow* window) {
  if (window->Lock()) window->Quit();
}

TEST(ServerWindows, AMessageForAPointGoesToTheTopmostShownWindowThere) {
  server::Server* server = server::Server::Instance();
  CountingWindow* lower = new CountingWindow(BRect(10, 10, 109, 109), "lower");
  CountingWindow* upper = new CountingWindow(BRect(60, 60, 159, 159), "upper");
  lower->Show();
  upper->Show();
  // The frames overlap from 60 to 109 on both axes, so (80, 80) lies in both and (20, 20) only in
  // the lower. Hiding is not undone, so the case that hides must stay last.
  struct Case {
    const char* what;
    BPoint screen;
    bool hideUpper;
    bool reached;
    int lowerPings, upperPings;
  } const cases[] = {
      {"where both are: the upper", BPoint(80, 80), false, true, 0, 1},
      {"where only the lower is", BPoint(20, 20), false, true, 1, 0},
      {"where only the upper is", BPoint(150, 150), false, true, 0, 1},
      {"where none is", BPoint(200, 20), false, false, 0, 0},
      {"where both are, the upper hidden: the lower", BPoint(80, 80), true, true, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.hideUpper) upper->Hide();
    lower->pings = 0;
    upper->pings = 0;
    BMessage ping('ping');
    EXPECT_EQ(server->PostToWindowAt(c.screen, &ping), c.reached);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    EXPECT_EQ(lower->pings.load(), c.lowerPings);
    EXPECT_EQ(upper->pings.load(), c.upperPings);
  }
  quit(upper);
  quit(lower);
}

TEST(ServerWindows, TheActiveWindowHiddenIsNoLongerActive) {
  CountingWindow* window = new CountingWindow(BRect(10, 10, 109, 109), "alone");
  window->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_TRUE(test_kit::IsActive(window));
  // activeSeen starts false, so without this check the final expectation would also hold for a
  // window that was never activated.
  ASSERT_TRUE(window->activeSeen.load());

  window->Hide();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_FALSE(test_kit::IsActive(window));
  EXPECT_EQ(server::Server::Instance()->ActiveWindow(), 0);
  EXPECT_FALSE(window->activeSeen.load()) << "the window was not told it is inactive";
  quit(window);
}

TEST(ServerWindows, AWindowShownOverTheActiveOneTakesItsPlaceAndTellsIt) {
  CountingWindow* first = new CountingWindow(BRect(10, 10, 109, 109), "first");
  first->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  ASSERT_TRUE(first->activeSeen.load());

  CountingWindow* second = new CountingWindow(BRect(40, 40, 139, 139), "second");
  second->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_TRUE(test_kit::IsActive(second));
  EXPECT_TRUE(second->activeSeen.load());
  EXPECT_FALSE(test_kit::IsActive(first));
  EXPECT_FALSE(first->activeSeen.load()) << "the first window was not told it is inactive";
  quit(second);
  quit(first);
}

}  // namespace
