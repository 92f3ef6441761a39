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
  int back = 0, steps = 0, smallest = 1000;
  // Read the clock until 50 ms have passed on the raw clock: every step it
  // takes is forward, and the smallest is one millisecond.
  while (realMillis() - realStart < 50) {
    unsigned now = (unsigned)getTime();
    back += now - last >= 0x80000000u;
    if (now != last) {
      steps++;
      if ((int)(now - last) < smallest) smallest = (int)(now - last);
    }
    last = now;
  }
  EXPECT_EQ(back, 0);
  EXPECT_EQ(smallest, 1);
  EXPECT_GE(steps, 20);
  EXPECT_NEAR((int)(last - start), (int)(realMillis() - realStart), 5);
}
