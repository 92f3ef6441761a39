// Timer thread 2's catch-up schedule, and pause on deactivate parking the
// timer threads and the main task and letting them go again.
#include <gtest/gtest.h>

#include <KernelPrivate.h>
#include <TestKit.h>

#include "QVTimers.h"

#include <atomic>

namespace {

TEST(Timers, ALateSecondTimerCatchesUpAtMostAboutTenTicks) {
  struct Case {
    const char* what;
    bigtime_t late;  // since the due time, in tenths of a period
    int ticks;
  };
  const Case cases[] = {
      {"not yet a period", 9, 0},
      {"one period", 10, 1},
      {"nine periods", 90, 9},
      {"ten periods", 100, 10},
      {"just over ten periods", 101, 1},
      {"more than ten periods drops the backlog", 250, 1},
  };
  const bigtime_t period = 14285;
  for (const Case& c : cases) {
    bigtime_t due = 1000000;
    const bigtime_t now = due + c.late * period / 10;
    int ticks = 0;
    while (QV_Timer2Due(&due, now, period) && ticks < 100) ticks++;
    EXPECT_EQ(c.ticks, ticks) << c.what;
  }
}

std::atomic<int> gTicks{0};
std::atomic<int> gMainSteps{0};
std::atomic<bool> gMainRuns{true};

// Waits (real time, at most 5 s) until the count reaches n.
bool waitFor(std::atomic<int>& count, int n) {
  int32 id = test_kit::AddIdlePredicate([&count, n] { return count.load() >= n; });
  bool reached = test_kit::WaitUntilIdle();
  test_kit::RemoveIdlePredicate(id);
  return reached && count.load() >= n;
}

TEST(Timers, PauseOnDeactivateParksTheGameAndItsTimers) {
  gTicks = 0;
  qv_tick2Handler = [] { gTicks++; };
  QV_SetTimerSpeed(1000);
  ASSERT_EQ(1, QV_StartTimerTask2());
  EXPECT_EQ(0, QV_StartTimerTask2()) << "already running";
  MainThread = spawn_thread(
      [](void*) -> int32 {
        while (gMainRuns) {
          gMainSteps++;
          snooze(1000);
        }
        return 0;
      },
      "D_MainMain task", 10, nullptr);
  resume_thread(MainThread);
  ASSERT_TRUE(waitFor(gTicks, 3));
  ASSERT_TRUE(waitFor(gMainSteps, 3));

  qv_deactivate = 1;
  QV_Activate(false);
  ASSERT_EQ(B_OK, platform::wait_until_parked(qv_timerthread2));
  ASSERT_EQ(B_OK, platform::wait_until_parked(MainThread));
  const int ticks = gTicks, steps = gMainSteps;
  ASSERT_TRUE(test_kit::WaitUntilIdle());
  EXPECT_EQ(ticks, gTicks.load()) << "parked: no ticks";
  EXPECT_EQ(steps, gMainSteps.load()) << "parked: no game steps";

  QV_Activate(true);
  EXPECT_TRUE(waitFor(gTicks, ticks + 3)) << "the ticks go on";
  EXPECT_TRUE(waitFor(gMainSteps, steps + 3)) << "the game goes on";

  qv_deactivate = 0;
  gMainRuns = false;
  status_t result;
  wait_for_thread(MainThread, &result);
  MainThread = -1;
  QV_StopTimerTask2();
  EXPECT_EQ(-1, qv_timerthread2);
  qv_tick2Handler = nullptr;
}

}  // namespace
