// The key thread's mapping of platform key states to the game's key table,
// with the Command and left-Option rules, the benaphore's refusals and the
// event queue.
#include <gtest/gtest.h>

#include <InterfaceDefs.h>
#include <Looper.h>
#include <Message.h>
#include <TestKit.h>
#include <deadline.h>
#include <kernelthreads.h>
#include <sanitizers.h>

#include "QVBenaphore.h"
#include "QVDisplay.h"
#include "QVDraw.h"
#include "QVEvents.h"
#include "QVKeys.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records the codes of the messages it gets.
class Recorder : public BLooper {
 public:
  void MessageReceived(BMessage* message) override {
    std::lock_guard<std::mutex> guard(lock);
    whats.push_back(message->what);
  }
  std::mutex lock;
  std::vector<uint32> whats;
};

// Presses and releases keys by platform code, one pass per change.
class Keys : public ::testing::Test {
 protected:
  void SetUp() override {
    QV_KeyPass(states);  // the thread's previous copy: nothing held
    remove_kb_isr();
    install_kb_isr();
  }
  void TearDown() override { remove_kb_isr(); }
  void press(int32 code) {
    states[code / 8] |= (uint8)(0x80 >> (code % 8));
    QV_KeyPass(states);
  }
  void release(int32 code) {
    states[code / 8] &= (uint8) ~(0x80 >> (code % 8));
    QV_KeyPass(states);
  }
  uint8 states[16] = {};
};

TEST_F(Keys, PlatformKeysReachTheGameAsScanCodes) {
  struct Case {
    const char* what;
    int32 platform;
    int32 game;
  };
  const Case cases[] = {
      {"Escape", 0x01, 1},
      {"F1", 0x02, 59},
      {"F12", 0x0d, 88},
      {"Up", 0x57, 200},
      {"Left", 0x61, 203},
      {"Down", 0x62, 208},
      {"Right", 0x63, 205},
      {"A", 0x3c, 30},
      {"Enter", 0x47, 28},
      {"Space", 0x5e, 57},
      {"Delete", 0x34, 211},
      {"keypad 0", 0x64, 82},
      {"keypad .", 0x65, 83},
      {"keypad Enter", 0x5b, 0},
      {"F6, a byte's last bit", 0x07, 64},
      {"Home, a byte's first bit", 0x20, 199},
  };
  for (const Case& c : cases) {
    press(c.platform);
    if (c.game != 0) {
      EXPECT_EQ(1, keys[c.game]) << c.what;
      release(c.platform);
      EXPECT_EQ(0, keys[c.game]) << c.what;
      EXPECT_EQ(c.game, last_key()) << c.what;
    } else {
      for (int k = 0; k < 256; k++) ASSERT_EQ(0, keys[k]) << c.what << ": not passed";
      release(c.platform);
    }
  }
}

TEST_F(Keys, CommandHidesEscapeAndFunctionKeysOnly) {
  press(0x5d);  // left Command
  press(0x01);
  press(0x0d);
  EXPECT_EQ(0, keys[1]);
  EXPECT_EQ(0, keys[88]);
  press(0x0e);  // Print Screen, the first code after the function keys
  EXPECT_EQ(1, keys[170]);
  press(0x3c);  // A still reaches the game
  EXPECT_EQ(1, keys[30]);
}

TEST_F(Keys, LeftOptionReleasesAreShortcuts) {
  Recorder* looper = new Recorder;
  looper->Run();
  qv_looper = looper;
  qv_capture = 0;
  qv_debug = 0;
  useMMX = 0;
  const int32 mmx = hasMMX;
  hasMMX = 1;  // as if the processor had it: Option+M switches it on and off
  testing::internal::CaptureStdout();
  press(0x66);  // left Option
  // Enter, 1, 2, F, C, Backspace, M, M
  const int32 shortcuts[] = {0x47, 0x12, 0x13, 0x3f, 0x4e, 0x1e, 0x52, 0x52};
  for (int32 code : shortcuts) {
    press(code);
    release(code);
  }
  release(0x66);
  const std::string printed = testing::internal::GetCapturedStdout();
  hasMMX = mmx;
  EXPECT_EQ(1, qv_capture) << "Option+C flips capture mode";
  EXPECT_EQ(1, qv_debug) << "Option+Backspace flips debug mode";
  EXPECT_EQ(0, useMMX);
  EXPECT_EQ("Capture mode on\nDebug mode on\nSet MMX to true\nSet MMX to false\n", printed);
  qv_capture = 0;
  qv_debug = 0;
  for (int k = 0; k < 256; k++) ASSERT_EQ(0, keys[k]) << "no key reached the game";
  for (uint8 v : std::vector<uint8>(last_keys, last_keys + 32)) EXPECT_EQ(0, v);
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  {
    std::lock_guard<std::mutex> guard(looper->lock);
    EXPECT_EQ((std::vector<uint32>{'TOGL', 'BASE', 'DOUB', 'FAST'}), looper->whats);
  }
  // A key pressed with Option and released after it is no shortcut: the
  // game sees its release.
  press(0x66);
  press(0x47);
  release(0x66);
  release(0x47);
  EXPECT_EQ(28, last_key());
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  {
    std::lock_guard<std::mutex> guard(looper->lock);
    EXPECT_EQ(4u, looper->whats.size()) << "no shortcut on a press";
  }
  looper->Lock();
  looper->Quit();
  qv_looper = nullptr;
}

