// Threads, semaphores and the clock: start on resume, no lost wake-ups,
// cooperative suspension at check points, counts and timeouts, virtual time.
#include <ClockSource.h>
#include <KernelPrivate.h>
#include <OS.h>

#include <gtest/gtest.h>
#include <pthread.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kernelthreads.h"
#include "boundedthread.h"

namespace {

// Polls `condition` for up to ten seconds of real time.
template <class Condition>
bool eventually(Condition condition) {
  return testsupport::waitUntil(10, condition, std::chrono::milliseconds(1));
}

// Waits at most ten seconds for a started thread to end.
::testing::AssertionResult ended(thread_id thread, status_t* exitValue = nullptr) {
  return testsupport::kernelThreadEnds(thread, 10, exitValue);
}

// wait_for_thread itself, which also starts a thread nobody resumed.
::testing::AssertionResult waited(thread_id thread, status_t* exitValue) {
  return testsupport::waitForThreadWithin(thread, 10, exitValue);
}

int32 setFlag(void* data) {
  static_cast<std::atomic<int>*>(data)->store(1);
  return 42;
}

TEST(Threads, SpawnedThreadWaitsForResume) {
  std::atomic<int> ran{0};
  thread_id thread = spawn_thread(setFlag, "waits", B_NORMAL_PRIORITY, &ran);
  ASSERT_GT(thread, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(ran.load(), 0);
  EXPECT_EQ(find_thread("waits"), thread);
  EXPECT_EQ(resume_thread(thread), B_OK);
  status_t exitValue = 0;
  EXPECT_TRUE(ended(thread, &exitValue));
  EXPECT_EQ(ran.load(), 1);
  EXPECT_EQ(exitValue, 42);
  // An ended thread still answers a wait, but cannot be resumed or found.
  exitValue = 0;
  EXPECT_TRUE(waited(thread, &exitValue));
  EXPECT_EQ(exitValue, 42);
  EXPECT_EQ(resume_thread(thread), B_BAD_THREAD_ID);
  EXPECT_EQ(find_thread("waits"), B_NAME_NOT_FOUND);
}

TEST(Threads, WaitStartsANeverResumedThread) {
  std::atomic<int> ran{0};
  thread_id thread = spawn_thread(setFlag, "started by wait", B_NORMAL_PRIORITY, &ran);
  status_t exitValue = 0;
  EXPECT_TRUE(waited(thread, &exitValue));
  EXPECT_EQ(ran.load(), 1);
  EXPECT_EQ(exitValue, 42);
}

TEST(Threads, IdsAndErrors) {
  thread_id self = find_thread(nullptr);
  EXPECT_GT(self, 0);
  EXPECT_EQ(find_thread(nullptr), self);
  thread_id other = -1;
  testsupport::BoundedThread helper("the thread taking an id",
                                    [&] { other = find_thread(nullptr); });
  ASSERT_TRUE(helper.joinWithin(10)) << "a thread asking for its id took over 10 s";
  EXPECT_GT(other, 0);
  EXPECT_NE(other, self);
  EXPECT_EQ(wait_for_thread(self, nullptr), B_BAD_THREAD_ID);
  EXPECT_EQ(wait_for_thread(999999, nullptr), B_BAD_THREAD_ID);
  EXPECT_EQ(resume_thread(999999), B_BAD_THREAD_ID);
  EXPECT_EQ(suspend_thread(999999), B_BAD_THREAD_ID);
  EXPECT_EQ(spawn_thread(nullptr, "none", B_NORMAL_PRIORITY, nullptr), B_BAD_VALUE);
  EXPECT_EQ(find_thread("no thread has this name"), B_NAME_NOT_FOUND);
}

struct Sleeper {
  std::atomic<bool> go{false};
  std::atomic<int> wakes{0};
  std::atomic<bool> asleep{false};
};

int32 sleepTwice(void* data) {
  Sleeper* sleeper = static_cast<Sleeper*>(data);
  if (!eventually([sleeper] { return sleeper->go.load(); })) return 1;
  for (int i = 0; i < 2; i++) {
    sleeper->asleep = true;
    suspend_thread(find_thread(nullptr));
    sleeper->asleep = false;
    sleeper->wakes++;
  }
  return 0;
}

TEST(Threads, AResumeThatComesFirstCancelsOneSelfSuspend) {
  Sleeper sleeper;
  thread_id thread = spawn_thread(sleepTwice, "sleeper", B_NORMAL_PRIORITY, &sleeper);
  EXPECT_EQ(resume_thread(thread), B_OK);  // starts it
  // Two resumes while it runs count as one: its first suspend returns at
  // once, its second sleeps until the next resume.
  EXPECT_EQ(resume_thread(thread), B_OK);
  EXPECT_EQ(resume_thread(thread), B_OK);
  sleeper.go = true;
  ASSERT_TRUE(eventually([&] { return sleeper.wakes.load() == 1 && sleeper.asleep.load(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(sleeper.wakes.load(), 1);
  resume_thread(thread);
  EXPECT_TRUE(ended(thread));
  EXPECT_EQ(sleeper.wakes.load(), 2);
}

// The message ring's pattern: a consumer that sleeps when its queue is
// empty and producers that wake it after every push. A lost wake-up leaves
// the consumer asleep with work waiting, and the test times out.
struct Ring {
  std::mutex mutex;
  std::deque<int> queue;
  std::atomic<int> consumed{0};
  int total = 0;
  thread_id consumer = 0;
};

int32 consume(void* data) {
  Ring* ring = static_cast<Ring*>(data);
  while (ring->consumed.load() < ring->total) {
    std::unique_lock<std::mutex> lock(ring->mutex);
    if (ring->queue.empty()) {
      lock.unlock();
      suspend_thread(find_thread(nullptr));
      continue;
    }
    ring->queue.pop_front();
    lock.unlock();
    ring->consumed++;
  }
  return 0;
}

int32 produce(void* data) {
  Ring* ring = static_cast<Ring*>(data);
  for (int i = 0; i < ring->total / 4; i++) {
    {
      std::lock_guard<std::mutex> lock(ring->mutex);
      ring->queue.push_back(i);
    }
    resume_thread(ring->consumer);
  }
  return 0;
}

TEST(Threads, NoLostWakeUpUnderStress) {
  Ring ring;
  ring.total = 4 * 20000;
  ring.consumer = spawn_thread(consume, "consumer", B_DISPLAY_PRIORITY, &ring);
  resume_thread(ring.consumer);
  thread_id producers[4];
  for (thread_id& producer : producers) {
    producer = spawn_thread(produce, "producer", B_NORMAL_PRIORITY, &ring);
    resume_thread(producer);
  }
  for (thread_id producer : producers) EXPECT_TRUE(ended(producer));
  EXPECT_TRUE(eventually([&] { return ring.consumed.load() == ring.total; }))
      << "consumed " << ring.consumed.load() << " of " << ring.total;
  resume_thread(ring.consumer);
  EXPECT_TRUE(ended(ring.consumer));
}

// One item at a time: the producer waits for each to be consumed before it
// pushes the next, so every single wake-up matters, and the push often
// lands just as the consumer has found the queue empty.
TEST(Threads, NoLostWakeUpInPingPong) {
  Ring ring;
  ring.total = 20000;
  ring.consumer = spawn_thread(consume, "consumer", B_DISPLAY_PRIORITY, &ring);
  resume_thread(ring.consumer);
  for (int round = 0; round < ring.total; round++) {
    {
      std::lock_guard<std::mutex> lock(ring.mutex);
      ring.queue.push_back(round);
    }
    resume_thread(ring.consumer);
    // A round's wake-up comes at once on a quiet machine; a busy one may
    // hold either thread off the processor for seconds.
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool consumed = false;
    for (int spin = 0; !consumed; spin++) {
      consumed = ring.consumed.load() > round;
      if (consumed || std::chrono::steady_clock::now() > giveUp) break;
      if (spin > 1000) std::this_thread::sleep_for(std::chrono::microseconds(1));
    }
    if (!consumed) {
      ADD_FAILURE() << "wake-up of round " << round << " lost";
      ring.total = 0;
      resume_thread(ring.consumer);
      break;
    }
  }
  EXPECT_TRUE(ended(ring.consumer));
}

int32 countWithSnooze(void* data) {
  std::atomic<int>* counter = static_cast<std::atomic<int>*>(data);
  while (counter->load() >= 0) {
    counter->fetch_add(1);
    snooze(500);
  }
  return 0;
}

TEST(Threads, SuspendingAnotherThreadTakesEffectAtItsNextSnooze) {
  std::atomic<int> counter{0};
  thread_id thread = spawn_thread(countWithSnooze, "counter", B_NORMAL_PRIORITY, &counter);
  resume_thread(thread);
  ASSERT_TRUE(eventually([&] { return counter.load() > 3; }));
  EXPECT_EQ(suspend_thread(thread), B_OK);
  // It stops at its next snooze and sleeps there; from then on the count
  // stays. (A count that merely held still for a while is no proof: a busy
  // machine can keep the thread off the processor just before its count.)
  testsupport::BoundedThread parking("the wait for the counter to sleep in its suspension",
                                     [&] { EXPECT_EQ(platform::wait_until_parked(thread), B_OK); });
  ASSERT_TRUE(parking.joinWithin(10)) << "the counter was not asleep 10 s after its suspension";
  const int frozen = counter.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(counter.load(), frozen);
  resume_thread(thread);
  EXPECT_TRUE(eventually([&] { return counter.load() > frozen; }));
  counter = -1000000;
  EXPECT_TRUE(ended(thread));
}

struct VirtualTime : ::testing::Test {
  platform::ScopedVirtualClock clock{5000000};
};

TEST(VirtualClocks, AScopedClockGivesBackTheClockBeforeIt) {
  const bigtime_t host = system_time();
  {
    platform::ScopedVirtualClock outer(100);
    {
      platform::ScopedVirtualClock inner(200);
      EXPECT_EQ(system_time(), 200);
    }
    EXPECT_EQ(system_time(), 100);
  }
  EXPECT_GE(system_time(), host);
  // On the host's clock a passed deadline is nobody's business.
  platform::DeadlineWatch watch(nullptr, 0);
  EXPECT_FALSE(platform::deadline_passed());
}

TEST_F(VirtualTime, AWatchedDeadlineCountsAsPassedUntilItIsMovedOrGone) {
  {
    platform::DeadlineWatch later(nullptr, 5000020);
    platform::DeadlineWatch watch(nullptr, 5000010);
    EXPECT_EQ(platform::next_deadline(), 5000010);
    EXPECT_FALSE(platform::deadline_passed());
    clock.Advance(10);
    EXPECT_TRUE(platform::deadline_passed());
    watch.Set(B_INFINITE_TIMEOUT);
    EXPECT_FALSE(platform::deadline_passed());
    EXPECT_EQ(platform::next_deadline(), 5000020);
    clock.AdvanceTo(5000020);
    EXPECT_TRUE(platform::deadline_passed());
  }
  EXPECT_FALSE(platform::deadline_passed());
  EXPECT_EQ(platform::next_deadline(), B_INFINITE_TIMEOUT);
}

struct Snoozer {
  std::atomic<bigtime_t> before{-1}, after{-1};
};

int32 snoozeOneSecond(void* data) {
  Snoozer* snoozer = static_cast<Snoozer*>(data);
  snoozer->before = system_time();
  snooze(1000000);
  snoozer->after = system_time();
  return 0;
}

TEST_F(VirtualTime, SnoozeAndSystemTimeFollowTheInstalledClock) {
  EXPECT_EQ(system_time(), 5000000);
  Snoozer snoozer;
  thread_id thread = spawn_thread(snoozeOneSecond, "snoozer", B_NORMAL_PRIORITY, &snoozer);
  resume_thread(thread);
  // It waits for a second of the installed clock, and wakes when that
  // second has been advanced, not before.
  ASSERT_TRUE(eventually([&] { return platform::next_deadline() == 6000000; }));
  clock.Advance(999999);
  EXPECT_FALSE(platform::deadline_passed());
  EXPECT_EQ(snoozer.after.load(), -1);
  clock.Advance(1);
  EXPECT_TRUE(eventually([&] { return snoozer.after.load() >= 0; }));
  EXPECT_EQ(snoozer.before.load(), 5000000);
  EXPECT_EQ(snoozer.after.load(), 6000000);
  EXPECT_TRUE(ended(thread));
  EXPECT_FALSE(platform::deadline_passed());
}

struct SemWait {
  sem_id sem;
  int32 count;
  uint32 flags;
  bigtime_t timeout;
  std::atomic<status_t> result{1};
};

int32 acquireInThread(void* data) {
  SemWait* wait = static_cast<SemWait*>(data);
  wait->result = acquire_sem_etc(wait->sem, wait->count, wait->flags, wait->timeout);
  return 0;
}

thread_id startWaiter(SemWait& wait) {
  thread_id thread = spawn_thread(acquireInThread, "waiter", B_NORMAL_PRIORITY, &wait);
  resume_thread(thread);
  return thread;
}

int32 semCount(sem_id sem) {
  int32 count = 12345;
  get_sem_count(sem, &count);
  return count;
}

TEST(Semaphores, CountGoesNegativeWhileThreadsWait) {
  sem_id sem = create_sem(1, "negative");
  ASSERT_GT(sem, 0);
  EXPECT_EQ(acquire_sem(sem), B_OK);
  EXPECT_EQ(semCount(sem), 0);
  SemWait one{sem, 1, 0, 0}, three{sem, 3, 0, 0};
  thread_id first = startWaiter(one);
  ASSERT_TRUE(eventually([&] { return semCount(sem) == -1; }));
  thread_id second = startWaiter(three);
  ASSERT_TRUE(eventually([&] { return semCount(sem) == -4; }));
  // Waiters are served in order: the first gets the one unit.
  EXPECT_EQ(release_sem(sem), B_OK);
  EXPECT_TRUE(ended(first));
  EXPECT_EQ(one.result.load(), B_OK);
  EXPECT_EQ(semCount(sem), -3);
  EXPECT_EQ(release_sem_etc(sem, 2, B_DO_NOT_RESCHEDULE), B_OK);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(three.result.load(), 1);  // still waiting for its third unit
  EXPECT_EQ(semCount(sem), -1);
  EXPECT_EQ(release_sem(sem), B_OK);
  EXPECT_TRUE(ended(second));
  EXPECT_EQ(three.result.load(), B_OK);
  EXPECT_EQ(semCount(sem), 0);
  EXPECT_EQ(delete_sem(sem), B_OK);
}

TEST(Semaphores, TimeoutsAndErrors) {
  sem_id sem = create_sem(0, "timeouts");
  EXPECT_EQ(acquire_sem_etc(sem, 1, B_RELATIVE_TIMEOUT, 0), B_WOULD_BLOCK);
  EXPECT_EQ(acquire_sem_etc(sem, 1, B_RELATIVE_TIMEOUT, -5), B_WOULD_BLOCK);
  bigtime_t start = system_time();
  EXPECT_EQ(acquire_sem_etc(sem, 1, B_RELATIVE_TIMEOUT, 20000), B_TIMED_OUT);
  EXPECT_GE(system_time() - start, 20000);
  EXPECT_EQ(acquire_sem_etc(sem, 1, B_ABSOLUTE_TIMEOUT, system_time() - 1), B_TIMED_OUT);
  start = system_time();
  EXPECT_EQ(acquire_sem_etc(sem, 1, B_ABSOLUTE_TIMEOUT, start + 20000), B_TIMED_OUT);
  EXPECT_GE(system_time() - start, 20000);
  EXPECT_EQ(semCount(sem), 0);  // timed-out waiters gave their claim back
  release_sem(sem);
  EXPECT_EQ(acquire_sem_etc(sem, 1, B_RELATIVE_TIMEOUT, 0), B_OK);

  EXPECT_EQ(create_sem(-1, "bad"), B_BAD_VALUE);
  EXPECT_EQ(acquire_sem_etc(sem, 0, 0, 0), B_BAD_VALUE);
  EXPECT_EQ(release_sem_etc(sem, 0, 0), B_BAD_VALUE);
  EXPECT_EQ(get_sem_count(sem, nullptr), B_BAD_VALUE);
  EXPECT_EQ(get_sem_info(sem, nullptr), B_BAD_VALUE);
  EXPECT_EQ(delete_sem(sem), B_OK);
  EXPECT_EQ(delete_sem(sem), B_BAD_SEM_ID);
  EXPECT_EQ(acquire_sem(sem), B_BAD_SEM_ID);
  EXPECT_EQ(release_sem(sem), B_BAD_SEM_ID);
  int32 count;
  EXPECT_EQ(get_sem_count(sem, &count), B_BAD_SEM_ID);
  sem_info info;
  EXPECT_EQ(get_sem_info(sem, &info), B_BAD_SEM_ID);
}

// What a semaphore's information tells: its id, the process, its name and
// its count as get_sem_count gives it, with units asked for subtracted; the
// rest is 0 whatever the record held before.
TEST(Semaphores, InformationTellsIdProcessNameAndCount) {
  sem_id sem = create_sem(2, "told");
  ASSERT_GT(sem, 0);
  sem_info info;
  memset(&info, 0xAB, sizeof info);
  ASSERT_EQ(get_sem_info(sem, &info), B_OK);
  EXPECT_EQ(info.sem, sem);
  EXPECT_EQ(info.team, (team_id)getpid());
  EXPECT_STREQ(info.name, "told");
  EXPECT_EQ(info.count, 2);
  EXPECT_EQ(info.latest_holder, 0);
  EXPECT_EQ(acquire_sem_etc(sem, 2, 0, 0), B_OK);
  SemWait one{sem, 1, 0, 0};
  thread_id waiter = startWaiter(one);
  ASSERT_TRUE(eventually([&] { return semCount(sem) == -1; }))
      << "the waiter never waited; count " << semCount(sem);
  ASSERT_EQ(get_sem_info(sem, &info), B_OK);
  EXPECT_EQ(info.count, -1);
  EXPECT_EQ(delete_sem(sem), B_OK);
  EXPECT_TRUE(ended(waiter));
}

TEST_F(VirtualTime, ATimedOutHeadLetsTheNextWaiterIn) {
  sem_id sem = create_sem(0, "head");
  SemWait big{sem, 2, B_RELATIVE_TIMEOUT, 1000000}, small{sem, 1, 0, 0};
  thread_id first = startWaiter(big);
  ASSERT_TRUE(eventually([&] { return semCount(sem) == -2; }));
  thread_id second = startWaiter(small);
  ASSERT_TRUE(eventually([&] { return semCount(sem) == -3; }));
  release_sem(sem);  // not enough for the head
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(small.result.load(), 1);
  clock.Advance(1000000);  // the head times out; the unit goes to the next
  EXPECT_TRUE(ended(first));
  EXPECT_EQ(big.result.load(), B_TIMED_OUT);
  EXPECT_TRUE(ended(second));
  EXPECT_EQ(small.result.load(), B_OK);
  EXPECT_EQ(semCount(sem), 0);
  delete_sem(sem);
}

TEST(Semaphores, DeletionWakesEveryWaiterWithBadSemId) {
  sem_id sem = create_sem(0, "deleted");
  SemWait waits[3] = {{sem, 1, 0, 0}, {sem, 2, 0, 0}, {sem, 1, B_RELATIVE_TIMEOUT, 10000000}};
  thread_id threads[3];
  for (int i = 0; i < 3; i++) threads[i] = startWaiter(waits[i]);
  ASSERT_TRUE(eventually([&] { return semCount(sem) == -4; }));
  EXPECT_EQ(delete_sem(sem), B_OK);
  for (int i = 0; i < 3; i++) {
    EXPECT_TRUE(ended(threads[i]));
    EXPECT_EQ(waits[i].result.load(), B_BAD_SEM_ID) << i;
  }
}

TEST_F(VirtualTime, SemaphoreTimeoutsRunOnVirtualTime) {
  sem_id sem = create_sem(0, "virtual");
  SemWait relative{sem, 1, B_RELATIVE_TIMEOUT, 1000000};
  SemWait absolute{sem, 1, B_ABSOLUTE_TIMEOUT, system_time() + 2000000};
  thread_id first = startWaiter(relative);
  thread_id second = startWaiter(absolute);
  ASSERT_TRUE(eventually([&] { return semCount(sem) == -2; }));
  // The nearer of the two waits ends on the installed clock, a second on.
  ASSERT_TRUE(eventually([&] { return platform::next_deadline() == 6000000; }));
  EXPECT_EQ(relative.result.load(), 1);
  clock.Advance(1000000);
  EXPECT_TRUE(ended(first));
  EXPECT_EQ(relative.result.load(), B_TIMED_OUT);
  EXPECT_EQ(absolute.result.load(), 1);
  clock.Advance(1000000);
  EXPECT_TRUE(ended(second));
  EXPECT_EQ(absolute.result.load(), B_TIMED_OUT);
  delete_sem(sem);
}

struct Shared {
  sem_id sem;
  int value = 0;  // guarded by the semaphore
};

int32 addMany(void* data) {
  Shared* shared = static_cast<Shared*>(data);
  for (int i = 0; i < 5000; i++) {
    acquire_sem(shared->sem);
    shared->value++;
    release_sem(shared->sem);
  }
  return 0;
}

TEST(Semaphores, GuardsSharedDataUnderContention) {
  Shared shared;
  shared.sem = create_sem(1, "guard");
  thread_id threads[6];
  for (thread_id& thread : threads) {
    thread = spawn_thread(addMany, "adder", B_NORMAL_PRIORITY, &shared);
    resume_thread(thread);
  }
  for (thread_id thread : threads) EXPECT_TRUE(ended(thread));
  EXPECT_EQ(shared.value, 6 * 5000);
  EXPECT_EQ(semCount(shared.sem), 1);
  delete_sem(shared.sem);
}

}  // namespace

// A worker that stops at a gate (a plain condition, not a check point),
// then passes one check point and reports that it got past it.
struct Gate {
  std::mutex mutex;
  std::condition_variable cv;
  bool open = false;
  bool passed = false;

  void Open() {
    std::lock_guard<std::mutex> lock(mutex);
    open = true;
    cv.notify_all();
  }
  bool Passed() {
    std::lock_guard<std::mutex> lock(mutex);
    return passed;
  }
};

int32 passOneCheckPoint(void* data) {
  Gate* gate = static_cast<Gate*>(data);
  {
    std::unique_lock<std::mutex> lock(gate->mutex);
    if (!gate->cv.wait_for(lock, std::chrono::seconds(10), [gate] { return gate->open; })) return 1;
  }
  suspend_check_point();
  std::lock_guard<std::mutex> lock(gate->mutex);
  gate->passed = true;
  return 0;
}

thread_state stateOf(thread_id thread) {
  thread_info info;
  EXPECT_EQ(get_thread_info(thread, &info), B_OK);
  return info.state;
}

TEST(Threads, ASuspendIsReportedAtOnceAndTakesEffectAtTheNextCheckPoint) {
  Gate gate;
  thread_id thread = spawn_thread(passOneCheckPoint, "gated worker", 10, &gate);
  EXPECT_EQ(stateOf(thread), B_THREAD_SUSPENDED);  // spawned, not yet resumed
  ASSERT_EQ(resume_thread(thread), B_OK);
  EXPECT_EQ(stateOf(thread), B_THREAD_RUNNING);
  thread_info info;
  ASSERT_EQ(get_thread_info(thread, &info), B_OK);
  EXPECT_STREQ(info.name, "gated worker");
  EXPECT_EQ(info.priority, 10);

  // The worker waits at its gate: the request is reported, not yet honoured,
  // and the wait on the condition is not frozen by it.
  EXPECT_EQ(suspend_thread(thread), B_OK);
  EXPECT_EQ(stateOf(thread), B_THREAD_SUSPENDED);
  gate.Open();
  ASSERT_EQ(platform::wait_until_parked(thread), B_OK);
  EXPECT_FALSE(gate.Passed());
  EXPECT_EQ(stateOf(thread), B_THREAD_SUSPENDED);

  EXPECT_EQ(resume_thread(thread), B_OK);
  EXPECT_TRUE(ended(thread));
  EXPECT_TRUE(gate.Passed());
  EXPECT_EQ(get_thread_info(thread, &info), B_BAD_THREAD_ID);
}

TEST(Threads, AResumeBeforeTheCheckPointWithdrawsTheSuspend) {
  Gate gate;
  thread_id thread = spawn_thread(passOneCheckPoint, "withdrawn", B_NORMAL_PRIORITY, &gate);
  ASSERT_EQ(resume_thread(thread), B_OK);
  EXPECT_EQ(suspend_thread(thread), B_OK);
  EXPECT_EQ(stateOf(thread), B_THREAD_SUSPENDED);
  EXPECT_EQ(resume_thread(thread), B_OK);
  EXPECT_EQ(stateOf(thread), B_THREAD_RUNNING);
  gate.Open();
  // It passes its check point without parking: the wait ends on its own.
  EXPECT_TRUE(ended(thread));
  EXPECT_TRUE(gate.Passed());
}

TEST(Threads, ThreadInfoRefusesUnknownThreadsAndNoInfo) {
  thread_info info;
  EXPECT_EQ(get_thread_info(999999, &info), B_BAD_THREAD_ID);
  EXPECT_EQ(get_thread_info(find_thread(nullptr), nullptr), B_BAD_VALUE);
  EXPECT_EQ(get_thread_info(find_thread(nullptr), &info), B_OK);
  EXPECT_EQ(info.state, B_THREAD_RUNNING);
  EXPECT_EQ(platform::wait_until_parked(999999), B_BAD_THREAD_ID);
}

namespace {

// What a worker to be killed does, and where it is when the kill comes.
enum class KillTarget {
  kSnooze,          // a long snooze
  kSemaphore,       // acquire_sem of a semaphore nobody releases
  kSuspended,       // parked in its own suspension
  kWaitForThread,   // waiting for a thread that does not end
  kClockLoop,       // a busy loop that reads system_time
  kCheckPointLoop,  // a busy loop that passes suspend_check_point
  kLockWait,        // a kit lock's wait (clock_wait_until): refused, then a check point
};

struct Victim {
  KillTarget target;
  sem_id sem = -1;
  thread_id other = -1;
  std::mutex mutex;
  std::condition_variable cv;
  std::atomic<bool> looping{false};
  std::atomic<bool> unwound{false};   // the worker's stack was unwound
  std::atomic<bool> pastWait{false};  // it came back from its wait normally
  std::atomic<bool> lockRefused{false};
};

// Marks the unwinding and passes check points on the way out: they do not
// throw a second time.
struct UnwindWitness {
  Victim* victim;
  ~UnwindWitness() {
    snooze(0);
    system_time();
    victim->unwound = true;
  }
};

int32 beKilled(void* data) {
  Victim* victim = static_cast<Victim*>(data);
  UnwindWitness witness{victim};
  switch (victim->target) {
    case KillTarget::kSnooze:
      snooze(3600LL * 1000000);
      break;
    case KillTarget::kSemaphore:
      acquire_sem(victim->sem);
      break;
    case KillTarget::kSuspended:
      suspend_thread(find_thread(nullptr));
      break;
    case KillTarget::kWaitForThread:
      wait_for_thread(victim->other, nullptr);
      break;
    case KillTarget::kClockLoop:
      victim->looping = true;
      for (;;) system_time();
    case KillTarget::kCheckPointLoop:
      victim->looping = true;
      for (;;) suspend_check_point();
    case KillTarget::kLockWait: {
      std::unique_lock<std::mutex> lock(victim->mutex);
      while (!platform::clock_wait_until(victim->cv, lock, B_INFINITE_TIMEOUT)) {
      }
      victim->lockRefused = true;
      lock.unlock();
      snooze(0);
      break;
    }
  }
  victim->pastWait = true;
  return 0;
}

int32 waitForever(void* data) {
  acquire_sem(*static_cast<sem_id*>(data));
  return 0;
}

TEST(KillThread, EndsTheTargetAtItsNextCheckPointOrAtOnceWhileItWaits) {
  const KillTarget targets[] = {KillTarget::kSnooze,    KillTarget::kSemaphore,
                                KillTarget::kSuspended, KillTarget::kWaitForThread,
                                KillTarget::kClockLoop, KillTarget::kCheckPointLoop,
                                KillTarget::kLockWait};
  for (KillTarget target : targets) {
    SCOPED_TRACE(static_cast<int>(target));
    Victim victim;
    victim.target = target;
    victim.sem = create_sem(0, "never released");
    victim.other = spawn_thread(waitForever, "stays", B_NORMAL_PRIORITY, &victim.sem);
    ASSERT_EQ(resume_thread(victim.other), B_OK);
    ASSERT_EQ(platform::wait_until_blocked(victim.other), B_OK);  // its claim is made
    thread_id thread = spawn_thread(beKilled, "victim", B_NORMAL_PRIORITY, &victim);
    ASSERT_EQ(resume_thread(thread), B_OK);
    // Killed where it waits (or loops), never before it got there.
    if (target == KillTarget::kSuspended)
      ASSERT_EQ(platform::wait_until_parked(thread), B_OK);
    else if (target == KillTarget::kClockLoop || target == KillTarget::kCheckPointLoop)
      ASSERT_TRUE(eventually([&] { return victim.looping.load(); }));
    else
      ASSERT_EQ(platform::wait_until_blocked(thread), B_OK);

    EXPECT_EQ(kill_thread(thread), B_OK);
    status_t exitValue = B_OK;
    EXPECT_TRUE(ended(thread, &exitValue));
    EXPECT_EQ(exitValue, B_INTERRUPTED);
    EXPECT_TRUE(victim.unwound);
    EXPECT_FALSE(victim.pastWait);
    EXPECT_EQ(victim.lockRefused.load(), target == KillTarget::kLockWait);
    // A killed semaphore waiter leaves no claim behind: only the other
    // thread's remains.
    EXPECT_EQ(semCount(victim.sem), -1);
    EXPECT_EQ(kill_thread(thread), B_BAD_THREAD_ID);  // ended

    // The thread it waited for is untouched.
    thread_info info;
    EXPECT_EQ(get_thread_info(victim.other, &info), B_OK);
    EXPECT_EQ(kill_thread(victim.other), B_OK);
    EXPECT_TRUE(ended(victim.other, &exitValue));
    EXPECT_EQ(semCount(victim.sem), 0);
    delete_sem(victim.sem);
  }
}

int32 killSelf(void* data) {
  UnwindWitness witness{static_cast<Victim*>(data)};
  kill_thread(find_thread(nullptr));
  static_cast<Victim*>(data)->pastWait = true;
  return 0;
}

TEST(KillThread, OfTheCallerEndsItAndErrorsAreReported) {
  Victim victim;
  thread_id thread = spawn_thread(killSelf, "suicide", B_NORMAL_PRIORITY, &victim);
  status_t exitValue = B_OK;
  EXPECT_TRUE(waited(thread, &exitValue));
  EXPECT_EQ(exitValue, B_INTERRUPTED);
  EXPECT_TRUE(victim.unwound);
  EXPECT_FALSE(victim.pastWait);

  // A thread never resumed ends without running.
  std::atomic<int> ran{0};
  thread_id idle = spawn_thread(setFlag, "never run", B_NORMAL_PRIORITY, &ran);
  EXPECT_EQ(kill_thread(idle), B_OK);
  EXPECT_TRUE(waited(idle, &exitValue));
  EXPECT_EQ(exitValue, B_INTERRUPTED);
  EXPECT_EQ(resume_thread(idle), B_BAD_THREAD_ID);
  EXPECT_EQ(ran.load(), 0);

  EXPECT_EQ(kill_thread(999999), B_BAD_THREAD_ID);
  // Threads the kernel did not spawn cannot be unwound to an entry.
  EXPECT_EQ(kill_thread(find_thread(nullptr)), B_NOT_ALLOWED);
  thread_id adopted = -1;
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
  testsupport::BoundedThread other("the adopted thread", [&] {
    std::unique_lock<std::mutex> lock(mutex);
    adopted = find_thread(nullptr);
    cv.notify_all();
    EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return done; }))
        << "the adopted thread waited 10 s to be let go";
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return adopted >= 0; }))
        << "waited 10 s for the std::thread to take an id; it took none";
  }
  EXPECT_EQ(kill_thread(adopted), B_NOT_ALLOWED);
  {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
    cv.notify_all();
  }
  ASSERT_TRUE(other.joinWithin(10)) << "the adopted thread had not ended 10 s after it was let go";
}

// Spins until its own CPU clock shows `data` microseconds, then waits.
struct Burner {
  bigtime_t cpu;
  sem_id done;
  sem_id release;
};

int32 burnCpu(void* data) {
  Burner* burner = static_cast<Burner*>(data);
  timespec now{};
  do {
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  } while ((bigtime_t)now.tv_sec * 1000000 + now.tv_nsec / 1000 < burner->cpu);
  release_sem(burner->done);
  return acquire_sem_etc(burner->release, 1, B_RELATIVE_TIMEOUT, 10000000);
}

TEST(Threads, ThreadInfoGivesTheThreadsOwnCpuTime) {
  Burner burner{20000, create_sem(0, "burnt"), create_sem(0, "release")};
  thread_id thread = spawn_thread(burnCpu, "burner", B_NORMAL_PRIORITY, &burner);
  thread_info info;
  ASSERT_EQ(get_thread_info(thread, &info), B_OK);
  EXPECT_EQ(info.user_time, 0);  // not yet run
  ASSERT_EQ(resume_thread(thread), B_OK);
  ASSERT_EQ(acquire_sem_etc(burner.done, 1, B_RELATIVE_TIMEOUT, 10000000), B_OK)
      << "waited 10 s for the burner to have spent 20 ms of its own time";
  ASSERT_EQ(get_thread_info(thread, &info), B_OK);
  EXPECT_GE(info.user_time, 20000);
  EXPECT_LT(info.user_time, 5000000);
  // The caller's own figure is its own, not the burner's.
  thread_info mine;
  ASSERT_EQ(get_thread_info(find_thread(nullptr), &mine), B_OK);
  EXPECT_GT(mine.user_time, 0);
  release_sem(burner.release);
  EXPECT_TRUE(ended(thread));
  delete_sem(burner.done);
  delete_sem(burner.release);
}

// The name a thread runs under as the system keeps it (15 bytes).
int32 readSystemName(void* data) {
  return pthread_getname_np(pthread_self(), static_cast<char*>(data), 16) == 0 ? 0 : 1;
}

std::string threadName(const std::string& name) {
  static std::atomic<int> flag{0};
  thread_id thread = spawn_thread(setFlag, name.c_str(), B_NORMAL_PRIORITY, &flag);
  thread_info info;
  EXPECT_EQ(get_thread_info(thread, &info), B_OK);
  kill_thread(thread);  // never resumed: it ends without running
  EXPECT_TRUE(ended(thread));
  return info.name;
}

std::string systemThreadName(const std::string& name) {
  char seen[16] = "";
  thread_id thread = spawn_thread(readSystemName, name.c_str(), B_NORMAL_PRIORITY, seen);
  status_t result = B_ERROR;
  EXPECT_EQ(resume_thread(thread), B_OK);
  EXPECT_TRUE(ended(thread, &result));
  EXPECT_EQ(result, 0) << "the thread could not read its system name";
  return seen;
}

std::string semaphoreName(const std::string& name) {
  sem_id sem = create_sem(0, name.c_str());
  sem_info info;
  EXPECT_EQ(get_sem_info(sem, &info), B_OK);
  delete_sem(sem);
  return info.name;
}

// Every name the kernel keeps in a fixed size is cut between characters: a
// letter straddling the limit goes whole, and a name that just fits stays.
TEST(Names, LongNamesAreCutBetweenCharacters) {
  const std::string e = "\xC3\xA9", euro = "\xE2\x82\xAC", smile = "\xF0\x9F\x98\x80";
  const struct {
    const char* kind;
    std::string (*stored)(const std::string&);
    std::string name, kept;
  } cases[] = {
      {"a thread's name, a two-byte letter over byte 31", threadName,
       std::string(30, 't') + e + "x", std::string(30, 't')},
      {"a thread's name, a three-byte sign over byte 31", threadName, std::string(29, 't') + euro,
       std::string(29, 't')},
      {"a thread's name that just fits", threadName, std::string(29, 't') + e,
       std::string(29, 't') + e},
      {"a semaphore's name, a two-byte letter over byte 31", semaphoreName,
       std::string(30, 's') + e, std::string(30, 's')},
      {"a semaphore's name that just fits", semaphoreName, std::string(29, 's') + e,
       std::string(29, 's') + e},
      {"a semaphore's name, a four-byte sign over byte 31", semaphoreName,
       std::string(28, 's') + smile, std::string(28, 's')},
      {"the system's name of a thread, a letter over byte 15", systemThreadName,
       std::string(14, 'p') + e, std::string(14, 'p')},
      {"the system's name of a thread that just fits", systemThreadName, std::string(13, 'p') + e,
       std::string(13, 'p') + e},
  };
  for (const auto& c : cases) EXPECT_EQ(c.stored(c.name), c.kept) << c.kind;
}

// ---- A clock that moves while the whole program waits ----

// A clock lets waits move it only while it is installed and asked to:
// once it goes, no wait moves a clock, and the kits' waits are no longer
// booked. First of the clock's tests, it sees the waits as a program
// starts.
TEST(SelfMovingClock, StopsMovingWhenAskedOrWhenItGoes) {
  EXPECT_FALSE(platform::gWaitsBooked.load()) << "waits are booked with no clock to move";
  {
    platform::ScopedVirtualClock clock;
    EXPECT_FALSE(platform::clock_advances_while_waited());
    clock.AdvanceWhileWaited(true);
    EXPECT_TRUE(platform::clock_advances_while_waited());
    EXPECT_TRUE(platform::gWaitsBooked.load());
    clock.AdvanceWhileWaited(false);
    EXPECT_FALSE(platform::clock_advances_while_waited());
    EXPECT_FALSE(platform::gWaitsBooked.load());
    clock.AdvanceWhileWaited(true);
  }
  EXPECT_FALSE(platform::clock_advances_while_waited()) << "the clock that went still moves";
  EXPECT_FALSE(platform::gWaitsBooked.load());
  EXPECT_FALSE(platform::advance_when_all_wait(1000, [] { return false; }));
}

// What one program thread does in a scene.
enum class Act {
  kSnooze,      // snoozes `time`
  kSemTimeout,  // waits `time` on a semaphore nobody releases
  kRun,         // runs without a kits wait until told to stop
  kWoken,       // waits with no deadline on a condition that a notify has
                // woken, while the test holds its mutex (a wake on its way)
  kSuspended,   // sleeps in its own suspension
  kLaterRuns,   // is woken from a semaphore wait, snoozes `time`, then runs
                // without a kits wait until told to stop
};

struct Scene {
  const char* what;
  std::vector<std::pair<Act, bigtime_t>> threads;
  bigtime_t jumpTo;        // where the clock jumps, relative to the start; -1: no jump
  bool lateClock;          // the clock is let move only once every thread waits
  bool satisfied = false;  // what the wait for the program waits for came true
};

// The program of a scene: its threads, and what lets them go on.
struct SceneProgram {
  sem_id sem = create_sem(0, "never released");
  sem_id wake = create_sem(0, "released once");
  std::atomic<bool> stop{false};
  std::atomic<int32> running{0};
  std::mutex mutex;
  std::condition_variable cv;
  bool go = false;  // guarded by `mutex`
  std::vector<thread_id> threads;
  std::vector<std::pair<Act, bigtime_t>> acts;
  size_t next = 0;  // the act the next thread takes (set before it starts)

