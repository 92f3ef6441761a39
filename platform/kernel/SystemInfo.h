// The machine's description that programs and drivers read: the processor
// count and the memory in pages, with a replaceable source (the driver
// kernel's simulated machine, tests) and a processor-count override.
#pragma once

#include <sys/sysinfo.h>

#include <atomic>
#include <thread>

#include <SupportDefs.h>

typedef struct system_info {
  int32 cpu_count;    // at least 1
  uint32 max_pages;   // physical memory in pages of 4096 bytes (saturated)
  uint32 used_pages;  // of them in use (neither free nor buffers)
} system_info;

namespace platform {
// 0: the machine's own count; any other value is reported instead.
inline int32 gCpuCountOverride = 0;

// A source fills the whole record in place of the machine (B_OK or its
// failure). Inline, so that drivers loaded into a program that exports its
// symbols share the program's source.
using SystemInfoSource = status_t (*)(system_info* info);
inline std::atomic<SystemInfoSource> gSystemInfoSource{nullptr};
// Installs `source` (null: the machine again); returns the one before.
inline SystemInfoSource set_system_info_source(SystemInfoSource source) {
  return gSystemInfoSource.exchange(source);
}

inline uint32 pages_of(unsigned long long units, unsigned long long unitSize) {
  const unsigned long long pages = units * unitSize / 4096;
  return pages > 0xFFFFFFFFull ? 0xFFFFFFFFu : (uint32)pages;
}
}  // namespace platform

// B_BAD_VALUE for a null record; else the installed source's answer, or
// the machine's (never fails; memory 0 when the kernel cannot tell).
inline status_t get_system_info(system_info* info) {
  if (info == nullptr) return B_BAD_VALUE;
  if (platform::SystemInfoSource source = platform::gSystemInfoSource.load()) return source(info);
  int32 count = platform::gCpuCountOverride;
  if (count <= 0) count = int32(std::thread::hardware_concurrency());
  info->cpu_count = count > 0 ? count : 1;
  info->max_pages = 0;
  info->used_pages = 0;
  struct sysinfo machine;
  if (sysinfo(&machine) == 0) {
    const unsigned long long unused = (unsigned long long)machine.freeram + machine.bufferram;
    info->max_pages = platform::pages_of(machine.totalram, machine.mem_unit);
    info->used_pages = platform::pages_of(machine.totalram > unused ? machine.totalram - unused : 0,
                                          machine.mem_unit);
  }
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
