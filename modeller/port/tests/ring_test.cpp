// The message ring between the window threads and the logic thread: order,
// coalescing of redraws and drags, the full ring giving up only redraws
// and drags, the event wait and nested loops, what a long operation
// serves, and the timers that the hidden window's pulse drives.
#include <gtest/gtest.h>

#include <ClockSource.h>
#include <Idle.h>
#include <OS.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "porttest.h"
#include "zkbe_main.h"

namespace {

// What the logic thread was asked to do, one line per call. Written on the
// logic thread, read by the test after the program has ended.
std::vector<std::string> calls;
std::atomic<int> handled{0};

void onRedraw(int window, int full) {
  calls.push_back("redraw " + std::to_string(window) + " " + std::to_string(full));
  handled++;
}
void onOtherRedraw(int window, int full) {
  calls.push_back("other " + std::to_string(window) + " " + std::to_string(full));
  handled++;
}
void onClose(int window) {
  calls.push_back("close " + std::to_string(window));
  handled++;
}
// Key 1 runs a nested loop; key 0 ends the innermost loop, and so does key
// 2 through exitMainLoop.
int depth = 0;
int onEvent(int window, int type, int x, int y, int key) {
  calls.push_back("event " + std::to_string(window) + " " + std::to_string(type) + " " + std::to_string(x) + " " +
                  std::to_string(y) + " " + std::to_string(key) + " depth " + std::to_string(depth));
  handled++;
  if (key == 1) {
    depth++;
    mainLoop();
    depth--;
  }
  if (key == 2) exitMainLoop();
  return key == 0 ? 0 : 1;
}

zkbeMsgDef redraw(int window, int full, zkRedrawFunc fn = onRedraw) {
  zkbeMsgDef m = {};
  m.redrawFn = fn;
  m.window = window;
  m.type = full;
  return m;
}
zkbeMsgDef event(int window, int type, int x = 0, int y = 0, int key = 5) {
  zkbeMsgDef m = {};
  m.eventFn = onEvent;
  m.window = window;
  m.type = type;
  m.x = x;
  m.y = y;
  m.key = key;
  return m;
}
zkbeMsgDef closing(int window) {
  zkbeMsgDef m = {};
  m.closeFn = onClose;
  m.window = window;
  return m;
}
// A timer's record as the pulse posts it, its argument in the window word.
void onTimer(void *arg) {
  calls.push_back("timer " + std::to_string((intptr_t)arg));
  handled++;
}
zkbeMsgDef timerRecord(intptr_t arg) {
  zkbeMsgDef m = {};
  m.timerFn = onTimer;
  m.window = arg;
  return m;
}
void post(const zkbeMsgDef &m) { zkgui_app->postZkBeMsg(&m); }

void drain() {
  while (zkbeWaitingRecords() > 0) waitEvent(0);
}

class Ring : public ::testing::Test {
 protected:
  void SetUp() override {
    calls.clear();
    handled = 0;
    depth = 0;
    go = create_sem(0, "go");
  }
  void TearDown() override { delete_sem(go); }
  sem_id go;
};

}  // namespace

TEST_F(Ring, KeepsOrderAndCoalescesRedrawsAndDrags) {
  int waiting = -1;
  porttest::runPort(
      [&] {
        acquire_sem(go);
        drain();
      },
      [&] {
        post(redraw(5, 0));
        post(event(5, grEvKey, 1, 2, 'a'));
        post(redraw(5, 1));                // replaces the first redraw, goes to the end
        post(event(5, grEvDrag, 10, 10));  // a drag
        post(event(5, grEvMove, 11, 11));  // a move: never replaced by a drag
        post(event(6, grEvDrag, 20, 20));  // a drag of another window: kept
        post(event(5, grEvDrag, 12, 12));  // replaces the first drag of window 5
        post(redraw(6, 0));
        post(redraw(6, 1, onOtherRedraw));  // another function: not coalesced
        post(closing(5));
        post(closing(5));  // closes are never coalesced
        waiting = zkbeWaitingRecords();
        release_sem(go);
      });
  EXPECT_EQ(waiting, 9);
  EXPECT_EQ(calls, (std::vector<std::string>{"event 5 3 1 2 97 depth 0", "redraw 5 1", "event 5 7 11 11 5 depth 0",
                                             "event 6 2 20 20 5 depth 0", "event 5 2 12 12 5 depth 0", "redraw 6 0",
                                             "other 6 1", "close 5", "close 5"}));
}

