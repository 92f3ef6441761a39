// Planting and describing the hostile entries of start-up tables.
#include "hostile.h"

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace testsupport {

// Puts an entry of a chosen awkward kind at a path and describes in words what stands at a path.
// plantHostile clears the path, creates the entry and turns the outcome into a Planted value, with
// the reason for a failure left in *why. describeEntry only reads the file system, so its text can
// be compared before and after an operation to see whether the entry was changed.
const HostileKind kHostileKinds[5] = {
    {Hostile::kFifo, "a FIFO"},
    {Hostile::kFolder, "a folder"},
    {Hostile::kLinkToZero, "a link to /dev/zero"},
    {Hostile::kSparse2G, "a 2 GB sparse file"},
    {Hostile::kSparse64G, "a 64 GB sparse file"},
};

namespace {

bool sparse(const std::string& path, off_t size, std::string* why) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    *why = std::string("cannot make ") + path + ": " + strerror(errno);
    return false;
  }
  // Growing by ftruncate writes no data, so the size is reached without filling the disk. The
  // error text is built before close, which could change errno, and a file that could not be grown
  // is removed again.
  const bool grown = ftruncate(fd, size) == 0;
  if (!grown) *why = std::string("the file system refuses a sparse file: ") + strerror(errno);
  close(fd);
  if (!grown) unlink(path.c_str());
  return grown;
}

}  // namespace

namespace {

bool plant(const std::string& path, Hostile kind, std::string* why) {
  std::error_code ignored;
  // Removes a link itself, not its target. An error can be ignored here because each creating call
  // below fails if something still stands at the path.
  std::filesystem::remove_all(path, ignored);
  switch (kind) {
    case Hostile::kFifo:
      if (mkfifo(path.c_str(), 0644) == 0) return true;
      break;
    case Hostile::kFolder:
      if (mkdir(path.c_str(), 0755) == 0) return true;
      break;
    case Hostile::kLinkToZero:
      if (symlink("/dev/zero", path.c_str()) == 0) return true;
      break;
    case Hostile::kSparse2G:
      // The cast comes before the shift because 2 << 30 is 2147483648, one more than a 32-bit int
      // holds.
      return sparse(path, off_t(2) << 30, why);
    case Hostile::kSparse64G:
      return sparse(path, off_t(64) << 30, why);
  }
  *why = std::string("cannot make ") + path + ": " + strerror(errno);
  return false;
}

}  // namespace

Planted plantHostile(const std::string& path, const HostileKind& kind, std::string* why) {
  if (plant(path, kind.kind, why)) return Planted::kInPlace;
  // Only the 64 GB file may be skipped, whatever the reason it could not be made; for the other
  // kinds a failure counts as one.
  if (kind.kind != Hostile::kSparse64G) return Planted::kFailed;
  fprintf(stderr, "skipping %s: %s\n", kind.name, why->c_str());
  return Planted::kSkipped;
}

std::string describeEntry(const std::string& path) {
  struct stat st;
  // lstat, not stat, so that a link is described as a link and not as the device it leads to.
  if (lstat(path.c_str(), &st) != 0) return "nothing";
  if (S_ISFIFO(st.st_mode)) return "fifo";
  if (S_ISDIR(st.st_mode)) return "folder";
  if (S_ISLNK(st.st_mode)) {
    char target[4096];
    // readlink adds no ending zero, so the text takes its length from the result; on failure the
    // target is left empty.
    const ssize_t length = readlink(path.c_str(), target, sizeof target);
    return "link to " + std::string(target, length > 0 ? size_t(length) : 0);
  }
  // The block count tells a sparse file from one whose data was written, even when both have the
  // same size.
  if (S_ISREG(st.st_mode))
    return "file of " + std::to_string(st.st_size) + " bytes, " + std::to_string(st.st_blocks) +
           " blocks";
  return "other";
}

}  // namespace testsupport
