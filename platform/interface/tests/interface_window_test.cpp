// Windows and views: the looper thread and its ordering, locking and
// quitting from other threads, pulses of hidden windows, shortcuts, close
// requests, updates, drawing at any time, pointer capture and keys.
#include <AppDefs.h>
#include <Application.h>
#include <Bitmap.h>
#include <ClockSource.h>
#include <Message.h>
#include <Painter.h>
#include <Screen.h>
#include <View.h>
#include <Window.h>

#include <TestKit.h>

#include <gtest/gtest.h>

#include <stdarg.h>
#include <stdio.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "kernelthreads.h"
#include "boundedthread.h"

namespace {

// Raw key codes of the PC layout.
const uint32 kRawA = 0x3c, kRawC = 0x4e, kRawQ = 0x27, kRawV = 0x4f, kRawW = 0x28, kRawX = 0x4d;
// Holds both the general modifier bit and the left-hand key's bit, as a real left key press would.
// Logged modifiers are compared whole, so Command alone must come back as 0x402 and Command with
// Shift as 0x503.
const uint32 kCommand = B_COMMAND_KEY | B_LEFT_COMMAND_KEY;
const uint32 kControl = B_CONTROL_KEY | B_LEFT_CONTROL_KEY;
const uint32 kShift = B_SHIFT_KEY | B_LEFT_SHIFT_KEY;

// Shared between the window threads, which add lines, and the test thread, which takes them, so
// both methods hold the mutex while they touch fLines.
class Log {
 public:
  void Add(const char* format, ...) {
    // vsnprintf cuts a longer line to 255 characters and still ends it with a zero. The formatting
    // is done before the lock is taken, so the lock covers just the push.
    char line[256];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(fMutex);
    fLines.push_back(line);
  }
  // Swapping leaves fLines empty, so a call returns the lines added since the previous one and a
  // later expectation isn't disturbed by earlier events.
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(fMutex);
    std::vector<std::string> lines;
    lines.swap(fLines);
    return lines;
  }

 private:
  std::mutex fMutex;
  std::vector<std::string> fLines;
};

// A view that writes every hook into a log, noting hooks that run on
// another thread than the window's.
class RecordingView : public BView {
 public:
  // Following all sides makes the view grow and shrink with its window, which the resizing test
  // relies on.
  RecordingView(BRect frame, const char* name, uint32 flags, Log* log)
      : BView(frame, name, B_FOLLOW_ALL_SIDES, flags), fLog(log) {}

  // This colour reads back from the window as 0xc80a0a, the value the pixel checks look for in
  // cleared areas.
  void AttachedToWindow() override { SetViewColor(200, 10, 10); }
  // The thread is compared here directly and a mismatch is written into the line itself, so an
  // expected "v detached" also proves that the hook ran on the window's thread.
  void DetachedFromWindow() override {
    const bool onWindowThread = find_thread(nullptr) == Window()->Thread();
    fLog->Add("%s detached%s", Name(), onWindowThread ? "" : " elsewhere");
  }
  void Draw(BRect r) override {
    Check();
    fLog->Add("%s draw %g %g %g %g", Name(), r.left, r.top, r.right, r.bottom);
  }
  // The logged position is the one handed to the hook; GetMouse is asked for the buttons, and its
  // position is dropped. The event mask has to be set while the press is being handled, since it
  // lasts until the release.
  void MouseDown(BPoint p) override {
    Check();
    uint32 buttons = 0;
    BPoint where;
    GetMouse(&where, &buttons);
    fLog->Add("%s down %g %g buttons %u", Name(), p.x, p.y, buttons);
    if (capture) SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
  }
  void MouseUp(BPoint p) override {
    Check();
    fLog->Add("%s up %g %g", Name(), p.x, p.y);
  }
  void MouseMoved(BPoint p, uint32 transit, const BMessage*) override {
    Check();
    fLog->Add("%s moved %g %g transit %u", Name(), p.x, p.y, transit);
  }
  void KeyDown(const char* bytes, int32 count) override {
    Check();
    int32 key = -1, modifiers = -1;
    Window()->CurrentMessage()->FindInt32("key", &key);
    Window()->CurrentMessage()->FindInt32("modifiers", &modifiers);
    std::string hex;
    // The cast to uint8 keeps bytes above 127 from printing as negative numbers: the two bytes of
    // a UTF-8 e acute come out as 195,169.
    for (int32 i = 0; i < count; i++) {
      char b[8];
      snprintf(b, sizeof b, "%s%d", i ? "," : "", (uint8)bytes[i]);
      hex += b;
    }
    fLog->Add("%s key %s key %d modifiers %#x", Name(), hex.c_str(), key, modifiers);
  }
  // The count goes up before the callback runs, so a callback that tests for pulses == 2 acts
  // during the second pulse, not the third.
  void Pulse() override {
    Check();
    pulses++;
    if (onPulse) onPulse(this);
  }
  void FrameResized(float w, float h) override {
    Check();
    fLog->Add("%s resized %g %g", Name(), w, h);
  }
  void WindowActivated(bool active) override {
    Check();
    fLog->Add("%s activated %d", Name(), active);
  }
  void MessageReceived(BMessage* message) override {
    Check();
    // The low byte of the code carries the shortcut's letter, so the comparison masks it off.
    // 'ct-a' + 2 is 'ct-c', passes the test and is logged as "shortcut c".
    if ((message->what & 0xffffff00u) == ('ct-a' & 0xffffff00u)) {
      fLog->Add("%s shortcut %c", Name(), (char)(message->what & 0xff));
      return;
    }
    if (message->what == 'user') {
      int32 n = 0;
      message->FindInt32("n", &n);
      fLog->Add("%s user %d", Name(), n);
      return;
    }
    BView::MessageReceived(message);
  }

  // Counts hooks that ran on a foreign thread instead of failing on the spot; a test compares
  // wrongThread with 0 at its end. The view must be attached, because Window() is used without a
  // null check.
  void Check() {
    if (find_thread(nullptr) != Window()->Thread()) wrongThread++;
  }

