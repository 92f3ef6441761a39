// The application frame: the main task runs the game routine and comes back
// through QV_exit; pause on deactivate parks the main task and the timers;
// quitting ends every thread of the layer wherever the game is.
#include <gtest/gtest.h>

#include <AppDefs.h>
#include <KernelPrivate.h>
#include <TestKit.h>

#include "QVApp.h"
#include "QVTimers.h"
#include "boundedthread.h"

#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <optional>

namespace {

const char* const kLayerThreads[] = {"D_MainMain task", "KeyTask", "timer task", "timer task2",
                                     "Display Task"};

// The application running on its own thread for the life of the object;
// the current folder (which the application changes) is put back.
class RunningApp {
 public:
  explicit RunningApp(void (*routine)(int, char**)) {
    getcwd(fFolder, sizeof fFolder);
    qv_gameRoutine = routine;
    fApp = new QV_App(kVrellixSignature);
    fRunner.emplace("the application's Run", [this] { fApp->Run(); });
  }
  ~RunningApp() {
    if (!Join()) {
      ADD_FAILURE() << "the application's Run had not ended 30 s after it was asked to quit";
      return;  // the runner's guard names the hang and ends the run
    }
    delete fApp;
    qv_gameRoutine = nullptr;
    chdir(fFolder);
  }
  void Quit() { fApp->PostMessage(B_QUIT_REQUESTED); }
  // False when the application had not ended 30 s after it was asked to quit.
  bool Join() { return !fRunner || fRunner->joinWithin(30); }

