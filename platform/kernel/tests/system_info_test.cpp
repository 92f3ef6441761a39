// get_system_info: the machine's processors and memory as the kernel
// reports them in /proc/meminfo, the processor override, and a source that
// answers instead of the machine until it is removed.
#include <SystemInfo.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>

namespace {

long long MemTotalKb() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  long long value = 0;
  while (meminfo >> key >> value) {
    if (key == "MemTotal:") return value;
    meminfo.ignore(64, '\n');
  }
  return -1;
}

status_t Pretend(system_info* info) {
  info->cpu_count = 3;
  info->max_pages = 0x8000;
  info->used_pages = 7;
  return B_OK;
}

// Installs a source for the life of the object.
struct ScopedSource {
  explicit ScopedSource(platform::SystemInfoSource source)
      : previous(platform::set_system_info_source(source)) {}
  ~ScopedSource() { platform::set_system_info_source(previous); }
  platform::SystemInfoSource previous;
};

}  // namespace

TEST(SystemInfo, ReportsTheMachinesProcessorsAndMemory) {
  system_info info;
  ASSERT_EQ(get_system_info(&info), B_OK);
  const int32 cpus = int32(std::thread::hardware_concurrency());
  EXPECT_EQ(info.cpu_count, cpus > 0 ? cpus : 1);
  ASSERT_GT(MemTotalKb(), 0);
  EXPECT_EQ((long long)info.max_pages * 4, MemTotalKb());
  EXPECT_GT(info.used_pages, 0u);
  EXPECT_LE(info.used_pages, info.max_pages);
  EXPECT_EQ(get_system_info(nullptr), B_BAD_VALUE);
}

TEST(SystemInfo, AnOverrideOrASourceAnswersUntilRemoved) {
  system_info info;
  {
    ScopedCpuCount two(2);
    ASSERT_EQ(get_system_info(&info), B_OK);
    EXPECT_EQ(info.cpu_count, 2);
  }
  {
    ScopedSource source(Pretend);
    ASSERT_EQ(get_system_info(&info), B_OK);
    EXPECT_EQ(info.cpu_count, 3);
    EXPECT_EQ(info.max_pages, 0x8000u);
    EXPECT_EQ(info.used_pages, 7u);
    EXPECT_EQ(get_system_info(nullptr), B_BAD_VALUE);
  }
  ASSERT_EQ(get_system_info(&info), B_OK);
  EXPECT_EQ((long long)info.max_pages * 4, MemTotalKb());
  EXPECT_EQ(platform::pages_of(1ull << 46, 1), 0xFFFFFFFFu);  // saturates
}
