// The millisecond clock: it counts real milliseconds and never steps back,
// at the few milliseconds of resolution that the cheap clock has.
#include <OS.h>
#include <gtest/gtest.h>

#include "zksys.h"

TEST(Clock, CountsMillisecondsAndNeverGoesBack) {
  bigtime_t startMicros = system_time();
  unsigned start = (unsigned)getTime(), last = start;
  int back = 0;
  for (int i = 0; i < 100000; i++) {
    unsigned now = (unsigned)getTime();
    back += now - last >= 0x80000000u;
    last = now;
  }
  EXPECT_EQ(back, 0);
  snooze(200000);
  int elapsed = (int)((unsigned)getTime() - start);
  int real = (int)((system_time() - startMicros) / 1000);
  EXPECT_NEAR(elapsed, real, 10);
}
