// The descriptors a test program holds open, for tests that a failure path
// or a finished operation gives back every descriptor it took, and the
// open-file limit lowered for tests of what runs out of them. Header only;
// reads /proc/self/fd, so call it while no other thread opens or closes.
#pragma once

#include <dirent.h>
#include <sys/resource.h>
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

// The open-file limit lowered to a few descriptors above those open, for
// the life of the object.
class ScopedFileLimit {
 public:
  explicit ScopedFileLimit(int spare) {
    getrlimit(RLIMIT_NOFILE, &fSaved);
    struct rlimit lowered = fSaved;
    lowered.rlim_cur = (rlim_t)(openDescriptors() + spare);
    fLowered = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
  }
  ~ScopedFileLimit() { setrlimit(RLIMIT_NOFILE, &fSaved); }
  ScopedFileLimit(const ScopedFileLimit&) = delete;
  ScopedFileLimit& operator=(const ScopedFileLimit&) = delete;
  bool Lowered() const { return fLowered; }

 private:
  struct rlimit fSaved;
  bool fLowered;
};

}  // namespace testsupport