  // A plain bool read on the window's thread, so it is set before the window is shown.
  bool capture = false;
  std::atomic<int> pulses{0};
  std::atomic<int> wrongThread{0};
  // Runs on the window's thread from inside Pulse. Like capture it is assigned before Show, as
  // nothing guards it.
  std::function<void(RecordingView*)> onPulse;

 private:
  Log* fLog;
};

// Logs the window's own hooks under its title, where RecordingView uses the view's name, so lines
// from several windows and their views can share one log and still be told apart.
class RecordingWindow : public BWindow {
 public:
  RecordingWindow(BRect frame, const char* title, uint32 flags, Log* log)
      : BWindow(frame, title, B_TITLED_WINDOW, flags), fLog(log) {}
  // The request is logged whatever the answer. Returning true lets the close request go on to end
  // the window, and false keeps it open so that a test can send further input.
  bool QuitRequested() override {
    fLog->Add("%s quit requested", Title());
    return allowQuit;
  }
  void FrameResized(float w, float h) override { fLog->Add("%s resized %g %g", Title(), w, h); }
  void ScreenChanged(BRect frame, color_space mode) override {
    fLog->Add("%s screen %g %g %g %g mode %#x", Title(), frame.left, frame.top, frame.right,
              frame.bottom, (unsigned)mode);
  }
  bool allowQuit = true;

 private:
  Log* fLog;
};

// Quit must be called with the window locked, and it deletes the window, so the caller's pointer
// is dead afterwards. If the lock can't be had the window is already going and nothing is done.
void quit(BWindow* window) {
  if (window->Lock()) window->Quit();
}

// Waits until the queued input and messages have been handled before it empties the log; without
// the wait a comparison would race with the window threads. Tests also call it just after Show and
// ignore the result, which drops the lines of the start-up.
std::vector<std::string> settle(Log& log) {
  EXPECT_TRUE(test_kit::WaitUntilIdle());
  return log.Take();
}

typedef std::vector<std::string> Lines;

TEST(Window, ShowStartsTheLooperActivatesAndClearsInvalidPartsBeforeDraw) {
  Log log;
  RecordingWindow* window = new RecordingWindow(BRect(10, 20, 109, 69), "show", 0, &log);
  RecordingView* view = new RecordingView(window->Bounds(), "v", B_WILL_DRAW, &log);
  window->AddChild(view);
  // The looper has no thread until Show starts it, so the id is still negative here.
  EXPECT_LT(window->Thread(), 0);
  // Edges are inclusive: 109 - 10 gives a width of 99, which covers 100 pixels, and 69 - 20 gives
  // 49 for 50 rows. The capture below is checked against those pixel counts.
  EXPECT_EQ(window->Bounds(), BRect(0, 0, 99, 49));
  window->Show();
  EXPECT_GE(window->Thread(), 0);
  EXPECT_EQ(settle(log), (Lines{"v draw 0 0 99 49", "v activated 1"}));
  EXPECT_TRUE(window->IsActive());
  EXPECT_TRUE(test_kit::IsShown(window));

  test_kit::Capture capture;
  ASSERT_TRUE(test_kit::ReadPixels(window, &capture));
  EXPECT_EQ(capture.width, 100);
  EXPECT_EQ(capture.height, 50);
  EXPECT_EQ(capture.At(0, 0), 0xc80a0aU);
  EXPECT_EQ(capture.At(99, 49), 0xc80a0aU);

  // Drawn outside Draw from this thread, then a part of it invalidated: only
  // that part is cleared to the view colour and handed to Draw.
  ASSERT_TRUE(window->Lock());
  view->SetHighColor(0, 200, 0);
  view->FillRect(BRect(20, 20, 29, 29));
  // Read while the lock is still held and before the invalidation, so it shows the fill has
  // reached the window without a pass through Draw.
  EXPECT_EQ(test_kit::PixelAt(window, 22, 22), 0x00c800U);
  view->Invalidate(BRect(20, 20, 24, 24));
  window->Unlock();
  EXPECT_EQ(settle(log), (Lines{"v draw 20 20 24 24"}));
  EXPECT_EQ(test_kit::PixelAt(window, 22, 22), 0xc80a0aU);
  // Both of these points lie in the green square but outside the invalid part. Row 25 is the first
  // one below it, as its bottom edge of 24 is inclusive, so a clear that is one row too large
  // would show here.
  EXPECT_EQ(test_kit::PixelAt(window, 27, 27), 0x00c800U);
  EXPECT_EQ(test_kit::PixelAt(window, 20, 25), 0x00c800U);
  EXPECT_EQ(view->wrongThread, 0);
  quit(window);
}

TEST(Window, MessagesAndInputAreHandledInOrderOnTheWindowThread) {
  Log log;
  BWindow* window = new BWindow(BRect(0, 0, 99, 99), "order", B_TITLED_WINDOW, 0);
  // With flags of 0 the view doesn't ask for drawing, so no draw lines mix with the messages and
  // the log can be indexed by position.
  RecordingView* view = new RecordingView(window->Bounds(), "v", 0, &log);
  window->AddChild(view);
  view->MakeFocus();
  window->Show();
  settle(log);
  testsupport::BoundedThread other("the thread posting to the window", [&] {
    for (int32 i = 0; i < 50; i++) {
      BMessage message('user');
      message.AddInt32("n", i);
      window->PostMessage(&message, view);
      // Sent straight after message 10 from the same thread, so it must be handled between
      // messages 10 and 11. The mouse move takes the same kind of place after message 20.
      if (i == 10) test_kit::TypeKey(window, kRawA);
      if (i == 20) test_kit::MouseMove(window, BPoint(5, 6));
    }
  });
  ASSERT_TRUE(other.joinWithin(10)) << "posting 50 messages and two events took over 10 s";
  Lines lines = settle(log);
  ASSERT_EQ(lines.size(), 52u);
  EXPECT_EQ(lines[10], "v user 10");
  EXPECT_EQ(lines[11], "v key 97 key 60 modifiers 0");
  EXPECT_EQ(lines[23], "v user 21");
  EXPECT_EQ(lines[22], "v moved 5 6 transit 0");
  EXPECT_EQ(lines[51], "v user 49");
  EXPECT_EQ(view->wrongThread, 0);
  quit(window);
}

