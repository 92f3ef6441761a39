// Opening and reading regular files without ever waiting on a FIFO or device.
#include "RegularFile.h"

#include <Errors.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Opens a file first and judges it afterwards, by fstat on the descriptor, so the check covers the
// very file the caller then uses, whatever the name leads to later. The result is a descriptor or
// a negative status in one int. The other two functions start from this one and pass its status
// on.
int open_regular_file(const char* path, int flags, mode_t mode) {
  if (path == nullptr || *path == '\0') return B_BAD_VALUE;
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags, mode);
  if (fd < 0) return errno_to_status(errno);
  struct stat st;
  status_t status = B_OK;
  if (fstat(fd, &st) != 0) {
    status = errno_to_status(errno);
  } else if (!S_ISREG(st.st_mode)) {
    status = B_BAD_TYPE;
  } else {
    const int current = fcntl(fd, F_GETFL);
    // O_NONBLOCK served only the open; the other status flags are kept.
    if (current < 0 || fcntl(fd, F_SETFL, current & ~O_NONBLOCK) != 0)
      status = errno_to_status(errno);
  }
  if (status == B_OK) return fd;
  close(fd);
  return status;
}

int open_sole_regular_file(const char* path, int flags, mode_t mode) {
  // O_TRUNC is held back because open would empty the file before its link count is known.
  const int fd = open_regular_file(path, (flags & ~O_TRUNC) | O_NOFOLLOW, mode);
  if (fd < 0) return fd;
  struct stat st;
  status_t status = B_OK;
  if (fstat(fd, &st) != 0)
    status = errno_to_status(errno);
  else if (st.st_nlink > 1)
    status = B_NOT_ALLOWED;
  else if ((flags & O_TRUNC) != 0 && ftruncate(fd, 0) != 0)
    status = errno_to_status(errno);
  if (status == B_OK) return fd;
  close(fd);
  return status;
}

status_t read_regular_file(const char* path, size_t limit, std::string* bytes, int flags) {
  bytes->clear();
  const int fd = open_regular_file(path, flags);
  if (fd < 0) return fd;
  status_t status = B_OK;
  char block[8192];
  while (status == B_OK && bytes->size() < limit) {
    // With a limit of 10000, the first read asks for 8192 bytes and the next for at most 1808.
    const size_t want = limit - bytes->size() < sizeof block ? limit - bytes->size() : sizeof block;
    const ssize_t got = read(fd, block, want);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) status = errno_to_status(errno);
    // End of file leaves B_OK, so a short file succeeds.
    if (got <= 0) break;
    bytes->append(block, (size_t)got);
  }
  close(fd);
  if (status != B_OK) bytes->clear();
  return status;
}
