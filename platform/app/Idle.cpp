// The activity count of the loopers and the idle predicates of other
// threads, for wait_until_idle.
#include <Idle.h>

#include <ClockSource.h>

#include "AppPrivate.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

namespace platform {
namespace {

struct IdleState {
  std::mutex mutex;
  std::condition_variable cv;
  int64 pending = 0;      // messages posted and not yet handled, timed work running
  uint64 generation = 0;  // grows with every change
  std::map<int32, std::function<bool()>> predicates;
  int32 nextId = 1;
};

IdleState& state() {
  static IdleState* instance = new IdleState;
  return *instance;
}

// Takes the counters and the predicates under the lock, then asks the
// predicates without it.
bool idleNow() {
  uint64 before;
  std::vector<std::function<bool()>> predicates;
  {
    std::lock_guard<std::mutex> lock(state().mutex);
    if (state().pending != 0) return false;
    before = state().generation;
    for (auto& entry : state().predicates) predicates.push_back(entry.second);
  }
  for (auto& predicate : predicates)
    if (!predicate()) return false;
  if (deadline_passed()) return false;
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().pending == 0 && state().generation == before;
}

}  // namespace

void activity_begin() {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().pending++;
  state().generation++;
}

void activity_end(int32 count) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().pending -= count;
  state().generation++;
  if (state().pending == 0) state().cv.notify_all();
}

bool is_idle() { return idleNow(); }

std::string busy_text() {
  int64 pending;
  std::vector<std::function<bool()>> predicates;
  {
    std::lock_guard<std::mutex> lock(state().mutex);
    pending = state().pending;
    for (auto& entry : state().predicates) predicates.push_back(entry.second);
  }
  size_t unmet = 0;
  for (auto& predicate : predicates)
    if (!predicate()) unmet++;
  return std::to_string(pending) + " messages or timed works pending, " + std::to_string(unmet) +
         " of " + std::to_string(predicates.size()) + " idle conditions unmet";
}

bool wait_until_idle(bigtime_t timeout) {
  using namespace std::chrono;
  steady_clock::time_point end = steady_clock::now() + microseconds(timeout);
  for (;;) {
    if (clock_advances_while_waited()) {
      // Every program thread's wait is known: idle is exact, and while the
      // program is not idle and all of it waits, its time moves on.
      if (idleNow() && program_threads_wait()) return true;
      const steady_clock::time_point now = steady_clock::now();
      if (now >= end) return false;
      advance_when_all_wait(
          std::min<bigtime_t>(1000, duration_cast<microseconds>(end - now).count()), idleNow);
      continue;
    }
    // Idle twice in a row, a moment apart: a thread outside the loopers
    // that was just woken has had the time to say it is busy.
    if (idleNow()) {
      std::unique_lock<std::mutex> lock(state().mutex);
      state().cv.wait_for(lock, microseconds(200));
      lock.unlock();
      if (idleNow()) return true;
    }
    if (steady_clock::now() >= end) return false;
    std::unique_lock<std::mutex> lock(state().mutex);
    state().cv.wait_for(lock, milliseconds(1));
  }
}

int32 add_idle_predicate(std::function<bool()> predicate) {
  std::lock_guard<std::mutex> lock(state().mutex);
  int32 id = state().nextId++;
  state().predicates[id] = std::move(predicate);
  state().generation++;
  return id;
}

void remove_idle_predicate(int32 id) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().predicates.erase(id);
  state().generation++;
  state().cv.notify_all();
}

void idle_state_changed() {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().generation++;
  state().cv.notify_all();
}

}  // namespace platform
