// Counting semaphores: a mutex, a condition variable and a FIFO of waiters,
// so that the count can go negative while threads wait and deleting the
// semaphore can fail every waiter.
#include <OS.h>

#include <ClockSource.h>
#include <Utf8.h>

#include "KernelPrivate.h"

#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

// Lets threads take and give back counted units, parking a thread that asks for more than it may
// have at once. An id resolves through the registry to a shared record, and the registry's lock is
// dropped before the semaphore's own mutex is taken. An acquire either takes units directly or
// queues a Waiter on its own stack; a release adds units and hands them over by setting granted,
// so a woken thread only reads the outcome. Deletion empties the queue and raises a flag instead.
struct Waiter {
  int32 count;
  bool granted = false;
};

struct Semaphore {
  std::mutex mutex;
  std::condition_variable cv;
  int64 available = 0;  // units free
  int64 waiting = 0;    // units the waiters ask for
  std::deque<Waiter*> waiters;
  bool deleted = false;
  std::string name;

  // Hands units to the waiters at the head of the queue, in order.
  void grant() {
    bool any = false;
    // Stops at the first waiter that does not fit, so a large request is not starved by small
    // ones. With 2 units free and requests for 3 and 1 queued, nobody is served; one more unit
    // serves the 3 and leaves the 1 waiting.
    while (!waiters.empty() && available >= waiters.front()->count) {
      Waiter* waiter = waiters.front();
      waiters.pop_front();
      available -= waiter->count;
      waiting -= waiter->count;
      waiter->granted = true;
      any = true;
    }
    if (any) platform::notify_waiters(cv);
  }
};

typedef std::shared_ptr<Semaphore> SemRef;

struct Registry {
  std::mutex mutex;
  std::map<sem_id, SemRef> sems;
};

Registry& registry() {
  static Registry* instance = new Registry;
  return *instance;
}

std::atomic<int32> gNextId{1};

SemRef lookup(sem_id id) {
  std::lock_guard<std::mutex> lock(registry().mutex);
  auto found = registry().sems.find(id);
  return found == registry().sems.end() ? SemRef() : found->second;
}

// The count as callers see it: the units free less those the waiters ask
// for, held within int32. The caller holds the semaphore's mutex.
int32 countOf(const Semaphore& sem) {
  // Both can be nonzero: 2 units free with a single waiter asking for 3 gives -1.
  int64 value = sem.available - sem.waiting;
  return (int32)std::max<int64>(INT32_MIN, std::min<int64>(INT32_MAX, value));
}

}  // namespace

sem_id create_sem(int32 count, const char* name) {
  if (count < 0) return B_BAD_VALUE;
  SemRef sem = std::make_shared<Semaphore>();
  sem->available = count;
  sem->name = name != nullptr ? name : "unnamed semaphore";
  sem->name.resize(utf8_prefix_length(sem->name.data(), sem->name.size(), B_OS_NAME_LENGTH - 1));
  sem_id id = gNextId.fetch_add(1);
  std::lock_guard<std::mutex> lock(registry().mutex);
  registry().sems[id] = sem;
  return id;
}

status_t delete_sem(sem_id id) {
  SemRef sem;
  {
    std::lock_guard<std::mutex> lock(registry().mutex);
    auto found = registry().sems.find(id);
    if (found == registry().sems.end()) return B_BAD_SEM_ID;
    sem = found->second;
    // From here new lookups fail, while a thread that already holds a reference finds the deleted
    // flag once it gets the mutex.
    registry().sems.erase(found);
  }
  std::lock_guard<std::mutex> lock(sem->mutex);
  sem->deleted = true;
  sem->waiters.clear();
  sem->waiting = 0;
  platform::notify_waiters(sem->cv);
  return B_OK;
}

status_t acquire_sem(sem_id id) { return acquire_sem_etc(id, 1, 0, 0); }

status_t acquire_sem_etc(sem_id id, int32 count, uint32 flags, bigtime_t timeout) {
  if (count < 1) return B_BAD_VALUE;
  // Passed before any lock is taken, because it may throw or sleep.
  platform::honour_suspend_request();
  SemRef sem = lookup(id);
  if (!sem) return B_BAD_SEM_ID;
  std::unique_lock<std::mutex> lock(sem->mutex);
  if (sem->deleted) return B_BAD_SEM_ID;
  // A newcomer queues behind existing waiters even when enough units are free for it.
  if (sem->waiters.empty() && sem->available >= count) {
    sem->available -= count;
    return B_OK;
  }
  bigtime_t deadline = B_INFINITE_TIMEOUT;
  // The relative flag wins when both are set.
  if (flags & B_RELATIVE_TIMEOUT) {
    if (timeout <= 0) return B_WOULD_BLOCK;
    deadline = platform::deadline_after(timeout);
  } else if (flags & B_ABSOLUTE_TIMEOUT) {
    deadline = timeout;
    if (deadline <= platform::clock_now()) return B_TIMED_OUT;
  }
  // The queue's pointer to this stack object stays valid: the function returns only after a grant
  // popped it, a deletion cleared it or the branch below erased it.
  Waiter waiter{count};
  sem->waiters.push_back(&waiter);
  sem->waiting += count;
  while (!waiter.granted && !sem->deleted) {
    // A grant or deletion can arrive just as the wait gives up, so both are checked again;
    // otherwise units already handed over would be lost.
    if (platform::clock_wait_until(sem->cv, lock, deadline) && !waiter.granted && !sem->deleted) {
      sem->waiters.erase(std::find(sem->waiters.begin(), sem->waiters.end(), &waiter));
      sem->waiting -= count;
      // The head may have been this waiter; those behind it may fit now.
      sem->grant();
      if (!platform::kill_requested()) return B_TIMED_OUT;
      lock.unlock();
      platform::honour_suspend_request();  // killed while waiting: ends here
      return B_INTERRUPTED;
    }
  }
  // A grant made before the deletion still counts as success.
  return waiter.granted ? (status_t)B_OK : (status_t)B_BAD_SEM_ID;
}

status_t release_sem(sem_id id) { return release_sem_etc(id, 1, 0); }

status_t release_sem_etc(sem_id id, int32 count, uint32 /*flags*/) {
  if (count < 1) return B_BAD_VALUE;
  SemRef sem = lookup(id);
  if (!sem) return B_BAD_SEM_ID;
  std::lock_guard<std::mutex> lock(sem->mutex);
  if (sem->deleted) return B_BAD_SEM_ID;
  sem->available += count;
  sem->grant();
  return B_OK;
}

status_t get_sem_count(sem_id id, int32* count) {
  if (count == nullptr) return B_BAD_VALUE;
  SemRef sem = lookup(id);
  if (!sem) return B_BAD_SEM_ID;
  std::lock_guard<std::mutex> lock(sem->mutex);
  if (sem->deleted) return B_BAD_SEM_ID;
  *count = countOf(*sem);
  return B_OK;
}

status_t get_sem_info(sem_id id, sem_info* info) {
  if (info == nullptr) return B_BAD_VALUE;
  SemRef sem = lookup(id);
  if (!sem) return B_BAD_SEM_ID;
  std::lock_guard<std::mutex> lock(sem->mutex);
  if (sem->deleted) return B_BAD_SEM_ID;
  *info = sem_info();
  info->sem = id;
  info->team = (team_id)getpid();
  snprintf(info->name, sizeof info->name, "%s", sem->name.c_str());
  info->count = countOf(*sem);
  return B_OK;
}
