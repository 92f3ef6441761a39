// The first timer thread sleeping out each period, timer thread 2's
// catch-up schedule, pause on deactivate parking the timer threads and the
// main task and letting them go again, a parked timer ending when stopped,
// the clock and sleeps on the kits' clock, fast mode and the older
// interface's stubs.
#include <gtest/gtest.h>

#include <ClockSource.h>
#include <KernelPrivate.h>
#include <Idle.h>
#include <TestKit.h>
#include <deadline.h>
#include <kernelthreads.h>

#include "QVTimers.h"

#include <atomic>
#include <functional>
#include <utility>

namespace {

TEST(Timers, ALateSecondTimerCatchesUpAtMostAboutTenTicks) {
  struct Case {
    const char* what;
    bigtime_t late;  // since the due time, in tenths of a period
    int ticks;
  };
  const Case cases[] = {
      {"not yet a period", 9, 0},        {"one period", 10, 1},
      {"nine periods", 90, 9},           {"ten periods", 100, 10},
      {"just over ten periods", 101, 1}, {"more than ten periods drops the backlog", 250, 1},
  };
  const bigtime_t period = 14285;
  for (const Case& c : cases) {
    bigtime_t due = 1000000;
    const bigtime_t now = due + c.late * period / 10;
    int ticks = 0;
    while (QV_Timer2Due(&due, now, period) && ticks < 100) ticks++;
    EXPECT_EQ(c.ticks, ticks) << c.what;
    // Caught up, the schedule goes on a period at a time.
    ticks = 0;
    while (QV_Timer2Due(&due, now + period, period) && ticks < 100) ticks++;
    EXPECT_EQ(1, ticks) << c.what << ", a period later";
  }
}

std::atomic<int> gTicks{0};
std::atomic<int> gMainSteps{0};
std::atomic<bool> gMainRuns{true};

// Waits (real time, at most the test kit's 30 s) until the count reaches n.
bool waitFor(std::atomic<int>& count, int n) {
  int32 id = test_kit::AddIdlePredicate([&count, n] { return count.load() >= n; });
  bool reached = test_kit::WaitUntilIdle();
  test_kit::RemoveIdlePredicate(id);
  return reached && count.load() >= n;
}

// Timer thread 2 ticking a count and a stand-in for the game's main task
// stepping another, pause on deactivate switched on. Whatever the test
// left parked or running is let go and ended afterwards, and the counts,
// flags and the timer speed are as they were, so the test can run again
// in the same process.
class PausedGame : public ::testing::Test {
 protected:
  void SetUp() override {
    gTicks = 0;
    gMainSteps = 0;
    gMainRuns = true;
    qv_tick2Handler = [] { gTicks++; };
    QV_SetTimerSpeed(1000);
    ASSERT_EQ(1, QV_StartTimerTask2());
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
    qv_deactivate = 1;
  }
  void TearDown() override {
    qv_deactivate = 1;
    QV_Activate(true);
    qv_deactivate = 0;
    gMainRuns = false;
    EXPECT_TRUE(testsupport::kernelThreadEnds(MainThread, 10))
        << "the game's main thread after it was told to stop";
    MainThread = -1;
    QV_StopTimerTask2();
    EXPECT_EQ(-1, qv_timerthread2);
    qv_tick2Handler = nullptr;
    qv_timerNS = fSavedPeriod;
  }

