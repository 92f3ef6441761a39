// Threads on pthreads, with a registry of every thread the kits know: the
// spawned ones and the ones adopted on their first find_thread(NULL), and
// the cooperative suspension and killing of threads at check points.
#include <OS.h>

#include <ClockSource.h>
#include <Utf8.h>

#include "KernelPrivate.h"

#include <pthread.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

// Whether waits go into the book of waits: only while a test's clock moves
// by itself, so that a program at real speed never takes the book's mutex.
std::atomic<bool> gWaitsBooked{false};

namespace {

struct ThreadRecord {
  enum State { kNew, kRunning, kEnded };

  thread_id id = 0;
  std::string name;
  int32 priority = B_NORMAL_PRIORITY;
  thread_func function = nullptr;
  void* data = nullptr;

  std::mutex mutex;
  std::condition_variable cv;  // state changes, suspension, snooze
  State state = kNew;
  bool suspended = false;         // asleep in a suspension
  bool resumePending = false;     // a resume that came while running
  bool suspendRequested = false;  // another thread asked for a suspension
  status_t exitValue = B_OK;
  bool spawned = false;
  pthread_t handle{};  // valid from the thread's start while it runs
  bool hasHandle = false;

  std::atomic<bool> killRequested{false};  // cleared when thrown out
  // The wait the thread sits in (BlockedWait), for kill_thread and a jump
  // of the clock to wake.
  // blockMutex comes after any waited-on mutex in the lock order.
  std::mutex blockMutex;
  std::condition_variable blockCv;  // a wait was registered
  std::condition_variable* blockedCv = nullptr;
  std::mutex* blockedMutex = nullptr;
  bigtime_t blockedDeadline = B_INFINITE_TIMEOUT;

  // The same wait in the book of waits (WaitBook's mutex), and whether a
  // notify_waiters has woken it since it began.
  std::condition_variable* bookedCv = nullptr;
  bool woken = false;
  std::atomic<int32> counted{0};  // ScopedProgramThread levels
};

typedef std::shared_ptr<ThreadRecord> RecordRef;

struct Registry {
  std::mutex mutex;
  std::map<thread_id, RecordRef> threads;
};

// Never destroyed: threads may end after static destructors have run.
Registry& registry() {
  static Registry* instance = new Registry;
  return *instance;
}

std::atomic<int32> gNextId{1};

// Every thread in a kits wait, for the look at whether the whole program
// waits. Its mutex comes after every other kits mutex in the lock order.
struct WaitBook {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<ThreadRecord*> waiting;
  uint64 generation = 0;  // grows with every change

  // Under the mutex.
  void Changed() {
    generation++;
    changed.notify_all();
  }
};

// Never destroyed, like the registry.
WaitBook& waitBook() {
  static WaitBook* instance = new WaitBook;
  return *instance;
}

void finish(const RecordRef& record, status_t exitValue) {
  std::lock_guard<std::mutex> lock(record->mutex);
  if (record->state != ThreadRecord::kEnded) {
    record->state = ThreadRecord::kEnded;
    record->exitValue = exitValue;
    record->suspended = false;
  }
  notify_waiters(record->cv);
}

// The calling thread's record; ends it when the thread ends.
struct SelfHolder {
  RecordRef record;
  ~SelfHolder() {
    if (record) finish(record, B_OK);
  }
};
thread_local SelfHolder tSelf;

RecordRef newRecord(const char* name) {
  RecordRef record = std::make_shared<ThreadRecord>();
  record->id = gNextId.fetch_add(1);
  record->name = name != nullptr ? name : "";
  record->name.resize(
      utf8_prefix_length(record->name.data(), record->name.size(), B_OS_NAME_LENGTH - 1));
  std::lock_guard<std::mutex> lock(registry().mutex);
  registry().threads[record->id] = record;
  return record;
}

const RecordRef& self() {
  if (!tSelf.record) {
    char name[64] = "";
    pthread_getname_np(pthread_self(), name, sizeof name);
    RecordRef record = newRecord(name);
    std::lock_guard<std::mutex> lock(record->mutex);
    record->state = ThreadRecord::kRunning;
    record->handle = pthread_self();
    record->hasHandle = true;
    tSelf.record = record;
  }
  return tSelf.record;
}

RecordRef lookup(thread_id id) {
  std::lock_guard<std::mutex> lock(registry().mutex);
  auto found = registry().threads.find(id);
  return found == registry().threads.end() ? RecordRef() : found->second;
}

void* threadEntry(void* argument) {
  RecordRef* holder = static_cast<RecordRef*>(argument);
  RecordRef record = *holder;
  delete holder;
  tSelf.record = record;
  {
    std::lock_guard<std::mutex> lock(record->mutex);
    record->handle = pthread_self();
    record->hasHandle = true;
  }
  // The system keeps 15 bytes of a thread's name.
  std::string shortName =
      record->name.substr(0, utf8_prefix_length(record->name.data(), record->name.size(), 15));
  pthread_setname_np(pthread_self(), shortName.c_str());
  status_t result;
  try {
    result = record->function(record->data);
  } catch (const ThreadKilled&) {
    result = B_INTERRUPTED;
  }
  finish(record, result);
  return nullptr;
}

// Starts a record in state kNew (the caller has set it to kRunning).
status_t start(const RecordRef& record) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  RecordRef* holder = new RecordRef(record);
  int error = pthread_create(&thread, &attributes, threadEntry, holder);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    delete holder;
    finish(record, B_NO_MORE_THREADS);
    return B_NO_MORE_THREADS;
  }
  return B_OK;
}