TEST(Window, ForeignLockAndQuitDetachOnTheWindowThread) {
  Log log;
  BWindow* window = new BWindow(BRect(0, 0, 49, 49), "foreign", B_TITLED_WINDOW, 0x1020);
  RecordingView* view = new RecordingView(window->Bounds(), "v", 0, &log);
  window->AddChild(view);
  window->Show();
  const thread_id windowThread = window->Thread();
  settle(log);

  ASSERT_TRUE(window->Lock());
  EXPECT_EQ(window->LockingThread(), find_thread(nullptr));
  // Another thread waits for the lock meanwhile; it fails once the window
  // has gone.
  std::atomic<int> waiterResult{-1};
  // The result starts at -1, so a waiter that hasn't finished can't be mistaken for one that was
  // refused, which stores 0.
  testsupport::BoundedThread waiter("the thread waiting for the window's lock",
                                    [&] { waiterResult = window->Lock() ? 1 : 0; });
  // This thread's own hold counts as one request and the waiter's as the second. Waiting for 2
  // makes sure the waiter has really asked for the lock before Quit is called; otherwise it might
  // come late and the test would miss the case of a blocked locker.
  int32 requests = 0;
  EXPECT_TRUE(
      testsupport::waitUntil(10, [&] { return (requests = window->CountLockRequests()) >= 2; }))
      << "waited 10 s for a second request of the window's lock; it counted " << requests;
  window->Quit();
  ASSERT_TRUE(waiter.joinWithin(10))
      << "the waiting locker still waited 10 s after the window went";
  EXPECT_EQ(waiterResult, 0);
  // Taken without settling first: the detach hook must have run on the window's thread by the time
  // Quit returned to this one.
  EXPECT_EQ(log.Take(), (Lines{"v detached"}));
  EXPECT_FALSE(window->Lock());
  EXPECT_TRUE(testsupport::kernelThreadEnds(windowThread, 10));
  EXPECT_EQ(test_kit::FindWindow("foreign"), nullptr);
  EXPECT_TRUE(test_kit::WaitUntilIdle());
}

TEST(Window, AHiddenWindowKeepsPulsingAndThePulseRateChangesFromAnyThread) {
  // Time moves just when the test advances it, so the pulse counts below are exact and don't
  // depend on how fast the machine is. Declared first, it is also destroyed last.
  platform::ScopedVirtualClock clock;
  Log log;
  BWindow* window = new BWindow(BRect(20, 20, 220, 220), "pulse", B_TITLED_WINDOW, 0x1020);
  RecordingView* view = new RecordingView(window->Bounds(), "v", B_PULSE_NEEDED, &log);
  window->AddChild(view);
  // Changes the rate from within Pulse on the window's own thread; the test later changes it again
  // from a foreign thread.
  view->onPulse = [](RecordingView* v) {
    if (v->pulses == 2) v->Window()->SetPulseRate(300000);
  };
  window->SetPulseRate(100000);
  window->Show();
  window->Hide();
  EXPECT_TRUE(window->IsHidden());
  EXPECT_FALSE(test_kit::IsShown(window));

  // Advancing the clock wakes the window's loop, and the platform is not
  // idle until a pulse that came due has been given.
  auto pulsesAfter = [&](bigtime_t advance) {
    clock.Advance(advance);
    EXPECT_TRUE(test_kit::WaitUntilIdle());
    return view->pulses.load();
  };
  // Traced in clock time from the start: a pulse at 100000, none at 150000, the second at 200000.
  // That one sets the rate to 300000, so 400000 gives nothing and the third comes at 500000.
  EXPECT_EQ(pulsesAfter(100000), 1);
  EXPECT_EQ(pulsesAfter(50000), 1);
  EXPECT_EQ(pulsesAfter(50000), 2);  // and Pulse slowed itself down
  EXPECT_EQ(pulsesAfter(200000), 2);
  EXPECT_EQ(pulsesAfter(100000), 3);
  testsupport::BoundedThread setter("the thread setting the pulse rate",
                                    [&] { window->SetPulseRate(50000); });
  ASSERT_TRUE(setter.joinWithin(10)) << "setting the pulse rate from another thread took over 10 s";
  // At the old rate the next pulse would be due 300000 after the third. Getting it after 50000
  // shows that the running loop took up the new rate.
  EXPECT_EQ(pulsesAfter(50000), 4);
  EXPECT_EQ(view->wrongThread, 0);
  quit(window);
}

// Counts the quit requests and refuses them until allow is set. The base class is asked just when
// allow is true, so a refused request can't start closing windows. Both fields are atomic because
// the test thread uses them while Run is on another thread.
class ShortcutApp : public BApplication {
 public:
  ShortcutApp() : BApplication("application/x-vnd.suite-window-test") {}
  bool QuitRequested() override {
    asked++;
    return allow && BApplication::QuitRequested();
  }
  std::atomic<int> asked{0};
  std::atomic<bool> allow{false};
};

