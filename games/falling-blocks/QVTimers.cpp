// Timer threads, clock and sleeps, and pause on deactivate.
#include "QVTimers.h"

#include <cstdio>
#include <mutex>

// Runs two threads that call replaceable handlers at a shared period, and offers clock, sleep and
// pause calls beside them. Each thread loops on its own run flag, and stopping one clears the flag
// and waits for the thread to end. gPauseLock keeps QV_Activate's suspending apart from the resume
// that a stopping thread may need. The handlers should be set before install_timer, since a null
// one makes its tick do nothing.
std::atomic<int32> qv_timerNS{200000};
std::atomic<int32> qv_fast{0};
std::atomic<uint8> qv_deactivate{0};
std::atomic<thread_id> MainThread{-1};
std::atomic<thread_id> qv_timerthread{-1}, qv_timerthread2{-1};
void (*qv_tickHandler)() = nullptr;
void (*qv_tick2Handler)() = nullptr;

namespace {

std::atomic<bool> qv_runTime{false}, qv_runTime2{false};
bool gTimerInstalled = false;
std::mutex gPauseLock;  // QV_Activate against the timers' start and stop
bool gPaused = false;   // the threads were suspended by QV_Activate
bigtime_t qv_clock = 0;

int32 timerTask(void*) {
  while (qv_runTime) {
    const bigtime_t start = system_time();
    QV_Tick();
    const bigtime_t took = system_time() - start;
    // Only the rest of the period is slept; a tick that took the whole period or longer is
    // followed by the next one at once.
    if (took < qv_timerNS) snooze(qv_timerNS - took);
  }
  return 0;
}

int32 timerTask2(void*) {
  // Starting from now puts the first tick one full period later.
  bigtime_t due = system_time();
  while (qv_runTime2) {
    if (QV_Timer2Due(&due, system_time(), qv_timerNS))
      QV_Tick2();
    else
      snooze(1000);
  }
  return 0;
}

int32 startTimer(thread_func entry, const char* name, std::atomic<bool>* run,
                 std::atomic<thread_id>* thread) {
  // A running thread is left alone and 0 returned. The flag must be set before the thread starts,
  // or its loop would end at once.
  if (*run) return 0;
  *run = true;
  *thread = spawn_thread(entry, name, 15, nullptr);
  resume_thread(*thread);
  return 1;
}

// Ends a timer thread: its run flag is cleared and it is waited for (it
// sees the flag within one period), instead of being killed mid-tick.
void stopTimer(std::atomic<bool>* run, std::atomic<thread_id>* thread) {
  if (!*run) return;
  *run = false;
  {
    std::lock_guard<std::mutex> lock(gPauseLock);
    // A suspended thread would never see the cleared flag, and the wait below would not end.
    if (gPaused) resume_thread(*thread);
  }
  status_t result;
  wait_for_thread(*thread, &result);
  *thread = -1;
  // With both stopped, a later install starts them again.
  if (!qv_runTime && !qv_runTime2) gTimerInstalled = false;
}

}  // namespace

int32 QV_StartTimerTask() {
  return startTimer(timerTask, "timer task", &qv_runTime, &qv_timerthread);
}
int32 QV_StartTimerTask2() {
  return startTimer(timerTask2, "timer task2", &qv_runTime2, &qv_timerthread2);
}
void QV_StopTimerTask() { stopTimer(&qv_runTime, &qv_timerthread); }
void QV_StopTimerTask2() { stopTimer(&qv_runTime2, &qv_timerthread2); }

void QV_SetTimerSpeed(int32 microseconds) { qv_timerNS = microseconds; }
// 8333 microseconds is about 120 ticks a second, 16666 about 60.
void QV_SetFast(bool fast) { qv_timerNS = fast ? 8333 : 16666; }

void QV_Tick() {
  if (qv_tickHandler != nullptr) qv_tickHandler();
}

void QV_Tick2() {
  if (qv_tick2Handler != nullptr) qv_tick2Handler();
}

void install_timer() {
  if (gTimerInstalled) return;
  gTimerInstalled = true;
  QV_StartTimerTask();
  QV_StartTimerTask2();
  // 1000000 / 14285 is about 70 ticks a second.
  QV_SetTimerSpeed(14285);
}

void remove_timer() {
  if (!gTimerInstalled) return;
  QV_StopTimerTask();
  QV_StopTimerTask2();
  gTimerInstalled = false;
}

void sys_resettime() {}

bool QV_Timer2Due(bigtime_t* due, bigtime_t now, bigtime_t period) {
  if (now - *due < period) return false;
  // With a period of 14285 and a lag of 200000, over the limit of 142850, the due time jumps to
  // now - 14285 and then to now: one tick instead of a burst of 14.
  if (now - *due > 10 * period) *due = now - period;
  *due += period;
  return true;
}

bigtime_t QV_Time() { return system_time(); }
void QV_StartClock() { qv_clock = system_time(); }
// Unsigned subtraction stays right when the low 32 bits wrap, for spans up to about 71 minutes.
uint32 QV_StopClock() { return (uint32)system_time() - (uint32)qv_clock; }

void QV_usleep(int32 microseconds) {
  if (!qv_fast) snooze(microseconds);
}

void QV_msleep(int32 milliseconds) {
  // Widened before the multiplication, which would overflow 32 bits from 2147484 milliseconds on.
  if (!qv_fast) snooze((bigtime_t)milliseconds * 1000);
}

void QV_Activate(bool active) {
  std::lock_guard<std::mutex> lock(gPauseLock);
  // A repeated notice changes nothing, so a thread is not suspended or resumed twice in a row.
  if (!qv_deactivate || gPaused == !active) return;
  gPaused = !active;
  const thread_id threads[] = {MainThread, qv_timerthread, qv_timerthread2};
  for (thread_id thread : threads) {
    // -1 stands for a thread that is not running.
    if (thread < 0) continue;
    if (active)
      resume_thread(thread);
    else
      suspend_thread(thread);
  }
}

void VT_Init() { printf("VT_Init!\n"); }
void VT_Exit() { printf("VT_Exit\n"); }
void VT_Alloc() { printf("VT_Alloc\n"); }
void VT_Free() { printf("VT_Free\n"); }
void VT_SetHandler() { printf("VT_SetHandler\n"); }
void VT_SetSpeed() { printf("VT_SetSpeed\n"); }
void VT_SetBPM() { printf("VT_SetBPM\n"); }
void VT_Start() { printf("VT_Start\n"); }
void VT_Stop() { printf("VT_Stop\n"); }
void VT_Mode() { printf("VT_Mode\n"); }
void VT_V0Handler() { printf("VT_V0Handler\n"); }
void VT_V1Handler() { printf("VT_V1Handler\n"); }
