// The kernel interface: threads, semaphores and time, with the platform's
// semantics on POSIX threads.
//
// Threads: a spawned thread does not run until resume_thread (or a
// wait_for_thread, which starts a never-resumed thread). suspend_thread of
// the calling thread sleeps until the next resume_thread; a resume that
// comes while the thread is not suspended is remembered and cancels its
// next self-suspend, so a wake-up sent between "nothing to do" and
// "sleep" is never lost. Suspending another thread is cooperative: it takes
// effect at that thread's next check point (a snooze, a semaphore acquire
// or suspend_check_point) and nowhere else, so a thread that waits for a
// lock or a condition is never frozen there. get_thread_info reports it
// suspended from the request on, and a resume before the check point
// withdraws the request.
// Killing another thread is cooperative too: kill_thread only asks, and the
// target ends at its next check point (snooze, acquire_sem(_etc),
// wait_for_thread, a self-suspend, suspend_check_point, system_time) by
// unwinding its stack with the exception platform::ThreadKilled, so its
// destructors run and no lock it holds through RAII stays taken. A target
// that waits in one of those calls (or parked in a suspension) is woken and
// ends at once; a target waiting for a BLocker or a looper's lock has the
// lock refused and ends at its next check point. The exception is thrown
// once per kill (later check points during the unwinding do not throw
// again); code that catches everything must rethrow it. Nothing is ever
// interrupted by a signal (no pthread_kill, no pthread_cancel).
// Ids (threads, semaphores) are positive and never reused in a process.
// Threads the kernel did not spawn (the main thread, std::thread) get an id
// on their first find_thread(NULL). Priorities are recorded, not applied.
//
// Time: system_time() is microseconds of one monotonic clock source that
// tests can replace (ClockSource.h); snooze and every timed wait of the
// kits measure their timeouts on it.
#pragma once

#include <SupportDefs.h>

typedef int32 thread_id;
typedef int32 sem_id;
typedef int32 team_id;
typedef int32 area_id;
typedef int32 port_id;
typedef int32 image_id;

#define B_OS_NAME_LENGTH 32
#define B_INFINITE_TIMEOUT (9223372036854775807LL)

// Thread priorities.
enum {
  B_IDLE_PRIORITY = 0,
  B_LOWEST_ACTIVE_PRIORITY = 1,
  B_LOW_PRIORITY = 5,
  B_NORMAL_PRIORITY = 10,
  B_DISPLAY_PRIORITY = 15,
  B_URGENT_DISPLAY_PRIORITY = 20,
  B_REAL_TIME_DISPLAY_PRIORITY = 100,
  B_URGENT_PRIORITY = 110,
  B_REAL_TIME_PRIORITY = 120
};

// Flags of acquire_sem_etc and release_sem_etc.
enum {
  B_CAN_INTERRUPT = 0x01,
  B_DO_NOT_RESCHEDULE = 0x02,
  B_CHECK_PERMISSION = 0x04,
  B_TIMEOUT = 0x08,
  B_RELATIVE_TIMEOUT = 0x08,
  B_ABSOLUTE_TIMEOUT = 0x10
};

typedef int32 (*thread_func)(void* data);

namespace platform {
// Thrown at a check point of a thread that kill_thread asked to end; the
// thread's entry catches it and the thread ends with B_INTERRUPTED.
struct ThreadKilled {};
}  // namespace platform

typedef enum {
  B_THREAD_RUNNING = 1,
  B_THREAD_READY,
  B_THREAD_RECEIVING,
  B_THREAD_ASLEEP,
  B_THREAD_SUSPENDED,
  B_THREAD_WAITING
} thread_state;

// What get_thread_info tells. Filled: thread, team (the process), name,
// state (B_THREAD_SUSPENDED for a spawned thread not yet resumed and from a
// suspend request on, else B_THREAD_RUNNING), priority and user_time (the
// thread's CPU time in microseconds, 0 before it first runs); the rest
// is 0.
typedef struct {
  thread_id thread;
  team_id team;
  char name[B_OS_NAME_LENGTH];
  thread_state state;
  int32 priority;
  sem_id sem;
  bigtime_t user_time;
  bigtime_t kernel_time;
  void* stack_base;
  void* stack_end;
} thread_info;

// Threads.
thread_id spawn_thread(thread_func function, const char* name, int32 priority, void* data);
status_t resume_thread(thread_id thread);
status_t suspend_thread(thread_id thread);
// Asks a thread to end (see above) and returns at once: B_OK, or
// B_BAD_THREAD_ID for an unknown or ended thread, B_NOT_ALLOWED for a
// thread the kernel did not spawn. A spawned thread never resumed ends
// without running. Killing the calling thread ends it here (it does not
// return). wait_for_thread tells when the target has ended.
status_t kill_thread(thread_id thread);
// The calling thread's id for a null name; otherwise the oldest living
// thread of that name, or B_NAME_NOT_FOUND.
thread_id find_thread(const char* name);
// Waits until the thread has ended and gives its return value. A thread
// that ended earlier still answers; waiting for oneself gives
// B_BAD_THREAD_ID.
status_t wait_for_thread(thread_id thread, status_t* exitValue);
// B_BAD_THREAD_ID for an unknown or ended thread, B_BAD_VALUE for no info.
status_t get_thread_info(thread_id thread, thread_info* info);
// A check point of the calling thread: when another thread asked to suspend
// it, sleeps here until it is resumed. A long job calls it where it holds
// nothing another thread may need.
void suspend_check_point(void);

// Time.
bigtime_t system_time(void);
status_t snooze(bigtime_t microseconds);

// Semaphores. The count is negative while threads wait (minus the units
// they wait for). Timeouts give B_TIMED_OUT; a zero (or negative) relative
// timeout gives B_WOULD_BLOCK when the semaphore is not free at once;
// deleting a semaphore wakes every waiter with B_BAD_SEM_ID.
sem_id create_sem(int32 count, const char* name);
status_t delete_sem(sem_id sem);
status_t acquire_sem(sem_id sem);
status_t acquire_sem_etc(sem_id sem, int32 count, uint32 flags, bigtime_t timeout);
status_t release_sem(sem_id sem);
status_t release_sem_etc(sem_id sem, int32 count, uint32 flags);
status_t get_sem_count(sem_id sem, int32* count);
// What get_sem_info tells: sem, team (the process), name (as created, cut
// between characters to fit) and count as get_sem_count gives it; the rest
// is 0. B_BAD_SEM_ID for an unknown or deleted semaphore, B_BAD_VALUE for no
// info.
typedef struct {
  sem_id sem;
  team_id team;
  char name[B_OS_NAME_LENGTH];
  int32 count;
  thread_id latest_holder;
} sem_info;
status_t get_sem_info(sem_id sem, sem_info* info);
