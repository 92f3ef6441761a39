// Files of a header and a hole: gigabytes long at the cost of their header,
// mapped read-only so that a reader takes them as a whole file in memory
// and only the pages it reads are ever made (the block limit lowered for a
// scope is blocklimit.h's). For the tables of counts that pass a block.
#pragma once
#include <fcntl.h>
#include <stdint.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "blocklimit.h"
#include "zkmem.h"

class SparseFile {
 public:
  // header at the start of a file of size bytes at path; ok() false (and a
  // reason in why()) when the file system refuses.
  SparseFile(const std::string &path, const std::string &header, uint64_t size) : size_(size) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
      why_ = "cannot make " + path;
      return;
    }
    if (write(fd, header.data(), header.size()) != ssize_t(header.size()) || ftruncate(fd, off_t(size)) != 0)
      why_ = "cannot write or grow " + path;
    else if ((map_ = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0)) == MAP_FAILED)
      why_ = "cannot map " + path;
    close(fd);
  }
  ~SparseFile() {
    if (map_ != MAP_FAILED) munmap(map_, size_);
  }
  SparseFile(const SparseFile &) = delete;
  SparseFile &operator=(const SparseFile &) = delete;
  bool ok() const { return map_ != MAP_FAILED; }
  const std::string &why() const { return why_; }
  const unsigned char *data() const { return (const unsigned char *)map_; }
  size_t size() const { return size_t(size_); }

 private:
  uint64_t size_;
  void *map_ = MAP_FAILED;
  std::string why_;
};

// The counts of records of size bytes at a block's boundary: the first
// past 2^31 - 1 bytes (its int product negative) and the first past 2^32
// (its int product a few bytes).
inline int64_t countPastBlock(size_t size) { return int64_t((uint64_t(1) << 31) / size + 1); }
inline int64_t countWrappingSmall(size_t size) { return int64_t((uint64_t(1) << 32) / size + 1); }