TEST_F(Ring, FullRingGivesUpRedrawsAndDragsButNeverPressesOrKeys) {
  std::vector<int> counts;
  porttest::runPort(
      [&] {
        acquire_sem(go);
        // A polling wait handles exactly one record.
        waitEvent(0);
        counts.push_back((int)calls.size());
        counts.push_back(zkbeWaitingRecords());
        drain();
        waitEvent(0);  // empty: returns at once
      },
      [&] {
        post(redraw(8, 0));
        post(event(7, grEvDrag, 1, 1));
        for (int i = 0; i < ZKBE_RING_SIZE - 2; i++) post(event(7, grEvKey, 0, 0, 100 + i));
        counts.push_back(zkbeWaitingRecords());
        post(redraw(8, 1));  // replaces the waiting one: makes its own room
        counts.push_back(zkbeWaitingRecords());
        post(event(7, grEvButtonUp, 3, 4, 9999));  // takes the drag's place
        post(event(7, grEvKey, 0, 0, 9998));       // takes the redraw's place
        counts.push_back(zkbeWaitingRecords());
        post(redraw(9, 0));              // no predecessor and no room: dropped
        post(event(7, grEvDrag, 5, 5));  // likewise
        counts.push_back(zkbeWaitingRecords());
        release_sem(go);
      });
  EXPECT_EQ(counts, (std::vector<int>{512, 512, 512, 512, 1, 511}));
  ASSERT_EQ(calls.size(), 512u);
  EXPECT_EQ(calls[0], "event 7 3 0 0 100 depth 0");
  EXPECT_EQ(calls[509], "event 7 3 0 0 609 depth 0");
  EXPECT_EQ(calls[510], "event 7 1 3 4 9999 depth 0");
  EXPECT_EQ(calls[511], "event 7 3 0 0 9998 depth 0");
}

TEST_F(Ring, AFullRingDropsTheNewRedrawNotAnOlderOne) {
  porttest::runPort(
      [&] {
        acquire_sem(go);
        drain();
      },
      [&] {
        post(redraw(8, 0));
        for (int i = 0; i < ZKBE_RING_SIZE - 1; i++) post(event(7, grEvKey, 0, 0, 100 + i));
        post(redraw(9, 0));  // another window's redraw finds no room
        release_sem(go);
      });
  ASSERT_EQ(calls.size(), 512u);
  EXPECT_EQ(calls.front(), "redraw 8 0");
  EXPECT_EQ(calls.back(), "event 7 3 0 0 610 depth 0");
}

// A redraw replaces only a waiting record of its window: the slot the next
// record goes to still holds one served a whole ring ago.
TEST_F(Ring, ARedrawLooksOnlyAtTheWaitingRecords) {
  sem_id served = create_sem(0, "served");
  int waiting = -1;
  porttest::runPort(
      [&] {
        acquire_sem(go);
        waitEvent(0);
        release_sem(served);
        acquire_sem(go);
        drain();
      },
      [&] {
        post(redraw(8, 0));
        release_sem(go);
        acquire_sem(served);
        for (int i = 0; i < ZKBE_RING_SIZE - 1; i++) post(event(7, grEvKey, 0, 0, 100 + i));
        post(redraw(8, 1));  // goes to the slot of the first one
        waiting = zkbeWaitingRecords();
        release_sem(go);
      });
  delete_sem(served);
  EXPECT_EQ(waiting, ZKBE_RING_SIZE);
  ASSERT_EQ(calls.size(), 513u);
  EXPECT_EQ(calls[511], "event 7 3 0 0 610 depth 0");
  EXPECT_EQ(calls[512], "redraw 8 1");
}

namespace {

std::vector<int> endedEvents;
void onEventEnd(int window) { endedEvents.push_back(window); }

}  // namespace

// Between two steps of a long operation only redraws, pointer moves and
// the records of its own window are served, oldest first; presses and keys
// of other windows and timers wait, in order, for the loop that follows,
// and a step that finds nothing to serve serves nothing. The program hears
// of each input record that loop serves, and of nothing else.
TEST_F(Ring, LongWorkServesRedrawsMovesAndItsOwnWindowOnly) {
  std::vector<std::string> duringWork;
  endedEvents.clear();
  porttest::runPort(
      [&] {
        acquire_sem(go);
        setEventEndHook(onEventEnd);
        for (int i = 0; i < 6; i++) waitRedrawEvent(9);
        duringWork = calls;
        post(redraw(7, 1));
        post(closing(7));
        drain();
        setEventEndHook(nullptr);
      },
      [&] {
        post(event(8, grEvMove, 4, 4));
        post(event(5, grEvButtonDown, 1, 1));
        post(redraw(5, 1));
        post(event(5, grEvKey, 0, 0, 'q'));
        post(event(9, grEvButtonDown, 2, 2));  // the operation's own window
        post(event(6, grEvMove, 3, 3));
        post(closing(6));
        post(timerRecord(9));  // even a timer of the operation's window
        post(event(8, grEvMove, 5, 5));
        release_sem(go);
      });
  const std::vector<std::string> served = {"event 8 7 4 4 5 depth 0", "redraw 5 1", "event 9 0 2 2 5 depth 0",
                                           "event 6 7 3 3 5 depth 0", "event 8 7 5 5 5 depth 0"};
  EXPECT_EQ(duringWork, served);
  std::vector<std::string> all = served;
  for (const char *later :
       {"event 5 0 1 1 5 depth 0", "event 5 3 0 0 113 depth 0", "close 6", "timer 9", "redraw 7 1", "close 7"})
    all.push_back(later);
  EXPECT_EQ(calls, all);
  EXPECT_EQ(endedEvents, (std::vector<int>{5, 5}));
}