TEST_F(Keys, AForcedReleaseLetsGoOfEveryHeldKey) {
  press(0x3c);
  press(0x57);
  uint8 none[16] = {};
  QV_KeyPass(none);
  EXPECT_EQ(0, keys[30]);
  EXPECT_EQ(0, keys[200]);
  EXPECT_EQ(200, last_key());
  EXPECT_EQ(30, last_keys[30]);
}

TEST_F(Keys, FlushingTheKeyboardKeepsHeldKeysAndTheReleaseHistory) {
  press(0x3c);
  press(0x57);
  release(0x57);
  flush_kb();
  EXPECT_EQ(1, keys[30]);
  EXPECT_EQ(0, keys[200]);
  EXPECT_EQ(200, last_key());
}

TEST_F(Keys, TheTableTakesCodesModulo256AndWithoutATableNothing) {
  struct Case {
    int32 code, entry;
  };
  const Case cases[] = {{255, 255}, {256, 0}, {257, 1}, {256 + 30, 30}};
  for (const Case& c : cases) {
    QV_KeyDown(c.code);
    EXPECT_EQ(1, keys[c.entry]) << c.code;
    QV_KeyUp(c.code);
    EXPECT_EQ(0, keys[c.entry]) << c.code;
    EXPECT_EQ(c.entry, last_key()) << c.code;
  }
  EXPECT_EQ(255, last_keys[28]) << "the history keeps the older releases in order";
  remove_kb_isr();
  QV_KeyDown(30);
  QV_KeyUp(30);
  clear_last_keys();
  EXPECT_EQ(0, last_key());
}

// A key thread started after another left Enter held reports no release
// of it: each starts from every key up. Leaving the window lets go of a
// held key once and reads none; back in the window the key is read held.
TEST_F(Keys, TheKeyThreadStartsWithEveryKeyUpAndReadsNoKeysOutsideTheWindow) {
  if (testsupport::kThreadSanitizer)
    GTEST_SKIP() << "the key table is a plain array the key thread writes and the game polls "
                    "unlocked; this test polls it too, which the thread sanitizer reports";
  press(0x47);
  remove_kb_isr();
  install_kb_isr();
  qv_inWin = 1;
  qv_runKey = 1;
  const thread_id thread = spawn_thread(QV_KeyTask, "KeyTask", 10, nullptr);
  const uint32 start = qv_keyPasses;
  resume_thread(thread);
  EXPECT_TRUE(testsupport::waitUntil(30, [start] { return qv_keyPasses - start >= 2; }))
      << "the key thread made no two passes in 30 s";
  EXPECT_EQ(0, last_key());

  interface_kit::SetKeyDown(0x3c, true);  // A
  EXPECT_TRUE(testsupport::waitUntil(30, [] { return keys[30] == 1; })) << "A never read";
  // The window left: every held key let go at once, and no key read while
  // away.
  qv_inWin = 0;
  QV_ReleaseAllDown();
  EXPECT_TRUE(testsupport::waitUntil(30, [] { return last_key() == 30; }))
      << "the forced release never let go of A";
  const uint32 away = qv_keyPasses;
  EXPECT_TRUE(testsupport::waitUntil(30, [away] { return qv_keyPasses - away >= 2; }));
  EXPECT_EQ(0, keys[30]) << "A read while the window was not active";
  qv_inWin = 1;
  EXPECT_TRUE(testsupport::waitUntil(30, [] { return keys[30] == 1; }))
      << "A, still held, never read again";
  interface_kit::SetKeyDown(0x3c, false);

  QV_StopKeyTask();
  EXPECT_TRUE(testsupport::kernelThreadEnds(thread, 30));
  states[0x47 / 8] = 0;
}

