// A window shown and hidden at once still runs its thread (dialogs that
// their asker waits for), and Quit ends that thread.
#include <Message.h>
#include <OS.h>
#include <Window.h>

#include <TestKit.h>
#include <kernelthreads.h>

#include <gtest/gtest.h>

#include <atomic>

namespace {

class CountingWindow : public BWindow {
 public:
  CountingWindow() : BWindow(BRect(10, 10, 109, 59), "hidden", B_TITLED_WINDOW, 0) {}
  void MessageReceived(BMessage* message) override {
    if (message->what == 'ping')
      handled++;
    else
      BWindow::MessageReceived(message);
  }
  std::atomic<int> handled{0};
};

TEST(HiddenWindow, ShownAndHiddenAtOnceStillHandlesMessagesAndQuitEndsItsThread) {
  CountingWindow* window = new CountingWindow();
  window->Show();
  window->Hide();
  EXPECT_TRUE(window->IsHidden());
  const thread_id thread = window->Thread();
  ASSERT_GE(thread, 0);
  ASSERT_EQ(B_OK, window->PostMessage('ping'));
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(1, window->handled.load());
  ASSERT_TRUE(window->Lock());
  window->Quit();
  EXPECT_TRUE(testsupport::kernelThreadEnds(thread, 10)) << "the hidden window's thread after Quit";
}

}  // namespace
