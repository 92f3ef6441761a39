/* Running a job's equal parts on short-lived threads. */
#include "workparts.h"

#include <sched.h>

#include <system_error>
#include <thread>

int workParts(long long n, long long perPart) {
  cpu_set_t set;
  int cpus = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : (int)std::thread::hardware_concurrency();
  // Rounding down keeps each part at perPart items or more: 1000 items at 300 make 3 parts.
  long long count = perPart > 0 ? n / perPart : 1;
  if (count > cpus) count = cpus;
  if (count > WORK_PARTS_MAX) count = WORK_PARTS_MAX;
  return count > 1 ? (int)count : 1;
}

// The product is taken in 64 bits so that it cannot overflow. Ten items in 3 parts start at 0, 3
// and 6, and part 3 gives 10, the end of the last.
int workPartStart(int n, int part, int parts) { return (int)((long long)n * part / parts); }

void runWorkParts(int parts, void (*work)(void *context, int part, int parts), void *context) {
  std::thread threads[WORK_PARTS_MAX];
  int started[WORK_PARTS_MAX] = {0};
  for (int i = 1; i < parts; i++) {
    try {
      threads[i] = std::thread(work, context, i, parts);
      started[i] = 1;
    } catch (const std::system_error &) {
      started[i] = 0;
    }
  }
  work(context, 0, parts);
  // Every started thread must be joined before the array goes out of scope, or its destructor ends
  // the process.
  for (int i = 1; i < parts; i++) {
    if (started[i])
      threads[i].join();
    else
      work(context, i, parts);
  }
}