TEST(Window, CommandShortcutsGoFirstAndOverrideTheBuiltInOnes) {
  ShortcutApp* app = new ShortcutApp;
  // Run blocks until the application quits, so it gets its own thread and this one stays free to
  // inject input.
  testsupport::BoundedThread runner("the application's Run", [app] { app->Run(); });
  Log log;
  RecordingWindow* plain = new RecordingWindow(BRect(0, 0, 99, 99), "plain", 0, &log);
  RecordingView* plainView = new RecordingView(plain->Bounds(), "p", 0, &log);
  plain->AddChild(plainView);
  plainView->MakeFocus();
  RecordingWindow* custom = new RecordingWindow(BRect(0, 0, 99, 99), "custom", 0x1020, &log);
  RecordingView* customView = new RecordingView(custom->Bounds(), "c", 0, &log);
  custom->AddChild(customView);
  customView->MakeFocus();
  // Gives the custom window a shortcut for each letter from a to z, with the letter in the low
  // byte of the message, so the letters with a built-in meaning are covered too.
  for (char letter = 'a'; letter <= 'z'; letter++)
    custom->AddShortcut(letter, B_COMMAND_KEY, new BMessage('ct-a' + (letter - 'a')), customView);
  // If Command+W still reached the close request here, it would leave a line in the log and the
  // window would stay for the keys that follow.
  custom->allowQuit = false;
  plain->Show();
  custom->Show();
  settle(log);

  // Built in: Command+Q asks the application, Command+W the window.
  plain->allowQuit = false;
  test_kit::TypeKey(plain, kRawQ, kCommand);
  test_kit::TypeKey(plain, kRawW, kCommand);
  // A letter without a shortcut reaches the focus view.
  test_kit::TypeKey(plain, kRawA, kCommand);
  // Command+Q leaves no line, as it goes to the application and shows up in asked instead. The
  // application refuses it, so both windows are still there for the next part.
  EXPECT_EQ(settle(log), (Lines{"plain quit requested", "p key 97 key 60 modifiers 0x402"}));
  EXPECT_EQ(app->asked, 1);

  // Added shortcuts replace them, in either case of the letter.
  test_kit::TypeKey(custom, kRawQ, kCommand);
  test_kit::TypeKey(custom, kRawW, kCommand);
  // The extra Shift makes the modifiers differ from those of the shortcut, so the key goes to the
  // focus view as a capital: byte 67 is 'C' and key 78 is 0x4e.
  test_kit::TypeKey(custom, kRawC, kCommand | kShift);  // Shift: not the shortcut
  test_kit::TypeKey(custom, kRawX, kCommand);
  EXPECT_EQ(settle(log), (Lines{"c shortcut q", "c shortcut w", "c key 67 key 78 modifiers 0x503",
                                "c shortcut x"}));
  // Still 1 from the plain window, so the added Command+Q took the place of the built-in one and
  // did not run beside it.
  EXPECT_EQ(app->asked, 1);
  EXPECT_TRUE(custom->HasShortcut('Q', B_COMMAND_KEY));

  // The application's default quit closes every window.
  app->allow = true;
  plain->allowQuit = true;
  custom->allowQuit = true;
  // Posted, not called, so the request is handled on the application's own thread. The windows
  // must agree as well, which is why allowQuit is turned back on first.
  be_app->PostMessage(B_QUIT_REQUESTED);
  ASSERT_TRUE(runner.joinWithin(10))
      << "Run had not returned 10 s after the application was asked to quit";
  EXPECT_EQ(test_kit::FindWindow("plain"), nullptr);
  EXPECT_EQ(test_kit::FindWindow("custom"), nullptr);
  // Must wait until the runner has been joined, because Run uses the object until it returns.
  delete app;
}

TEST(Window, ANotClosableWindowIgnoresTheCloseBox) {
  Log log;
  RecordingWindow* closable = new RecordingWindow(BRect(0, 0, 99, 99), "closable", 0, &log);
  RecordingWindow* fixed =
      new RecordingWindow(BRect(0, 0, 99, 99), "fixed", B_NOT_CLOSABLE | B_OUTLINE_RESIZE, &log);
  closable->Show();
  fixed->Show();
  settle(log);
  test_kit::CloseBox(fixed);
  test_kit::CloseBox(closable);
  EXPECT_EQ(settle(log), (Lines{"closable quit requested"}));
  // allowQuit is true by default, so the answered close request also ended this window; its
  // pointer must not be used again.
  EXPECT_EQ(test_kit::FindWindow("closable"), nullptr);
  EXPECT_EQ(test_kit::FindWindow("fixed"), fixed);
  // The flag stops the close box, not Quit, so the window can still be taken down this way.
  quit(fixed);
}

TEST(Window, SetMouseEventMaskCapturesThePointerUntilRelease) {
  Log log;
  BWindow* window = new BWindow(BRect(100, 100, 299, 199), "capture", B_TITLED_WINDOW, 0);
  RecordingView* left = new RecordingView(BRect(0, 0, 99, 99), "L", 0, &log);
  RecordingView* right = new RecordingView(BRect(100, 0, 199, 99), "R", 0, &log);
  left->capture = true;
  window->AddChild(left);
  window->AddChild(right);
  window->Show();
  settle(log);

  // Pressed in the capturing view: everything goes there, outside too. The
  // release is already queued when MouseDown asks for the buttons.
  test_kit::MouseDown(window, BPoint(10, 10), B_SECONDARY_MOUSE_BUTTON);
  test_kit::MouseMove(window, BPoint(150, 50));
  test_kit::MouseMove(window, BPoint(250, 150));
  test_kit::MouseUp(window, BPoint(-5, 150), B_SECONDARY_MOUSE_BUTTON);
  test_kit::MouseMove(window, BPoint(150, 60));
  // The positions are in the receiving view's coordinates. L starts at the window's origin, so its
  // numbers are unchanged, while R subtracts 100 and sees 150 60 as 50 60. Transit 3 means outside
  // the view and 0 means just entered. The press still reports button 2 although the release is
  // already queued.
  EXPECT_EQ(settle(log),
            (Lines{"L down 10 10 buttons 2", "L moved 150 50 transit 3",
                   "L moved 250 150 transit 3", "L up -5 150", "R moved 50 60 transit 0"}));

  // Without capture the view under the pointer gets each event.
  test_kit::MouseDown(window, BPoint(150, 10));
  test_kit::MouseMove(window, BPoint(50, 50), 0);
  test_kit::MouseUp(window, BPoint(50, 50));
  // Leaving R gives it one last move with transit 2, at 50 - 100 = -50, before L is told that the
  // pointer entered. The release then goes to L even though R had the press.
  EXPECT_EQ(settle(log), (Lines{"R down 50 10 buttons 1", "R moved -50 50 transit 2",
                                "L moved 50 50 transit 0", "L up 50 50"}));
  quit(window);
}