 private:
  const int32 fSavedPeriod = qv_timerNS;
};

TEST_F(PausedGame, DeactivatingParksTheGameAndItsTimersAndActivatingLetsThemGo) {
  EXPECT_EQ(0, QV_StartTimerTask2()) << "already running";
  ASSERT_TRUE(waitFor(gTicks, 3));
  ASSERT_TRUE(waitFor(gMainSteps, 3));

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
}

// Runs `call` on a thread of its own: a sleep there waits on the test's
// clock while the test looks on.
struct Sleeper {
  std::function<void()> call;
  std::atomic<bool> done{false};
  thread_id thread = -1;
  explicit Sleeper(std::function<void()> c) : call(std::move(c)) {
    thread = spawn_thread(
        [](void* data) -> int32 {
          Sleeper* self = static_cast<Sleeper*>(data);
          self->call();
          self->done = true;
          return 0;
        },
        "sleeper", B_NORMAL_PRIORITY, this);
    resume_thread(thread);
  }
  ~Sleeper() { EXPECT_TRUE(testsupport::kernelThreadEnds(thread, 10)) << "the sleeper thread"; }
};

// Waits, up to ten seconds of real time, until the program is idle with
// `condition` true, and still true when looked at again: a sleep on the
// test's clock takes its deadline off the watch list for a moment every
// millisecond, so a condition on the next deadline can be seen true by the
// idle wait and false just after; the wait is then taken again.
bool until(const std::function<bool()>& condition) {
  const int32 id = test_kit::AddIdlePredicate(condition);
  const bool reached = testsupport::waitUntil(
      10, [&] { return platform::wait_until_idle(20000) && condition(); },
      std::chrono::milliseconds(1));
  test_kit::RemoveIdlePredicate(id);
  return reached;
}

// The game may end while it is parked (quit from the menu of another
// window): the parked timer thread must still see its stop and end.
TEST_F(PausedGame, StoppingAParkedTimerEndsItsThread) {
  ASSERT_TRUE(waitFor(gTicks, 1));
  QV_Activate(false);
  ASSERT_EQ(B_OK, platform::wait_until_parked(qv_timerthread2));
  Sleeper stopper([] { QV_StopTimerTask2(); });
  EXPECT_TRUE(until([&] { return stopper.done.load(); }))
      << "the stop returned once the parked timer thread had ended";
  EXPECT_EQ(-1, qv_timerthread2);
}

TEST(Clock, TimesAndSleepsFollowTheKitsClockAndFastModeSkipsTheSleeps) {
  platform::ScopedVirtualClock clock(0xFFFFFF00LL);  // the low 32 bits about to wrap
  EXPECT_EQ(0xFFFFFF00LL, QV_Time());
  QV_StartClock();
  clock.Advance(0x300);
  EXPECT_EQ(0x300u, QV_StopClock()) << "measured across the wrap of the low 32 bits";

  struct Case {
    const char* what;
    std::function<void()> sleep;
    bool fast;
    bigtime_t waits;  // on the clock
  };
  const Case cases[] = {
      {"microseconds", [] { QV_usleep(2500); }, false, 2500},
      {"milliseconds", [] { QV_msleep(7); }, false, 7000},
      {"microseconds, fast", [] { QV_usleep(2500); }, true, 0},
      {"milliseconds, fast", [] { QV_msleep(7); }, true, 0},
  };
  for (const Case& c : cases) {
    qv_fast = c.fast ? 1 : 0;
    const bigtime_t start = QV_Time();
    Sleeper sleeper(c.sleep);
    if (c.waits > 0) {
      ASSERT_TRUE(until([&] { return platform::next_deadline() == start + c.waits; })) << c.what;
      EXPECT_FALSE(sleeper.done) << c.what;
      clock.Advance(c.waits);
    }
    EXPECT_TRUE(until([&] { return sleeper.done.load(); })) << c.what;
    EXPECT_EQ(start + c.waits, QV_Time()) << c.what;
  }
  qv_fast = 0;
}

platform::VirtualClock* gClock = nullptr;

TEST(Timers, TheFirstTimerSleepsOutEachPeriodBetweenTicks) {
  platform::ScopedVirtualClock clock;
  const int32 saved = qv_timerNS;
  const bigtime_t period = 1000;
  QV_SetTimerSpeed(period);
  gTicks = 0;
  gClock = &clock;
  // The second tick takes 300 us of its period.
  qv_tickHandler = [] {
    if (++gTicks == 2) gClock->Advance(300);
  };
  const bigtime_t start = QV_Time();
  ASSERT_EQ(1, QV_StartTimerTask());
  // Each sleep is what the tick left of its period, so ticks stay a period
  // apart; a thread that ticked on without sleeping would never wait.
  for (int tick = 1; tick <= 3; tick++) {
    const bigtime_t next = start + tick * period;
    ASSERT_TRUE(until([&] { return platform::next_deadline() == next; }))
        << "tick " << tick << ": the timer asleep until " << next << "; next deadline "
        << platform::next_deadline() << ", ticks " << gTicks.load();
    EXPECT_EQ(tick, gTicks.load()) << "one tick a period";
    clock.AdvanceTo(next);
  }

  // Stopping waits for the thread's sleep to end: the clock moves on a
  // period at a time until it has.
  Sleeper stopper([] { QV_StopTimerTask(); });
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!stopper.done && std::chrono::steady_clock::now() < giveUp) {
    clock.Advance(period);
    ASSERT_TRUE(until([&] { return stopper.done || platform::next_deadline() > clock.Now(); }))
        << "the timer asleep again or ended";
  }
  EXPECT_TRUE(until([&] { return stopper.done.load(); })) << "the timer thread ended";
  EXPECT_EQ(-1, qv_timerthread);
  qv_tickHandler = nullptr;
  qv_timerNS = saved;
}

TEST(Timers, FastModeTicksTwiceAsOften) {
  const int32 saved = qv_timerNS;
  QV_SetFast(true);
  EXPECT_EQ(8333, qv_timerNS);
  QV_SetFast(false);
  EXPECT_EQ(16666, qv_timerNS);
  qv_timerNS = saved;
}

TEST(Timers, TheOlderInterfaceOnlyPrintsItsNames) {
  const struct {
    void (*call)();
    const char* printed;
  } calls[] = {
      {VT_Init, "VT_Init!\n"},
      {VT_Exit, "VT_Exit\n"},
      {VT_Alloc, "VT_Alloc\n"},
      {VT_Free, "VT_Free\n"},
      {VT_SetHandler, "VT_SetHandler\n"},
      {VT_SetSpeed, "VT_SetSpeed\n"},
      {VT_SetBPM, "VT_SetBPM\n"},
      {VT_Start, "VT_Start\n"},
      {VT_Stop, "VT_Stop\n"},
      {VT_Mode, "VT_Mode\n"},
      {VT_V0Handler, "VT_V0Handler\n"},
      {VT_V1Handler, "VT_V1Handler\n"},
  };
  const int32 period = qv_timerNS;
  for (const auto& c : calls) {
    testing::internal::CaptureStdout();
    c.call();
    EXPECT_EQ(c.printed, testing::internal::GetCapturedStdout());
  }
  EXPECT_EQ(period, qv_timerNS);
  EXPECT_EQ(-1, qv_timerthread);
}

}  // namespace
