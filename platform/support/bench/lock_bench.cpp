// The cost of the kits' waits where no test clock is installed: an
// uncontended BLocker lock and unlock, and two threads handing a turn back
// and forth through a pair of semaphores.
#include <Locker.h>
#include <OS.h>

#include <benchmark/benchmark.h>

#include <thread>

namespace {

void BM_LockerLockUnlock(benchmark::State& state) {
  BLocker locker("bench");
  for (auto _ : state) {
    locker.Lock();
    locker.Unlock();
  }
}
BENCHMARK(BM_LockerLockUnlock);

// One round is a release to the partner and an acquire of its answer.
void BM_SemaphorePingPong(benchmark::State& state) {
  const sem_id ping = create_sem(0, "ping"), pong = create_sem(0, "pong");
  std::thread partner([&] {
    while (acquire_sem(ping) == B_OK) release_sem(pong);
  });
  for (auto _ : state) {
    release_sem(ping);
    acquire_sem(pong);
  }
  delete_sem(ping);  // the partner's acquire fails and it ends
  partner.join();
  delete_sem(pong);
}
BENCHMARK(BM_SemaphorePingPong)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
