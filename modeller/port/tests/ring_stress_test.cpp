// The ring under load, for the thread sanitizer: many threads post keys,
// drags and redraws while the logic thread runs its loop and adds and
// removes timers that the hidden window's pulse walks.
#include <gtest/gtest.h>

#include <Idle.h>
#include <OS.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <vector>

#include "porttest.h"
#include "zkbe_main.h"

namespace {

constexpr int kPosters = 6;
// Enough that the ring, 512 records, stays full for most of the posts
// (12000 of them together).
constexpr int kPostsEach = 2000;

// Logic thread only.
std::map<int, int> lastKey;  // per poster (window), the last key handled
int outOfOrder = 0;
int keysHandled = 0;
int redrawsHandled = 0;
int timerFirings = 0;
std::atomic<bool> loopEnded{false};

int onEvent(int window, int type, int, int, int key) {
  if (window == 0) return 0;  // the end
  if (type == grEvKey) {
    auto found = lastKey.find(window);
    if (found != lastKey.end() && key <= found->second) outOfOrder++;
    lastKey[window] = key;
    keysHandled++;
  }
  return 1;
}
void onRedraw(int, int) { redrawsHandled++; }
void onTimer(void *) { timerFirings++; }

// A logic-thread timer churn: every event adds or removes timers.
int churn(int window, int type, int x, int y, int key) {
  static int timers[4] = {0, 0, 0, 0};
  int slot = key & 3;
  if (timers[slot]) {
    delTimeEvent(timers[slot]);
    timers[slot] = 0;
  } else {
    timers[slot] = addTimeEvent(1, onTimer, nullptr);
  }
  if (window == 0) {
    for (int &t : timers) {
      if (t) delTimeEvent(t);
      t = 0;
    }
  }
  return onEvent(window, type, x, y, key);
}

}  // namespace

TEST(RingStress, ManyPostersOneLogicThread) {
  porttest::runPort(
      [] {
        mainLoop();
        loopEnded = true;
      },
      [] {
        std::vector<std::unique_ptr<testsupport::BoundedThread>> posters;
        for (int p = 1; p <= kPosters; p++) {
          posters.push_back(std::make_unique<testsupport::BoundedThread>("a poster", [p] {
            for (int i = 0; i < kPostsEach; i++) {
              zkbeMsgDef m = {};
              if (i % 3 == 2) {
                m.redrawFn = onRedraw;
                m.type = i & 1;
              } else {
                m.eventFn = churn;
                m.type = i % 3 == 0 ? grEvKey : grEvDrag;
                m.key = i;
              }
              m.window = p;
              zkgui_app->postZkBeMsg(&m);
              if (i % 1000 == 0) snooze(100);
            }
          }));
        }
        for (auto &poster : posters)
          ASSERT_TRUE(poster->joinWithin(60)) << "a poster had not posted its " << kPostsEach << " records in 60 s";
        // A flood of keys may have taken the place of every redraw; once
        // the ring has drained, each window's redraw gets through.
        ASSERT_TRUE(platform::wait_until_idle(60000000)) << "the ring had not drained 60 s after the last post";
        for (int p = 1; p <= kPosters; p++) {
          zkbeMsgDef m = {};
          m.redrawFn = onRedraw;
          m.window = p;
          zkgui_app->postZkBeMsg(&m);
        }
        // The end record may find the ring full: post until it is seen,
        // for at most a minute.
        EXPECT_TRUE(testsupport::waitUntil(
            60,
            [] {
              if (loopEnded) return true;
              zkbeMsgDef end = {};
              end.eventFn = churn;
              end.type = grEvKey;
              zkgui_app->postZkBeMsg(&end);
              return false;
            },
            std::chrono::milliseconds(5)))
            << "posted the end record for a minute; the logic loop never ended";
      });
  EXPECT_EQ(outOfOrder, 0);
  EXPECT_GT(keysHandled, 0);
  EXPECT_LE(keysHandled, kPosters * ((kPostsEach + 2) / 3));
  EXPECT_GE(redrawsHandled, kPosters);
}
