// Alerts: scripted answers and the log, Go() from a window's thread and
// from a plain thread answered by a click, Enter and a shortcut key, and
// the asynchronous form through an invoker.
#include <Alert.h>
#include <InterfaceDefs.h>
#include <Invoker.h>
#include <Message.h>
#include <View.h>
#include <Window.h>

#include <TestKit.h>
#include <tempdir.h>
#include "boundedthread.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include <atomic>
#include <functional>
#include <string>

namespace {

// Drives one three-button alert through scripted answers, synthetic keys and clicks, and an
// invoker's message, and compares the button index that comes back with the one expected. A
// synchronous Go() blocks its thread, so the tests run it on a helper thread or a window's thread
// and answer from the test's own thread. The index passes through a shared variable that is read
// after a join or an idle wait. Each test starts a ScopedRecording before its first alert and
// later checks what TakeAlertLog returns.
const uint32 kRawEnter = 0x47, kRawEscape = 0x01;

void quit(BWindow* window) {
  // Quit() needs the looper locked and destroys the window, so no Unlock() may follow it.
  if (window->Lock()) window->Quit();
}

BAlert* overwriteAlert() {
  // Button indices follow argument order: 0 Cancel, 1 Skip, 2 Replace. Go() disposes of the alert,
  // so each question needs a new one.
  BAlert* alert = new BAlert("Hey", "The file \"notes\" exists. Replace it?", "Cancel", "Skip",
                             "Replace", B_WIDTH_AS_USUAL, B_WARNING_ALERT);
  // Ties Escape to button 0, which is why the Escape cases below expect 0.
  alert->SetShortcut(0, B_ESCAPE);
  return alert;
}

// A point inside the alert's button of that index: buttons sit in the
// bottom row, left to right by index, each with a white left edge.
BPoint buttonPoint(BWindow* alert, int32 index) {
  test_kit::Capture shot;
  EXPECT_TRUE(test_kit::ReadPixels(alert, &shot));
  // Samples one row 22 pixels above the bottom; a capture 100 pixels high is read at y = 78.
  const int32 y = shot.height - 10 - 12;
  std::vector<int32> lefts;
  // Starts at 1 because each pixel is compared with its left neighbour. A run of white counts
  // once, at its first column.
  for (int32 x = 1; x < shot.width; x++)
    if (shot.At(x, y) == 0xffffff && shot.At(x - 1, y) != 0xffffff) lefts.push_back(x);
  // An EXPECT does not stop the function, so the next line still guards the lookup against a
  // missing button.
  EXPECT_GT((int32)lefts.size(), index);
  return BPoint(index < (int32)lefts.size() ? (float)lefts[index] + 6 : 0, (float)y);
}

// Waits until the condition holds (or the wait times out).
bool waitFor(std::function<bool()> condition) {
  // The condition usually refers to the caller's locals, so the predicate is removed again before
  // returning.
  const int32 id = test_kit::AddIdlePredicate(condition);
  const bool idle = test_kit::WaitUntilIdle();
  test_kit::RemoveIdlePredicate(id);
  return idle;
}

}  // namespace

TEST(Alert, GoReturnsTheScriptedAnswerAndTheLogKeepsWhatWasAsked) {
  test_kit::ScopedRecording recording;
  // Answers are used up in order: the first alert takes 2, the second takes 7.
  test_kit::AnswerAlert(2);
  test_kit::AnswerAlert(7);  // not a button
  EXPECT_EQ(overwriteAlert()->Go(), 2);
  // Made here, asked on another thread.
  BAlert* alert = overwriteAlert();
  // Starts at -2 because both -1 and the button indices are possible results.
  int32 answer = -2;
  testsupport::BoundedThread asker("the thread asking the alert", [&] { answer = alert->Go(); });
  ASSERT_TRUE(asker.joinWithin(10))
      << "a scripted alert asked on another thread had no answer in 10 s";
  // 7 lies outside 0 to 2, so Go() reports -1, and the log's second entry agrees.
  EXPECT_EQ(answer, -1);
  EXPECT_EQ(test_kit::FindWindow("Hey"), nullptr) << "scripted alerts never show";

  const std::vector<test_kit::Offered> log = test_kit::TakeAlertLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].title, "Hey");
  EXPECT_EQ(log[0].text, "The file \"notes\" exists. Replace it?");
  EXPECT_EQ(log[0].type, B_WARNING_ALERT);
  EXPECT_EQ(log[0].labels, (std::vector<std::string>{"Cancel", "Skip", "Replace"}));
  EXPECT_EQ(log[0].choice, "Replace");
  EXPECT_TRUE(log[0].scripted);
  EXPECT_EQ(log[1].chosen, -1);
}