// A press that closes its window (a dialog's button acting on the press):
// the release and the key's release that follow find no window, yet the
// button and the key go up, so the next click elsewhere is a press again.
TEST(Window, ReleasesAfterThePressClosedTheWindowStillLetTheButtonAndKeyGo) {
  Log log;
  BWindow* closing = new BWindow(BRect(10, 10, 109, 109), "closing", B_TITLED_WINDOW, 0);
  BWindow* other = new BWindow(BRect(200, 10, 299, 109), "other", B_TITLED_WINDOW, 0);
  other->AddChild(new RecordingView(BRect(0, 0, 99, 99), "O", 0, &log));
  closing->Show();
  other->Show();
  settle(log);

  test_kit::MouseDown(closing, BPoint(5, 5));
  test_kit::KeyDown(closing, kRawA);
  quit(closing);
  test_kit::MouseUp(closing, BPoint(5, 5));
  test_kit::KeyUp(closing, kRawA);
  key_info keys;
  ASSERT_EQ(get_key_info(&keys), B_OK);
  // The key map holds one bit per key, highest bit first. Raw key 0x3c is 60, so its bit is in
  // byte 7 with the mask 0x80 >> 4, or 0x08.
  EXPECT_EQ(keys.key_states[kRawA / 8] & (0x80 >> (kRawA % 8)), 0) << "the key stays down";

  test_kit::Click(other, BPoint(20, 30));
  // If the first button were still counted as down, this click would not arrive as a fresh press,
  // and the "down" line would be missing.
  EXPECT_EQ(settle(log), (Lines{"O down 20 30 buttons 1", "O up 20 30"}));
  quit(other);
}

TEST(Window, GetMouseFollowsTheInputTimeline) {
  Log log;
  std::vector<std::string> seen;
  // Records what GetMouse returns while a press is being handled. It writes into the test's vector
  // without a lock, so the test reads the vector just after settling.
  struct Poller : public BView {
    explicit Poller(std::vector<std::string>* seen)
        : BView(BRect(0, 0, 99, 99), "poller", 0, 0), fSeen(seen) {}
    void MouseDown(BPoint) override {
      // Polls as tracking code does, until the buttons are up.
      for (int i = 0; i < 10; i++) {
        BPoint where;
        uint32 buttons;
        GetMouse(&where, &buttons);
        char line[64];
        snprintf(line, sizeof line, "%g %g %u", where.x, where.y, buttons);
        fSeen->push_back(line);
        // Checked after the line is stored, so the poll that sees the release is recorded too. The
        // limit of ten polls keeps the window's thread from hanging if no release turns up.
        if (buttons == 0) break;
      }
    }
    std::vector<std::string>* fSeen;
  };
  BWindow* window = new BWindow(BRect(50, 60, 149, 159), "timeline", B_TITLED_WINDOW, 0);
  window->AddChild(new Poller(&seen));
  window->Show();
  settle(log);
  // The whole gesture is input before the window handles its press, so the
  // polls see the timeline, not however far the injection has got.
  ASSERT_TRUE(window->Lock());
  test_kit::MouseDown(window, BPoint(10, 10));
  test_kit::MouseMove(window, BPoint(20, 25));
  test_kit::MouseMove(window, BPoint(30, 35));
  test_kit::MouseUp(window, BPoint(30, 35));
  window->Unlock();
  settle(log);
  // Four polls for four events: the press, two moves and the release, whose position equals that
  // of the last move and whose buttons are 0.
  EXPECT_EQ(seen, (Lines{"10 10 1", "20 25 1", "30 35 1", "30 35 0"}));
  quit(window);
}

// One key press and the full log line it must produce, with the raw key in decimal there: 0x4e
// appears as 78.
struct KeyCase {
  uint32 raw;
  uint32 modifiers;
  const char* expected;
};

