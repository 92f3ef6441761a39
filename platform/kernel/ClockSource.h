// The one clock of the kits, and the timed wait every kit uses.
//
// system_time() reads the installed ClockSource; by default that is the
// host's monotonic clock. Tests install a VirtualClock: time then stands
// still until the test advances it, and snooze, semaphore timeouts, lock
// timeouts and looper timed work (a window's pulse) wait on virtual time.
// While a replacement clock is installed, timed waits re-check it every
// millisecond of real time, so an advance is seen within about 1 ms.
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

// A clock that only moves when told to.
class VirtualClock : public ClockSource {
public:
  explicit VirtualClock(bigtime_t start = 1000000) : fNow(start) {}
  bigtime_t Now() override { return fNow.load(); }
  void Advance(bigtime_t microseconds) { fNow.fetch_add(microseconds > 0 ? microseconds : 0); }
  // Moves to `when` unless that is in the past.
  void AdvanceTo(bigtime_t when);

private:
  std::atomic<bigtime_t> fNow;
};

// Installs `clock` (not owned; it must outlive its use), or the host's
// monotonic clock again for null.
void set_clock_source(ClockSource* clock);

// Waits on `cv` (with `lock` held on `lock`'s mutex) until notified or until
// system_time() >= deadline; B_INFINITE_TIMEOUT waits without a deadline.
// Returns true when the deadline has passed. Like any condition wait it may
// return early: callers re-check their condition.
bool clock_wait_until(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                      bigtime_t deadline);

// A relative timeout turned into a deadline on the current clock, saturating
// at B_INFINITE_TIMEOUT.
bigtime_t deadline_after(bigtime_t timeout);

}  // namespace platform