// Sleeps while `suspended` is set and no kill came; the caller holds the
// record's mutex. Waiters of wait_until_parked see it.
void sleepSuspended(ThreadRecord& record, std::unique_lock<std::mutex>& lock) {
  record.suspended = true;
  notify_waiters(record.cv);
  while (record.suspended && !record.killRequested) record.cv.wait(lock);
  record.suspended = false;
}

// Ends the calling thread when a kill is pending: the request is taken
// (so the unwinding's own check points pass) and ThreadKilled thrown.
void throwIfKilled(ThreadRecord& record) {
  if (record.killRequested.exchange(false)) throw ThreadKilled();
}

// Wakes the wait `record` sits in, if any (only when its deadline is at or
// before `passed`, for a jump of the clock). The waited-on mutex is only
// tried while blockMutex is held (the waiter takes them the other way
// round); holding it means the waiter is either before its look at the
// kill flag or inside the wait, so the notification is never lost, and
// the registration keeps the condition alive while it is notified.
void wakeBlockedWait(ThreadRecord& record, bigtime_t passed = B_INFINITE_TIMEOUT) {
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(record.blockMutex);
      if (record.blockedCv == nullptr || record.blockedDeadline > passed) return;
      if (record.blockedMutex->try_lock()) {
        record.blockedCv->notify_all();
        record.blockedMutex->unlock();
        return;
      }
    }
    sched_yield();
  }
}

}  // namespace

void honour_suspend_request() {
  ThreadRecord& record = *self();
  throwIfKilled(record);
  std::unique_lock<std::mutex> lock(record.mutex);
  if (!record.suspendRequested) return;
  record.suspendRequested = false;
  sleepSuspended(record, lock);
  lock.unlock();
  throwIfKilled(record);
}

bool kill_requested() {
  const RecordRef& record = tSelf.record;
  return record && record->killRequested.load();
}

BlockedWait::BlockedWait(std::condition_variable* cv, std::mutex* mutex, bigtime_t deadline)
    : fRecord(self().get()), fBooked(false) {
  ThreadRecord& record = *static_cast<ThreadRecord*>(fRecord);
  {
    std::lock_guard<std::mutex> lock(record.blockMutex);
    record.blockedCv = cv;
    record.blockedMutex = mutex;
    record.blockedDeadline = deadline;
    record.blockCv.notify_all();
  }
  // A wait begun before booking was turned on stays out of the book (until
  // book_waits wakes it): its thread counts as running, so the clock never
  // jumps past it.
  if (!gWaitsBooked.load(std::memory_order_relaxed)) return;
  fBooked = true;
  WaitBook& book = waitBook();
  std::lock_guard<std::mutex> lock(book.mutex);
  record.bookedCv = cv;
  record.woken = false;
  book.waiting.push_back(&record);
  book.Changed();
}

BlockedWait::~BlockedWait() {
  ThreadRecord& record = *static_cast<ThreadRecord*>(fRecord);
  if (fBooked) {
    WaitBook& book = waitBook();
    std::lock_guard<std::mutex> lock(book.mutex);
    book.waiting.erase(std::find(book.waiting.begin(), book.waiting.end(), &record));
    record.bookedCv = nullptr;
    book.Changed();
  }
  std::lock_guard<std::mutex> lock(record.blockMutex);
  record.blockedCv = nullptr;
  record.blockedMutex = nullptr;
  record.blockedDeadline = B_INFINITE_TIMEOUT;
}

void book_woken_waiters(std::condition_variable& cv) {
  WaitBook& book = waitBook();
  std::lock_guard<std::mutex> lock(book.mutex);
  bool any = false;
  for (ThreadRecord* record : book.waiting) {
    if (record->bookedCv == &cv && !record->woken) {
      record->woken = true;
      any = true;
    }
  }
  if (any) book.Changed();
}