  ~SceneProgram() {
    delete_sem(sem);
    delete_sem(wake);
  }
};

int32 actScene(void* data) {
  SceneProgram& program = *static_cast<SceneProgram*>(data);
  const std::pair<Act, bigtime_t> act = program.acts[program.next++];
  switch (act.first) {
    case Act::kSnooze:
      snooze(act.second);
      break;
    case Act::kSemTimeout:
      acquire_sem_etc(program.sem, 1, B_RELATIVE_TIMEOUT, act.second);
      break;
    case Act::kLaterRuns:
      acquire_sem(program.wake);
      snooze(act.second);
      [[fallthrough]];
    case Act::kRun:
      program.running++;
      while (!program.stop.load()) {
      }
      break;
    case Act::kWoken: {
      std::unique_lock<std::mutex> lock(program.mutex);
      while (!program.go) platform::clock_wait_until(program.cv, lock, B_INFINITE_TIMEOUT);
      break;
    }
    case Act::kSuspended:
      suspend_thread(find_thread(nullptr));
      break;
  }
  return 0;
}

TEST(SelfMovingClock, JumpsToTheEarliestDeadlineOnlyWhileEveryProgramThreadWaits) {
  const Scene scenes[] = {
      {"a snooze and a semaphore wait with a time-out",
       {{Act::kSnooze, 300000}, {Act::kSemTimeout, 100000}},
       100000,
       false},
      {"waits begun before the clock moves by itself",
       {{Act::kSnooze, 300000}, {Act::kSemTimeout, B_INFINITE_TIMEOUT}},
       300000,
       true},
      {"one thread runs", {{Act::kSnooze, 300000}, {Act::kRun, 0}}, -1, false},
      {"a wake on its way", {{Act::kSnooze, 300000}, {Act::kWoken, 0}}, -1, false},
      {"only waits without a deadline", {{Act::kSemTimeout, B_INFINITE_TIMEOUT}}, -1, false},
      {"what the wait is for came true", {{Act::kSnooze, 300000}}, -1, false, true},
      {"a suspended thread", {{Act::kSnooze, 300000}, {Act::kSuspended, 0}}, 300000, false},
      {"a thread woken once snoozes, then runs",
       {{Act::kSnooze, 300000}, {Act::kLaterRuns, 100000}},
       100000,
       false},
  };
  const bigtime_t start = 1000000;
  for (const Scene& scene : scenes) {
    SCOPED_TRACE(scene.what);
    platform::ScopedVirtualClock clock(start);
    if (!scene.lateClock) clock.AdvanceWhileWaited(true);
    SceneProgram program;
    program.acts = scene.threads;
    std::unique_lock<std::mutex> held(program.mutex, std::defer_lock);
    for (size_t i = 0; i < scene.threads.size(); i++) {
      const thread_id thread = spawn_thread(actScene, "scene", B_NORMAL_PRIORITY, &program);
      program.threads.push_back(thread);
      resume_thread(thread);
      // Each thread has reached its act before the next one starts.
      const Act act = scene.threads[i].first;
      if (act == Act::kRun)
        ASSERT_TRUE(eventually([&] { return program.running.load() == 1; }));
      else if (act == Act::kSuspended)
        ASSERT_EQ(B_OK, platform::wait_until_parked(thread));
      else
        ASSERT_EQ(B_OK, platform::wait_until_blocked(thread));
      if (act == Act::kWoken) {
        held.lock();
        program.go = true;
        platform::notify_waiters(program.cv);
      }
      if (act == Act::kLaterRuns) release_sem(program.wake);
    }
    if (scene.lateClock) clock.AdvanceWhileWaited(true);
    // A wake of another condition wakes none of these waits.
    std::condition_variable elsewhere;
    platform::notify_waiters(elsewhere);
    const bool everyThreadWaits = std::none_of(
        scene.threads.begin(), scene.threads.end(),
        [](const auto& act) { return act.first == Act::kRun || act.first == Act::kWoken; });
    if (everyThreadWaits)
      EXPECT_TRUE(eventually([] { return platform::program_threads_wait(); }))
          << "every thread waits, but not as the book of waits sees it";
    else
      EXPECT_FALSE(platform::program_threads_wait());
    const bool satisfied = scene.satisfied;
    const bool jumped = platform::advance_when_all_wait(scene.jumpTo >= 0 ? 10000000 : 200000,
                                                        [satisfied] { return satisfied; });
    EXPECT_EQ(scene.jumpTo >= 0, jumped);
    EXPECT_EQ(start + std::max<bigtime_t>(scene.jumpTo, 0), system_time());
    if (scene.threads.back().first == Act::kLaterRuns) {
      // Its snooze over, the thread runs: the clock waits for it.
      ASSERT_TRUE(eventually([&] { return program.running.load() == 1; }));
      EXPECT_FALSE(platform::advance_when_all_wait(200000, [] { return false; }));
      EXPECT_EQ(start + scene.jumpTo, system_time());
    }
    // What held the clock back goes: the program then waits on, and the
    // clock moves to the snooze's end if it is not there yet.
    program.stop = true;
    if (held.owns_lock()) held.unlock();
    release_sem_etc(program.sem, 10, 0);
    for (size_t i = 0; i < program.threads.size(); i++)
      if (scene.threads[i].first == Act::kSuspended) resume_thread(program.threads[i]);
    for (thread_id thread : program.threads) {
      if (scene.threads.front().first == Act::kSnooze && thread == program.threads.front() &&
          system_time() < start + 300000) {
        EXPECT_TRUE(platform::advance_when_all_wait(10000000, [] { return false; }));
        EXPECT_EQ(start + 300000, system_time());
      }
      EXPECT_TRUE(ended(thread));
    }
  }
}

}  // namespace