TEST(Window, KeysReachTheFocusViewTranslated) {
  Log log;
  BWindow* window = new BWindow(BRect(0, 0, 99, 99), "keys", B_TITLED_WINDOW, 0x1020);
  RecordingView* other = new RecordingView(BRect(0, 0, 49, 99), "o", 0, &log);
  RecordingView* focus = new RecordingView(BRect(50, 0, 99, 99), "f", 0, &log);
  window->AddChild(other);
  window->AddChild(focus);
  other->MakeFocus();
  // Moves the focus away from the other view before the window is even shown. Its lines would
  // start with "o", so a key sent to the wrong view fails the comparison.
  focus->MakeFocus();
  EXPECT_FALSE(other->IsFocus());
  window->Show();
  settle(log);
  // Control turns a letter into its place in the alphabet, so C gives 3 and V gives 22. The
  // function keys share the byte 16, which leaves the raw key in the message as the way to tell
  // them apart.
  const KeyCase cases[] = {
      {kRawC, kControl, "f key 3 key 78 modifiers 0x1004"},
      {kRawV, kControl, "f key 22 key 79 modifiers 0x1004"},
      {kRawX, kControl, "f key 24 key 77 modifiers 0x1004"},
      {kRawA, kShift, "f key 65 key 60 modifiers 0x101"},
      {0x02, 0, "f key 16 key 2 modifiers 0"},    // F1
      {0x0b, 0, "f key 16 key 11 modifiers 0"},   // F10
      {0x0d, 0, "f key 16 key 13 modifiers 0"},   // F12
      {0x01, 0, "f key 27 key 1 modifiers 0"},    // Escape
      {0x20, 0, "f key 1 key 32 modifiers 0"},    // Home
      {0x35, 0, "f key 4 key 53 modifiers 0"},    // End
      {0x21, 0, "f key 11 key 33 modifiers 0"},   // Page Up
      {0x34, 0, "f key 127 key 52 modifiers 0"},  // Delete
      {0x1e, 0, "f key 8 key 30 modifiers 0"},    // Backspace
      {0x47, 0, "f key 10 key 71 modifiers 0"},   // Enter
      {0x61, 0, "f key 28 key 97 modifiers 0"},   // left arrow
      {0x57, 0, "f key 30 key 87 modifiers 0"},   // up arrow
  };
  for (const KeyCase& c : cases) {
    test_kit::TypeKey(window, c.raw, c.modifiers);
    // Settling after each key ties a failure to one case and keeps its lines out of the next
    // comparison.
    EXPECT_EQ(settle(log), (Lines{c.expected})) << "raw key " << c.raw;
  }
  // Live modifiers follow the input; a modifier key alone reaches no KeyDown.
  test_kit::KeyDown(window, 0x4b, kShift);
  EXPECT_EQ(settle(log), Lines{});
  EXPECT_EQ(modifiers(), kShift);
  key_info info;
  get_key_info(&info);
  // Raw key 0x4b is 75: byte 9, and the mask 0x80 >> 3.
  EXPECT_TRUE(info.key_states[0x4b / 8] & (0x80 >> (0x4b % 8)));
  test_kit::KeyUp(window, 0x4b, 0);
  EXPECT_EQ(modifiers(), 0u);
  // Text: each character with the key that types it; UTF-8 whole.
  test_kit::TypeText(window, "A\xc3\xa9");
  // The capital A is typed with Shift held, hence modifiers 0x101. The second character arrives as
  // one KeyDown with both of its bytes and is reported with key 0.
  EXPECT_EQ(settle(log),
            (Lines{"f key 65 key 60 modifiers 0x101", "f key 195,169 key 0 modifiers 0"}));
  quit(window);
}

TEST(Window, ResizingKeepsTheLimitsAndFrameEventsReportInclusiveWidths) {
  Log log;
  RecordingWindow* window = new RecordingWindow(BRect(362, 334, 663, 435), "sizes", 0x1020, &log);
  RecordingView* view =
      new RecordingView(window->Bounds(), "v", B_WILL_DRAW | B_FRAME_EVENTS, &log);
  window->AddChild(view);
  // The frame is 301 by 101 in inclusive widths, just above the minimum of 300 by 100, so setting
  // the limits must leave it as it is.
  window->SetSizeLimits(300, 1024, 100, 768);
  window->Show();
  settle(log);
  EXPECT_EQ(window->Frame(), BRect(362, 334, 663, 435));

  window->Lock();
  window->ResizeTo(399, 199);
  // The top left corner stays put: 362 + 399 = 761 and 334 + 199 = 533. The frame and the view's
  // bounds are already new here, before the lock is released.
  EXPECT_EQ(window->Frame(), BRect(362, 334, 761, 533));
  EXPECT_EQ(view->Bounds(), BRect(0, 0, 399, 199));
  window->Unlock();
  // The window hears of its new size first, then the view, and the drawing comes last, so Draw can
  // rely on the new size.
  EXPECT_EQ(settle(log),
            (Lines{"sizes resized 399 199", "v resized 399 199", "v draw 0 0 399 199"}));
  test_kit::Capture capture;
  test_kit::ReadPixels(window, &capture);
  EXPECT_EQ(capture.width, 400);
  EXPECT_EQ(capture.height, 200);

  // The user's resize is held to the limits.
  test_kit::Resize(window, 10, 10);
  // Shrinking uncovers nothing new, so no draw line follows.
  EXPECT_EQ(settle(log), (Lines{"sizes resized 300 100", "v resized 300 100"}));
  EXPECT_EQ(window->Frame(), BRect(362, 334, 662, 434));
  quit(window);
}

TEST(Window, ZoomFillsTheScreenWithinTheZoomAndSizeLimitsAndZoomsBack) {
  // Taken from the screen as it is now, so the expected frames hold in whatever mode the test
  // runs. Width and Height are inclusive and can be added to the left and top edges as they are.
  const BRect screen = BScreen().Frame();
  const float sw = screen.Width(), sh = screen.Height();
  struct Case {
    const char* name;
    float zoomW, zoomH;            // negative: no zoom limits set
    float minW, maxW, minH, maxH;  // size limits
    float width, height;           // the zoomed frame's extent
  } const cases[] = {
      {"no limits", -1, -1, 0, 32767, 0, 32767, sw, sh},
      {"zoom limits inside the screen", 400, 300, 0, 32767, 0, 32767, 400, 300},
      {"zoom limits beyond the screen", sw + 500, sh + 500, 0, 32767, 0, 32767, sw, sh},
      {"smaller size maximum", 400, 300, 0, 200, 0, 100, 200, 100},
      {"larger size minimum", 400, 300, 500, 32767, 350, 32767, 500, 350},
  };
  // The screen and the zoom limits bound the zoomed size, and the size limits have the last word:
  // a maximum of 200 by 100 cuts a zoom of 400 by 300 down, and a minimum of 500 by 350 pushes it
  // up.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BRect start(40, 30, 139, 79);
    BWindow* window = new BWindow(start, "zoom", B_TITLED_WINDOW, 0);
    window->SetSizeLimits(c.minW, c.maxW, c.minH, c.maxH);
    window->Show();
    ASSERT_TRUE(window->Lock());
    // Read back from the window instead of using start, because the last case has a minimum of 500
    // by 350, larger than the starting 99 by 49.
    const BRect before = window->Frame();
    if (c.zoomW >= 0) window->SetZoomLimits(c.zoomW, c.zoomH);
    window->Zoom();
    EXPECT_EQ(window->Frame(),
              BRect(screen.left, screen.top, screen.left + c.width, screen.top + c.height));
    // A second call on a zoomed window goes back to the frame it had before.
    window->Zoom();
    EXPECT_EQ(window->Frame(), before);
    window->Unlock();
    quit(window);
  }
}

