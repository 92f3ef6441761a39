// The kits' clock: the host's monotonic clock, or a test's replacement, and
// the list of watched deadlines.
#include <ClockSource.h>

#include "KernelPrivate.h"

#include <chrono>
#include <optional>

namespace platform {
namespace {

std::atomic<ClockSource*> gClock{nullptr};
// The installed clock, when waits for the program may move it.
std::atomic<ScopedVirtualClock*> gAdvancing{nullptr};

bigtime_t hostNow() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// Every DeadlineWatch, linked through the watches themselves.
struct WatchList {
  std::mutex mutex;
  DeadlineWatch* first = nullptr;

  static WatchList& Get() {
    static WatchList* list = new WatchList;  // outlives watches of static loopers
    return *list;
  }

  // The deadlines that have passed on the installed replacement clock get
  // their waits woken.
  void WakePassed() {
    std::lock_guard<std::mutex> lock(mutex);
    ClockSource* clock = gClock.load();
    if (clock == nullptr) return;
    const bigtime_t now = clock->Now();
    for (DeadlineWatch* watch = first; watch != nullptr; watch = watch->fNext)
      if (watch->fCv != nullptr && watch->fDeadline <= now) watch->fCv->notify_all();
  }

  bool AnyPassed() {
    std::lock_guard<std::mutex> lock(mutex);
    ClockSource* clock = gClock.load();
    if (clock == nullptr) return false;
    const bigtime_t now = clock->Now();
    for (DeadlineWatch* watch = first; watch != nullptr; watch = watch->fNext)
      if (watch->fDeadline <= now) return true;
    return false;
  }

  bigtime_t Earliest() {
    std::lock_guard<std::mutex> lock(mutex);
    bigtime_t earliest = B_INFINITE_TIMEOUT;
    for (DeadlineWatch* watch = first; watch != nullptr; watch = watch->fNext)
      if (watch->fDeadline < earliest) earliest = watch->fDeadline;
    return earliest;
  }
};

void VirtualClock::Advance(bigtime_t microseconds) {
  fNow.fetch_add(microseconds > 0 ? microseconds : 0);
  WatchList::Get().WakePassed();
}

void VirtualClock::AdvanceTo(bigtime_t when) {
  bigtime_t now = fNow.load();
  while (when > now && !fNow.compare_exchange_weak(now, when)) {
  }
  WatchList::Get().WakePassed();
}

ScopedVirtualClock::ScopedVirtualClock(bigtime_t start)
    : VirtualClock(start), fPrevious(gClock.exchange(this)) {}

ScopedVirtualClock::~ScopedVirtualClock() {
  AdvanceWhileWaited(false);
  gClock.store(fPrevious);
}

void ScopedVirtualClock::AdvanceWhileWaited(bool advance) {
  if (advance) {
    gAdvancing.store(this);
    book_waits(true);
    return;
  }
  ScopedVirtualClock* self = this;
  if (gAdvancing.compare_exchange_strong(self, nullptr)) book_waits(false);
}

bool clock_advances_while_waited() { return gAdvancing.load() != nullptr; }

bool program_threads_wait() {
  uint64 before, after;
  return program_threads_wait(&before) && program_threads_wait(&after) && before == after;
}

bool advance_when_all_wait(bigtime_t realTimeout, const std::function<bool()>& satisfied) {
  using namespace std::chrono;
  const steady_clock::time_point end = steady_clock::now() + microseconds(realTimeout);
  for (;;) {
    ScopedVirtualClock* clock = gAdvancing.load();
    if (clock == nullptr) return false;
    // Two looks at the waits with no change between them, the deadlines
    // read in between: every thread was waiting, for those deadlines.
    uint64 before, after;
    if (program_threads_wait(&before) && !deadline_passed()) {
      // Time moves on only for a wait that still wants it: the program
      // stands where it was when the waiter's conditions came true.
      if (satisfied()) return false;
      const bigtime_t next = next_deadline();
      if (next != B_INFINITE_TIMEOUT && program_threads_wait(&after) && after == before) {
        clock->AdvanceTo(next);
        wake_passed_waits(next);
        return true;
      }
    }
    const steady_clock::time_point now = steady_clock::now();
    if (now >= end) return false;
    wait_for_wait_change(before, duration_cast<microseconds>(end - now).count());
  }
}

DeadlineWatch::DeadlineWatch(std::condition_variable* cv, bigtime_t deadline)
    : fDeadline(deadline), fCv(cv), fPrevious(nullptr), fNext(nullptr) {
  WatchList& list = WatchList::Get();
  std::lock_guard<std::mutex> lock(list.mutex);
  fNext = list.first;
  if (fNext != nullptr) fNext->fPrevious = this;
  list.first = this;
}

DeadlineWatch::~DeadlineWatch() {
  WatchList& list = WatchList::Get();
  std::lock_guard<std::mutex> lock(list.mutex);
  if (fPrevious != nullptr)
    fPrevious->fNext = fNext;
  else
    list.first = fNext;
  if (fNext != nullptr) fNext->fPrevious = fPrevious;
}

void DeadlineWatch::Set(bigtime_t deadline) {
  WatchList& list = WatchList::Get();
  std::lock_guard<std::mutex> lock(list.mutex);
  fDeadline = deadline;
}

bool deadline_passed() { return WatchList::Get().AnyPassed(); }

bigtime_t next_deadline() { return WatchList::Get().Earliest(); }

bigtime_t clock_now() {
  ClockSource* clock = gClock.load();
  return clock != nullptr ? clock->Now() : hostNow();
}

bigtime_t deadline_after(bigtime_t timeout) {
  bigtime_t now = clock_now();
  if (timeout >= B_INFINITE_TIMEOUT - now) return B_INFINITE_TIMEOUT;
  return now + timeout;
}

bool clock_wait_until(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                      bigtime_t deadline) {
  // Under a test's clock the deadline is in view before the wait is booked:
  // a look at the waits never finds this one without its deadline.
  const bool hostClock = gClock.load() == nullptr;
  std::optional<DeadlineWatch> watch;
  if (!hostClock && deadline != B_INFINITE_TIMEOUT) watch.emplace(&cv, deadline);
  // Registered before the look at the kill flag: a kill that comes later
  // notifies `cv` (KernelPrivate.h).
  BlockedWait blocked(&cv, lock.mutex(), deadline);
  if (kill_requested()) return true;
  if (deadline == B_INFINITE_TIMEOUT) {
    cv.wait(lock);
    return kill_requested();
  }
  if (hostClock) {
    if (hostNow() >= deadline) return true;
    // steady_clock is CLOCK_MONOTONIC, the same base as hostNow().
    std::chrono::steady_clock::time_point when{std::chrono::microseconds(deadline)};
    cv.wait_until(lock, when);
    return hostNow() >= deadline || kill_requested();
  }
  // An advance to the deadline notifies the wait; one that comes between
  // the look at the clock and the wait is seen a millisecond later.
  if (clock_now() >= deadline) return true;
  cv.wait_for(lock, std::chrono::milliseconds(1));
  // Read again through the installed clock: the test's clock may have gone.
  return clock_now() >= deadline || kill_requested();
}

}  // namespace platform

bigtime_t system_time(void) {
  if (platform::kill_requested()) platform::honour_suspend_request();
  return platform::clock_now();
}
