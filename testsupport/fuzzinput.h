// For fuzz targets: splitting one input into parts, and scratch files made
// once per fuzzing process on the memory file system (saves sync, so a disk
// would slow every run) and removed when it exits. Header only; a fuzz
// target runs on one thread.
#pragma once

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace fuzzinput {

// The bytes of [*at, end) up to the next zero byte; *at moves past it.
inline std::string TakeToZero(const uint8_t** at, const uint8_t* end) {
  const uint8_t* zero = (const uint8_t*)memchr(*at, 0, (size_t)(end - *at));
  const uint8_t* stop = zero ? zero : end;
  std::string text((const char*)*at, (size_t)(stop - *at));
  *at = zero ? zero + 1 : end;
  return text;
}

// A command line from one input: the program name, then the input split at
// zero bytes, one argument per part. Each argument is its own allocation,
// so reading past its end is caught; argv ends with a null entry as a
// program's does.
class Arguments {
 public:
  Arguments(const char* program, const uint8_t* data, size_t size) {
    Add(program);
    const uint8_t* at = data;
    const uint8_t* end = data + size;
    while (at < end) Add(TakeToZero(&at, end));
    fPointers.push_back(nullptr);
  }
  int Count() const { return (int)fPointers.size() - 1; }
  char** Vector() { return fPointers.data(); }
  // Whether text is one of the arguments themselves (not a copy).
  bool Holds(const char* text) const {
    for (const auto& held : fTexts)
      if (held.get() == text) return true;
    return false;
  }

 private:
  void Add(const std::string& text) {
    std::unique_ptr<char[]> copy(new char[text.size() + 1]);
    memcpy(copy.get(), text.c_str(), text.size() + 1);
    fPointers.push_back(copy.get());
    fTexts.push_back(std::move(copy));
  }
  std::vector<std::unique_ptr<char[]>> fTexts;
  std::vector<char*> fPointers;
};

constexpr int kScratchFiles = 4;

inline char (&ScratchPaths())[kScratchFiles][64] {
  static char paths[kScratchFiles][64];
  return paths;
}

// Scratch file n (0 to kScratchFiles - 1), in /dev/shm when there is one.
inline const char* ScratchFile(int n) {
  char* path = ScratchPaths()[n];
  if (!path[0]) {
    struct stat shm;
    snprintf(path, sizeof ScratchPaths()[n], "%s/fuzz-scratchXXXXXX",
             stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) ? "/dev/shm" : "/tmp");
    int fd = mkstemp(path);
    if (fd < 0) abort();
    close(fd);
    static bool registered = false;
    if (!registered) {
      registered = true;
      atexit([] {
        for (char* made : ScratchPaths())
          if (made[0]) unlink(made);
      });
    }
  }
  return path;
}

}  // namespace fuzzinput