TEST(Window, ShowingActivatesAndHidingHandsTheActivationOn) {
  Log log;
  BWindow* first = new BWindow(BRect(0, 0, 99, 99), "first", B_TITLED_WINDOW, 0);
  first->AddChild(new RecordingView(first->Bounds(), "1", 0, &log));
  BWindow* second = new BWindow(BRect(0, 0, 99, 99), "second", B_TITLED_WINDOW, 0);
  second->AddChild(new RecordingView(second->Bounds(), "2", 0, &log));
  first->Show();
  EXPECT_EQ(settle(log), (Lines{"1 activated 1"}));
  second->Show();
  second->Hide();
  // Each window sees its own changes in order (the two run side by side).
  Lines lines = settle(log), ofFirst, ofSecond;
  // The views are named "1" and "2", so the first character tells which window a line belongs to.
  // The order between the two windows is left unchecked.
  for (const std::string& line : lines) (line[0] == '1' ? ofFirst : ofSecond).push_back(line);
  EXPECT_EQ(ofFirst, (Lines{"1 activated 0", "1 activated 1"}));
  EXPECT_EQ(ofSecond, (Lines{"2 activated 1", "2 activated 0"}));
  EXPECT_TRUE(first->IsActive());
  EXPECT_FALSE(second->IsActive());
  quit(second);
  quit(first);
  // The first window was active when it quit, yet it logs just the detach, with no loss of
  // activation before it.
  EXPECT_EQ(settle(log), (Lines{"2 detached", "1 detached"}));
}

TEST(Window, ScreenChangesReachEveryWindow) {
  Log log;
  RecordingWindow* window = new RecordingWindow(BRect(0, 0, 99, 99), "screen", 0, &log);
  window->Show();
  settle(log);
  test_kit::ChangeScreen(800, 600, B_CMAP8);
  // The first "screen" is the window's title, the second comes from the hook. The frame is
  // inclusive, so 800 by 600 ends at 799 599.
  EXPECT_EQ(settle(log), (Lines{"screen screen 0 0 799 599 mode 0x4"}));
  EXPECT_EQ(BScreen().Frame(), BRect(0, 0, 799, 599));
  EXPECT_EQ(BScreen().ColorSpace(), B_CMAP8);
  // The screen is shared with tests that run later, so the small 8-bit mode is not left behind.
  test_kit::ChangeScreen(1024, 768, B_RGB32);
  settle(log);
  quit(window);
}

// Every primitive of a view matches the drawing engine's own result on a
// bitmap, in a child view offset in its window, clipped by the view's
// constraint; INVERT twice restores the pixels.
TEST(Window, DrawingOutsideDrawMatchesTheEngineExactly) {
  BWindow* window = new BWindow(BRect(30, 40, 189, 159), "draw", B_TITLED_WINDOW, 0);
  BView* view = new BView(BRect(10, 20, 129, 109), "child", B_FOLLOW_NONE, 0);
  window->AddChild(view);
  window->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());

  // As large as the whole window, 160 by 120, not just the child, so the comparison also catches
  // drawing that spills out of the view.
  BBitmap expected(BRect(0, 0, 159, 119), B_RGB32);
  Painter painter;
  painter.SetTarget(&expected);
  painter.SetHighColor(make_color(255, 255, 255));
  painter.FillRect(BRect(0, 0, 159, 119));
  BRegion clip(BRect(10, 20, 129, 109));
  // The view's constraint of 5 5 89 69 moved by the child's offset of 10 20. The clipping is given
  // in the bitmap's coordinates, while the origin set below lets the shapes keep the view's.
  BRegion constraint(BRect(15, 25, 99, 89));
  clip.IntersectWith(&constraint);
  painter.SetClipping(&clip);
  painter.SetOrigin(BPoint(10, 20));

  // Generic, so that the same calls run on a Painter and on a BView. Several shapes run past the
  // clip, such as the rectangle reaching to 200 300, so the clipping is compared along with the
  // shapes.
  auto draw = [](auto& target, auto setColor) {
    setColor(make_color(10, 20, 30));
    target.StrokeLine(BPoint(-3, 2), BPoint(130, 77));
    setColor(make_color(200, 100, 0));
    target.FillEllipse(BPoint(40, 30), 25, 18);
    target.StrokeArc(BPoint(70, 40), 30, 20, 30, 200);
    setColor(make_color(0, 90, 250));
    target.StrokeRect(BRect(0, 0, 50, 40));
    target.FillRect(BRect(60, 50, 200, 300));
  };
  draw(painter, [&](rgb_color c) { painter.SetHighColor(c); });
  painter.SetDrawingMode(B_OP_INVERT);
  painter.FillRect(BRect(30, 10, 90, 40));
  painter.SetDrawingMode(B_OP_COPY);

  ASSERT_TRUE(window->Lock());
  BRegion viewConstraint(BRect(5, 5, 89, 69));
  view->ConstrainClippingRegion(&viewConstraint);
  draw(*view, [&](rgb_color c) { view->SetHighColor(c); });
  view->SetDrawingMode(B_OP_INVERT);
  view->FillRect(BRect(30, 10, 90, 40));
  // The painter has no counterpart for these two lines, as the second cancels the first.
  view->StrokeLine(BPoint(0, 0), BPoint(100, 60));
  view->StrokeLine(BPoint(0, 0), BPoint(100, 60));
  view->SetDrawingMode(B_OP_COPY);
  window->Unlock();

  test_kit::Capture capture;
  ASSERT_TRUE(test_kit::ReadPixels(window, &capture));
  ASSERT_EQ(capture.width, 160);
  int differences = 0;
  for (int32 y = 0; y < 120; y++) {
    // Rows are stepped by BytesPerRow, since a row may be padded. The comparison then masks out
    // the top byte of each pixel, which the capture's colours don't carry.
    const uint32* row = (const uint32*)((const uint8*)expected.Bits() + y * expected.BytesPerRow());
    for (int32 x = 0; x < 160; x++)
      if ((row[x] & 0xffffff) != capture.At(x, y)) differences++;
  }
  EXPECT_EQ(differences, 0);

  // What BScreen reads back is the window's surface where the window is.
  BScreen screen;
  BBitmap shot(BRect(0, 0, 159, 119), B_RGB32);
  BRect area = window->Frame();
  ASSERT_EQ(screen.ReadBitmap(&shot, false, &area), B_OK);
  // Stricter than the loop above: this compares whole pixels, top byte included.
  EXPECT_EQ(memcmp(shot.Bits(), expected.Bits(), shot.BitsLength()), 0);
  quit(window);
}

