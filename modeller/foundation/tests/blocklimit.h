// What tests of counts from outside share: a lowered limit on one block
// for one scope, and sparse files (a head, then a hole) that are gigabytes
// long at no cost on disk.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "zkmem.h"

// Lowers the most bytes one array may take, for one scope: a refusal's
// boundary then sits on a small input.
struct BlockLimit {
  long long before;
  explicit BlockLimit(long long bytes) : before(gBlockLimit(bytes)) {}
  ~BlockLimit() { gBlockLimit(before); }
  BlockLimit(const BlockLimit &) = delete;
  BlockLimit &operator=(const BlockLimit &) = delete;
};

// Writes head at the start of path and makes the file size bytes long, the
// rest a hole that reads as zeros. False when the file could not be made.
inline bool writeSparseFile(const std::string &path, const std::string &head, long long size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return false;
  bool ok = write(fd, head.data(), head.size()) == (ssize_t)head.size() && ftruncate(fd, (off_t)size) == 0;
  return close(fd) == 0 && ok;
}