namespace {

// A record whose function holds the logic thread until the test lets go.
sem_id holding = -1, letGo = -1;
std::atomic<bool> heldDone{false};
int onHeldEvent(int, int, int, int, int) {
  release_sem(holding);
  acquire_sem(letGo);
  heldDone = true;
  return 1;
}

}  // namespace

TEST_F(Ring, ForeverWaitSleepsUntilAPost) {
  bool idleWhileWaiting = false, idleWhileHeld = true;
  int handledWhileWaiting = -1;
  heldDone = false;
  holding = create_sem(0, "holding");
  letGo = create_sem(0, "let go");
  porttest::runPort(
      [&] {
        waitEvent(ZKBE_WAIT_FOREVER);  // sleeps: the ring is empty
        // A post made while the thread was busy leaves a resume behind, so
        // a later wait may come back with nothing: wait until the held
        // record has run, or the program would end under the next post.
        while (!heldDone) waitEvent(ZKBE_WAIT_FOREVER);
      },
      [&] {
        // The logic thread asleep on an empty ring counts as idle.
        idleWhileWaiting = platform::wait_until_idle(10000000);
        handledWhileWaiting = handled;
        post(event(3, grEvKey, 0, 0, 'x'));
        post(event(3, grEvKey, 0, 0, 'y'));
        // Woken, and busy with a record, it no longer does, though the
        // ring is empty again.
        zkbeMsgDef held = event(3, grEvKey, 0, 0, 'z');
        held.eventFn = onHeldEvent;
        post(held);
        acquire_sem(holding);
        idleWhileHeld = zkbeLogicIdle();
        release_sem(letGo);
      });
  delete_sem(holding);
  delete_sem(letGo);
  EXPECT_TRUE(idleWhileWaiting);
  EXPECT_EQ(handledWhileWaiting, 0);
  EXPECT_FALSE(idleWhileHeld);
  EXPECT_EQ(calls, (std::vector<std::string>{"event 3 3 0 0 120 depth 0", "event 3 3 0 0 121 depth 0"}));
}

TEST_F(Ring, ZeroFromAnEventEndsOnlyTheInnermostLoop) {
  porttest::runPort(
      [&] {
        exitMainLoop();  // with no loop running: the next loop still runs
        mainLoop();
      },
      [&] {
        post(event(4, grEvKey, 0, 0, 1));  // opens a nested loop
        post(event(4, grEvKey, 0, 0, 7));
        post(event(4, grEvKey, 0, 0, 0));  // ends the nested loop
        post(event(4, grEvKey, 0, 0, 1));  // opens another
        post(event(4, grEvKey, 0, 0, 2));  // exitMainLoop ends it
        post(event(4, grEvKey, 0, 0, 8));
        post(event(4, grEvKey, 0, 0, 0));  // ends the outer loop
      });
  EXPECT_EQ(calls,
            (std::vector<std::string>{"event 4 3 0 0 1 depth 0", "event 4 3 0 0 7 depth 1", "event 4 3 0 0 0 depth 1",
                                      "event 4 3 0 0 1 depth 0", "event 4 3 0 0 2 depth 1", "event 4 3 0 0 8 depth 0",
                                      "event 4 3 0 0 0 depth 0"}));
}

namespace {

// Times (ms of the platform's clock) at which each timer fired.
std::vector<int> firedA, firedB;
int nowMs() { return (int)(system_time() / 1000); }
void timerA(void *arg) {
  EXPECT_EQ(arg, &firedA);
  firedA.push_back(nowMs());
}
void timerB(void *) { firedB.push_back(nowMs()); }

// Until the condition holds, for at most ten seconds of real time (the
// test's clock stands still meanwhile).
template <class Condition>
bool soon(Condition condition) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition())
    if (std::chrono::steady_clock::now() > end) return false;
  return true;
}

}  // namespace