void book_waits(bool on) {
  {
    WaitBook& book = waitBook();
    std::lock_guard<std::mutex> lock(book.mutex);
    gWaitsBooked.store(on, std::memory_order_relaxed);
    book.Changed();
  }
  // The waits begun before are not in the book: woken, each thread looks
  // at its condition again and waits anew, booked (a kits wait takes a
  // wake without cause as every condition wait does).
  if (on) wake_passed_waits(B_INFINITE_TIMEOUT);
}

void wake_passed_waits(bigtime_t now) {
  std::vector<RecordRef> records;
  {
    std::lock_guard<std::mutex> lock(registry().mutex);
    for (auto& entry : registry().threads) records.push_back(entry.second);
  }
  for (const RecordRef& record : records) wakeBlockedWait(*record, now);
}

ScopedProgramThread::ScopedProgramThread() {
  self()->counted++;
  if (!gWaitsBooked.load(std::memory_order_relaxed)) return;
  WaitBook& book = waitBook();
  std::lock_guard<std::mutex> lock(book.mutex);
  book.Changed();
}

ScopedProgramThread::~ScopedProgramThread() {
  self()->counted--;
  if (!gWaitsBooked.load(std::memory_order_relaxed)) return;
  WaitBook& book = waitBook();
  std::lock_guard<std::mutex> lock(book.mutex);
  book.Changed();
}

bool program_threads_wait(uint64* generation) {
  const ThreadRecord* caller = tSelf.record.get();
  std::vector<const ThreadRecord*> waiting;
  {
    WaitBook& book = waitBook();
    std::lock_guard<std::mutex> lock(book.mutex);
    *generation = book.generation;
    for (const ThreadRecord* record : book.waiting)
      if (!record->woken) waiting.push_back(record);
  }
  std::lock_guard<std::mutex> lock(registry().mutex);
  for (auto& entry : registry().threads) {
    ThreadRecord& record = *entry.second;
    if (&record == caller || (!record.spawned && record.counted.load() == 0)) continue;
    std::lock_guard<std::mutex> recordLock(record.mutex);
    if (record.state != ThreadRecord::kRunning || record.suspended) continue;
    if (record.killRequested) return false;
    if (std::find(waiting.begin(), waiting.end(), &record) == waiting.end()) return false;
  }
  return true;
}

void wait_for_wait_change(uint64 generation, bigtime_t realTimeout) {
  WaitBook& book = waitBook();
  std::unique_lock<std::mutex> lock(book.mutex);
  book.changed.wait_for(lock, std::chrono::microseconds(realTimeout),
                        [&] { return book.generation != generation; });
}

status_t wait_until_blocked(thread_id thread) {
  RecordRef record = lookup(thread);
  if (!record) return B_BAD_THREAD_ID;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(record->blockMutex);
      if (record->blockedCv != nullptr) return B_OK;
      // Looked at again on every registration and every millisecond (an
      // end of the thread does not notify blockCv).
      record->blockCv.wait_for(lock, std::chrono::milliseconds(1));
      if (record->blockedCv != nullptr) return B_OK;
    }
    std::lock_guard<std::mutex> lock(record->mutex);
    if (record->state == ThreadRecord::kEnded) return B_BAD_THREAD_ID;
  }
}

status_t wait_until_parked(thread_id thread) {
  RecordRef record = lookup(thread);
  if (!record) return B_BAD_THREAD_ID;
  std::unique_lock<std::mutex> lock(record->mutex);
  while (!record->suspended) {
    if (record->state == ThreadRecord::kEnded) return B_BAD_THREAD_ID;
    record->cv.wait(lock);
  }
  return B_OK;
}

}  // namespace platform

using platform::RecordRef;
using platform::ThreadRecord;

thread_id spawn_thread(thread_func function, const char* name, int32 priority, void* data) {
  if (function == nullptr) return B_BAD_VALUE;
  RecordRef record = platform::newRecord(name != nullptr ? name : "unnamed thread");
  record->priority = priority;
  record->spawned = true;
  record->function = function;
  record->data = data;
  return record->id;
}

status_t resume_thread(thread_id thread) {
  RecordRef record = platform::lookup(thread);
  if (!record) return B_BAD_THREAD_ID;
  std::unique_lock<std::mutex> lock(record->mutex);
  switch (record->state) {
    case ThreadRecord::kEnded:
      return B_BAD_THREAD_ID;
    case ThreadRecord::kNew:
      record->state = ThreadRecord::kRunning;
      lock.unlock();
      return platform::start(record);
    case ThreadRecord::kRunning:
      break;
  }
  if (record->suspended) {
    record->suspended = false;
    platform::notify_waiters(record->cv);
  } else if (record->suspendRequested) {
    record->suspendRequested = false;
  } else {
    // Remembered: the thread's next self-suspend returns at once.
    record->resumePending = true;
  }
  return B_OK;
}

