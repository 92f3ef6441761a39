// The process's resident memory and its peak, read from /proc (Linux), for
// tests that bound what an operation takes. Header only; no state of its
// own (the peak is the kernel's, one per process).
#pragma once

#include <stdio.h>
#include <string.h>

namespace testsupport {

// KiB of a field of /proc/self/status ("VmRSS", "VmHWM"); -1 when absent.
inline long statusKib(const char* field) {
  FILE* status = fopen("/proc/self/status", "re");
  if (status == nullptr) return -1;
  char line[256];
  long kib = -1;
  const size_t length = strlen(field);
  while (kib < 0 && fgets(line, sizeof line, status) != nullptr)
    if (strncmp(line, field, length) == 0 && line[length] == ':')
      sscanf(line + length + 1, "%ld", &kib);
  fclose(status);
  return kib;
}

// Sets the peak back to what is resident now; false where the kernel
// refuses.
inline bool resetPeakMemory() {
  FILE* refs = fopen("/proc/self/clear_refs", "we");
  if (refs == nullptr) return false;
  const bool written = fputs("5", refs) >= 0;
  return fclose(refs) == 0 && written;
}

// The peak resident KiB since resetPeakMemory above `base` (the resident
// KiB read just after it).
inline long peakGrowthKib(long base) { return statusKib("VmHWM") - base; }

}  // namespace testsupport