// On a test's clock the pulses come exactly every 100 ms: each step lets
// one come, and the platform is idle once the logic thread has handled
// what it posted.
TEST(Timers, FireFromThePulseNoMoreThanEvery100ms) {
  platform::ScopedVirtualClock clock(1000000);
  firedA.clear();
  firedB.clear();
  porttest::runPort(
      [&] {
        int fast = addTimeEvent(30, timerA, &firedA);
        int slow = addTimeEvent(1000, timerB, nullptr);
        mainLoop();
        delTimeEvent(fast);
        delTimeEvent(slow);
        delTimeEvent(fast);  // no longer a timer: nothing happens
      },
      [&] {
        EXPECT_TRUE(platform::wait_until_idle());
        for (int step = 0; step < 15; step++) {
          clock.Advance(100000);
          EXPECT_TRUE(platform::wait_until_idle());
        }
        post(event(3, grEvKey, 0, 0, 0));  // ends the loop
      });
  // The 30 ms timer is seen at each pulse; the 1000 ms timer at the first
  // pulse once its period has passed.
  std::vector<int> everyPulse;
  for (int ms = 1100; ms <= 2500; ms += 100) everyPulse.push_back(ms);
  EXPECT_EQ(firedA, everyPulse);
  EXPECT_EQ(firedB, (std::vector<int>{2000}));
}

// The pulse comes when the nearest timer is due: a timer of 400 ms and one
// of 1000 ms, added at 1 s, fire at 1.4 s, 1.8 s and 2 s, and the pulse in
// between waits for the one due first.
TEST(Timers, ThePulseWaitsForTheTimerDueFirst) {
  platform::ScopedVirtualClock clock(1000000);
  firedA.clear();
  firedB.clear();
  std::vector<int> rates;  // ms, after each 100 ms
  porttest::runPort(
      [&] {
        int slow = addTimeEvent(1000, timerB, nullptr);
        int fast = addTimeEvent(400, timerA, &firedA);
        mainLoop();
        delTimeEvent(slow);
        delTimeEvent(fast);
      },
      [&] {
        EXPECT_TRUE(platform::wait_until_idle());
        rates.push_back((int)(zkgui_app->firstWindow->PulseRate() / 1000));
        for (int step = 0; step < 10; step++) {
          clock.Advance(100000);
          EXPECT_TRUE(platform::wait_until_idle());
          rates.push_back((int)(zkgui_app->firstWindow->PulseRate() / 1000));
        }
        post(event(3, grEvKey, 0, 0, 0));  // ends the loop
      });
  EXPECT_EQ(firedA, (std::vector<int>{1400, 1800}));
  EXPECT_EQ(firedB, (std::vector<int>{2000}));
  EXPECT_EQ(rates, (std::vector<int>{400, 400, 400, 400, 400, 400, 400, 400, 200, 200, 200}));
}

// A period of 0 or less counts as 1 ms: such a timer is not due when it is
// added, and is 1 ms later, at the next pass (here the one that adding
// another timer makes).
TEST(Timers, APeriodBelowOneCountsAsOneMillisecond) {
  platform::ScopedVirtualClock clock(1000000);
  firedA.clear();
  firedB.clear();
  porttest::runPort([&] {
    int zero = addTimeEvent(0, timerA, &firedA);
    int negative = addTimeEvent(-5, timerB, nullptr);
    drain();
    clock.Advance(1000);
    int pass = addTimeEvent(1000, timerB, nullptr);
    drain();
    for (int id : {zero, negative, pass}) delTimeEvent(id);
  });
  EXPECT_EQ(firedA, (std::vector<int>{1001}));
  EXPECT_EQ(firedB, (std::vector<int>{1001}));
}

TEST(Timers, DeletedTimerRecordsNeverFire) {
  platform::ScopedVirtualClock clock;
  firedA.clear();
  firedB.clear();
  calls.clear();
  int b = 0;
  sem_id added = create_sem(0, "added"), go = create_sem(0, "go");
  porttest::runPort(
      [&] {
        int a = addTimeEvent(1, timerA, &firedA);
        b = addTimeEvent(1, timerB, nullptr);
        release_sem(added);
        // Both are due at every pulse; the logic thread is busy, so their
        // records wait in the ring, the newer timer's first.
        acquire_sem(go);
        // A window's record carrying the timer's number as its type stays.
        post(event(3, b, 0, 0, 77));
        delTimeEvent(b);
        drain();
        delTimeEvent(a);
      },
      [&] {
        acquire_sem(added);
        for (int pulse = 1; pulse <= 3; pulse++) {
          clock.Advance(100000);
          // The pulse has posted, and its window's loop has moved on to
          // the next one (before that, advancing again would skip one).
          EXPECT_TRUE(soon([&] { return zkbeWaitingRecords() == 2 * pulse && !platform::deadline_passed(); })) << pulse;
        }
        release_sem(go);
      });
  delete_sem(added);
  delete_sem(go);
  EXPECT_EQ(firedA.size(), 3u);
  EXPECT_TRUE(firedB.empty());
  EXPECT_EQ(calls, (std::vector<std::string>{"event 3 " + std::to_string(b) + " 0 0 77 depth 0"}));
}
