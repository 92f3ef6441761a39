// The kits' clock: the host's monotonic clock, or a test's replacement.
#include <ClockSource.h>

#include <chrono>

namespace platform {
namespace {

std::atomic<ClockSource*> gClock{nullptr};

bigtime_t hostNow() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void VirtualClock::AdvanceTo(bigtime_t when) {
  bigtime_t now = fNow.load();
  while (when > now && !fNow.compare_exchange_weak(now, when)) {
  }
}

void set_clock_source(ClockSource* clock) { gClock.store(clock); }

bigtime_t deadline_after(bigtime_t timeout) {
  bigtime_t now = system_time();
  if (timeout >= B_INFINITE_TIMEOUT - now) return B_INFINITE_TIMEOUT;
  return now + timeout;
}

bool clock_wait_until(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                      bigtime_t deadline) {
  if (deadline == B_INFINITE_TIMEOUT) {
    cv.wait(lock);
    return false;
  }
  ClockSource* clock = gClock.load();
  if (clock == nullptr) {
    if (hostNow() >= deadline) return true;
    // steady_clock is CLOCK_MONOTONIC, the same base as hostNow().
    std::chrono::steady_clock::time_point when{std::chrono::microseconds(deadline)};
    cv.wait_until(lock, when);
    return hostNow() >= deadline;
  }
  if (clock->Now() >= deadline) return true;
  // Virtual time gives no signal when it moves: look again every millisecond.
  cv.wait_for(lock, std::chrono::milliseconds(1));
  return clock->Now() >= deadline;
}

}  // namespace platform

bigtime_t system_time(void) {
  platform::ClockSource* clock = platform::gClock.load();
  return clock != nullptr ? clock->Now() : platform::hostNow();
}