// A thread the kits did not spawn (an application's loop run on the thread
// that built it) holds the clock back only while it says it is one of the
// program's threads; any other such thread never does.
TEST(SelfMovingClock, AThreadOfItsOwnCountsOnlyWhileItSaysSo) {
  platform::ScopedVirtualClock clock;
  clock.AdvanceWhileWaited(true);
  for (const bool counts : {true, false}) {
    SCOPED_TRACE(counts ? "a thread that says it is the program's" : "a thread that does not");
    std::atomic<int> phase{0};  // 1: in its scope, 2: let go, 3: out of it
    std::atomic<bool> stop{false};
    testsupport::BoundedThread thread("the thread of its own", [&] {
      {
        std::optional<platform::ScopedProgramThread> program;
        if (counts) program.emplace();
        phase = 1;
        while (phase.load() == 1) std::this_thread::yield();
      }
      phase = 3;
      while (!stop.load()) std::this_thread::yield();
    });
    ASSERT_TRUE(eventually([&] { return phase.load() == 1; })) << "the thread never started";
    EXPECT_EQ(!counts, platform::program_threads_wait());
    phase = 2;
    ASSERT_TRUE(eventually([&] { return phase.load() == 3; })) << "the thread never left its scope";
    EXPECT_TRUE(platform::program_threads_wait()) << "a thread out of its scope still counts";
    stop = true;
    EXPECT_TRUE(thread.joinWithin(10)) << "the thread of its own had not ended 10 s after its stop";
  }
  // The caller never holds the clock back itself.
  platform::ScopedProgramThread caller;
  EXPECT_TRUE(platform::program_threads_wait()) << "the caller's own scope held the clock back";
}
