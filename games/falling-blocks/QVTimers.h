// The porting layer's two timer threads standing in for timer interrupts,
// its clock and sleep calls, and pause on deactivate.
//
// "timer task" calls QV_Tick once a period (the tick's own time taken off
// the sleep); "timer task2" keeps a due-time schedule and calls QV_Tick2,
// catching up missed ticks in a burst of at most about ten. The period is
// re-read on every pass. Pausing suspends the main task and both timer
// threads at their next kit call (cooperative), never in a lock.
#pragma once

#include <OS.h>

#include <atomic>

extern std::atomic<int32> qv_timerNS;      // the period in microseconds
extern std::atomic<int32> qv_fast;         // fast mode: the sleeps return at once
extern std::atomic<uint8> qv_deactivate;   // pause on deactivate
extern std::atomic<thread_id> MainThread;  // the main task, -1 when none
extern std::atomic<thread_id> qv_timerthread, qv_timerthread2;  // -1 when not running
// What the ticks do: set by the sound glue (mixing; the music fade and the
// game's tick counter). Null does nothing.
extern void (*qv_tickHandler)();
extern void (*qv_tick2Handler)();

int32 QV_StartTimerTask();
int32 QV_StartTimerTask2();
void QV_StopTimerTask();
void QV_StopTimerTask2();
void QV_SetTimerSpeed(int32 microseconds);
void QV_SetFast(bool fast);
void QV_Tick();
void QV_Tick2();
// Starts both timer threads at 70 ticks a second, unless they were
// installed and have not both been stopped since.
void install_timer();
void remove_timer();
void sys_resettime();

// One look of timer thread 2 at the clock: true when a tick is due now
// (the due time then moves on one period; a backlog of more than ten
// periods is dropped first, down to one).
bool QV_Timer2Due(bigtime_t* due, bigtime_t now, bigtime_t period);

bigtime_t QV_Time();
void QV_StartClock();
uint32 QV_StopClock();
void QV_usleep(int32 microseconds);
void QV_msleep(int32 milliseconds);

// Pause on deactivate: with qv_deactivate set, deactivation suspends the
// main task and both timer threads, activation resumes them. Safe from any
// thread (the window threads call it).
void QV_Activate(bool active);

// Placeholders of an older timer interface: each prints its name.
void VT_Init();
void VT_Exit();
void VT_Alloc();
void VT_Free();
void VT_SetHandler();
void VT_SetSpeed();
void VT_SetBPM();
void VT_Start();
void VT_Stop();
void VT_Mode();
void VT_V0Handler();
void VT_V1Handler();
