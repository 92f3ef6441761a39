// The one clock of the kits, the timed wait every kit uses, and the
// deadlines kept in view while a test's clock is installed.
//
// system_time() reads the installed ClockSource; by default that is the
// host's monotonic clock. Tests install a ScopedVirtualClock: time then
// stands still until the test advances it, and snooze, semaphore timeouts,
// lock timeouts and looper timed work (a window's pulse) wait on virtual
// time.
//
// While a replacement clock is installed, every timed wait and every
// looper's next timed work is a DeadlineWatch. Advancing a VirtualClock
// wakes the waits whose deadline it reaches (they also look again every
// millisecond of real time, which covers a wake-up that came just before
// the wait began), and deadline_passed() tells the idle check that a
// deadline has come and the thread that waits for it has not yet moved
// on: so "advance, then wait until idle" sees the timed work done,
// without sleeping.
//
// A test that plays a whole program rather than stepping it lets the clock
// run on its own: with ScopedVirtualClock::AdvanceWhileWaited, a wait for
// the program (wait_until_idle) moves the clock to the earliest deadline
// whenever every thread of the program sits in a kits wait with no wake on
// its way. The program then runs at the pace of its own work, while time
// stands still whenever the test itself acts or any program thread is
// still busy, however slow the machine.
#pragma once

#include <OS.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace platform {

class ClockSource {
 public:
  virtual ~ClockSource() = default;
  // Microseconds; never goes backwards.
  virtual bigtime_t Now() = 0;
};

// A clock that only moves when told to; moving it wakes the timed waits
// whose deadline it reaches.
class VirtualClock : public ClockSource {
 public:
  explicit VirtualClock(bigtime_t start = 1000000) : fNow(start) {}
  bigtime_t Now() override { return fNow.load(); }
  // Negative amounts count as 0.
  void Advance(bigtime_t microseconds);
  // Moves to `when` unless that is in the past.
  void AdvanceTo(bigtime_t when);

 private:
  std::atomic<bigtime_t> fNow;
};

// A VirtualClock installed as the kits' clock for the life of the object;
// the clock that was installed before (the host's, at first) comes back
// when it goes, however the test ends. Loopers and threads that wait on it
// should be gone by then: a wait that outlives it goes on on the clock put
// back.
class ScopedVirtualClock : public VirtualClock {
 public:
  explicit ScopedVirtualClock(bigtime_t start = 1000000);
  ~ScopedVirtualClock() override;
  ScopedVirtualClock(const ScopedVirtualClock&) = delete;
  ScopedVirtualClock& operator=(const ScopedVirtualClock&) = delete;

  // From now on (until false, or the clock goes) waits for the program
  // move this clock on by themselves (advance_when_all_wait). Only then are
  // the kits' waits booked; turning it on wakes the threads already waiting
  // so that they wait anew, booked. Called with no kits lock held.
  void AdvanceWhileWaited(bool advance);

 private:
  ClockSource* fPrevious;
};

// Counts the calling thread, for the life of the object, as one of the
// program's threads for advance_when_all_wait, though the kits did not
// spawn it (an application's loop run on the thread that built it).
// Spawned threads always count; other threads (a test's, a library's
// own) never do otherwise.
class ScopedProgramThread {
 public:
  ScopedProgramThread();
  ~ScopedProgramThread();
  ScopedProgramThread(const ScopedProgramThread&) = delete;
  ScopedProgramThread& operator=(const ScopedProgramThread&) = delete;
};

// Notifies every wait on `cv`, and books each of the waiting threads as
// woken until it has left its wait: a thread a release or a post has
// woken is not yet running, but must not count as waiting. Every notify
// of a condition a kits wait (clock_wait_until) sits on goes through this.
// Called with the waited-on mutex held or not, like notify_all. Without a
// clock that waits move, it costs one relaxed atomic read more than
// notify_all (every lock release takes this path).
extern std::atomic<bool> gWaitsBooked;  // set and cleared by the kernel only
void book_woken_waiters(std::condition_variable& cv);
inline void notify_waiters(std::condition_variable& cv) {
  cv.notify_all();
  if (gWaitsBooked.load(std::memory_order_relaxed)) book_woken_waiters(cv);
}

// True while a clock is installed that AdvanceWhileWaited lets waits move.
bool clock_advances_while_waited();

// For a wait for the program, under a clock that AdvanceWhileWaited lets
// move: waits up to `realTimeout` microseconds of real time until every
// program thread other than the caller waits in a kits wait, none with a
// wake on its way or a deadline already passed, and then, unless
// `satisfied` (asked while all of it waits) says the wait is over, moves
// the clock to the earliest watched deadline. True when it moved the
// clock; false at once without such a clock, when satisfied, or when the
// time ran out first (the program busy, or waiting without any deadline).
bool advance_when_all_wait(bigtime_t realTimeout, const std::function<bool()>& satisfied);

// True when every program thread other than the caller waits as above (the
// clock aside): a wait for the program that advances the clock takes this
// as part of being idle.
bool program_threads_wait();

// A deadline in the kits' view for the life of the object: while a
// replacement clock is installed and the deadline has passed on it, the
// platform is not idle, and advancing a VirtualClock to it notifies `cv`.
// Set() from any thread; the watch never allocates.
class DeadlineWatch {
 public:
  // `cv` (may be null) must outlive the watch.
  explicit DeadlineWatch(std::condition_variable* cv = nullptr,
                         bigtime_t deadline = B_INFINITE_TIMEOUT);
  ~DeadlineWatch();
  DeadlineWatch(const DeadlineWatch&) = delete;
  DeadlineWatch& operator=(const DeadlineWatch&) = delete;

  // B_INFINITE_TIMEOUT: nothing is due.
  void Set(bigtime_t deadline);

 private:
  friend struct WatchList;
  bigtime_t fDeadline;
  std::condition_variable* fCv;
  DeadlineWatch* fPrevious;
  DeadlineWatch* fNext;
};

// True while a replacement clock is installed and a watched deadline has
// passed on it (the idle check counts that as work to do).
bool deadline_passed();
// The earliest watched deadline (B_INFINITE_TIMEOUT for none): for tests,
// what a thread in a timed wait waits for.
bigtime_t next_deadline();

// Waits on `cv` (with `lock` held on `lock`'s mutex) until notified or until
// system_time() >= deadline; B_INFINITE_TIMEOUT waits without a deadline.
// Returns true when the deadline has passed, or when kill_thread asked the
// calling thread to end (kill_thread wakes the wait; the caller leaves its
// wait and its books balanced, the thread ends at its next check point).
// Like any condition wait it may return early: callers re-check their
// condition.
bool clock_wait_until(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                      bigtime_t deadline);

// A relative timeout turned into a deadline on the current clock, saturating
// at B_INFINITE_TIMEOUT.
bigtime_t deadline_after(bigtime_t timeout);

}  // namespace platform
