// The file manager's entry handle and the size of a tree below it.
#include "HalvrenEntry.h"

#include <FolderWalk.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

HalvrenEntry::HalvrenEntry(const entry_ref* ref) : BEntry(ref, false), fileCount(0) {}

HalvrenEntry::HalvrenEntry(const BEntry& entry) : BEntry(entry), fileCount(0) {}

HalvrenEntry::~HalvrenEntry() = default;

namespace {

// Bytes of the regular files below the open folder `folder`, at any depth;
// `entries` gets the number of its direct entries, `whole` whether every
// folder was counted. Each subfolder is entered from its parent only while
// it is the one just looked at, so a folder swapped for a link meanwhile is
// never counted through it.
int64 size_below(int folder, int32* entries, bool* whole) {
  platform::FolderWalk walk(folder);
  int64 total = 0;
  *entries = 0;
  while (walk.Next()) {
    if (walk.Leaving()) continue;
    if (walk.Depth() == 0) ++*entries;
    struct stat st;
    if (fstatat(walk.Folder(), walk.Item().name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode)) total += (int64)st.st_size;
    if (S_ISDIR(st.st_mode)) walk.Enter(st);
  }
  *whole = !walk.TooDeep();
  return total;
}

}  // namespace

const char kDeepestNotCounted[] = "the deepest folders not counted";

int64 HalvrenEntry::CopySize(bool* whole) {
  bool ignored;
  if (whole == nullptr) whole = &ignored;
  *whole = true;
  struct stat st;
  if (GetStat(&st) != B_OK) return 0;
  if (S_ISREG(st.st_mode)) {
    fileCount++;
    return (int64)st.st_size;
  }
  if (!S_ISDIR(st.st_mode)) return 0;
  const int folder = platform::open_same_folder(AT_FDCWD, _Path().c_str(), st);
  if (folder < 0) {
    *whole = !platform::out_of_descriptors(errno);
    return 0;
  }
  int32 entries = 0;
  const int64 total = size_below(folder, &entries, whole);
  close(folder);
  fileCount += entries;
  return total;
}
