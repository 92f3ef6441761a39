// The descriptors a test program holds open, for tests that a failure path
// or a finished operation gives back every descriptor it took. Header only;
// reads /proc/self/fd, so call it while no other thread opens or closes.
#pragma once

#include <dirent.h>
#include <string.h>
#include <unistd.h>

#include <string>

namespace testsupport {

// How many descriptors are open; with `kind`, only those whose target
// starts with it ("socket:", "pipe:"). The descriptor of the listing
// itself is not counted.
inline int openDescriptors(const char* kind = nullptr) {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  const std::string own = std::to_string(dirfd(dir));
  int count = 0;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.' || own == entry->d_name) continue;
    if (kind == nullptr) {
      count++;
      continue;
    }
    char target[64] = "";
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    if (readlink(link.c_str(), target, sizeof target - 1) > 0)
      count += strncmp(target, kind, strlen(kind)) == 0;
  }
  closedir(dir);
  return count;
}

}  // namespace testsupport