status_t suspend_thread(thread_id thread) {
  const RecordRef& me = platform::self();
  if (thread == me->id) {
    std::unique_lock<std::mutex> lock(me->mutex);
    if (me->resumePending) {
      me->resumePending = false;
      return B_OK;
    }
    platform::sleepSuspended(*me, lock);
    lock.unlock();
    platform::throwIfKilled(*me);
    return B_OK;
  }
  RecordRef record = platform::lookup(thread);
  if (!record) return B_BAD_THREAD_ID;
  std::lock_guard<std::mutex> lock(record->mutex);
  if (record->state == ThreadRecord::kEnded) return B_BAD_THREAD_ID;
  if (record->state == ThreadRecord::kRunning && !record->suspended) {
    record->resumePending = false;
    record->suspendRequested = true;
  }
  return B_OK;
}

status_t kill_thread(thread_id thread) {
  const RecordRef& me = platform::self();
  if (thread == me->id) {
    if (!me->spawned) return B_NOT_ALLOWED;
    throw platform::ThreadKilled();
  }
  RecordRef record = platform::lookup(thread);
  if (!record) return B_BAD_THREAD_ID;
  {
    std::lock_guard<std::mutex> lock(record->mutex);
    if (record->state == ThreadRecord::kEnded) return B_BAD_THREAD_ID;
    if (!record->spawned) return B_NOT_ALLOWED;
    if (record->state == ThreadRecord::kNew) {
      // Never started: it ends without running.
      record->state = ThreadRecord::kEnded;
      record->exitValue = B_INTERRUPTED;
      platform::notify_waiters(record->cv);
      return B_OK;
    }
    record->killRequested = true;
    platform::notify_waiters(record->cv);  // a suspension or a snooze
  }
  platform::wakeBlockedWait(*record);
  return B_OK;
}

thread_id find_thread(const char* name) {
  if (name == nullptr) return platform::self()->id;
  std::lock_guard<std::mutex> lock(platform::registry().mutex);
  for (auto& entry : platform::registry().threads) {
    ThreadRecord& record = *entry.second;
    std::lock_guard<std::mutex> recordLock(record.mutex);
    if (record.state != ThreadRecord::kEnded && record.name == name) return record.id;
  }
  return B_NAME_NOT_FOUND;
}

status_t wait_for_thread(thread_id thread, status_t* exitValue) {
  if (thread == platform::self()->id) return B_BAD_THREAD_ID;
  RecordRef record = platform::lookup(thread);
  if (!record) return B_BAD_THREAD_ID;
  std::unique_lock<std::mutex> lock(record->mutex);
  if (record->state == ThreadRecord::kNew) {
    record->state = ThreadRecord::kRunning;
    lock.unlock();
    status_t started = platform::start(record);
    if (started != B_OK) return started;
    lock.lock();
  }
  while (record->state != ThreadRecord::kEnded) {
    if (platform::clock_wait_until(record->cv, lock, B_INFINITE_TIMEOUT) &&
        platform::kill_requested())
      break;
  }
  if (record->state != ThreadRecord::kEnded) {
    lock.unlock();
    platform::honour_suspend_request();  // killed while waiting: ends here
  }
  if (exitValue != nullptr) *exitValue = record->exitValue;
  return B_OK;
}

status_t get_thread_info(thread_id thread, thread_info* info) {
  if (info == nullptr) return B_BAD_VALUE;
  RecordRef record = platform::lookup(thread);
  if (!record) return B_BAD_THREAD_ID;
  std::lock_guard<std::mutex> lock(record->mutex);
  if (record->state == ThreadRecord::kEnded) return B_BAD_THREAD_ID;
  *info = thread_info();
  info->thread = record->id;
  info->team = (team_id)getpid();
  snprintf(info->name, sizeof info->name, "%s", record->name.c_str());
  bool suspended =
      record->state == ThreadRecord::kNew || record->suspended || record->suspendRequested;
  info->state = suspended ? B_THREAD_SUSPENDED : B_THREAD_RUNNING;
  info->priority = record->priority;
  clockid_t clock;
  timespec cpu;
  if (record->hasHandle && pthread_getcpuclockid(record->handle, &clock) == 0 &&
      clock_gettime(clock, &cpu) == 0)
    info->user_time = (bigtime_t)cpu.tv_sec * 1000000 + cpu.tv_nsec / 1000;
  return B_OK;
}

void suspend_check_point(void) { platform::honour_suspend_request(); }

status_t snooze(bigtime_t microseconds) {
  platform::honour_suspend_request();
  if (microseconds <= 0) return B_OK;
  bigtime_t deadline = platform::deadline_after(microseconds);
  ThreadRecord& me = *platform::self();
  {
    std::unique_lock<std::mutex> lock(me.mutex);
    while (!platform::clock_wait_until(me.cv, lock, deadline)) {
    }
  }
  platform::honour_suspend_request();  // a kill during the sleep ends here
  return B_OK;
}