 private:
  char fFolder[PATH_MAX];
  QV_App* fApp;
  std::optional<testsupport::BoundedThread> fRunner;
};

bool waitFor(const std::atomic<int>& count, int n) {
  int32 id = test_kit::AddIdlePredicate([&count, n] { return count.load() >= n; });
  bool reached = test_kit::WaitUntilIdle();
  test_kit::RemoveIdlePredicate(id);
  return reached && count.load() >= n;
}

void expectNoLayerThreads() {
  for (const char* name : kLayerThreads) EXPECT_EQ(B_NAME_NOT_FOUND, find_thread(name)) << name;
  EXPECT_EQ(-1, MainThread.load());
}

// ---- The game ends through its own exit ----

std::atomic<int> gDepthReached{0};
std::atomic<bool> gPastExit{false};
std::string gArgument;

void descendThenExit(int depth);
// Called through a pointer: every path of the descent ends in QV_exit,
// which compilers would otherwise take for endless recursion.
void (*volatile gDescend)(int) = descendThenExit;

void descendThenExit(int depth) {
  gDepthReached = depth;
  if (depth < 5)
    gDescend(depth + 1);
  else
    QV_exit();
  gPastExit = true;
}

void exitingGame(int argc, char** argv) {
  gArgument = argc > 1 ? argv[1] : "";
  descendThenExit(1);
  gPastExit = true;
}

TEST(MainTask, RunsTheGameAndComesBackThroughQVExitFromAnyDepth) {
  char program[] = "Vrellix", setup[] = "setup";
  char* argv[] = {program, setup, nullptr};
  targc = 2;
  targv = argv;
  testing::internal::CaptureStdout();
  {
    RunningApp app(exitingGame);
    // The main task asks the application to quit.
    ASSERT_TRUE(app.Join())
        << "the application's Run had not ended 30 s after it was asked to quit";
  }
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ("setup", gArgument);
  EXPECT_EQ(5, gDepthReached.load());
  EXPECT_FALSE(gPastExit) << "QV_exit does not return";
  EXPECT_NE(std::string::npos, out.find("Main() used ")) << out;
  EXPECT_NE(std::string::npos, out.find(" seconds user time.\n")) << out;
  expectNoLayerThreads();
}

// ---- The game killed by quitting, wherever it is ----

enum class Where { kSnooze, kSemaphore, kPaused };

std::atomic<int> gSteps{0}, gTicks{0};
std::atomic<bool> gUnwound{false};
std::atomic<Where> gWhere{Where::kSnooze};
sem_id gNeverReleased = -1;

struct UnwindWitness {
  ~UnwindWitness() { gUnwound = true; }
};

// Starts both timers, counts steps; then waits where the case says.
void waitingGame(int, char**) {
  UnwindWitness witness;
  qv_tick2Handler = [] { gTicks++; };
  QV_SetTimerSpeed(1000);
  QV_StartTimerTask();
  QV_StartTimerTask2();
  for (;;) {
    gSteps++;
    if (gWhere == Where::kSemaphore && gSteps > 3) acquire_sem(gNeverReleased);
    if (gWhere == Where::kSnooze && gSteps > 3) snooze(3600LL * 1000000);
    snooze(1000);
  }
}

TEST(QuitSequence, EndsEveryThreadWhereverTheGameIs) {
  const Where cases[] = {Where::kSnooze, Where::kSemaphore, Where::kPaused};
  for (Where where : cases) {
    SCOPED_TRACE(static_cast<int>(where));
    gSteps = 0;
    gTicks = 0;
    gUnwound = false;
    gWhere = where;
    gNeverReleased = create_sem(0, "never released");
    testing::internal::CaptureStdout();
    {
      RunningApp app(waitingGame);
      ASSERT_TRUE(waitFor(gSteps, 4));
      ASSERT_TRUE(waitFor(gTicks, 3));
      thread_id mainTask = MainThread;
      if (where == Where::kPaused) {
        qv_deactivate = 1;
        QV_Activate(false);
        ASSERT_EQ(B_OK, platform::wait_until_parked(mainTask));
      } else {
        ASSERT_EQ(B_OK, platform::wait_until_blocked(mainTask));
      }
      app.Quit();
      ASSERT_TRUE(app.Join())
          << "the application's Run had not ended 30 s after it was asked to quit";
    }
    const std::string out = testing::internal::GetCapturedStdout();
    QV_Activate(true);  // forgets the pause (no threads are left to resume)
    qv_deactivate = 0;
    qv_tick2Handler = nullptr;
    EXPECT_TRUE(gUnwound) << "the game's stack is unwound";
    EXPECT_EQ(std::string::npos, out.find("user time")) << "printed only on the game's own exit";
    expectNoLayerThreads();
    delete_sem(gNeverReleased);
  }
}

// ---- Pause on deactivate ----

TEST(PauseOnDeactivate, ParksTheGameAndItsTimersAndReactivationResumesThem) {
  gSteps = 0;
  gTicks = 0;
  gWhere = Where::kPaused;  // the game only counts steps
  {
    RunningApp app(waitingGame);
    ASSERT_TRUE(waitFor(gSteps, 3));
    ASSERT_TRUE(waitFor(gTicks, 3));

    qv_deactivate = 1;
    QV_Activate(false);
    ASSERT_EQ(B_OK, platform::wait_until_parked(MainThread));
    ASSERT_EQ(B_OK, platform::wait_until_parked(qv_timerthread));
    ASSERT_EQ(B_OK, platform::wait_until_parked(qv_timerthread2));
    const int steps = gSteps, ticks = gTicks;
    ASSERT_TRUE(test_kit::WaitUntilIdle());
    EXPECT_EQ(steps, gSteps.load()) << "no game steps while paused";
    EXPECT_EQ(ticks, gTicks.load()) << "no ticks while paused";

    QV_Activate(true);
    EXPECT_TRUE(waitFor(gSteps, steps + 3)) << "the game goes on";
    EXPECT_TRUE(waitFor(gTicks, ticks + 3)) << "the ticks go on";

    // With the switch off, deactivation changes nothing.
    qv_deactivate = 0;
    QV_Activate(false);
    EXPECT_TRUE(waitFor(gSteps, gSteps + 3));
    app.Quit();
  }
  qv_tick2Handler = nullptr;
  expectNoLayerThreads();
}

}  // namespace