namespace {

// Asks its question when clicked, on the window's thread, and counts its
// draws meanwhile.
class AskingView : public BView {
 public:
  explicit AskingView(BRect frame) : BView(frame, "asking", B_FOLLOW_ALL, B_WILL_DRAW) {}
  void MouseDown(BPoint) override {
    // The count is taken before Invalidate(), so a redraw that happens while Go() blocks this
    // handler makes draws exceed it.
    drawsBefore = draws.load();
    Invalidate();
    answer = overwriteAlert()->Go();
  }
  void Draw(BRect) override { draws++; }
  // Atomic because the window's thread writes these while the test's thread reads them.
  std::atomic<int32> answer{-2};
  std::atomic<int32> draws{0};
  std::atomic<int32> drawsBefore{0};
};

}  // namespace

TEST(Alert, GoOnAWindowThreadWaitsForTheUserAndKeepsTheWindowDrawn) {
  test_kit::ScopedRecording recording;
  BWindow* window = new BWindow(BRect(50, 50, 249, 149), "asker", B_TITLED_WINDOW, 0);
  AskingView* view = new AskingView(window->Bounds());
  window->AddChild(view);
  window->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());

  struct Case {
    const char* how;
    int32 answer;
  };
  // Neighbouring cases expect different indices, so an answer left over from the previous round
  // cannot pass.
  const Case cases[] = {{"Enter", 2}, {"Escape", 0}, {"click", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    test_kit::Click(window, BPoint(20, 20));
    BWindow* alert = test_kit::FindWindow("Hey", 30000000);
    ASSERT_NE(alert, nullptr);
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    const std::string how = c.how;
    if (how == "Enter") {
      const std::string png = testsupport::besideProgram("alert.png");
      EXPECT_EQ(test_kit::SavePng(alert, png.c_str()), B_OK);
      printf("picture: %s\n", png.c_str());
      // The asking window still redraws while its thread waits.
      EXPECT_TRUE(waitFor([&] { return view->draws > view->drawsBefore; }));
      // Sent after the redraw check, since this key ends the wait that the check is about.
      test_kit::TypeKey(alert, kRawEnter);
    } else if (how == "Escape") {
      test_kit::TypeKey(alert, kRawEscape);
    } else {
      test_kit::Click(alert, buttonPoint(alert, c.answer));
    }
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    EXPECT_EQ(view->answer, c.answer);
    EXPECT_EQ(test_kit::FindWindow("Hey"), nullptr);
  }
  // Alerts answered by the user are logged too, one entry for each case.
  EXPECT_EQ(test_kit::TakeAlertLog().size(), std::size(cases));
  quit(window);
}

TEST(Alert, GoFromAPlainThreadAndAsynchronouslyThroughAnInvoker) {
  test_kit::ScopedRecording recording;
  std::atomic<int32> answer{-2};
  testsupport::BoundedThread worker("the thread asking the alert",
                                    [&] { answer = overwriteAlert()->Go(); });
  BWindow* alert = test_kit::FindWindow("Hey", 30000000);
  ASSERT_NE(alert, nullptr);
  test_kit::TypeKey(alert, kRawEscape);
  ASSERT_TRUE(worker.joinWithin(10)) << "the alert's Go had not returned 10 s after Escape";
  EXPECT_EQ(answer, 0);

  // The invoker's message comes back with "which".
  class Target : public BWindow {
   public:
    Target() : BWindow(BRect(0, 0, 99, 99), "target", B_TITLED_WINDOW, 0) {}
    void MessageReceived(BMessage* message) override {
      int32 answer;
      // Stores the index only if the field was found; otherwise the local would be uninitialised.
      if (message->what == 'ansr' && message->FindInt32("which", &answer) == B_OK) which = answer;
    }
    std::atomic<int32> which{-2};
  };
  Target* target = new Target();
  target->Show();
  BInvoker invoker(new BMessage('ansr'), target);
  // With an invoker, Go() returns a status at once, not a button index. The choice arrives later
  // as a message, so the test waits for it.
  ASSERT_EQ(overwriteAlert()->Go(&invoker), B_OK);
  alert = test_kit::FindWindow("Hey", 30000000);
  ASSERT_NE(alert, nullptr);
  test_kit::TypeKey(alert, kRawEnter);
  EXPECT_TRUE(waitFor([&] { return target->which != -2; }));
  EXPECT_EQ(target->which, 2);
  const std::vector<test_kit::Offered> log = test_kit::TakeAlertLog();
  // The first entry is the worker's alert, the second the asynchronous one.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].type, B_WARNING_ALERT) << "the alert answered on its own thread keeps its kind";
  quit(target);
}
