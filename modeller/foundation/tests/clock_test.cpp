// The millisecond clock: it counts real milliseconds one by one and never
// steps back.
#include <gtest/gtest.h>
#include <time.h>

#include "zksys.h"

namespace {

long long realMillis() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC_RAW, &now);
  return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

TEST(Clock, StepsByOneMillisecondAndNeverGoesBack) {
  long long realStart = realMillis();
  unsigned start = (unsigned)getTime(), last = start;
  int back = 0, outOfStep = 0, smallest = 1000;
  // Read the clock until it has been seen to take a one-millisecond step
  // (or two seconds have passed): every reading lies between the raw
  // clock's readings around it, and no step goes back.
  for (long long realNow = realStart; smallest > 1 && realNow - realStart < 2000;) {
    long long before = realMillis() - realStart;
    unsigned now = (unsigned)getTime();
    realNow = realMillis();
    int elapsed = (int)(now - start);
    outOfStep += elapsed < before - 1 || elapsed > realNow - realStart + 1;
    back += now - last >= 0x80000000u;
    if (now != last && (int)(now - last) < smallest) smallest = (int)(now - last);
    last = now;
  }
  EXPECT_EQ(back, 0);
  EXPECT_EQ(outOfStep, 0);
  EXPECT_EQ(smallest, 1);
}
