// Between the kernel's own files and its tests: the check point that snooze
// and semaphore acquires pass through, the registration of a blocked wait
// that kill_thread wakes, and a read-out of a parked thread.
#pragma once

#include <OS.h>

#include <condition_variable>
#include <mutex>

namespace platform {

// The calling thread's check point: when kill_thread asked it to end,
// throws ThreadKilled (once); else, when another thread asked to suspend
// it, sleeps here until it is resumed (or killed).
void honour_suspend_request();

// True when kill_thread asked the calling thread to end and it has not yet
// been thrown out.
bool kill_requested();

// The clock's reading without a check point (the kernel's own waits use it
// where a throw would leave their books unbalanced).
bigtime_t clock_now();

// The calling thread waits on `cv` under `mutex` (held by the caller) until
// `deadline` for the life of the object, so that kill_thread and a jump of
// the clock can wake it (used by clock_wait_until, which every kernel and
// lock wait goes through). While waits are booked (book_waits) it is in
// the book of waits too.
class BlockedWait {
 public:
  BlockedWait(std::condition_variable* cv, std::mutex* mutex, bigtime_t deadline);
  ~BlockedWait();
  BlockedWait(const BlockedWait&) = delete;
  BlockedWait& operator=(const BlockedWait&) = delete;

 private:
  void* fRecord;  // the calling thread's record, kept alive by its holder
  bool fBooked;   // in the book of waits
};

// Turns the book of waits on or off: off, a wait and a notify_waiters cost
// one relaxed atomic read more than a plain wait and notify. Turning it on
// wakes the waits begun while it was off, which then wait anew in the book
// (until then their threads count as running). The caller holds no kits
// lock.
void book_waits(bool on);

// Wakes every kits wait whose deadline is at or before `now` (all of them
// for B_INFINITE_TIMEOUT) without losing
// the wake to a waiter between its look at the clock and its wait: after a
// jump of the clock, those threads run at once instead of at their next
// poll. Takes no kits lock the caller may hold.
void wake_passed_waits(bigtime_t now);

// The book of kits waits (every BlockedWait): true when every program
// thread other than the caller is suspended, not yet started, or in a kits
// wait that no notify_waiters has woken and no kill is pending for.
// `generation` is the book's count of changes at the look: two looks with
// the same count saw the same waits.
bool program_threads_wait(uint64* generation);
// Waits up to `realTimeout` microseconds of real time until the book's
// count of changes is no longer `generation`.
void wait_for_wait_change(uint64 generation, bigtime_t realTimeout);

// Test read-out: waits until `thread` sleeps in a suspension (B_OK), or
// B_BAD_THREAD_ID when it is unknown or ends first.
status_t wait_until_parked(thread_id thread);

// Test read-out: waits until `thread` sits in a blocked wait (B_OK), or
// B_BAD_THREAD_ID when it is unknown or ends first.
status_t wait_until_blocked(thread_id thread);

}  // namespace platform
