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
#pragma once

#include <OS.h>

#include <atomic>
#include <condition_variable>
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

 private:
  ClockSource* fPrevious;
};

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