// Text character by character, bitmaps in OVER mode (the magic value left
// out), outlined ellipses and a constraint taken off again draw through a
// view exactly as the engine draws them; every one of them drawn twice in
// INVERT restores the window's pixels.
TEST(Window, TextBitmapsAndInvertThroughAViewMatchTheEngine) {
  BWindow* window = new BWindow(BRect(0, 0, 119, 99), "text", B_TITLED_WINDOW, 0);
  BView* view = new BView(BRect(10, 20, 109, 89), "child", B_FOLLOW_NONE, 0);
  window->AddChild(view);
  window->Show();
  ASSERT_TRUE(test_kit::WaitUntilIdle());

  BBitmap sprite(BRect(0, 0, 7, 5), B_RGB32);
  for (int32 y = 0; y < 6; y++) {
    // Every third pixel along a diagonal is the transparent value. The others step their green
    // part by 0x10 per column, so a sprite shifted sideways would not match.
    uint32* row = (uint32*)((uint8*)sprite.Bits() + y * sprite.BytesPerRow());
    for (int32 x = 0; x < 8; x++)
      row[x] = (x + y) % 3 == 0 ? B_TRANSPARENT_MAGIC_RGBA32 : 0xff102030u + x * 0x1000;
  }
  BBitmap expected(BRect(0, 0, 119, 99), B_RGB32);
  Painter painter;
  painter.SetTarget(&expected);
  painter.SetHighColor(make_color(255, 255, 255));
  painter.FillRect(BRect(0, 0, 119, 99));
  BRegion clip(BRect(10, 20, 109, 89));
  painter.SetClipping(&clip);
  painter.SetOrigin(BPoint(10, 20));
  painter.SetHighColor(make_color(0, 0, 0));
  painter.SetDrawingMode(B_OP_OVER);
  BPoint pen(3, 15);
  // DrawString returns the pen after the text, and feeding it back in places the next character
  // where the last one ended.
  for (const char* c = "Ab"; *c != 0; c++) pen = painter.DrawString(c, 1, pen, *be_fixed_font);
  pen = painter.DrawString("cd", 2, pen, *be_fixed_font);
  painter.DrawBitmap(&sprite, sprite.Bounds(), BRect(40, 30, 47, 35));
  painter.SetDrawingMode(B_OP_COPY);
  painter.StrokeEllipse(BPoint(70, 40), 20, 12);
  painter.SetHighColor(make_color(0, 120, 0));
  painter.FillRect(BRect(0, 60, 99, 69));

  ASSERT_TRUE(window->Lock());
  view->SetFont(be_fixed_font);
  view->SetHighColor(0, 0, 0);
  view->SetDrawingMode(B_OP_OVER);
  view->MovePenTo(3, 15);
  view->DrawChar('A');
  view->DrawChar('b');
  view->DrawString("cd");
  // The view drew two single characters and then a string; ending at the painter's exact pen
  // position shows that both ways advance alike.
  EXPECT_EQ(view->PenLocation(), pen);
  view->DrawBitmap(&sprite, BPoint(40, 30));
  view->SetDrawingMode(B_OP_COPY);
  view->StrokeEllipse(BPoint(70, 40), 20, 12);
  // Ends at row 9, so if it were still in force the green fill at rows 60 to 69 would vanish
  // completely and the comparison would fail.
  BRegion narrow(BRect(0, 0, 9, 9));
  view->ConstrainClippingRegion(&narrow);
  view->ConstrainClippingRegion(nullptr);
  view->SetHighColor(0, 120, 0);
  view->FillRect(BRect(0, 60, 99, 69));
  window->Unlock();

  // Serves twice: it is compared with the painter's bitmap now and is the baseline for the INVERT
  // passes below.
  test_kit::Capture before;
  ASSERT_TRUE(test_kit::ReadPixels(window, &before));
  int differences = 0;
  for (int32 y = 0; y < 100; y++) {
    const uint32* row = (const uint32*)((const uint8*)expected.Bits() + y * expected.BytesPerRow());
    for (int32 x = 0; x < 120; x++)
      if ((row[x] & 0xffffff) != before.At(x, y)) differences++;
  }
  EXPECT_EQ(differences, 0);

  ASSERT_TRUE(window->Lock());
  view->SetDrawingMode(B_OP_INVERT);
  // The whole set is drawn and then drawn again in full. The shapes overlap, but a pixel flipped n
  // times in the first pass is flipped n times in the second, so it ends as it began.
  for (int pass = 0; pass < 2; pass++) {
    view->DrawString("Wg", BPoint(5, 30));
    view->DrawBitmap(&sprite, BPoint(44, 33));
    view->FillEllipse(BPoint(60, 35), 25, 15);
    view->StrokeArc(BPoint(60, 35), 30, 20, 45, 270);
    view->FillRect(BRect(20, 50, 80, 65));
  }
  view->SetDrawingMode(B_OP_COPY);
  window->Unlock();
  test_kit::Capture after;
  ASSERT_TRUE(test_kit::ReadPixels(window, &after));
  // Compares the complete captures, so a stray pixel outside the child would count too. As a plain
  // truth check, a mismatch doesn't print both pixel buffers.
  EXPECT_TRUE(after.pixels == before.pixels);
  quit(window);
}

}  // namespace