TEST(Benaphore, AQuitLockRefusesEveryLaterAcquire) {
  QV_Benaphore lock("test ben");
  ASSERT_TRUE(lock.Acquire());
  lock.Release();
  EXPECT_EQ(1, lock.Count());
  lock.Quit();
  EXPECT_FALSE(lock.Acquire());
  EXPECT_FALSE(lock.Acquire()) << "a refusal leaves the lock taken: the next is refused at once";
  EXPECT_EQ(0, lock.Count());
  lock.Reopen();  // free and running again, as a second game finds it
  EXPECT_TRUE(lock.Acquire());
  EXPECT_EQ(0, lock.Count());
  Benaphore counting("test count", 2);
  EXPECT_TRUE(counting.Acquire());
  EXPECT_TRUE(counting.Acquire());
  EXPECT_EQ(0, counting.Count());
}

// A second taker of a held lock waits for the holder: a release lets it
// in, a quit sends it away refused.
TEST(Benaphore, ASecondTakerWaitsForTheHolder) {
  struct Case {
    const char* what;
    bool quit;
    int answer;  // 1 taken, 0 refused
  };
  const Case cases[] = {{"released", false, 1}, {"quit", true, 0}};
  for (const Case& c : cases) {
    QV_Benaphore lock("test ben");
    ASSERT_TRUE(lock.Acquire());  // a use without a taker leaves nothing behind
    lock.Release();
    ASSERT_TRUE(lock.Acquire());
    std::atomic<int> answer{-1};
    std::thread taker([&] {
      const bool taken = lock.Acquire();
      answer = taken ? 1 : 0;
      if (taken) lock.Release();
    });
    EXPECT_TRUE(testsupport::waitUntil(30, [&] { return lock.Count() < 0 || answer >= 0; }))
        << c.what << ": the taker never queued";
    // Only a short look: the taker must still be waiting.
    testsupport::waitUntil(
        0.05, [&] { return answer >= 0; }, std::chrono::milliseconds(1));
    EXPECT_EQ(-1, answer.load()) << c.what << ": the taker got past a held lock";
    if (c.quit)
      lock.Quit();
    else
      lock.Release();
    EXPECT_TRUE(testsupport::waitUntil(30, [&] { return answer >= 0; }))
        << c.what << ": the taker was never woken";
    taker.join();
    EXPECT_EQ(c.answer, answer.load()) << c.what;
    if (c.quit) lock.Release();
    EXPECT_EQ(1, lock.Count()) << c.what << ": free again";
  }
}

TEST(Events, TheQueueKeepsOrderAndFoldsMovesWithTheSameButtons) {
  int32 kind, value, x, y, buttons;
  EXPECT_EQ(-1, QV_KeyEvent(true, 30)) << "not running yet";
  QV_StartEventHandler();
  QV_MouseMoveEvent(1, 1);
  QV_MouseMoveEvent(5, 6);  // folds into the first move
  QV_MouseDownEvent(1);
  QV_MouseMoveEvent(7, 8);  // other buttons: a new record
  QV_KeyEvent(true, 30);
  QV_MouseUpEvent(1);
  struct Want {
    int32 kind, value, x, y, buttons;
  };
  const Want wanted[] = {
      {QV_MOUSE_MOVED, 0, 5, 6, 0},  {QV_MOUSE_DOWN, 0, 5, 6, 1}, {QV_MOUSE_MOVED, 0, 7, 8, 1},
      {QV_KEY_PRESSED, 30, 7, 8, 1}, {QV_MOUSE_UP, 0, 7, 8, 1},
  };
  for (const Want& w : wanted) {
    ASSERT_EQ(0, QV_RemoveFromEventList(&kind, &value, &x, &y, &buttons));
    EXPECT_EQ(w.kind, kind);
    EXPECT_EQ(w.value, value);
    EXPECT_EQ(w.x, x);
    EXPECT_EQ(w.y, y);
    EXPECT_EQ(w.buttons, buttons);
  }
  EXPECT_FALSE(QV_EventPending());
  EXPECT_EQ(-1, QV_RemoveFromEventList(&kind, &value, &x, &y, &buttons));
  EXPECT_EQ(0, QV_GetLastMouse(&x, &y, &buttons)) << "the button went up";
  QV_StopEventHandler();
  EXPECT_EQ(-1, QV_MouseMoveEvent(1, 1));
}

}  // namespace
