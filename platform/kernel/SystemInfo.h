// The machine's description that programs read to size their work: the
// processor count, with an override for tests that need one or several.
#pragma once

#include <thread>

#include <SupportDefs.h>

struct system_info {
  int32 cpu_count;
};

namespace platform {
// 0: the machine's own count; any other value is reported instead.
inline int32 gCpuCountOverride = 0;
}  // namespace platform

// Never fails; cpu_count is at least 1.
inline status_t get_system_info(system_info* info) {
  if (info == nullptr) return B_BAD_VALUE;
  int32 count = platform::gCpuCountOverride;
  if (count <= 0) count = int32(std::thread::hardware_concurrency());
  info->cpu_count = count > 0 ? count : 1;
  return B_OK;
}

// For tests: while it lives, get_system_info reports `count` processors.
class ScopedCpuCount {
 public:
  explicit ScopedCpuCount(int32 count) : fPrevious(platform::gCpuCountOverride) {
    platform::gCpuCountOverride = count;
  }
  ~ScopedCpuCount() { platform::gCpuCountOverride = fPrevious; }
  ScopedCpuCount(const ScopedCpuCount&) = delete;
  ScopedCpuCount& operator=(const ScopedCpuCount&) = delete;

 private:
  int32 fPrevious;
};
