// BStopWatch on system_time().
#include <StopWatch.h>

#include <stdio.h>

// Measures elapsed time as the sum of finished stretches and the one still running, which starts
// at construction.
BStopWatch::BStopWatch(const char* name, bool silent)
    : fName(name != nullptr ? name : ""), fStart(system_time()), fSilent(silent) {}

BStopWatch::~BStopWatch() {
  if (fSilent) return;
  printf("StopWatch \"%s\": %lld usecs.\n", fName.c_str(), (long long)ElapsedTime());
  fflush(stdout);
}

void BStopWatch::Suspend() {
  if (fSuspended) return;
  // Started at 100 and suspended at 250, this banks 150; after Resume at 400, ElapsedTime at 450
  // gives 150 + 50 = 200.
  fBanked += system_time() - fStart;
  fSuspended = true;
}

void BStopWatch::Resume() {
  if (!fSuspended) return;
  fStart = system_time();
  fSuspended = false;
}

bigtime_t BStopWatch::ElapsedTime() const {
  return fSuspended ? fBanked : fBanked + system_time() - fStart;
}

void BStopWatch::Reset() {
  fStart = system_time();
  fBanked = 0;
  fSuspended = false;
}

const char* BStopWatch::Name() const { return fName.c_str(); }
